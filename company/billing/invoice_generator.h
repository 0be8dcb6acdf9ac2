#pragma once
// The invoice generator. Pass 1 walks the clients and their ready slips under the criteria
// and builds numbered invoices with detailed or summary lines in the work tables; nothing in
// the company tables changes. Pass 2, once the user finalizes, bills exactly the slips pass
// 1 put on each invoice (status 9 with the invoice's number) and adds them to their
// projects' totals.
//
// A slip another user changed, deleted or billed between the two passes, or one that stays
// locked (or whose project does), is not billed: the run goes on with the others and names each such slip with the
// invoice that printed it, so the user can settle it by hand.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "company/billing/invoice_rules.h"
#include "company/session.h"
#include "company/transaction.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/data_set.h"
#include "platform/os/file.h"

namespace company::billing {

class InvoiceWorkTables;

class InvoiceGenerator {
 public:
  explicit InvoiceGenerator(const Session& session);
  ~InvoiceGenerator();

  // Opens through the catalogue those of its tables that are not open: Client (by NUMBER),
  // Slip and Project, and pass 1's own (Invoice by client and by number, ArchiveH by number,
  // Activity); false when one cannot be opened (the catalogue
  // has said why). Pass 1's own close when it ends: the program has only so many open
  // tables (work areas), and the printing and the finalize after it need theirs.
  bool OpenTables();
  // Every client's ID in ID order (the window's range lists).
  std::vector<std::string> ClientIds();
  int ClientCount();

  // Called once per client walked and once per slip billed (for a progress bar).
  std::function<void()> OnClient, OnSlip;

  // Builds the invoices into `work` (prepared, empty), numbered from `firstNumber` on; a
  // number the company's invoices or archive already hold is passed over, so a counter that
  // could not be raised after a run gives no number twice. Returns the number after the last
  // one given. Opens its tables first (OpenTables) and throws std::runtime_error when one
  // cannot be opened.
  long Pass1(const InvoiceCriteria& criteria, long firstNumber, InvoiceWorkTables& work);
  // The number of invoices pass 1 built.
  std::size_t InvoiceCount() const { return invoiceCount_; }
  std::size_t PrintedSlipCount() const { return printedCount_; }

  // A run of the printed slips, in pass 1's order, that one transaction finalizes: whole
  // clients, so that a client's invoices, label and previous balances go together.
  struct Batch {
    std::size_t begin = 0, end = 0;        // the slips [begin, end) of pass 1
    long firstInvoice = 0, lastInvoice = 0;  // the numbers their invoices carry
  };
  // The printed slips cut into batches of at most `slips` slips each (a client with more
  // is a batch of its own); one batch when `slips` is 0.
  std::vector<Batch> Batches(std::size_t slips) const;

  // Stages in `transaction` the billing of the batch's slips and the raise of their
  // projects' totals, each slip and project locked until the transaction ends. Returns the
  // slips that are not billed, one line each naming the slip, its invoice and why; empty
  // when every slip is billed.
  std::vector<std::string> Pass2(Transaction& transaction, const Batch& batch);
  // Takes the slips of the batch pass 2 did not bill off the invoices in `work` that
  // printed them: their lines (or their share of a summary line), amounts and tax; an
  // invoice left with no slip goes. Returns the numbers of the invoices that changed.
  std::vector<long> TakeOffUnbilled(InvoiceWorkTables& work, const Batch& batch);

 private:
  struct Printed;  // a slip as pass 1 put it on an invoice
  // What pass 1 reads of an activity, sought once per run.
  struct ActivityFacts {
    data::Currency taxRate;
    std::string description;
  };
  // The activity of the code; null when there is none.
  const ActivityFacts* activityOf(const std::string& code);
  // Whether the current client's own fields and previous balance let it be invoiced.
  bool clientQualifies(const InvoiceCriteria& criteria, data::Currency& previousBalance);
  struct Ready;  // a slip pass 1 prints, as read
  struct PrintedFields;
  struct SlipFields;
  // The client's slips to print, in the order's sequence: ready and in the date range. Only
  // its ready slips are read (by client and status), every one of them summed whatever its
  // date. None when the client has no ready slip or their sum is within the minimum.
  std::vector<Ready> readySlips(const InvoiceCriteria& criteria, const SlipFields& slip, const std::string& id);
  // Writes the slip's line into `lines` (or adds it to its summary line); returns the line's record.
  std::int32_t addLine(const InvoiceCriteria& criteria, qn::TQnTable& lines, const Ready& ready, long invoice,
                       bool taxable, const ActivityFacts* activity);
  struct ProjectTotals;
  struct Billing;  // what pass 2 gathers over a batch
  std::string billSlip(Transaction& transaction, const Printed& slip, Billing& billing);
  void raiseProjects(Transaction& transaction, const std::map<std::int32_t, ProjectTotals>& projects);
  // The first number at or after `from` that neither the company's invoices nor their archive hold.
  long freeNumber(long from);

  const Session& session_;
  qn::TQnTable client_{"TblClient"}, slip_{"TblSlip"}, invoice_{"TblInvoiceTemp"}, activity_{"TblActivity"},
      project_{"TblProject"};
  qn::TQnTable numbers_{"TblInvoiceNumbers"}, archived_{"TblArchiveNumbers"};  // numbers given before
  // The printed slips in pass 1's order, in a scratch file of the run's own so that the
  // run's memory does not grow with them: pass 2 reads them back a batch at a time. Each
  // client's slips lie together, from `offset` on.
  struct PrintedClient {
    std::size_t first = 0;
    std::uint64_t offset = 0;
    long firstInvoice = 0, lastInvoice = 0;
  };
  os::File printedFile_;
  std::vector<PrintedClient> printedClients_;
  std::size_t printedCount_ = 0;
  std::uint64_t printedBytes_ = 0;
  void keepPrinted(const std::vector<Ready>& slips);  // one client's, as printed
  // The slips of `batch` as pass 1 printed them, read back unless they are the ones held.
  std::vector<Printed>& printedOf(const Batch& batch);
  std::size_t heldBegin_ = std::numeric_limits<std::size_t>::max();
  std::vector<Printed> held_;
  std::unordered_set<std::string> printedTexts_;  // the one copy of each text the slips read name
  std::string readyKey_;  // a ready slip's key on SL_CSTATUS past its client
  struct SummaryRow {
    std::int32_t record = 0;
    data::Currency total, hours, expense;  // as written
  };
  std::map<std::string, SummaryRow> summaryRows_;  // of the open invoice, by summary key
  std::map<std::string, std::optional<ActivityFacts>> activities_;  // by code as sought
  // The first number at or after the last one freeNumber looked at that each table holds.
  struct {
    long invoices = std::numeric_limits<long>::min(), archived = std::numeric_limits<long>::min();
  } nextHeld_;
  std::size_t invoiceCount_ = 0;
};

}  // namespace company::billing

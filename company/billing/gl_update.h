#pragma once
// One general-ledger update over the company's tables, in two steps.
//
// Step 1 (OpenAlone, MakeWorkCopy, Calculate) holds Invoice, PaymentH, PaymentD, Fund and
// Slip alone (and proves nobody holds Activity), marks every record whose POSTEDSTAT is not
// 1 as taken (2) and computes the journal (invoices only on the accrual basis), a record at
// a time. Step 2
// (Finalize) writes "glentry.txt" into the installed folder, replaced whole, and marks the
// records this run took as posted (1), as one transaction: the file and the marks are both
// written or neither is, and records left at 2 are taken again by the next update. The tables stay held until the object is destroyed, which
// also deletes the work copy of Activity.
#include <functional>
#include <string>
#include <vector>

#include "company/billing/gl_journal.h"
#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company::billing {

// The box a refused exclusive open shows; `application` is the program's title.
std::string GlExclusiveMessage(const std::string& application);

// How step 1's hold on the tables ended: held alone; refused because somebody has one open;
// or a table that cannot be used at all (missing, damaged, not of its layout), which the
// catalogue has already reported.
enum class GlAccess { Held, InUse, Unusable };

class GlUpdate {
 public:
  explicit GlUpdate(const Session& session);
  ~GlUpdate();
  GlUpdate(const GlUpdate&) = delete;
  GlUpdate& operator=(const GlUpdate&) = delete;

  // ACCTGTYPE and the five accounts of Setup; false when Setup cannot be opened.
  bool ReadSetup();
  GlBasis basis() const { return basis_; }
  const GlAccounts& accounts() const { return accounts_; }

  // The tables of the update, each held alone in this order. Anything but Held leaves none
  // of them held and nothing changed; InUse when anybody (another user or another window
  // here) has one open.
  GlAccess OpenAlone();
  // The company's Activity copied to the ActivityWk work table, its sums cleared; false when
  // the copy cannot be made or opened.
  bool MakeWorkCopy();
  // Takes the records not yet posted (status 2) and computes their journal entry, handing
  // each record's transaction to `detail` as soon as it is computed; each activity's share
  // is kept in ACTMISC8 of its work row. A search by number that lands on another record
  // throws NumberMismatch: no journal, and the records taken wait for the next update.
  GlJournal Calculate(const GlDetailSink& detail = {});
  // Writes the journal's file and marks the taken records posted, calling `advance` after
  // each; returns the file's path. Nothing taken: nothing is written (an earlier file stays)
  // and the path is empty. A refusal throws TransactionRefused with the records at status 2;
  // an apply the disk cut short throws TransactionIncomplete (the next open completes it).
  std::filesystem::path Finalize(const GlJournal& journal, const std::function<void()>& advance = {});
  // How many records the last Calculate took.
  int TakenCount() const { return static_cast<int>(invoices_.size() + payments_.size() + deposits_.size()); }

  std::filesystem::path EntryFilePath() const;

 private:
  struct Taken {
    qn::TQnTable* table;
    std::vector<int> records;
  };
  void closeAll();
  void take(qn::TQnTable& table, std::vector<int>& records);
  std::vector<GlSlip> slipsOf(long invoice);
  GlInvoice readInvoice();
  std::string workCopyBase() const;

  const Session& session_;
  GlBasis basis_ = GlBasis::Cash;
  GlAccounts accounts_;
  qn::TQnTable tblInvoice_{"TblInvoice"}, tblPaymentH_{"TblPaymentH"}, tblPaymentD_{"TblPaymentD"},
      tblFund_{"TblFund"}, tblSlip_{"TblSlip"}, tblActivity_{"TblActivity"}, tblActivityWk_{"TblActivityWk"};
  std::vector<int> invoices_, payments_, deposits_;  // record numbers this run took
  bool workCopy_ = false;
};

}  // namespace company::billing

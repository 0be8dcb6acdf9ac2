#include "company/billing/invoice_generator.h"

#include <chrono>

#include "company/billing/invoice_work_tables.h"
#include "company/catalogue.h"
#include "company/helpers.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/data/field.h"

namespace company::billing {

int RecordLockWaitMs = 5000;

namespace {

constexpr int kPollMs = 50;
constexpr int kQuietMs = 1000;  // no status window before this

std::string trimRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string upperId(const std::string& id) { return trimRight(qn::Upper(Trim(id))); }

}  // namespace

bool EditWaiting(data::DataSet& record, int waitMs, const std::string& waitText) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<qn::ProgressWindow> window;
  for (;;) {
    try {
      record.Edit();
      return true;
    } catch (const std::exception&) {
      qn::ErrorCode = 0;
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (waited >= waitMs) return false;
    if (!window && waited >= kQuietMs) window = qn::ShowProgress(waitText);
    qn::Delay(kPollMs);
    if (window) window->Step();
  }
}

// A slip as pass 1 read it: pass 2 bills it only while it is still exactly so.
struct InvoiceGenerator::Printed {
  data::Bookmark where;
  long invoice = 0;
  long number = 0;
  std::string client, project, activity, timekeeper, taxable;
  data::TDateTime date = 0;
  data::Currency hours, rate, total, expense;

  static Printed Read(data::DataSet& slip) {
    Printed p;
    p.number = static_cast<long>(slip.FieldByName("SL_NUMBER").AsFloat());
    p.client = slip.FieldByName("SL_CLIENT").AsString();
    p.project = slip.FieldByName("SL_PROJECT").AsString();
    p.activity = slip.FieldByName("SL_ACT").AsString();
    p.timekeeper = slip.FieldByName("SL_EMPLOY").AsString();
    p.taxable = slip.FieldByName("SL_TAXABLE").AsString();
    p.date = slip.FieldByName("SL_DATEBEG").AsDateTime();
    p.hours = slip.FieldByName("SL_HOURS").AsCurrency();
    p.rate = slip.FieldByName("SL_RATE").AsCurrency();
    p.total = slip.FieldByName("SL_TOTAL").AsCurrency();
    p.expense = slip.FieldByName("SL_EXPAMT").AsCurrency();
    return p;
  }
  bool sameAs(const Printed& now) const {
    return number == now.number && client == now.client && project == now.project && activity == now.activity &&
           timekeeper == now.timekeeper && taxable == now.taxable && date == now.date && hours == now.hours &&
           rate == now.rate && total == now.total && expense == now.expense;
  }
};

InvoiceGenerator::InvoiceGenerator(const Session& session) : session_(session) {}
InvoiceGenerator::~InvoiceGenerator() = default;

std::size_t InvoiceGenerator::PrintedSlipCount() const { return printed_.size(); }

bool InvoiceGenerator::OpenTables() {
  if (!OpenClientTable(session_, client_) || !OpenSlipTable(session_, slip_) ||
      !OpenSlipTable(session_, readySlips_) || !OpenInvoiceTable(session_, invoice_) ||
      !OpenActivityTable(session_, activity_) || !OpenProjectTable(session_, project_) ||
      !OpenInvoiceTable(session_, numbers_) || !OpenArchiveHTable(session_, archived_))
    return false;
  numbers_.SetIndexName("INV_NUMBER");
  archived_.SetIndexName("INV_NUMBER");
  client_.SetIndexName("NUMBER");
  invoice_.SetIndexName("INV_CLIENT");
  activity_.SetIndexName("ACTIVITY");
  readySlips_.SetIndexName("SL_CSTATUS");
  return true;
}

std::vector<std::string> InvoiceGenerator::ClientIds() {
  std::vector<std::string> ids;
  client_.CancelRange();
  const auto run = client_.HoldReads();
  for (client_.First(); !client_.Eof(); client_.Next()) ids.push_back(trimRight(client_.FieldByName("NUMBER").AsString()));
  return ids;
}

int InvoiceGenerator::ClientCount() {
  client_.CancelRange();
  return client_.RecordCount();
}

bool InvoiceGenerator::clientQualifies(const InvoiceCriteria& criteria, data::Currency& previousBalance) {
  const int cycle = client_.FieldByName("CYCLE").AsInteger();
  if (cycle < criteria.beginCycle || cycle > criteria.endCycle) return false;
  if (!criteria.includeInactive && client_.FieldByName("ACTIVE").AsString() != "Y") return false;
  const std::string id = trimRight(client_.FieldByName("NUMBER").AsString());

  previousBalance = {};
  const std::string invoices = invoice_.KeyOf({{"INV_CLIENT", id}});
  invoice_.SetRange(invoices, invoices);
  {
    const auto run = invoice_.HoldReads();
    for (invoice_.First(); !invoice_.Eof(); invoice_.Next())
      if (trimRight(invoice_.FieldByName("INV_CLIENT").AsString()) == id)
        previousBalance += invoice_.FieldByName("INV_UTOTAL").AsCurrency();
  }
  if (criteria.previousBalanceOnly && previousBalance <= data::Currency()) return false;

  // Every ready slip of the client counts towards the minimum, whatever its date.
  const std::string ready = readySlips_.KeyOf({{"SL_CLIENT", id}, {"SL_STATUS", "2"}});
  readySlips_.SetRange(ready, ready);
  bool any = false;
  data::Currency sum;
  {
    const auto run = readySlips_.HoldReads();
    for (readySlips_.First(); !readySlips_.Eof(); readySlips_.Next()) {
      if (trimRight(readySlips_.FieldByName("SL_CLIENT").AsString()) != id ||
          readySlips_.FieldByName("SL_STATUS").AsInteger() != 2)
        continue;
      any = true;
      sum += readySlips_.FieldByName("SL_TOTAL").AsCurrency();
    }
  }
  if (!any) return false;
  return !(sum >= data::Currency() && sum <= criteria.minimum);
}

void InvoiceGenerator::rangeOnClient(const std::string& id) {
  // Every slip order starts with the client's ID: its 40 characters bound the range.
  const std::string key = slip_.KeyOf({{"SL_CLIENT", id}}).substr(0, static_cast<std::size_t>(slip_.FieldByName("SL_CLIENT").Size()));
  slip_.SetRange(key, key);
}

long InvoiceGenerator::Pass1(const InvoiceCriteria& criteria, long firstNumber, InvoiceWorkTables& work) {
  printed_.clear();
  invoiceCount_ = 0;
  const OrderKey order = OrderKeyOf(criteria.detailOrderCode);
  slip_.SetIndexName(order.slipTag);
  project_.SetIndexName("PJ_CODE");
  qn::TQnTable& invoices = work.invoices();
  summaryRows_.clear();
  long next = firstNumber;

  const std::string endId = upperId(criteria.endClient);
  client_.SetRange(upperId(criteria.beginClient), endId);
  for (client_.First(); !client_.Eof(); client_.Next()) {
    if (OnClient) OnClient();
    const std::string id = trimRight(client_.FieldByName("NUMBER").AsString());
    if (upperId(id) > endId) break;
    data::Currency previousBalance;
    if (!clientQualifies(criteria, previousBalance)) continue;
    const data::TDateTime due = DueDate(client_.FieldByName("TERMS").AsString(), criteria.today);

    // The invoice being built; written when it closes.
    long open = 0;
    data::Currency total, tax, taxRate;
    bool oneRate = true;
    std::string projectText;
    const auto close = [&] {
      if (open == 0) return;
      invoices.Append();
      invoices.FieldByName("INV_CLIENT").SetAsString(id);
      invoices.FieldByName("INV_NUMBER").SetAsFloat(static_cast<double>(open));
      invoices.FieldByName("INV_DATE").SetAsDateTime(criteria.today);
      invoices.FieldByName("INV_DUE").SetAsDateTime(due);
      invoices.FieldByName("INV_PROJ").SetAsString(projectText);
      invoices.FieldByName("INV_OTOTAL").SetAsCurrency(total);
      invoices.FieldByName("INV_UTOTAL").SetAsCurrency(previousBalance);
      invoices.FieldByName("INV_TAXAMT").SetAsCurrency(tax);
      invoices.FieldByName("INV_TAXRAT").SetAsCurrency(oneRate ? taxRate : data::Currency());
      invoices.Post();
      ++invoiceCount_;
      open = 0;
      total = tax = taxRate = {};
      oneRate = true;
    };

    rangeOnClient(id);
    slip_.First();
    std::string project = slip_.Eof() ? std::string() : slip_.FieldByName("SL_PROJECT").AsString();
    for (; !slip_.Eof(); slip_.Next()) {
      if (trimRight(slip_.FieldByName("SL_CLIENT").AsString()) != id) continue;
      const data::TDateTime date = slip_.FieldByName("SL_DATEBEG").AsDateTime();
      if (slip_.FieldByName("SL_STATUS").AsInteger() != 2 || date < criteria.beginDate || date > criteria.endDate)
        continue;
      const std::string slipProject = slip_.FieldByName("SL_PROJECT").AsString();
      if (criteria.invoicePerProject && slipProject != project) {
        close();
        project = slipProject;
      }
      const data::Currency amount = slip_.FieldByName("SL_TOTAL").AsCurrency();
      const bool taxable = ReadsTrue(slip_.FieldByName("SL_TAXABLE").AsString());
      const bool activityFound = activity_.FindKey(qn::Upper(Trim(slip_.FieldByName("SL_ACT").AsString())));
      if (taxable && activityFound) {
        const data::Currency rate = activity_.FieldByName("TAXRATE").AsCurrency();
        const data::Currency slipTax = SlipTax(amount, rate);
        if (taxRate != data::Currency() && rate != taxRate) oneRate = false;
        if (taxRate == data::Currency()) taxRate = rate;
        tax += slipTax;
        total += slipTax;
      }
      total += amount;
      if (open == 0) {
        open = freeNumber(next);
        next = open + 1;
        projectText.clear();
        if (criteria.invoicePerProject && project_.FindKey(qn::Upper(Trim(slipProject))))
          projectText = project_.FieldByName("PJ_DESC").AsString();
      }
      addLine(criteria, work, open, taxable, activityFound);
      Printed printed = Printed::Read(slip_);
      printed.where = slip_.GetBookmark();
      printed.invoice = open;
      printed_.push_back(std::move(printed));
    }
    close();
  }
  client_.CancelRange();
  return next;
}

long InvoiceGenerator::freeNumber(long from) {
  const auto taken = [&from](qn::TQnTable& table) {
    table.SetKey();
    table.FieldByName("INV_NUMBER").SetAsFloat(static_cast<double>(from));
    return table.GotoKey();
  };
  while (taken(numbers_) || taken(archived_)) ++from;
  return from;
}

void InvoiceGenerator::addLine(const InvoiceCriteria& criteria, InvoiceWorkTables& work, long invoice, bool taxable,
                               bool activityFound) {
  qn::TQnTable& lines = work.slips();
  const auto from = [this](const char* name) -> data::Field& { return slip_.FieldByName(name); };
  const auto to = [&lines](const char* name) -> data::Field& { return lines.FieldByName(name); };
  const int code = criteria.detailOrderCode;
  if (criteria.summarize) {
    const OrderKey key = OrderKeyOf(code);
    // One row per invoice and key, found again by where it was written.
    std::string summaryKey = std::to_string(invoice);
    if (key.project) summaryKey += "|" + from("SL_PROJECT").AsString();
    if (key.activity) summaryKey += "|" + from("SL_ACT").AsString();
    if (key.date) summaryKey += "|" + DateToYyyymmdd(from("SL_DATEBEG").AsDateTime());
    if (const auto row = summaryRows_.find(summaryKey); row != summaryRows_.end()) {
      lines.GotoBookmark(row->second);
      lines.Edit();
      for (const char* sum : {"SL_TOTAL", "SL_HOURS", "SL_EXPAMT"})
        to(sum).SetAsCurrency(to(sum).AsCurrency() + from(sum).AsCurrency());
      lines.Post();
      return;
    }
    lines.Append();
    to("SL_CLIENT").SetAsString(from("SL_CLIENT").AsString());
    to("SL_INVOICE").SetAsFloat(static_cast<double>(invoice));
    to("SL_TAXABLE").SetAsString(taxable ? "T" : "F");
    to("SL_RATE").SetAsFloat(0);
    to("SL_NUMBER").SetAsFloat(0);
    for (const char* copied : {"SL_TOTAL", "SL_HOURS", "SL_EXPAMT"}) to(copied).SetAsCurrency(from(copied).AsCurrency());
    if (key.project) to("SL_PROJECT").SetAsString(from("SL_PROJECT").AsString());
    if (key.activity) to("SL_ACT").SetAsString(from("SL_ACT").AsString());
    if (key.date) to("SL_DATEBEG").SetAsDateTime(from("SL_DATEBEG").AsDateTime());
    to("SL_DESCCLN").SetAsString(SummaryText(code, Trim(from("SL_PROJECT").AsString()), Trim(from("SL_ACT").AsString()),
                                             YyyymmddToDateText(DateToYyyymmdd(from("SL_DATEBEG").AsDateTime()))));
    lines.Post();
    summaryRows_[summaryKey] = lines.GetBookmark();
    return;
  }
  lines.Append();
  for (const char* copied : {"SL_CLIENT", "SL_ACT", "SL_PROJECT", "SL_EMPLOY"}) to(copied).SetAsString(from(copied).AsString());
  for (const char* copied : {"SL_HOURS", "SL_RATE", "SL_TOTAL", "SL_EXPAMT"}) to(copied).SetAsCurrency(from(copied).AsCurrency());
  to("SL_NUMBER").SetAsFloat(from("SL_NUMBER").AsFloat());
  to("SL_DATEBEG").SetAsDateTime(from("SL_DATEBEG").AsDateTime());
  to("SL_INVOICE").SetAsFloat(static_cast<double>(invoice));
  to("SL_TAXABLE").SetAsString(taxable ? "T" : "F");
  std::string description = from("SL_DESCCLN").AsString();
  if (Trim(description).empty() && activityFound) description = activity_.FieldByName("DESC").AsString();
  if (!description.empty()) to("SL_DESCCLN").SetAsString(description);
  lines.Post();
}

std::vector<std::string> InvoiceGenerator::Pass2() {
  std::vector<std::string> problems;
  project_.SetIndexName("CLIENT_COD");
  slip_.CancelRange();
  for (const Printed& slip : printed_) {
    if (OnSlip) OnSlip();
    std::string why = billSlip(slip);
    if (why.empty()) why = addToProject(slip);
    if (!why.empty())
      problems.push_back("Slip " + std::to_string(slip.number) + " (invoice " + std::to_string(slip.invoice) + ") " + why);
  }
  return problems;
}

std::string InvoiceGenerator::billSlip(const Printed& printed) {
  try {
    if (!slip_.BookmarkValid(printed.where)) return "was deleted after the invoices were printed; it was not billed.";
    slip_.GotoBookmark(printed.where);
    if (!EditWaiting(slip_, RecordLockWaitMs, "Waiting for a slip another user is editing..."))
      return "is in use by another user; it was not billed.";
    if (slip_.RecordDeleted()) {
      slip_.Cancel();
      return "was deleted after the invoices were printed; it was not billed.";
    }
    if (slip_.FieldByName("SL_STATUS").AsInteger() != 2 || !printed.sameAs(Printed::Read(slip_))) {
      slip_.Cancel();
      return "was changed by another user after the invoices were printed; it was not billed.";
    }
    slip_.FieldByName("SL_INVOICE").SetAsFloat(static_cast<double>(printed.invoice));
    slip_.FieldByName("SL_STATUS").SetAsInteger(9);
    slip_.Post();
    return {};
  } catch (const std::exception& error) {
    if (slip_.State() == data::DataSetState::Edit) slip_.Cancel();
    qn::ErrorCode = 0;
    return std::string("could not be billed: ") + error.what();
  }
}

std::string InvoiceGenerator::addToProject(const Printed& slip) {
  if (Trim(slip.project).empty()) return {};
  try {
    project_.SetKey();
    project_.FieldByName("PJ_CLIENT").SetAsString(slip.client);
    project_.FieldByName("PJ_CODE").SetAsString(slip.project);
    if (!project_.GotoKey()) return {};
    if (!EditWaiting(project_, RecordLockWaitMs, "Waiting for a project another user is editing..."))
      return "was billed, but its project " + Trim(slip.project) + " is in use: its totals were not raised.";
    if (project_.FieldByName("PJ_STARTDT").AsDateTime() == 0)
      project_.FieldByName("PJ_STARTDT").SetAsDateTime(slip.date != 0 ? slip.date : CurrentDate());
    project_.FieldByName("PJ_TOTHOUR").SetAsCurrency(project_.FieldByName("PJ_TOTHOUR").AsCurrency() + slip.hours);
    project_.FieldByName("PJ_TOTCHG").SetAsCurrency(project_.FieldByName("PJ_TOTCHG").AsCurrency() + slip.total);
    project_.Post();
    return {};
  } catch (const std::exception& error) {
    if (project_.State() == data::DataSetState::Edit) project_.Cancel();
    qn::ErrorCode = 0;
    return "was billed, but the totals of its project " + Trim(slip.project) + " could not be raised: " + error.what();
  }
}

}  // namespace company::billing

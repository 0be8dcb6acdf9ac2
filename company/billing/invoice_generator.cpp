#include "company/billing/invoice_generator.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "company/billing/invoice_work_tables.h"
#include "company/billing/records_by_number.h"
#include "company/catalogue.h"
#include "company/helpers.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/record.h"
#include "engine/storage/runtime.h"
#include "engine/storage/sync_batch.h"
#include "engine/storage/text.h"
#include "platform/data/field.h"
#include "platform/os/bytes.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"

namespace company::billing {

namespace {

std::string trimRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string upperId(const std::string& id) { return trimRight(qn::Upper(Trim(id))); }

// A character field's part of a key: the text at the field's width, as the table keeps it.
std::string keyPart(const std::string& text, const data::Field& field) {
  std::string key = text.substr(0, static_cast<std::size_t>(field.Size()));
  key.resize(static_cast<std::size_t>(field.Size()), ' ');
  return key;
}

// Syncs what it noted however its scope ends: a failed run still syncs what another window
// wrote meanwhile (the status window lets timers run).
struct FinishedBatch {
  qn::SyncBatch batch;
  ~FinishedBatch() { batch.Finish(); }
};

// Where a record is, as its table's bookmark says (four bytes), held in place: a batch keeps
// two per slip it bills, and a bookmark is a heap block of its own.
class Mark {
 public:
  Mark() = default;
  explicit Mark(std::int32_t record) { qn::SetSlotInt(bytes_.data(), record); }
  Mark(const data::Bookmark& bookmark) {
    if (bookmark.size() != bytes_.size()) throw std::logic_error("A bookmark is not of a record number's size.");
    std::copy(bookmark.begin(), bookmark.end(), bytes_.begin());
  }
  operator data::Bookmark() const { return {bytes_.begin(), bytes_.end()}; }
  const std::uint8_t* data() const { return bytes_.data(); }
  bool operator==(const Mark&) const = default;

 private:
  std::array<std::uint8_t, 4> bytes_{};
};

// The text of a slip's character field, held as the one copy of each distinct text in its
// generator's pool: a batch keeps five per slip it bills, yet its slips name few clients,
// projects, activities and timekeepers.
class SharedText {
 public:
  using Pool = std::unordered_set<std::string>;  // its elements never move
  SharedText() = default;
  SharedText(Pool& pool, const std::string& text) : text_(&*pool.insert(text).first) {}
  operator std::string_view() const { return *text_; }
  operator std::string() const { return *text_; }
  bool operator==(const SharedText& other) const { return text_ == other.text_ || *text_ == *other.text_; }

 private:
  static inline const std::string kNone;
  const std::string* text_ = &kNone;
};

using Kind = qn::TypedValue::Kind;
qn::TypedValue text(const char* field, std::string value) { return {field, Kind::Text, std::move(value), 0}; }
qn::TypedValue number(const char* field, double value) { return {field, Kind::Number, {}, value}; }
qn::TypedValue amount(const char* field, data::Currency value) { return number(field, value.ToDouble()); }
qn::TypedValue date(const char* field, data::TDateTime value) { return {field, Kind::Date, {}, value}; }

// A new record of a work table, written straight through the engine: the table is the run's
// alone, so nothing can refuse it but a failed write, which raises.
std::int32_t append(qn::TQnTable& table, const std::vector<qn::TypedValue>& values) {
  const std::int32_t record = table.AppendRecord(values);
  if (record == 0) throw std::runtime_error("The work table " + table.DbfFileName() + " is locked.");
  return record;
}

}  // namespace

// The fields of a table of the Slip layout that a printed slip holds, each looked up once: a
// look-up by name compares the name of every field before it.
struct InvoiceGenerator::PrintedFields {
  explicit PrintedFields(data::DataSet& slips)
      : number(slips.FieldByName("SL_NUMBER")), client(slips.FieldByName("SL_CLIENT")),
        project(slips.FieldByName("SL_PROJECT")), activity(slips.FieldByName("SL_ACT")),
        timekeeper(slips.FieldByName("SL_EMPLOY")), taxable(slips.FieldByName("SL_TAXABLE")),
        date(slips.FieldByName("SL_DATEBEG")), hours(slips.FieldByName("SL_HOURS")), rate(slips.FieldByName("SL_RATE")),
        total(slips.FieldByName("SL_TOTAL")), expense(slips.FieldByName("SL_EXPAMT")) {}
  data::Field &number, &client, &project, &activity, &timekeeper, &taxable, &date, &hours, &rate, &total, &expense;
};

// And those pass 1 reads or writes besides.
struct InvoiceGenerator::SlipFields : PrintedFields {
  explicit SlipFields(data::DataSet& slips)
      : PrintedFields(slips), status(slips.FieldByName("SL_STATUS")), invoice(slips.FieldByName("SL_INVOICE")),
        description(slips.FieldByName("SL_DESCCLN")) {}
  data::Field &status, &invoice, &description;
};

// A slip as pass 1 read it: pass 2 bills it only while it is still exactly so.
struct InvoiceGenerator::Printed {
  Mark where;
  Mark line;  // its line in the work table, or the summary line it is part of
  bool billed = false;  // by pass 2
  data::Currency tax;  // the tax it added to its invoice
  long invoice = 0;
  long number = 0;
  SharedText client, project, activity, timekeeper, taxable;
  data::TDateTime date = 0;
  data::Currency hours, rate, total, expense;

  static Printed Read(data::DataSet& slip, SharedText::Pool& texts) { return Read(PrintedFields(slip), texts); }
  static Printed Read(const PrintedFields& slip, SharedText::Pool& texts) {
    Printed p;
    p.number = static_cast<long>(slip.number.AsFloat());
    p.client = {texts, slip.client.AsString()};
    p.project = {texts, slip.project.AsString()};
    p.activity = {texts, slip.activity.AsString()};
    p.timekeeper = {texts, slip.timekeeper.AsString()};
    p.taxable = {texts, slip.taxable.AsString()};
    p.date = slip.date.AsDateTime();
    p.hours = slip.hours.AsCurrency();
    p.rate = slip.rate.AsCurrency();
    p.total = slip.total.AsCurrency();
    p.expense = slip.expense.AsCurrency();
    return p;
  }
  // As the run's scratch file holds it (Decode reads it back; false when the bytes ran out).
  void EncodeTo(os::ByteWriter& out) const {
    for (const Mark* mark : {&where, &line}) out.i32(qn::SlotInt(mark->data()));
    for (const long value : {invoice, number}) out.u64(static_cast<std::uint64_t>(value));
    for (const SharedText* text : {&client, &project, &activity, &timekeeper, &taxable}) out.text(*text);
    out.f64(date);
    for (const data::Currency* value : {&tax, &hours, &rate, &total, &expense}) out.u64(static_cast<std::uint64_t>(value->Units()));
  }
  static bool Decode(os::ByteReader& in, SharedText::Pool& texts, Printed& p) {
    for (Mark* mark : {&p.where, &p.line}) *mark = Mark(in.i32());
    for (long* value : {&p.invoice, &p.number}) *value = static_cast<long>(in.u64());
    for (SharedText* text : {&p.client, &p.project, &p.activity, &p.timekeeper, &p.taxable}) *text = {texts, in.text()};
    p.date = in.f64();
    for (data::Currency* value : {&p.tax, &p.hours, &p.rate, &p.total, &p.expense})
      *value = data::Currency::FromUnits(static_cast<std::int64_t>(in.u64()));
    return in.ok();
  }
  bool sameAs(const Printed& now) const {
    return number == now.number && client == now.client && project == now.project && activity == now.activity &&
           timekeeper == now.timekeeper && taxable == now.taxable && date == now.date && hours == now.hours &&
           rate == now.rate && total == now.total && expense == now.expense;
  }
};

// A slip pass 1 prints, as the client's walk read it.
struct InvoiceGenerator::Ready {
  Printed slip;
  std::string description;  // the client's text, unless the lines are summarized
};

InvoiceGenerator::InvoiceGenerator(const Session& session) : session_(session) {}
InvoiceGenerator::~InvoiceGenerator() = default;

bool InvoiceGenerator::OpenTables() {
  using Opener = bool (*)(const Session&, qn::TQnTable&);
  const auto open = [this](Opener opener, qn::TQnTable& table, const char* tag) {
    if (table.Active()) return true;
    if (!opener(session_, table)) return false;
    table.SetIndexName(tag);
    return true;
  };
  return open(OpenClientTable, client_, "NUMBER") && open(OpenSlipTable, slip_, "") &&
         open(OpenProjectTable, project_, "") && open(OpenInvoiceTable, invoice_, "INV_CLIENT") &&
         open(OpenActivityTable, activity_, "ACTIVITY") && open(OpenInvoiceTable, numbers_, "INV_NUMBER") &&
         open(OpenArchiveHTable, archived_, "INV_NUMBER");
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
  const std::string invoices = keyPart(id, invoice_.FieldByName("INV_CLIENT"));
  {
    const auto run = invoice_.HoldReads();
    invoice_.SetRange(invoices, invoices);  // at the range's first record
    for (; !invoice_.Eof(); invoice_.Next())
      if (trimRight(invoice_.FieldByName("INV_CLIENT").AsString()) == id)
        previousBalance += invoice_.FieldByName("INV_UTOTAL").AsCurrency();
  }
  return !(criteria.previousBalanceOnly && previousBalance <= data::Currency());
}

std::vector<InvoiceGenerator::Ready> InvoiceGenerator::readySlips(const InvoiceCriteria& criteria,
                                                                  const SlipFields& slip, const std::string& id) {
  std::vector<Ready> slips;
  bool any = false;
  data::Currency sum;
  {
    const auto run = slip_.HoldReads();
    // Only the client's ready slips are read, in record order (the tag keeps equal keys so).
    const std::string key = keyPart(id, slip.client) + readyKey_;
    slip_.SetRange(key, key);  // at the range's first slip
    for (; !slip_.Eof(); slip_.Next()) {
      if (trimRight(slip.client.AsString()) != id || slip.status.AsInteger() != 2) continue;
      any = true;
      sum += slip.total.AsCurrency();
      const data::TDateTime date = slip.date.AsDateTime();
      if (date < criteria.beginDate || date > criteria.endDate) continue;
      Ready& ready = slips.emplace_back(Ready{Printed::Read(slip, printedTexts_), {}});
      ready.slip.where = slip_.GetBookmark();
      if (!criteria.summarize) ready.description = slip.description.AsString();
    }
  }
  // Every ready slip of the client counts towards the minimum, whatever its date.
  if (!any || (sum >= data::Currency() && sum <= criteria.minimum)) return {};
  // Then as the order's tag gives them: every order leads with the client, its other parts
  // compare as the key's bytes (a text at its field's width, so a blank project comes first),
  // and equal keys keep their record order.
  const OrderKey order = OrderKeyOf(criteria.detailOrderCode);
  const auto keyOf = [&order, &slip](const Printed& printed) {
    std::string key;
    if (order.project) key += keyPart(printed.project, slip.project);
    if (order.activity) key += keyPart(printed.activity, slip.activity);
    if (order.date) key += DateToYyyymmdd(printed.date);
    return key;
  };
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(slips.size());
  for (std::size_t n = 0; n < slips.size(); ++n) keys.emplace_back(keyOf(slips[n].slip), n);
  std::sort(keys.begin(), keys.end());
  std::vector<Ready> ordered;
  ordered.reserve(slips.size());
  for (const auto& [key, n] : keys) ordered.push_back(std::move(slips[n]));
  return ordered;
}

long InvoiceGenerator::Pass1(const InvoiceCriteria& criteria, long firstNumber, InvoiceWorkTables& work) {
  if (!OpenTables()) throw std::runtime_error("The company's tables for the invoices cannot be opened.");
  // Its own tables close with it: the printing and the finalize need the open tables.
  struct Closed {
    InvoiceGenerator& generator;
    ~Closed() {
      for (qn::TQnTable* table : {&generator.invoice_, &generator.activity_, &generator.numbers_, &generator.archived_})
        table->Close();
    }
  } closed{*this};
  held_.clear();
  heldBegin_ = std::numeric_limits<std::size_t>::max();
  printedTexts_.clear();  // after the slips that point into it
  printedClients_.clear();
  printedCount_ = 0;
  printedBytes_ = 0;
  if (const int rc = printedFile_.createUnnamed(os::tempFolder()); rc != 0)
    throw os::DosError("The invoice run's scratch file could not be made.", rc);
  invoiceCount_ = 0;
  slip_.SetIndexName("SL_CSTATUS");
  const SlipFields slipFields(slip_);
  // The status part of a ready slip's key, after the client's.
  readyKey_ = slip_.KeyOf({{"SL_STATUS", "2"}}).substr(static_cast<std::size_t>(slipFields.client.Size()));
  project_.SetIndexName("PJ_CODE");
  qn::TQnTable& invoices = work.invoices();
  summaryRows_.clear();
  activities_.clear();
  nextHeld_ = {};
  long next = firstNumber;
  // The work tables are scratch until the finalize copies them: written out and synced once, at the end.
  FinishedBatch synced;
  qn::TQnTable::HeldWrites heldInvoices(invoices), heldLines(work.slips());

  const std::string endId = upperId(criteria.endClient);
  client_.SetRange(upperId(criteria.beginClient), endId);
  for (client_.First(); !client_.Eof(); client_.Next()) {
    if (OnClient) OnClient();
    const std::string id = trimRight(client_.FieldByName("NUMBER").AsString());
    if (upperId(id) > endId) break;
    data::Currency previousBalance;
    if (!clientQualifies(criteria, previousBalance)) continue;
    printedTexts_.clear();  // the last client's slips are kept
    std::vector<Ready> slips = readySlips(criteria, slipFields, id);
    if (slips.empty()) continue;
    const data::TDateTime due = DueDate(client_.FieldByName("TERMS").AsString(), criteria.today);

    // The invoice being built; written when it closes.
    long open = 0;
    data::Currency total, tax, taxRate;
    bool oneRate = true;
    std::string projectText;
    const auto close = [&] {
      if (open == 0) return;
      append(invoices, {text("INV_CLIENT", id), number("INV_NUMBER", static_cast<double>(open)),
                        date("INV_DATE", criteria.today), date("INV_DUE", due), text("INV_PROJ", projectText),
                        amount("INV_OTOTAL", total), amount("INV_UTOTAL", previousBalance), amount("INV_TAXAMT", tax),
                        amount("INV_TAXRAT", oneRate ? taxRate : data::Currency())});
      ++invoiceCount_;
      summaryRows_.clear();  // its summary lines are done with
      open = 0;
      total = tax = taxRate = {};
      oneRate = true;
    };

    std::string project;
    for (Ready& ready : slips) {
      Printed& printed = ready.slip;
      const std::string slipProject = printed.project;
      if (criteria.invoicePerProject && slipProject != project) {
        close();
        project = slipProject;
      }
      const data::Currency amount = printed.total;
      const bool taxable = ReadsTrue(printed.taxable);
      const ActivityFacts* activity = activityOf(printed.activity);
      data::Currency slipTax;
      if (taxable && activity) {
        const data::Currency rate = activity->taxRate;
        slipTax = SlipTax(amount, rate);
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
      printed.line = Mark(addLine(criteria, work.slips(), ready, open, taxable, activity));
      printed.invoice = open;
      printed.tax = slipTax;
    }
    close();
    keepPrinted(slips);
  }
  client_.CancelRange();
  printedTexts_.clear();
  heldInvoices.Finish();
  heldLines.Finish();
  if (const int rc = synced.batch.Finish(); rc != 0) throw os::DosError("The invoice work files could not be written.", rc);
  return next;
}

void InvoiceGenerator::keepPrinted(const std::vector<Ready>& slips) {
  std::vector<std::uint8_t> bytes;
  os::ByteWriter out(bytes);
  for (const Ready& ready : slips) ready.slip.EncodeTo(out);
  if (const int rc = printedFile_.writeAt(printedBytes_, bytes); rc != 0)
    throw os::DosError("The invoice run's scratch file could not be written.", rc);
  printedClients_.push_back({printedCount_, printedBytes_, slips.front().slip.invoice, slips.back().slip.invoice});
  printedCount_ += slips.size();
  printedBytes_ += bytes.size();
}

std::vector<InvoiceGenerator::Printed>& InvoiceGenerator::printedOf(const Batch& batch) {
  if (heldBegin_ == batch.begin && held_.size() == batch.end - batch.begin) return held_;
  const auto clientAt = [this](std::size_t slip) {
    return std::lower_bound(printedClients_.begin(), printedClients_.end(), slip,
                            [](const PrintedClient& client, std::size_t n) { return client.first < n; });
  };
  const auto first = clientAt(batch.begin), last = clientAt(batch.end);
  if (first == printedClients_.end() || first->first != batch.begin || (last != printedClients_.end() && last->first != batch.end))
    throw std::logic_error("A batch of the invoice run does not start and end with a client.");
  const std::uint64_t end = last == printedClients_.end() ? printedBytes_ : last->offset;
  std::vector<std::uint8_t> bytes(end - first->offset);
  std::size_t got = 0;
  if (const int rc = printedFile_.readAt(first->offset, bytes, got); rc != 0)
    throw os::DosError("The invoice run's scratch file could not be read.", rc);
  held_.clear();
  heldBegin_ = std::numeric_limits<std::size_t>::max();
  printedTexts_.clear();  // after the slips that point into it
  held_.reserve(batch.end - batch.begin);
  os::ByteReader in({bytes.data(), got});
  while (held_.size() < batch.end - batch.begin)
    if (!Printed::Decode(in, printedTexts_, held_.emplace_back()))
      throw std::runtime_error("The invoice run's scratch file is damaged.");
  heldBegin_ = batch.begin;
  return held_;
}

const InvoiceGenerator::ActivityFacts* InvoiceGenerator::activityOf(const std::string& code) {
  const std::string key = qn::Upper(Trim(code));
  auto [at, added] = activities_.try_emplace(key);
  if (added && activity_.FindKey(key))
    at->second = ActivityFacts{activity_.FieldByName("TAXRATE").AsCurrency(), activity_.FieldByName("DESC").AsString()};
  return at->second ? &*at->second : nullptr;
}

long InvoiceGenerator::freeNumber(long from) {
  // A table is sought again only once the numbers given pass the one it holds next: most
  // runs seek each table once.
  const auto heldFrom = [&from](qn::TQnTable& table) {
    if (!table.FindNearest(std::to_string(from))) return std::numeric_limits<long>::max();
    return static_cast<long>(table.FieldByName("INV_NUMBER").AsFloat());
  };
  for (;; ++from) {
    if (nextHeld_.invoices < from) nextHeld_.invoices = heldFrom(numbers_);
    if (nextHeld_.archived < from) nextHeld_.archived = heldFrom(archived_);
    if (from != nextHeld_.invoices && from != nextHeld_.archived) return from;
  }
}

std::int32_t InvoiceGenerator::addLine(const InvoiceCriteria& criteria, qn::TQnTable& lines, const Ready& ready,
                                      long invoice, bool taxable, const ActivityFacts* activity) {
  const Printed& slip = ready.slip;
  std::vector<qn::TypedValue> values{text("SL_CLIENT", slip.client), number("SL_INVOICE", static_cast<double>(invoice)),
                                     text("SL_TAXABLE", taxable ? "T" : "F")};
  const int code = criteria.detailOrderCode;
  if (criteria.summarize) {
    const OrderKey key = OrderKeyOf(code);
    // One row per key of the open invoice, its sums kept to write them again.
    std::string summaryKey;
    if (key.project) summaryKey += "|" + std::string(slip.project);
    if (key.activity) summaryKey += "|" + std::string(slip.activity);
    if (key.date) summaryKey += "|" + DateToYyyymmdd(slip.date);
    const auto [row, fresh] = summaryRows_.try_emplace(summaryKey);
    SummaryRow& sums = row->second;
    sums.total += slip.total;
    sums.hours += slip.hours;
    sums.expense += slip.expense;
    const std::vector<qn::TypedValue> summed{amount("SL_TOTAL", sums.total), amount("SL_HOURS", sums.hours),
                                             amount("SL_EXPAMT", sums.expense)};
    if (!fresh) {
      if (lines.ReplaceRecord(sums.record, summed) != qn::TQnTable::Write::Written)
        throw std::runtime_error("A summary line of the work table cannot be written.");
      return sums.record;
    }
    values.insert(values.end(), summed.begin(), summed.end());
    values.insert(values.end(), {number("SL_RATE", 0), number("SL_NUMBER", 0)});
    if (key.project) values.push_back(text("SL_PROJECT", slip.project));
    if (key.activity) values.push_back(text("SL_ACT", slip.activity));
    if (key.date) values.push_back(date("SL_DATEBEG", slip.date));
    values.push_back(text("SL_DESCCLN", SummaryText(code, Trim(slip.project), Trim(slip.activity),
                                                    YyyymmddToDateText(DateToYyyymmdd(slip.date)))));
    return sums.record = append(lines, values);
  }
  values.insert(values.end(),
                {text("SL_ACT", slip.activity), text("SL_PROJECT", slip.project), text("SL_EMPLOY", slip.timekeeper),
                 amount("SL_TOTAL", slip.total), amount("SL_HOURS", slip.hours), amount("SL_EXPAMT", slip.expense),
                 amount("SL_RATE", slip.rate), number("SL_NUMBER", static_cast<double>(slip.number)),
                 date("SL_DATEBEG", slip.date)});
  std::string description = ready.description;
  if (Trim(description).empty() && activity) description = activity->description;
  if (!description.empty()) values.push_back(text("SL_DESCCLN", std::move(description)));
  return append(lines, values);
}

// What the billed slips of one project add to its totals.
struct InvoiceGenerator::ProjectTotals {
  data::Currency hours, charges;
  data::TDateTime firstDate = 0;  // the start date of a project that has none
};

struct InvoiceGenerator::Billing {
  explicit Billing(qn::TQnTable& slipTable) : slips(slipTable) {}
  RecordsByNumber slips;
  std::map<std::int32_t, ProjectTotals> projects;  // by record, each locked
  // The same projects by the client and code their slips name, so each is sought once.
  std::map<std::string, ProjectTotals*, std::less<>> projectsByKey;
};

std::vector<InvoiceGenerator::Batch> InvoiceGenerator::Batches(std::size_t slips) const {
  std::vector<Batch> batches;
  for (std::size_t n = 0; n < printedClients_.size(); ++n) {
    const PrintedClient& client = printedClients_[n];
    if (batches.empty() || (slips != 0 && batches.back().end - batches.back().begin >= slips))
      batches.push_back({client.first, client.first, client.firstInvoice, 0});
    batches.back().end = n + 1 < printedClients_.size() ? printedClients_[n + 1].first : printedCount_;
    batches.back().lastInvoice = client.lastInvoice;
  }
  return batches;
}

std::vector<std::string> InvoiceGenerator::Pass2(Transaction& transaction, const Batch& batch) {
  project_.SetIndexName("CLIENT_COD");
  slip_.CancelRange();
  slip_.SetIndexName("");
  std::vector<Printed>& printed = printedOf(batch);
  // In record order, so that reads and writes move forward through the file.
  std::vector<std::size_t> order(printed.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&printed](std::size_t a, std::size_t b) {
    return qn::SlotInt(printed[a].where.data()) < qn::SlotInt(printed[b].where.data());
  });
  std::vector<std::string> why(order.size());
  {
    Billing billing(slip_);
    for (std::size_t n : order) {
      if (OnSlip) OnSlip();
      why[n] = billSlip(transaction, printed[n], billing);
      printed[n].billed = why[n].empty();
    }
    raiseProjects(transaction, billing.projects);
  }
  std::vector<std::string> problems;
  for (std::size_t n = 0; n < printed.size(); ++n)
    if (const Printed& slip = printed[n]; !slip.billed)
      problems.push_back("Slip " + std::to_string(slip.number) + " (invoice " + std::to_string(slip.invoice) + ") " + why[n]);
  return problems;
}

std::string InvoiceGenerator::billSlip(Transaction& transaction, const Printed& printed, Billing& billing) {
  const std::string deleted = "was deleted after the invoices were printed; it was not billed.";
  try {
    const std::int32_t record = qn::SlotInt(printed.where.data());
    // Locked before it is read: what pass 2 compares is what the transaction writes over.
    if (!transaction.Lock(slip_, record, "Waiting for a slip another user is editing..."))
      return billing.slips.Read(record) && !slip_.RecordDeleted() ? "is in use by another user; it was not billed." : deleted;
    if (!billing.slips.Read(record) || slip_.RecordDeleted()) return deleted;
    if (slip_.FieldByName("SL_STATUS").AsInteger() != 2 || !printed.sameAs(Printed::Read(slip_, printedTexts_)))
      return "was changed by another user after the invoices were printed; it was not billed.";
    // Its project's totals rise with it: a project that stays locked keeps the slip back.
    ProjectTotals* totals = nullptr;
    if (!Trim(printed.project).empty()) {
      std::string key = std::string(printed.client) + '\x1f' + std::string(printed.project);
      const auto known = billing.projectsByKey.find(key);
      if (known != billing.projectsByKey.end()) {
        totals = known->second;
      } else {
        project_.SetKey();
        project_.FieldByName("PJ_CLIENT").SetAsString(printed.client);
        project_.FieldByName("PJ_CODE").SetAsString(printed.project);
        if (project_.GotoKey()) {
          if (!transaction.Lock(project_, "Waiting for a project another user is editing..."))
            return "was not billed: its project " + Trim(printed.project) + " is in use by another user.";
          totals = billing.projectsByKey[std::move(key)] = &billing.projects[project_.RecNo()];
        }
      }
    }
    transaction.StageReplace(slip_, {{"SL_INVOICE", FieldValue::Kind::Number, {}, static_cast<double>(printed.invoice)},
                                     {"SL_STATUS", FieldValue::Kind::Number, {}, 9}});
    if (totals) {
      totals->hours += printed.hours;
      totals->charges += printed.total;
      if (totals->firstDate == 0) totals->firstDate = printed.date != 0 ? printed.date : CurrentDate();
    }
    return {};
  } catch (const TransactionRefused&) {
    throw;
  } catch (const std::exception& error) {
    qn::ErrorCode = 0;
    return std::string("could not be billed: ") + error.what();
  }
}

void InvoiceGenerator::raiseProjects(Transaction& transaction, const std::map<std::int32_t, ProjectTotals>& projects) {
  project_.SetIndexName("");
  RecordsByNumber records(project_);
  for (const auto& [record, totals] : projects) {
    // Under the transaction's lock, taken when its first slip was billed.
    if (!records.Read(record)) throw TransactionRefused("Project record " + std::to_string(record) + " is gone.");
    const auto raised = [this](const char* field, data::Currency by) {
      return FieldValue{field, FieldValue::Kind::Number, {}, (project_.FieldByName(field).AsCurrency() + by).ToDouble()};
    };
    std::vector<FieldValue> values;
    if (project_.FieldByName("PJ_STARTDT").AsDateTime() == 0)
      values.push_back({"PJ_STARTDT", FieldValue::Kind::Date, {}, totals.firstDate});
    values.push_back(raised("PJ_TOTHOUR", totals.hours));
    values.push_back(raised("PJ_TOTCHG", totals.charges));
    transaction.StageReplace(project_, std::move(values));
  }
}

std::vector<long> InvoiceGenerator::TakeOffUnbilled(InvoiceWorkTables& work, const Batch& batch) {
  qn::TQnTable& lines = work.slips();
  qn::TQnTable& invoices = work.invoices();
  std::set<long> changed;
  const std::vector<Printed>& printed = printedOf(batch);
  const auto first = printed.begin();
  const auto last = printed.end();
  for (auto it = first; it != last; ++it) {
    const Printed& slip = *it;
    if (slip.billed) continue;
    changed.insert(slip.invoice);
    lines.GotoBookmark(slip.line);
    // A line of its own goes; a summary line goes with the last slip it sums.
    const bool shared = std::any_of(first, last, [&](const Printed& other) {
      return &other != &slip && other.line == slip.line && (other.billed || &other > &slip);
    });
    if (shared) {
      lines.Edit();
      lines.FieldByName("SL_TOTAL").SetAsCurrency(lines.FieldByName("SL_TOTAL").AsCurrency() - slip.total);
      lines.FieldByName("SL_HOURS").SetAsCurrency(lines.FieldByName("SL_HOURS").AsCurrency() - slip.hours);
      lines.FieldByName("SL_EXPAMT").SetAsCurrency(lines.FieldByName("SL_EXPAMT").AsCurrency() - slip.expense);
      lines.Post();
    } else {
      lines.Delete();
    }
    invoices.SetIndexName("");
    for (invoices.First(); !invoices.Eof(); invoices.Next()) {
      if (invoices.RecordDeleted() || static_cast<long>(invoices.FieldByName("INV_NUMBER").AsFloat()) != slip.invoice) continue;
      const bool billedAny = std::any_of(first, last, [&](const Printed& other) {
        return other.invoice == slip.invoice && other.billed;
      });
      if (!billedAny) {
        invoices.Delete();
        break;
      }
      invoices.Edit();
      invoices.FieldByName("INV_OTOTAL").SetAsCurrency(invoices.FieldByName("INV_OTOTAL").AsCurrency() - slip.total - slip.tax);
      invoices.FieldByName("INV_TAXAMT").SetAsCurrency(invoices.FieldByName("INV_TAXAMT").AsCurrency() - slip.tax);
      invoices.Post();
      break;
    }
  }
  return {changed.begin(), changed.end()};
}

}  // namespace company::billing

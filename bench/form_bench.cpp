// Invoices through a form: 10, 100 and 1 000 invoices of 20 lines each run through the shipped
// "Professional Invoice on Blank Paper" into a report file, streamed page by page. Pages per
// second, and the peak memory of the process; run one size at a time with --benchmark_filter
// to see that the peak does not grow with the page count. And one long letter: how often the
// run asks to go on while it draws it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include <QTemporaryDir>

#include "bench/qt_bench.h"

#include "report/forms/form_runner.h"
#include "report/forms/shipped_forms.h"
#include "report/report_file.h"

namespace {

using namespace report::forms;
using data::Currency;

// Each invoice's detail connection reports this many rows, so 1 000 invoices mean 20 000 detail
// rows drawn per iteration.
constexpr int kLines = 20;

// Rows made up on the fly, so the benchmark itself holds no table in memory.
class Generated : public DataConnection {
 public:
  using Maker = std::function<std::optional<FieldValue>(int row, const std::string& field)>;
  // `rows` is called again on every Eof check, so the count can come from a captured variable.
  // `make` is called with the current row and the field name on each Value request.
  Generated(std::function<int()> rows, std::vector<std::string> names, Maker make)
      : rows_(std::move(rows)), names_(std::move(names)), make_(std::move(make)) {}
  // Rewinding to row 0 lets the same connection be walked again, for instance when the same object
  // is added to a new runner on each benchmark iteration.
  void First() override { at_ = 0; }
  void Next() override { ++at_; }
  // With a `rows` that returns 1, row 0 is not Eof; after one Next, at_ is 1 and Eof is true, so
  // the connection has exactly one row.
  bool Eof() override { return at_ >= rows_(); }
  std::optional<FieldValue> Value(const std::string& field) override { return make_(at_, field); }
  std::vector<std::string> FieldNames() const override { return names_; }
  // This exposes the cursor so another connection's maker can read which row this one is on, as
  // the detail rows do with the invoice's row.
  int at() const { return at_; }

 private:
  std::function<int()> rows_;
  std::vector<std::string> names_;
  Maker make_;
  // Starting at 0 means Value answers row 0 even before First is called.
  int at_ = 0;
};

// The row is ignored: the single company row answers from a fixed map, and a name not in it gives
// nullopt rather than empty text.
std::optional<FieldValue> Company(int, const std::string& field) {
  // As a function-local static, the map is built once on the first call and shared by every
  // iteration.
  static const std::map<std::string, std::string> values = {
      {"CompanyName", "Sample Company"}, {"CompanyAddress1", "250 Lakeshore Drive"}, {"CompanyAddress2", "Suite 400"},
      {"CompanyAddress3", "Chicago IL 60611"}, {"COMPPH", "(312) 555-0142"}, {"COMPFAX", "(312) 555-0143"},
      {"InvoiceMessage", "Payment is due within 30 days. Thank you for choosing Sample Company."}};
  const auto it = values.find(field);
  return it == values.end() ? std::nullopt : std::optional(FieldValue::Text(it->second));
}

void BM_InvoicesToReportFile(benchmark::State& state) {
  const int invoices = static_cast<int>(state.range(0));
  // The shipped form is found by its path; if none matches, a default-constructed Form is used
  // instead.
  const Form form = [] {
    for (ShippedForm& s : ShippedForms())
      if (s.path == "Forms/Professional Invoice on Blank Paper.inv") return s.form;
    return Form();
  }();
  Generated company([] { return 1; },
                    {"CompanyName", "CompanyAddress1", "CompanyAddress2", "CompanyAddress3", "COMPPH", "COMPFAX", "InvoiceMessage"},
                    Company);
  // The row count is captured by value from range(0). Values are derived from the row: row 0 gives
  // INV_NUMBER 1001, and row 99 gives 1100.
  Generated invoice(
      [invoices] { return invoices; },
      {"INV_NUMBER", "INV_CLIENT", "Date", "DueDate", "InvoiceTotal", "TaxAmount", "INV_TAXRAT", "OutstandingARAmount", "Name",
       "AddressLine1", "AddressLine2", "AddressLine3", "Contact", "Terms", "ProjectDescription"},
      [](int row, const std::string& f) -> std::optional<FieldValue> {
        if (f == "INV_NUMBER") return FieldValue::Text(std::to_string(1001 + row));
        // Client codes cycle through 97 values, so row 98 gives CLIENT1 again.
        if (f == "INV_CLIENT") return FieldValue::Text("CLIENT" + std::to_string(row % 97));
        // Dates repeat every 300 rows, and the due date value is always 30 greater than the date
        // value.
        if (f == "Date") return FieldValue::Date(45000 + row % 300);
        if (f == "DueDate") return FieldValue::Date(45030 + row % 300);
        // Row 5 gives 2 100 005 cents, so every invoice total differs by its row.
        if (f == "InvoiceTotal") return FieldValue::Number(Currency::FromCents(2100000 + row), true);
        if (f == "TaxAmount") return FieldValue::Number(Currency::FromCents(110000), true);
        if (f == "INV_TAXRAT") return FieldValue::Number(*Currency::Parse("5.5"));
        // Rows 0 to 4 give 0, 12345, 24690, 37035 and 49380 cents, and the cycle then repeats.
        if (f == "OutstandingARAmount") return FieldValue::Number(Currency::FromCents(row % 5 * 12345), true);
        if (f == "Name") return FieldValue::Text("Client Firm Number " + std::to_string(row % 97));
        if (f == "AddressLine1") return FieldValue::Text(std::to_string(100 + row % 900) + " Main Street");
        if (f == "AddressLine2") return FieldValue::Text("Springfield IL 62701");
        if (f == "Contact") return FieldValue::Text("Pat Jones");
        if (f == "Terms") return FieldValue::Text("Net 30");
        // Any other name, such as AddressLine3 or ProjectDescription, gets empty text rather than
        // nullopt.
        return FieldValue::Text("");
      });
  // The invoice connection is captured by reference so each detail line can read which invoice row
  // is current.
  Generated detail(
      [] { return kLines; },
      {"DetailDate", "Staff", "ActivityDescription", "DetailDescription", "Hours", "Rate", "Total"},
      [&invoice](int row, const std::string& f) -> std::optional<FieldValue> {
        // Rows 0 to 19 give the days 10 to 29.
        if (f == "DetailDate") return FieldValue::Text("03/" + std::to_string(10 + row) + "/25");
        if (f == "Staff") return FieldValue::Text(std::to_string(101 + row % 4));
        if (f == "ActivityDescription") return FieldValue::Text("Research and drafting, matter " + std::to_string(invoice.at()));
        // Only rows 0, 4, 8, 12 and 16 carry the long description; the other rows get empty text.
        if (f == "DetailDescription")
          return FieldValue::Text(row % 4 ? "" : "Reviewed the file, called the client and drafted the reply letter for signature.");
        // Row 0 gives 1.50 hours and row 19 gives 6.25 hours.
        if (f == "Hours") return FieldValue::Number(Currency::FromCents(150 + row * 25));
        if (f == "Rate") return FieldValue::Number(Currency::FromCents(12500), true);
        // The remaining field, Total, equals Hours times Rate: row 2 gives 2.00 × 125.00 = 250.00,
        // which is 18750 + 2 × 3125 = 25000 cents.
        return FieldValue::Number(Currency::FromCents(18750 + row * 3125), true);
      });

  // The temporary folder is removed when `dir` goes out of scope, and every iteration rewrites the
  // same file inside it.
  QTemporaryDir dir;
  const std::string path = dir.filePath("invoices.rpt").toStdString();
  int pages = 0;
  for (auto _ : state) {
    FormRunner runner(form, "Bench.inv");
    runner.AddConnection("CXNCompany", company);
    runner.AddConnection("CXNInvoice", invoice);
    runner.AddConnection("CXNDetail", detail);
    runner.SetParameter("DCurrDate", "03/31/25");
    // After the loop, `pages` holds the last iteration's count, and the check below reads the file
    // that run left behind.
    pages = runner.RunToReportFile(path);
  }
  // The run is marked as failed if the file disagrees with the runner's count, or if there are
  // fewer pages than invoices (each invoice should take at least one page).
  if (report::ReportFile(path).pageCount() != pages || pages < invoices) state.SkipWithError("pages missing from the report file");
  state.counters["pages"] = pages;
  // kIsIterationInvariantRate multiplies the per-iteration page count by the iterations and
  // divides by the total time, giving pages per second.
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the process's
  // peak since start, not this benchmark's alone.
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_InvoicesToReportFile)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// One letter of 200 wrapped texts of 64 KB each: the run asks to go on while it draws the one
// letter, so its progress window paints and its Cancel is answered. Counter: the longest time
// between two questions (the first counted from the start of the run).
void BM_LongLetterQuestions(benchmark::State& state) {
  constexpr int kTexts = 200;
  std::string text;
  while (text.size() < 64 * 1024 - 8) text += "Lorem ipsum dolor sit amet, consectetur adipiscing. ";
  // Phrases are added until the text is at least 64 KB less 8; resize then truncates it, or pads
  // it with null characters, to exactly 65 536 bytes.
  text.resize(64 * 1024);
  Form form;
  Band band{BandKind::Master, "", "Letter", 1, true, {}, {}};
  for (int i = 0; i < kTexts; ++i) {
    FormItem it;
    // Items sit 0.1 apart in y, so the 200 items span 0 to 19.9. Each item binds to its own field,
    // Body0 to Body199.
    it.x = 0.5, it.y = 0.1 * i, it.width = 6.5, it.text = "{Letter.Body" + std::to_string(i) + "}", it.wrap = true;
    band.items.push_back(it);
  }
  form.bands = {band};
  std::vector<std::string> names;
  for (int i = 0; i < kTexts; ++i) names.push_back("Body" + std::to_string(i));
  // Every field of the single row returns the same 64 KB text, which the maker reads through its
  // reference capture.
  Generated letter([] { return 1; }, names, [&](int, const std::string&) { return FieldValue::Text(text); });
  using Clock = std::chrono::steady_clock;
  // `longest` and `questions` accumulate across iterations; with Iterations(1) there is only one.
  Clock::duration longest{};
  int questions = 0;
  for (auto _ : state) {
    FormRunner runner(form, "Long letter.ltr");
    runner.AddConnection("Letter", letter);
    // `last` is set just before Run, so the first gap counts from the start of the run.
    Clock::time_point last = Clock::now();
    // Returning true every time means the run never stops early; the int argument is ignored.
    runner.SetGoOn([&](int) {
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, now - last);
      last = now;
      ++questions;
      return true;
    });
    benchmark::DoNotOptimize(runner.Run([](report::Page&&) {}));
  }
  // kAvgIterations divides the count by the number of iterations.
  state.counters["questions"] = benchmark::Counter(questions, benchmark::Counter::kAvgIterations);
  state.counters["longest_gap_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}
BENCHMARK(BM_LongLetterQuestions)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The set-up callback adds nothing and returns 0; both benchmarks are already registered by the
// BENCHMARK macros above.
int main(int argc, char** argv) {
  return bench::RunQtBenchmarks(argc, argv, [](int, char**) { return 0; });
}

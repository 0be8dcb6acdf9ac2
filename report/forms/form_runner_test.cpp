// The runner over rows in memory: band order, sums and arithmetic, visibility, rows validated
// once, no job without rows, memos flowing across pages, and errors before any row is read.
#include "report/forms/form_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "report/fonts.h"
#include "report/report_file.h"
#include "tests/scratch_dir.h"

namespace report::forms {
namespace {

using data::Currency;

// Turns a literal such as "25.10" into a Currency through Currency::Parse. The tests pass only
// literals they expect to parse.
Currency Money(const char* text) { return *Currency::Parse(text); }

// Rows in memory; a detail set may follow the current row of another connection.
class Rows : public DataConnection {
 public:
  // Each row maps a field name to its value. A field absent from a row reads as empty text in
  // Value.
  std::vector<std::map<std::string, FieldValue>> rows;
  // ValidateRow answers with this for the current row. The tests swap it to reject chosen invoices
  // or slips.
  std::function<bool(const std::map<std::string, FieldValue>&)> accept = [](const auto&) { return true; };
  // Decides which rows First and Next may stop on. The invoice fixture makes it follow the current
  // invoice, so details act as a detail set.
  std::function<bool(const std::map<std::string, FieldValue>&)> belongs = [](const auto&) { return true; };
  // The fields this connection supplies. Value answers nullopt for any other name, and FieldNames
  // hands the list to the runner for its check before the run.
  std::vector<std::string> names;
  // Counts ValidateRow calls, so tests can see that each row is validated once and that no row is
  // read for a form that cannot run.
  int validated = 0;
  // Counts only supplied fields, because it is raised after the names check. It counts even when
  // the connection is at its end.
  std::map<std::string, int> reads;  // Value asked, by field

  // `belongs` is asked afresh on each First. A detail set therefore lands on the rows of whatever
  // master row is current at that moment.
  void First() override { at_ = skip(0); }
  void Next() override { at_ = skip(at_ + 1); }
  bool Eof() override { return at_ >= rows.size(); }
  // rows.at throws std::out_of_range when asked past the last row.
  bool ValidateRow() override {
    ++validated;
    return accept(rows.at(at_));
  }
  // Answers three ways: nullopt for a name not supplied, empty text past the end, and empty text
  // for a supplied field that this row lacks.
  std::optional<FieldValue> Value(const std::string& field) override {
    if (std::find(names.begin(), names.end(), field) == names.end()) return std::nullopt;
    ++reads[field];
    if (Eof()) return FieldValue::Text("");
    const auto it = rows[at_].find(field);
    return it == rows[at_].end() ? FieldValue::Text("") : it->second;
  }
  std::vector<std::string> FieldNames() const override { return names; }

 private:
  // Returns the first index from `from` whose row belongs, or rows.size() when none does, which
  // makes Eof true at once.
  std::size_t skip(std::size_t from) {
    while (from < rows.size() && !belongs(rows[from])) ++from;
    return from;
  }
  std::size_t at_ = 0;
};

// Builds a plain text item at (x, y) with a box width. Justify defaults to Left and width to 2.
// The comma operators assign the fields one after another.
FormItem Text(double x, double y, const std::string& text, Justify justify = Justify::Left, double width = 2) {
  FormItem it;
  it.x = x, it.y = y, it.width = width, it.text = text, it.justify = justify;
  return it;
}

// Collects the texts of the page's TextItems in drawing order, skipping items of other kinds.
std::vector<std::string> Texts(const Page& page) {
  std::vector<std::string> out;
  for (const Item& item : page.items)
    if (const auto* t = std::get_if<TextItem>(&item)) out.push_back(t->text);
  return out;
}

bool Has(const Page& page, const std::string& text) {
  const auto texts = Texts(page);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Three invoices and four detail slips: invoice 100 has two slips, 101 and 102 one each. Only 101
// carries tax, 1.50.
struct InvoiceFixture : ::testing::Test {
  Rows invoices, details;
  Form form;

  void SetUp() override {
    invoices.names = {"InvoiceNumber", "TaxAmount", "Name"};
    details.names = {"SL_INVOICE", "Hours", "Total", "Activity"};
    invoices.rows = {
        {{"InvoiceNumber", FieldValue::Text("100")}, {"TaxAmount", FieldValue::Number(Money("0"), true)}, {"Name", FieldValue::Text("Able")}},
        {{"InvoiceNumber", FieldValue::Text("101")}, {"TaxAmount", FieldValue::Number(Money("1.50"), true)}, {"Name", FieldValue::Text("Baker")}},
        {{"InvoiceNumber", FieldValue::Text("102")}, {"TaxAmount", FieldValue::Number(Money("0"), true)}, {"Name", FieldValue::Text("Cole")}},
    };
    // Builds one detail row. Total passes true as Number's second argument and prints with a
    // dollar sign below; Hours does not.
    const auto slip = [](const char* inv, const char* hours, const char* total, const char* act) {
      return std::map<std::string, FieldValue>{{"SL_INVOICE", FieldValue::Text(inv)},
                                               {"Hours", FieldValue::Number(Money(hours))},
                                               {"Total", FieldValue::Number(Money(total), true)},
                                               {"Activity", FieldValue::Text(act)}};
    };
    details.rows = {slip("100", "1.5", "150", "Research"), slip("100", "0.25", "25.10", "Call"),
                    slip("101", "2", "200", "Drafting"), slip("102", "1", "99.99", "Meeting")};
    // Compares SL_INVOICE with the invoice connection's current InvoiceNumber. Each First on
    // details therefore finds only that invoice's slips.
    details.belongs = [this](const auto& row) {
      return invoices.Value("InvoiceNumber")->text == row.at("SL_INVOICE").text;
    };

    form.title = "Test invoice";
    // The bands name "Invoice" and "Detail", while the connections are added as "CXNInvoice" and
    // "CXNDetail". This exercises the CXN lookup described in the header.
    Band header{BandKind::PageHeader, "", "", 0.5, true, {}, {Text(0, 0, "Invoice {Invoice.InvoiceNumber}")}};
    Band master{BandKind::Master, "", "CXNInvoice", 0.5, true, {}, {Text(0, 0, "Bill to {Invoice.Name}")}};
    Band detail{BandKind::Detail, "", "Detail", 0.2, true, {},
                {Text(0, 0, "{Detail.Activity}"), Text(2, 0, "{Detail.Hours:0.00}", Justify::Right, 1),
                 Text(3, 0, "{Detail.Total}", Justify::Right, 1.5)}};
    // Sits 0.2 down the totals band and shows only where TaxAmount > 0, which is invoice 101
    // alone.
    FormItem tax = Text(0, 0.2, "Tax {Invoice.TaxAmount}");
    tax.visibleWhen = {"Invoice.TaxAmount", CompareOp::Greater, "0"};
    // For invoice 100: Hours 1.5+0.25 = 1.75; Total 150+25.10+0 = 175.10; Average 175.10/1.75 =
    // 100.057, shown as $100.06; Half names the connection by its full name, giving 175.10/2 =
    // 87.55.
    Band totals{BandKind::GroupFooter, "", "", 0.6, true, {},
                {Text(0, 0, "Hours {=Sum(Detail.Hours):0.00} Total {=Sum(Detail.Total)+Invoice.TaxAmount}"), tax,
                 Text(0, 0.4, "Average {=Sum(Detail.Total) / Sum(Detail.Hours):money} Half {=Sum(CXNDetail.Total) / 2}")}};
    Band footer{BandKind::PageFooter, "", "", 0.3, true, {}, {Text(0, 0, "Page {Page.Number} of {Page.Count}")}};
    form.bands = {header, master, detail, totals, footer};
  }

  // AddConnection takes references, so the fixture's Rows members must outlive the runner returned
  // here.
  FormRunner Runner() {
    FormRunner runner(form, "Test.inv");
    runner.AddConnection("CXNInvoice", invoices);
    runner.AddConnection("CXNDetail", details);
    return runner;
  }
};

TEST_F(InvoiceFixture, EachInvoiceGetsItsPageDetailsSumsAndVisibleItems) {
  FormRunner runner = Runner();
  const auto doc = runner.RunToDocument();
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 3u);
  const Page& first = doc->pages[0];
  // Page header, master, three items per slip, then totals; the tax item is hidden because the tax
  // is 0. The footer still carries kPageCountToken, since the count is unknown when each page is
  // finished.
  EXPECT_EQ(Texts(first), (std::vector<std::string>{"Invoice 100", "Bill to Able", "Research", "1.50", "$150.00", "Call",
                                                     "0.25", "$25.10", "Hours 1.75 Total $175.10",
                                                     "Average $100.06 Half $87.55", std::string("Page 1 of ") + kPageCountToken}));
  EXPECT_TRUE(Has(doc->pages[1], "Tax $1.50")) << "shown where the tax is above 0";
  EXPECT_TRUE(Has(doc->pages[1], "Hours 2.00 Total $201.50"));
  EXPECT_TRUE(Has(doc->pages[2], "Bill to Cole"));
  EXPECT_TRUE(Has(doc->pages[2], "Hours 1.00 Total $99.99")) << "the sums start again for each invoice";
  // Right-justified texts keep their right edge as anchor; bands stack down the page.
  const auto& hours = std::get<TextItem>(first.items[3]);
  EXPECT_EQ(hours.justify, Justify::Right);
  EXPECT_DOUBLE_EQ(hours.x, 0.5 + 2 + 1);
  // items[2] is "Research" and items[5] is "Call". The second slip's band lies lower on the page.
  EXPECT_LT(std::get<TextItem>(first.items[2]).y, std::get<TextItem>(first.items[5]).y);
  EXPECT_EQ(invoices.validated, 3);
  EXPECT_EQ(details.validated, 4) << "each row validated exactly once";
}

TEST_F(InvoiceFixture, RejectedRowsAreSkippedAndNoRowsMeansNoJobAndNoFile) {
  // Rejects invoice 101 (Baker) and invoice 100's "Call" slip.
  invoices.accept = [](const auto& row) { return row.at("Name").text != "Baker"; };
  details.accept = [](const auto& row) { return row.at("Activity").text != "Call"; };
  FormRunner runner = Runner();
  auto doc = runner.RunToDocument();
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  EXPECT_FALSE(Has(doc->pages[0], "Call"));
  EXPECT_TRUE(Has(doc->pages[0], "Hours 1.50 Total $150.00"));
  EXPECT_TRUE(Has(doc->pages[1], "Bill to Cole"));
  // 3 = invoice 100's two slips plus 102's one. 101's slip is never validated because its invoice
  // was rejected.
  EXPECT_EQ(details.validated, 3) << "details of a rejected invoice are never read";

  // The same runner is reused, showing that a runner can run more than once.
  invoices.accept = [](const auto&) { return false; };
  invoices.validated = 0;
  testing_support::ScratchDir dir;
  EXPECT_EQ(runner.RunToReportFile(dir.file("none.rpt")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.rpt")));
  EXPECT_FALSE(runner.RunToDocument());
  // 6 = three rejected invoices in each of the two runs.
  EXPECT_EQ(invoices.validated, 6);

  invoices.accept = [](const auto&) { return true; };
  ASSERT_EQ(runner.RunToReportFile(dir.file("all.rpt")), 3);
  const ReportFile file(dir.file("all.rpt"));
  EXPECT_EQ(file.pageCount(), 3);
  // The report file's pages count from 1, so page(3) matches pages[2] of a fresh run.
  EXPECT_EQ(file.page(3), runner.RunToDocument()->pages[2]);
}

TEST_F(InvoiceFixture, AFormAskingForWhatNobodySuppliesFailsBeforeReadingARowAndOverflowIsAnError) {
  struct Case {
    std::string text, says;
  };
  for (const Case& c : {Case{"{Invoice.Missing}", "\"Invoice.Missing\", which the connection does not supply"},
                        Case{"{Statement.Name}", "connection \"Statement\", which is not there"},
                        Case{"{Page.Total}", "pages have Number and Count"}}) {
    // Each bad reference is pushed, then popped after its case. Runner() is called after the push
    // because FormRunner copies the form when it is built.
    form.bands[1].items.push_back(Text(0, 0, c.text));
    try {
      Runner().Run([](Page&&) {});
      ADD_FAILURE() << c.text;
    } catch (const FormRunError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    form.bands[1].items.pop_back();
  }
  EXPECT_EQ(invoices.validated, 0) << "no row read for a form that cannot run";
  // Money out of range in a sum is an error for the user, not a crash.
  details.rows[0]["Total"] = FieldValue::Number(Currency::FromUnits(INT64_MAX - 1), true);
  try {
    Runner().Run([](Page&&) {});
    ADD_FAILURE();
  } catch (const FormRunError& e) {
    EXPECT_NE(std::string(e.what()).find("runs out of range"), std::string::npos) << e.what();
  }
  // Reset, since the overflow run did read rows.
  invoices.validated = 0;
  // Band 1 is the master band.
  form.bands.erase(form.bands.begin() + 1);
  EXPECT_THROW(Runner().Run([](Page&&) {}), FormRunError) << "no master band";
  EXPECT_EQ(invoices.validated, 0);
}

TEST_F(InvoiceFixture, ConditionsCompareNumbersAsNumbersAndTextsAsTexts) {
  struct Case {
    Condition when;
    std::vector<bool> shown;  // per invoice
  };
  // Taxes are 0, 1.50, 0 and names are Able, Baker, Cole. "0" equals "0.00" as numbers. A zero
  // amount counts as Empty. "Able" sorts below "B" but "Baker" above it. Param.Show is never set,
  // so it is empty.
  const Case cases[] = {
      {{"Invoice.TaxAmount", CompareOp::Equal, "0.00"}, {true, false, true}},
      {{"Invoice.TaxAmount", CompareOp::Less, "2"}, {true, true, true}},
      {{"Invoice.TaxAmount", CompareOp::Empty, ""}, {true, false, true}},
      {{"Invoice.Name", CompareOp::NotEqual, "Baker"}, {true, false, true}},
      {{"Invoice.Name", CompareOp::Greater, "B"}, {false, true, true}},
      {{"Param.Show", CompareOp::NotEmpty, ""}, {false, false, false}},
  };
  for (const Case& c : cases) {
    FormItem flag = Text(0, 0.3, "FLAG");
    flag.visibleWhen = c.when;
    // Replaces the master band's items with the flag alone.
    form.bands[1].items = {flag};
    const auto doc = Runner().RunToDocument();
    ASSERT_TRUE(doc);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Has(doc->pages[i], "FLAG"), c.shown[i]) << c.when.field << " " << CompareOpName(c.when.op) << " " << i;
  }
}

TEST_F(InvoiceFixture, AskedAfterEachFormToGoOnACancelledRunStopsThereAndLeavesNoJob) {
  std::vector<int> asked;
  FormRunner runner = Runner();
  // Answers true for 1 and false for 2, so the run stops after the second invoice's form.
  runner.SetGoOn([&asked](int forms) {
    asked.push_back(forms);
    return forms < 2;
  });
  testing_support::ScratchDir dir;
  EXPECT_THROW(runner.RunToReportFile(dir.file("cancelled.rpt")), FormRunCancelled);
  EXPECT_EQ(asked, (std::vector<int>{1, 2})) << "the form being drawn is finished, the third never started";
  // The third invoice is never validated.
  EXPECT_EQ(invoices.validated, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.file("cancelled.rpt"))) << "no report file of a cancelled run";
  // The scratch directory holds nothing at all, not even a partial file.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // The same go-on question is still set, so this run stops at the same point.
  EXPECT_THROW(runner.RunToDocument(), FormRunCancelled);

  asked.clear();
  runner.SetGoOn([&asked](int forms) {
    asked.push_back(forms);
    return true;
  });
  ASSERT_EQ(runner.RunToReportFile(dir.file("all.rpt")), 3);
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
}

TEST(FormRunner, AParagraphWrapsWithinItsBoxIsCutOffAtItsBottomAndNeverGrowsTheBand) {
  Rows letters;
  letters.names = {"Body"};
  std::string body;
  // Builds "word1 word2 … word60 ", far more than a 2-wide, 1-high box holds.
  for (int i = 1; i <= 60; ++i) body += "word" + std::to_string(i) + " ";
  letters.rows = {{{"Body", FieldValue::Text("First line\n" + body)}}};
  FormItem paragraph = Text(1, 0.5, "{Letters.Body}", Justify::Left, 2);
  paragraph.kind = ItemKind::Paragraph;
  paragraph.height = 1;
  Form form;
  form.bands = {Band{BandKind::Master, "", "Letters", 2, false, {}, {paragraph}},
                Band{BandKind::GroupFooter, "", "", 0.3, true, {}, {Text(0, 0, "AFTER")}}};
  FormRunner runner(form, "Test.inv");
  runner.AddConnection("Letters", letters);
  const auto doc = runner.RunToDocument();
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 1u);
  const TextMeasure measure(paragraph.font, kMeasureDpi);
  // Text y is a baseline: subtracting the ascent gives each line's top, which must lie inside
  // [top, bottom].
  const double top = 0.5 + 0.5, bottom = top + paragraph.height;  // the page's top margin, then the item's top
  std::string printed;
  int lines = 0;
  double after = 0;
  for (const Item& item : doc->pages[0].items) {
    const auto& t = std::get<TextItem>(item);
    if (t.text == "AFTER") {
      after = t.y;
      continue;
    }
    ++lines;
    printed += t.text + " ";
    EXPECT_LE(measure.width(QString::fromStdString(t.text)), paragraph.width + 1e-9) << t.text;
    EXPECT_GE(t.y - measure.ascent(), top - 1e-9);
    EXPECT_LE(t.y - measure.ascent() + measure.lineHeight(), bottom + 1e-9) << t.text;
  }
  // The integer cast floors: the box holds 1 / lineHeight lines, rounded down.
  EXPECT_EQ(lines, static_cast<int>(paragraph.height / measure.lineHeight())) << "as many lines as the box holds";
  // The "\n" ends the first line. `printed` joins lines with spaces, so "First line" is followed
  // by "word1".
  EXPECT_EQ(printed.rfind("First line word1 word2 ", 0), 0u) << printed;
  EXPECT_EQ(printed.find("word60"), std::string::npos) << "the rest is cut off";
  // The next band starts at 0.5 plus the master band's own height of 2, however much text the
  // paragraph had.
  EXPECT_NEAR(after, 0.5 + 2 + measure.ascent(), 1e-9) << "the band keeps its own height";
}

TEST(FormRunner, AMemoOf200LinesFlowsAcrossPagesWithHeaderAndFooterOnEach) {
  Rows letters;
  letters.names = {"Memo"};
  std::string memo;
  // Every 50th line gets extra words so that it wraps. Lines end in "\r\n".
  for (int i = 1; i <= 200; ++i) memo += "Line " + std::to_string(i) + (i % 50 == 0 ? " with enough words to need wrapping at this narrow width" : "") + "\r\n";
  memo += std::string(400, 'W') + "\r\n";  // one word wider than the column: broken where it must
  letters.rows = {{{"Memo", FieldValue::Text(memo)}}};
  FormItem body = Text(0.5, 0.1, "{Letters.Memo}");
  body.wrap = true;
  body.width = 3;
  Form form;
  form.bands = {Band{BandKind::PageHeader, "", "", 0.6, true, {}, {Text(0, 0, "HEADER")}},
                Band{BandKind::Master, "", "Letters", 0.5, true, {}, {Text(0, 0, "Dear client")}},
                Band{BandKind::Detail, "", "Letters", 0.3, true, {}, {body}},
                Band{BandKind::PageFooter, "", "", 0.4, true, {}, {Text(0, 0.1, "Page {Page.Number}")}}};
  FormRunner runner(form, "Test.inv");
  runner.AddConnection("Letters", letters);
  const auto doc = runner.RunToDocument();
  ASSERT_TRUE(doc);
  ASSERT_GE(doc->pages.size(), 4u);
  int next = 1, wrapped = 0;
  for (std::size_t p = 0; p < doc->pages.size(); ++p) {
    const Page& page = doc->pages[p];
    const auto texts = Texts(page);
    EXPECT_EQ(texts.front(), "HEADER") << "page " << p + 1;
    EXPECT_EQ(texts.back(), "Page " + std::to_string(p + 1));
    // 11 - 0.5 - 0.4 = 10.1: the page height, less the bottom margin, less the footer's height of
    // 0.4.
    double footerTop = 11 - 0.5 - 0.4, lastBottom = 0;
    for (const Item& item : page.items) {
      const auto& t = std::get<TextItem>(item);
      if (t.text.rfind("Line ", 0) == 0) {
        const std::string n = t.text.substr(5, t.text.find(' ', 5) - 5);
        EXPECT_EQ(n, std::to_string(next)) << "page " << p + 1;
        ++next;
        lastBottom = t.y;
        EXPECT_GT(t.y, 0.5 + 0.6) << "below the header";
      } else if (t.text.find("wrapping") != std::string::npos || t.text.find("width") != std::string::npos) {
        ++wrapped;
      }
    }
    EXPECT_LT(lastBottom, footerTop) << "above the footer on page " << p + 1;
  }
  EXPECT_EQ(next, 201) << "every line once, in order";
  std::string longWord;
  const TextMeasure measure(body.font, kMeasureDpi);
  for (const Page& page : doc->pages)
    for (const Item& item : page.items)
      if (const auto& t = std::get<TextItem>(item); t.text.find_first_not_of('W') == std::string::npos) {
        longWord += t.text;
        EXPECT_LE(measure.width(QString::fromStdString(t.text)), body.width + 1e-9);
      }
  // Joined in page order, the pieces give back exactly the word: nothing is lost or repeated.
  EXPECT_EQ(longWord, std::string(400, 'W'));
  EXPECT_GE(wrapped, 4) << "long lines wrap onto lines of their own";
}

// A memo or a looked-up text costs the connection a read each time it is asked: a row's value
// is asked once however many conditions, texts and expressions use it, and again once a
// connection has moved.
TEST(FormRunner, EachValueOfARowIsAskedOnceWhileNoConnectionMoves) {
  Rows clients, lines;
  clients.names = {"Name", "Balance"};
  clients.rows = {{{"Name", FieldValue::Text("Able")}, {"Balance", FieldValue::Number(Money("5"), true)}},
                  {{"Name", FieldValue::Text("Baker")}, {"Balance", FieldValue::Number(Money("7"), true)}}};
  lines.names = {"Memo"};
  // The second line's memo is empty, so "(none)" shows instead of the memo.
  lines.rows = {{{"Memo", FieldValue::Text("first line")}}, {{"Memo", FieldValue::Text("")}}, {{"Memo", FieldValue::Text("third line")}}};
  FormItem balance = Text(0, 0, "Owes {Client.Balance}");
  balance.visibleWhen = {"Client.Balance", CompareOp::Greater, "0"};
  FormItem memo = Text(0, 0, "{Line.Memo}");
  memo.visibleWhen = {"Line.Memo", CompareOp::NotEmpty, ""};
  FormItem none = Text(2, 0, "(none)");
  none.visibleWhen = {"Line.Memo", CompareOp::Empty, ""};
  memo.wrap = true;
  Form form;
  // Balance is used by a condition, a text and an expression. Memo is used by two conditions and
  // two texts.
  form.bands = {Band{BandKind::Master, "", "Client", 0.5, true, {}, {Text(0, 0, "{Client.Name}"), balance, Text(3, 0, "Twice {=Client.Balance * 2}")}},
                Band{BandKind::Detail, "", "Line", 0.3, true, {}, {memo, none, Text(4, 0, "[{Line.Memo}]")}}};
  FormRunner runner(form, "Test.inv");
  runner.AddConnection("Client", clients);
  runner.AddConnection("Line", lines);
  const auto doc = runner.RunToDocument();
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  // Lines has no belongs filter, so each client gets all three lines.
  EXPECT_EQ(Texts(doc->pages[1]), (std::vector<std::string>{"Baker", "Owes $7.00", "Twice $14.00", "first line", "[first line]",
                                                            "(none)", "[]", "third line", "[third line]"}));
  EXPECT_EQ(clients.reads["Balance"], 2) << "once for each client";
  // 6 = three lines read once for each of the two clients.
  EXPECT_EQ(lines.reads["Memo"], 6) << "once for each line of each client";
}

// A form's messages name its file: the title is whatever the designer typed, or nothing.
TEST_F(InvoiceFixture, MessagesNameTheFormsFileNotItsTitle) {
  struct Case {
    std::function<void(Form&)> damage;
    std::string says;
  };
  FormItem code;
  // A bar code fed the client's name. The expected message says the runner cannot print it.
  code.kind = ItemKind::Barcode, code.barcode = BarcodeKind::EAN, code.text = "{Invoice.Name}";
  const Case cases[] = {
      {[](Form& f) { f.bands[1].items.push_back(Text(0, 0, "{Invoice.Missing}")); }, "uses the field"},
      {[](Form& f) { f.bands.erase(f.bands.begin() + 1); }, "has no master band"},
      {[&](Form& f) { f.bands[1].items.push_back(code); }, "cannot print its bar code"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy of the fixture form.
    Form damaged = form;
    c.damage(damaged);
    FormRunner runner(damaged, "/installed/Forms/Quarterly.inv");
    runner.AddConnection("CXNInvoice", invoices);
    runner.AddConnection("CXNDetail", details);
    try {
      runner.RunToDocument();
      ADD_FAILURE() << c.says;
    } catch (const FormRunError& e) {
      const std::string what = e.what();
      // Only the file name "Quarterly.inv" appears, not its directories.
      EXPECT_EQ(what.rfind("The form \"Quarterly.inv\" " + c.says, 0), 0u) << what;
      // The fixture title "Test invoice" must not appear anywhere.
      EXPECT_EQ(what.find(form.title), std::string::npos) << what;
    }
  }
}

// One long letter (a wrapped text of thousands of words) asks to go on while it is drawn, not
// only when it is done: its progress shows and its Cancel stops it there, with no page handed on.
TEST(FormRunner, ALongFormAsksToGoOnWhileItIsDrawn) {
  Rows letters;
  letters.names = {"Body"};
  std::string body;
  // 2500 words, enough for more than one page.
  for (int i = 0; i < 2500; ++i) body += "word ";
  letters.rows = {{{"Body", FieldValue::Text(body)}}};
  FormItem text = Text(0, 0, "{Letters.Body}");
  text.wrap = true;
  Form form;
  form.bands = {Band{BandKind::Master, "", "Letters", 1, true, {}, {text}}};
  for (const bool cancel : {false, true}) {
    std::vector<int> asked;
    int pages = 0;
    FormRunner runner(form, "Long.ltr");
    runner.AddConnection("Letters", letters);
    runner.SetGoOn([&](int forms) {
      asked.push_back(forms);
      return !cancel;
    });
    if (cancel) {
      EXPECT_THROW(runner.Run([&pages](Page&&) { ++pages; }), FormRunCancelled);
      // The one question came while the form was being drawn, with 0 forms done, and the run
      // stopped there.
      EXPECT_EQ(asked, std::vector<int>{0}) << "stopped inside the one form";
      EXPECT_EQ(pages, 0);
    } else {
      EXPECT_GT(runner.Run([&pages](Page&&) { ++pages; }), 1);
      // At least two questions during drawing, then one with 1 when the form was finished.
      ASSERT_GE(asked.size(), 3u);
      EXPECT_EQ(asked.front(), 0) << "asked before the form was done";
      EXPECT_EQ(asked.back(), 1) << "and once it was";
    }
  }
}

}  // namespace
}  // namespace report::forms

// The shipped forms: what the build installs, and the professional invoice run on the sample
// company's tables to PDF and RTF, read back by poppler, LibreOffice and unrtf.
#include "report/forms/shipped_forms.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <map>
#include <set>

#include "company/helpers.h"
#include "company/sample_company_testing.h"
#include "platform/data/number_format.h"
#include "platform/os/codepage.h"
#include "report/forms/dataset_connection.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"
#include "report/paged_output.h"
#include "report/rtf_export.h"
#include "report/testing/tools.h"
#include "tests/scratch_dir.h"

namespace report::forms {
namespace {

namespace fs = std::filesystem;
using namespace report::testing;

// The installed Forms and Letters folders must hold exactly these twelve names, with no extra and
// no missing file. Each installed file must also read back equal to the form built in code now, so
// the files must be rewritten whenever shipped_forms.cpp changes.
TEST(ShippedForms, TheBuildInstallsEveryFormUnderItsExactName) {
  const fs::path data = CORRINDEL_DATA_DIR;
  std::set<std::string> expected = {"Forms/Professional Invoice on Blank Paper.inv",
                                    "Forms/Service Invoice on Blank Paper.inv",
                                    "Forms/Professional Invoice on Letterhead.inv",
                                    "Forms/Service Invoice on Letterhead.inv",
                                    "Forms/Professional Invoice on Multi-Purpose Form.inv",
                                    "Forms/Service Invoice on Multi-Purpose Form.inv",
                                    "Forms/Statement on Blank Paper.stm",
                                    "Forms/Statement on Multi-Purpose Form.stm",
                                    "Forms/Statement on Company Letterhead.stm",
                                    "Letters/Past Due Reminder.ltr",
                                    "Letters/Thank You for Your Payment.ltr",
                                    "Letters/Change of Address Notice.ltr"};
  std::set<std::string> installed;
  for (const char* folder : {"Forms", "Letters"})
    for (const auto& entry : fs::directory_iterator(data / folder)) installed.insert(fs::relative(entry.path(), data).string());
  EXPECT_EQ(installed, expected);
  for (const ShippedForm& s : ShippedForms()) EXPECT_EQ(ReadFormFile(data / s.path), s.form) << s.path;
}

// What the first sample invoice must show.
struct Expected {
  // Strings formatted the way the form prints them, so they can be searched for in the extracted
  // text.
  std::string billTo, due, total, tax;
  // A line has two entries for a slip without hours and four for a slip with hours.
  std::vector<std::vector<std::string>> lines;  // date, [hours, rate,] amount
};

// The sample company's tables as the invoice data module offers them to a form.
class SampleInvoices : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    sample.slips = 300;  // enough for invoices of time, expenses and tax
    SampleCompanyFixture::SetUp();
    ASSERT_TRUE(company::OpenSetupTable(session, setup));
    ASSERT_TRUE(company::OpenClientTable(session, client));
    ASSERT_TRUE(company::OpenInvoiceTable(session, invoice));
    ASSERT_TRUE(company::OpenSlipTable(session, slip));
    ASSERT_TRUE(company::OpenActivityTable(session, activity));
    // These indexes let FindKey look up invoices by number, slips by their invoice, activities by
    // code and clients by number.
    invoice.SetIndexName("INV_NUMBER");
    slip.SetIndexName("SL_INVOICE");
    activity.SetIndexName("ACTIVITY");
    client.SetIndexName("NUMBER");
    // These fields are flagged as money before the connections are built over the tables.
    for (const char* f : {"INV_OTOTAL", "INV_TAXAMT", "INV_UTOTAL"}) invoice.FieldByName(f).Money = true;
    for (const char* f : {"SL_RATE", "SL_TOTAL", "SL_EXPAMT"}) slip.FieldByName(f).Money = true;

    // The renames give the setup table the names the forms read, such as CompanyName for COMPNAME.
    company_ = std::make_unique<DataSetConnection>(
        setup, std::vector<std::string>{"COMPNAME=CompanyName", "STMTMSG=StatementMessage", "INVMESS1=InvoiceMessage"});
    // The city, state and ZIP code joined by single blanks, converted from code page 1252 to
    // UTF-8, for example "Chicago IL 60611".
    const auto cityLine = [](data::DataSet& t, const char* city, const char* state, const char* zip) {
      return os::utf8From1252(t.FieldByName(city).AsString() + " " + t.FieldByName(state).AsString() + " " +
                              t.FieldByName(zip).AsString());
    };
    // Three address lines with no gap in them. When the second street line is empty, the city line
    // moves up into its place and the third line is empty. With "250 Lakeshore Drive" and "Suite
    // 400" the result is those two lines and then the city line.
    const auto lines = [cityLine](data::DataSet& t, const char* a1, const char* a2, const char* c, const char* s, const char* z) {
      const std::string second = os::utf8From1252(t.FieldByName(a2).AsString());
      return std::vector<std::string>{os::utf8From1252(t.FieldByName(a1).AsString()), second.empty() ? cityLine(t, c, s, z) : second,
                                      second.empty() ? "" : cityLine(t, c, s, z)};
    };
    for (int i = 0; i < 3; ++i)
      company_->AddCalculated("CompanyAddress" + std::to_string(i + 1), [this, lines, i] {
        // The lambda rebuilds all three lines on each call and returns line i.
        return FieldValue::Text(lines(setup, "COMPADD1", "COMPADD2", "COMPCITY", "COMPST", "COMPZIP")[i]);
      });

    invoice_ = std::make_unique<DataSetConnection>(
        invoice, std::vector<std::string>{"INV_DATE=Date", "INV_OTOTAL=InvoiceTotal", "INV_TAXAMT=TaxAmount",
                                          "INV_UTOTAL=OutstandingARAmount", "INV_DUE=DueDate", "INV_PROJ=ProjectDescription"});
    // Positions the client table on the current invoice's client and returns whether that client
    // was found. The calculated fields below give empty text or zero when it was not found.
    const auto clientOf = [this]() { return client.FindKey(client.KeyOf({{"NUMBER", invoice.FieldByName("INV_CLIENT").AsString()}})); };
    invoice_->AddCalculated("Name", [this, clientOf] { return FieldValue::Text(clientOf() ? os::utf8From1252(client.FieldByName("NAME").AsString()) : ""); });
    for (int i = 0; i < 3; ++i)
      invoice_->AddCalculated("AddressLine" + std::to_string(i + 1), [this, lines, clientOf, i] {
        return FieldValue::Text(clientOf() ? lines(client, "SADD", "SADD2", "SCITY", "SSTATE", "SZIP")[i] : "");
      });
    for (const auto& [name, field] : {std::pair{"Contact", "CONTACT"}, {"Terms", "TERMS"}})
      invoice_->AddCalculated(name, [this, clientOf, f = std::string(field)] {
        return FieldValue::Text(clientOf() ? os::utf8From1252(client.FieldByName(f).AsString()) : "");
      });
    invoice_->AddCalculated("FundBalance", [this, clientOf] {
      return FieldValue::Number(clientOf() ? client.FieldByName("FUNDBAL").AsCurrency() : data::Currency(), true);
    });
    // Two invoices of the run: the first two with tax and time.
    invoice_->OnValidateRow = [this] { return Wanted() && ++invoicesSeen <= 2; };

    detail_ = std::make_unique<DataSetConnection>(
        slip, std::vector<std::string>{"SL_NUMBER=SlipNumber", "SL_ACT=Activity", "SL_HOURS=Hours", "SL_RATE=Rate",
                                       "SL_TOTAL=Total", "SL_EMPLOY=Staff", "SL_PROJECT=Project", "SL_TAXABLE=Taxable",
                                       "SL_DESCINT=InternalMemo", "SL_DESCCLN=DetailDescription", "SL_EXPAMT=ExpenseAmount"});
    // The SL_INVOICE index keeps an invoice's slips together. So OnFirst seeks the first slip of
    // the current invoice, and OnEof ends the rows at the table's end or at the first slip of
    // another invoice.
    detail_->OnFirst = [this] { slip.FindKey(slip.KeyOf({{"SL_INVOICE", invoice.FieldByName("INV_NUMBER").AsString()}})); };
    detail_->OnEof = [this] {
      return slip.Eof() || slip.FieldByName("SL_INVOICE").AsInteger() != invoice.FieldByName("INV_NUMBER").AsInteger();
    };
    detail_->AddCalculated("DetailDate", [this] {
      const auto& d = slip.FieldByName("SL_DATEBEG");
      // A slip without a start date shows no date rather than a converted null.
      return FieldValue::Text(d.IsNull() ? "" : data::DateToStr(d.AsDateTime()));
    });
    detail_->AddCalculated("ActivityDescription", [this] {
      const bool found = activity.FindKey(activity.KeyOf({{"ACTIVITY", slip.FieldByName("SL_ACT").AsString()}}));
      return FieldValue::Text(found ? os::utf8From1252(activity.FieldByName("DESC").AsString()) : "");
    });
    // Slips offer no project description; the field exists only so that the name resolves.
    detail_->AddCalculated("ProjectDescription", [] { return FieldValue::Text(""); });
  }

  std::optional<Document> Run(const std::string& name) {
    // Runs the installed file, not the form built in code, so this test checks what the build
    // wrote.
    const fs::path file = fs::path(CORRINDEL_DATA_DIR) / "Forms" / (name + ".inv");
    FormRunner runner(ReadFormFile(file), file);
    runner.AddConnection("CXNCompany", *company_);
    runner.AddConnection("CXNInvoice", *invoice_);
    runner.AddConnection("CXNDetail", *detail_);
    // The empty ProjectReference and BeginningDate hide the invoice's project and period lines.
    runner.SetParameter("ProjectReference", "");
    runner.SetParameter("DCurrDate", "12/31/02");
    runner.SetParameter("BeginningDate", "");
    runner.SetParameter("EndingDate", "12/31/02");
    invoicesSeen = 0;
    // Calls the runner's own RunToDocument, which returns no document when the run fails.
    return runner.RunToDocument();
  }

  // What the first invoice must show, read from the tables themselves.
  Expected FirstInvoice() {
    Expected e;
    // Advances the invoice table to the first wanted invoice and leaves it there, so later lookups
    // in the test read that invoice.
    for (invoice.First(); !invoice.Eof() && !Wanted(); invoice.Next()) {
    }
    EXPECT_FALSE(invoice.Eof()) << "the sample company has an invoice with tax and time";
    e.due = data::DateToStr(invoice.FieldByName("INV_DUE").AsDateTime());
    e.total = data::FormatMoney(invoice.FieldByName("INV_OTOTAL").AsCurrency());
    e.tax = data::FormatMoney(invoice.FieldByName("INV_TAXAMT").AsCurrency());
    EXPECT_TRUE(client.FindKey(client.KeyOf({{"NUMBER", invoice.FieldByName("INV_CLIENT").AsString()}})));
    e.billTo = os::utf8From1252(client.FieldByName("NAME").AsString());
    detail_->First();
    // Steps the slip table directly but stops by the detail connection's OnEof rule, which gives
    // the same rows the form prints.
    for (; !detail_->Eof(); slip.Next()) {
      std::vector<std::string> line{data::DateToStr(slip.FieldByName("SL_DATEBEG").AsDateTime())};
      // A slip with zero hours gets only a date and an amount, because the form leaves hours and
      // rate blank for it.
      if (slip.FieldByName("SL_HOURS").AsCurrency() != data::Currency()) {
        // The same "0.00" picture as the form's {Detail.Hours:0.00}, so the strings match.
        line.push_back(data::FormatNumber("0.00", slip.FieldByName("SL_HOURS").AsCurrency()));
        line.push_back(data::FormatMoney(slip.FieldByName("SL_RATE").AsCurrency()));
      }
      line.push_back(data::FormatMoney(slip.FieldByName("SL_TOTAL").AsCurrency()));
      e.lines.push_back(line);
    }
    return e;
  }
  // An invoice with tax and with a line of time.
  bool Wanted() {
    // A wanted invoice has a tax amount and at least one slip with hours. This check moves the
    // slip table, and detail rows seek again through OnFirst.
    if (invoice.FieldByName("INV_TAXAMT").AsCurrency() == data::Currency()) return false;
    for (detail_->First(); !detail_->Eof(); slip.Next())
      if (slip.FieldByName("SL_HOURS").AsCurrency() != data::Currency()) return true;
    return false;
  }

  qn::TQnTable setup{"TblSetup"}, client{"TblClient"}, invoice{"TblInvoice"}, slip{"TblDetail"}, activity{"TblActivity"};
  std::unique_ptr<DataSetConnection> company_, invoice_, detail_;
  int invoicesSeen = 0;
};

// The texts of the first invoice in what a reader made of the first page, and the money
// columns right-aligned: `words` as pdftotext -bbox places them.
void ExpectFirstInvoice(const std::string& layoutText, const PdfPage& page, const Expected& e) {
  // Texts of the sample company and captions the blank-paper layout prints; "Tax (5.5%)" comes
  // from the tax-rate field in the tax label.
  for (const char* text : {"Sample Company", "250 Lakeshore Drive", "Suite 400", "Chicago IL 60611", "INVOICE", "BILL TO",
                           "Invoice Total", "Balance Due", "Tax (5.5%)"})
    EXPECT_NE(layoutText.find(text), std::string::npos) << text << "\n" << layoutText;
  EXPECT_NE(layoutText.find(e.billTo), std::string::npos) << e.billTo;
  EXPECT_NE(layoutText.find("Payment is due by " + e.due + "."), std::string::npos) << e.due;
  EXPECT_NE(layoutText.find(e.total), std::string::npos);
  EXPECT_NE(layoutText.find(e.tax), std::string::npos);
  // At least one line must carry hours, or the professional columns go untested.
  ASSERT_TRUE(std::any_of(e.lines.begin(), e.lines.end(), [](const auto& line) { return line.size() == 4; }))
      << "the invoice has lines with hours";
  // Each detail line: its date, then hours and rate (where it has hours) and amount in that
  // order on the same line.
  for (const auto& line : e.lines) {
    // The date, then anything, then the remaining entries separated only by blanks. For a line
    // such as 01/02/02, 1.50, $100.00, $150.00, the pattern becomes
    // "01/02/02.*1\.50\s+\$100\.00\s+\$150\.00".
    QString pattern = QRegularExpression::escape(QString::fromStdString(line[0])) + ".*";
    for (std::size_t i = 1; i < line.size(); ++i)
      pattern += (i > 1 ? "\\s+" : "") + QRegularExpression::escape(QString::fromStdString(line[i]));
    const QRegularExpression row(pattern);
    EXPECT_TRUE(row.match(QString::fromStdString(layoutText)).hasMatch()) << line[0] << " " << line[3] << "\n" << layoutText;
  }
  // Right-aligned: every amount of the Amount column ends where the column's heading ends.
  double amountRight = -1;
  std::vector<double> ends;
  for (const PdfWord& w : page.words) {
    if (w.text == "Amount") amountRight = w.xMax;
    // Page positions are in inches. Rates end at 0.5 + 5.2 + 0.9 = 6.6 and amounts at about 7.94,
    // so words past 7 that start with "$" are amounts. The totals values also end there and are
    // counted.
    if (w.text.size() > 1 && w.text[0] == '$' && w.xMax > 7) ends.push_back(w.xMax);  // not the rates
  }
  ASSERT_GT(amountRight, 0);
  // Totals amounts also qualify, so there may be more ends than detail lines but never fewer.
  ASSERT_GE(ends.size(), e.lines.size());
  // Every amount must end within 0.03 in of where the Amount heading ends.
  for (double end : ends) EXPECT_NEAR(end, amountRight, 0.03);
}

TEST_F(SampleInvoices, TheProfessionalInvoiceToPdfShowsTheInvoiceAsPrinted) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  const Expected expected = FirstInvoice();
  const auto doc = Run("Professional Invoice on Blank Paper");
  ASSERT_TRUE(doc);
  ASSERT_GE(invoicesSeen, 1);
  // invoicesSeen counts the invoices that OnValidateRow let through, and each one must take
  // exactly one page.
  ASSERT_EQ(doc->pages.size(), static_cast<std::size_t>(invoicesSeen)) << "one page per invoice";
  WritePdf(QString::fromStdString(dir.file("invoice.pdf")), *doc);
  int exit = 0;
  // The qualified testing::Run calls the tool that runs a command line, not the fixture's Run.
  // Here -layout keeps each printed row on one text line, and -f 1 -l 1 limits the output to the
  // first page.
  const std::string text = testing::Run("pdftotext -layout -f 1 -l 1 " + Quote(dir.file("invoice.pdf")) + " -", exit);
  ASSERT_EQ(exit, 0);
  ExpectFirstInvoice(text, PdfWords(dir.file("invoice.pdf")).at(0), expected);
}

// The bill-to block without blank lines (the sample's firms have no second street line), a
// slip whose note is its activity's default text said once, and the amounts clear of the
// right sides of their boxes.
TEST_F(SampleInvoices, TheInvoiceHasNoGapsNoRepeatsAndRoomInItsBoxes) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  // Called only to position the invoice table on the first wanted invoice.
  FirstInvoice();
  const double number = invoice.FieldByName("INV_NUMBER").AsFloat();
  std::map<std::string, int> described;  // description -> lines
  // Gives every slip of this invoice a note equal to its activity's description plus "." and
  // counts the slips per description. If a line showed both the description and the note, the
  // count found below would double.
  for (slip.FindKey(slip.KeyOf({{"SL_INVOICE", invoice.FieldByName("INV_NUMBER").AsString()}}));
       !slip.Eof() && slip.FieldByName("SL_INVOICE").AsFloat() == number; slip.Next()) {
    ASSERT_TRUE(activity.FindKey(activity.KeyOf({{"ACTIVITY", slip.FieldByName("SL_ACT").AsString()}})));
    const std::string description = company::Trim(activity.FieldByName("DESC").AsString());
    ++described[os::utf8From1252(description)];
    slip.Edit();
    slip.FieldByName("SL_DESCCLN").SetAsString(description + ".");  // as the activity's default note
    slip.Post();
  }
  ASSERT_FALSE(described.empty());
  const auto doc = Run("Professional Invoice on Blank Paper");
  ASSERT_TRUE(doc);
  WritePdf(QString::fromStdString(dir.file("invoice.pdf")), *doc);
  int exit = 0;
  const std::string text = testing::Run("pdftotext -layout -f 1 -l 1 " + Quote(dir.file("invoice.pdf")) + " -", exit);
  ASSERT_EQ(exit, 0);
  for (const auto& [description, lines] : described) {
    int found = 0;
    // Counts every occurrence of the description on the first page, overlapping ones included.
    for (std::size_t at = text.find(description); at != std::string::npos; at = text.find(description, at + 1)) ++found;
    EXPECT_EQ(found, lines) << description << "\n" << text;
  }

  const PdfPage page = PdfWords(dir.file("invoice.pdf")).at(0);
  const auto wordAt = [&page](const std::string& word) {
    const auto it = std::find_if(page.words.begin(), page.words.end(), [&](const PdfWord& w) { return w.text == word; });
    EXPECT_NE(it, page.words.end()) << word;
    return it == page.words.end() ? PdfWord{} : *it;
  };
  // The block's lines start at 0.8 in, from the caption down to the column headings.
  const double billTo = wordAt("BILL").yMin, headings = wordAt("Description").yMin;
  std::set<double> starts;
  // The block's x of 0.3 plus the half-inch left margin puts its lines at 0.8 in on the page; the
  // strict bounds leave out the caption and the headings.
  for (const PdfWord& w : page.words)
    if (std::fabs(w.xMin - 0.8) < 0.02 && w.yMin > billTo && w.yMin < headings) starts.insert(w.yMin);
  // The first start is the name's row and the second the Attn row.
  ASSERT_GE(starts.size(), 4u) << "name, Attn and two address lines";
  EXPECT_NEAR(wordAt("Attn:").yMin, *std::next(starts.begin()), 0.01) << "right under the name";
  // Lines step 0.17 in, and a skipped line would make a step of about 0.34, which fails here.
  for (auto it = std::next(starts.begin()); it != starts.end(); ++it) EXPECT_LT(*it - *std::prev(it), 0.22) << "a blank line";

  // The half-inch margin plus the 7.5-inch width.
  const double boxRight = 8.0;  // the totals box and the heading band end at the right margin
  // The lowest "Balance" word belongs to Balance Due.
  double balance = 0;  // "Balance Due", below "Previous Balance"
  for (const PdfWord& w : page.words)
    if (w.text == "Balance") balance = std::max(balance, w.yMin);
  int amounts = 0;
  for (const PdfWord& w : page.words)
    if ((std::fabs(w.yMin - balance) < 0.02 && w.text[0] == '$') || w.text == "Amount") {
      ++amounts;
      EXPECT_LT(w.xMax, boxRight - 0.04) << w.text;
    }
  // The balance due amount and the Amount heading, and nothing else.
  EXPECT_EQ(amounts, 2);
}

TEST_F(SampleInvoices, TheSameInvoiceToRtfReadsTheSameInLibreOfficeAndUnrtf) {
  if (!HaveProgram("soffice") || !HaveProgram("pdftotext") || !HaveProgram("unrtf"))
    GTEST_SKIP() << "LibreOffice, poppler-utils or unrtf is not installed";
  const Expected expected = FirstInvoice();
  const auto doc = Run("Professional Invoice on Blank Paper");
  ASSERT_TRUE(doc);
  WriteRtfFile(dir.file("invoice.rtf"), *doc);
  ASSERT_EQ(testing::ConvertWithLibreOffice(dir.path(), "invoice.rtf", "pdf"), 0);
  int exit = 0;
  // LibreOffice's rendering of the RTF must keep one page per invoice.
  EXPECT_EQ(PdfPageCount(dir.file("invoice.pdf")), static_cast<int>(doc->pages.size()));
  const std::string text = testing::Run("pdftotext -layout -f 1 -l 1 " + Quote(dir.file("invoice.pdf")) + " -", exit);
  ExpectFirstInvoice(text, PdfWords(dir.file("invoice.pdf")).at(0), expected);

  // unrtf's diagnostics on stderr are dropped, so only the document's text is searched.
  const std::string plain = testing::Run("unrtf --text " + Quote(dir.file("invoice.rtf")) + " 2>/dev/null", exit);
  ASSERT_EQ(exit, 0);
  for (const std::string& t : {std::string("Sample Company"), expected.billTo, expected.total, "Payment is due by " + expected.due + "."})
    EXPECT_NE(plain.find(t), std::string::npos) << t;
  for (const auto& line : expected.lines)
    for (const std::string& t : line) EXPECT_NE(plain.find(t), std::string::npos) << t;
}

}  // namespace
}  // namespace report::forms

namespace report::forms {
namespace {

// One row of numbers under the names a data module offers; every field reads 1.
class Offered : public DataConnection {
 public:
  explicit Offered(std::vector<std::string> names) : names_(std::move(names)) {}
  // First opens the single row and Next closes it, so every connection yields exactly one row.
  void First() override { eof_ = false; }
  void Next() override { eof_ = true; }
  bool Eof() override { return eof_; }
  std::optional<FieldValue> Value(const std::string& field) override {
    // A name outside the list yields no value, which is how a misspelt field in a form shows up.
    if (std::find(names_.begin(), names_.end(), field) == names_.end()) return std::nullopt;
    return FieldValue::Number(data::Currency::FromUnits(data::Currency::kScale), true);
  }
  std::vector<std::string> FieldNames() const override { return names_; }

 private:
  std::vector<std::string> names_;
  bool eof_ = true;
};

// Names such as AddressLine1 to AddressLine3; from greater than to yields none.
std::vector<std::string> Numbered(const std::string& stem, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(stem + std::to_string(i));
  return out;
}
// The first vector is taken by value and returned with b appended.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every shipped form runs on exactly the names its window's data module offers: a misspelt
// field fails here rather than in a user's print run.
TEST(ShippedForms, EachFormRunsOnTheNamesItsDataModuleOffers) {
  // Raw setup-table names; CompanyBlock reads COMPPH and COMPFAX under these names.
  const std::vector<std::string> setupFields = {"COMPNAME", "COMPADD1", "COMPADD2", "COMPCITY", "COMPST", "COMPZIP", "COMPPH", "COMPFAX"};
  // The invoice window's company connection offers the renamed fields and the calculated address
  // lines as well as the raw setup fields.
  Offered invoiceCompany(Join(setupFields, Join({"CompanyName", "StatementMessage", "InvoiceMessage"}, Numbered("CompanyAddress", 1, 3))));
  Offered invoice(Join({"INV_CLIENT", "INV_NUMBER", "Date", "InvoiceTotal", "TaxAmount", "INV_TAXRAT", "OutstandingARAmount", "DueDate",
                        "ProjectDescription", "Name", "Contact", "FundBalance", "Terms"},
                       Numbered("AddressLine", 1, 3)));
  Offered detail({"SL_CLIENT", "SlipNumber", "Activity", "DetailDate", "Hours", "Rate", "Total", "Staff", "Project", "Taxable",
                  "InternalMemo", "DetailDescription", "SL_INVOICE", "ExpenseAmount", "ActivityDescription", "ProjectDescription"});
  const std::vector<std::string> clientFields =
      Join(Join({"ID", "Name", "PhoneNumber", "PhoneExtension", "FaxNumber", "ContactName", "ContactTitle", "ContactEmail", "Beeper",
                 "OtherPhone", "Cycle", "Website", "ClientTaxableStatus", "ActiveStatus", "TotalOpenBalance", "TotalPastDue", "FundBalance"},
                Numbered("CustomerAddressLine", 1, 3)),
           Numbered("MiscField", 1, 10));
  // The statement company connection has no InvoiceMessage and the letter company connection has
  // no messages at all, so a form that used one here would fail.
  Offered statementCompany(Join(setupFields, Join({"CompanyName", "StatementMessage"}, Numbered("CompanyAddress", 1, 3))));
  // Statements alone get the aging columns and the past-due message.
  Offered statementClient(Join(Join(clientFields, Numbered("AgingColumn", 1, 4)), {"PastDueMessage"}));
  Offered statementInvoice({"InvoiceNumber", "Date", "InvoiceTotal", "TaxAmount", "PaymentsMade", "DueDate", "InvoiceLinkField", "UnpaidAmount"});
  Offered letterCompany(Join(setupFields, Join({"CompanyName"}, Numbered("CompanyAddress", 1, 3))));
  Offered letterClient(clientFields);

  for (const ShippedForm& s : ShippedForms()) {
    FormRunner runner(s.form, s.path);
    // Every form gets all four parameters, whether or not it reads them.
    for (const char* p : {"ProjectReference", "DCurrDate", "BeginningDate", "EndingDate"}) runner.SetParameter(p, "x");
    // The last three characters of the path, "inv", "stm" or "ltr", choose the connections.
    const std::string kind = s.path.substr(s.path.size() - 3);
    if (kind == "inv") {
      runner.AddConnection("CXNCompany", invoiceCompany);
      runner.AddConnection("CXNInvoice", invoice);
      runner.AddConnection("CXNDetail", detail);
    } else if (kind == "stm") {
      runner.AddConnection("CXNCompany", statementCompany);
      runner.AddConnection("CXNClient", statementClient);
      runner.AddConnection("CXNInvoice", statementInvoice);
    } else {
      runner.AddConnection("CXNCompany", letterCompany);
      runner.AddConnection("CXNClient", letterClient);
    }
    std::optional<Document> doc;
    EXPECT_NO_THROW(doc = runner.RunToDocument()) << s.path;
    ASSERT_TRUE(doc) << s.path;
    // Each connection yields one row, so each form fills exactly one page.
    EXPECT_EQ(doc->pages.size(), 1u) << s.path;
    EXPECT_EQ(doc->title, s.form.title);
    // The path must be the folder, then the title, then the extension, just as ShippedForms builds
    // it.
    EXPECT_EQ(s.path, (kind == "ltr" ? "Letters/" : "Forms/") + s.form.title + "." + kind);
  }
}

}  // namespace
}  // namespace report::forms

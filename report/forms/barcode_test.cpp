// Bar codes of every kind printed through a form to PDF and read back from the rendered page:
// zbarimg decodes five kinds; PostNet, which zbar cannot read, is checked bar by bar against
// its encoding from the rendered bar heights.
#include "report/forms/barcode.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <sstream>

#include "report/forms/form_runner.h"
#include "report/paged_output.h"
#include "report/testing/tools.h"
#include "tests/scratch_dir.h"

namespace report::forms {
namespace {

using namespace report::testing;

class OneRow : public DataConnection {
 public:
  std::map<std::string, std::string> values;
  void First() override { eof_ = false; }
  void Next() override { eof_ = true; }
  bool Eof() override { return eof_; }
  std::optional<FieldValue> Value(const std::string& field) override {
    const auto it = values.find(field);
    if (it == values.end()) return std::nullopt;
    return FieldValue::Text(it->second);
  }
  std::vector<std::string> FieldNames() const override {
    std::vector<std::string> names;
    for (const auto& [name, value] : values) names.push_back(name);
    return names;
  }

 private:
  bool eof_ = false;
};

constexpr double kDpi = 300;
constexpr double kLeft = 0.75, kTop = 0.75;  // the margins
constexpr double kPostNetY = 1.5 * 5, kPostNetWidth = 3.2, kPostNetHeight = 0.3;

Form BarcodeForm() {
  Form form;
  form.title = "Bar codes";
  form.margins = {kLeft, kTop, kLeft, kTop};
  Band band;
  band.kind = BandKind::Master;
  band.connection = "Codes";
  band.height = 9.5;
  const std::pair<BarcodeKind, const char*> kinds[] = {
      {BarcodeKind::Interleaved2of5, "{Codes.I25}"}, {BarcodeKind::Code39, "{Codes.Code39}"},
      {BarcodeKind::Code128, "{Codes.Code128}"},     {BarcodeKind::UPC, "{Codes.UPC}"},
      {BarcodeKind::EAN, "{Codes.EAN}"},             {BarcodeKind::PostNet, "{Codes.ZIP}"}};
  double y = 0;
  for (const auto& [kind, text] : kinds) {
    FormItem it;
    it.kind = ItemKind::Barcode;
    it.barcode = kind;
    it.text = text;
    it.x = 0.5, it.y = y, it.width = kind == BarcodeKind::PostNet ? kPostNetWidth : 3.5;
    it.height = kind == BarcodeKind::PostNet ? kPostNetHeight : 0.9;
    it.showText = kind != BarcodeKind::PostNet;
    band.items.push_back(it);
    y += 1.5;
  }
  form.bands = {band};
  return form;
}

QImage RenderPage(const Form& form, OneRow& codes, const std::string& dir) {
  FormRunner runner(form, "Codes.ltr");
  runner.AddConnection("Codes", codes);
  const auto doc = runner.RunToDocument();
  EXPECT_TRUE(doc);
  if (!doc) return {};
  const std::string pdf = dir + "/codes.pdf";
  WritePdf(QString::fromStdString(pdf), *doc);
  int status = 0;
  report::testing::Run("pdftoppm -r 300 -gray -png -singlefile " + Quote(pdf) + " " + Quote(dir + "/codes"), status);
  EXPECT_EQ(status, 0);
  return QImage(QString::fromStdString(dir + "/codes.png"));
}

// The bars of the PostNet symbol as rendered: for each run of dark columns, its height in pixels.
std::vector<int> BarHeights(const QImage& page) {
  const int x0 = static_cast<int>((kLeft + 0.5) * kDpi) - 10, x1 = static_cast<int>((kLeft + 0.5 + kPostNetWidth) * kDpi) + 10;
  const int y0 = static_cast<int>((kTop + kPostNetY) * kDpi) - 10, y1 = static_cast<int>((kTop + kPostNetY + kPostNetHeight) * kDpi) + 10;
  const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
  std::vector<int> heights;
  bool inBar = false;
  int tallest = 0;
  for (int x = x0; x <= x1; ++x) {
    int column = 0;
    for (int y = y0; y <= y1; ++y) column += dark(x, y);
    if (column > 0) {
      inBar = true;
      tallest = std::max(tallest, column);
    } else if (inBar) {
      heights.push_back(tallest);
      inBar = false;
      tallest = 0;
    }
  }
  return heights;
}

// PostNet: a tall frame bar, five bars a digit (two of them tall), a check digit that makes the
// digits' sum a multiple of ten, and a closing tall frame bar.
std::string PostNetPattern(const std::string& digits) {
  static const char* const kDigit[] = {"11000", "00011", "00101", "00110", "01001",
                                       "01010", "01100", "10001", "10010", "10100"};
  int sum = 0;
  std::string bars = "1";
  for (const char d : digits) {
    bars += kDigit[d - '0'];
    sum += d - '0';
  }
  return bars + kDigit[(10 - sum % 10) % 10] + "1";
}

TEST(Barcodes, EveryKindReadsBackFromTheRenderedPage) {
  if (!HaveProgram("pdftoppm") || !HaveProgram("zbarimg")) GTEST_SKIP() << "poppler-utils or zbar-tools is not installed";
  testing_support::ScratchDir dir;
  OneRow codes;
  codes.values = {{"I25", "12345678"},  {"Code39", "CORRINDEL-42"}, {"Code128", "Invoice 1001/a"},
                  {"UPC", "03600029145"}, {"EAN", "400638133393"}, {"ZIP", "60611"}};
  const QImage page = RenderPage(BarcodeForm(), codes, dir.path().string());
  ASSERT_FALSE(page.isNull());

  int status = 0;
  const std::string out = report::testing::Run("zbarimg -q " + Quote(dir.file("codes.png")), status);
  std::set<std::string> decoded;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) decoded.insert(line);
  // zbar names the symbology; UPC-A reads as EAN-13 with a leading 0. UPC and EAN carry
  // the check digits libzint added (2 and 1).
  EXPECT_EQ(decoded, (std::set<std::string>{"I2/5:12345678", "CODE-39:CORRINDEL-42", "CODE-128:Invoice 1001/a",
                                            "EAN-13:0036000291452", "EAN-13:4006381333931"}))
      << out;

  // PostNet: 32 bars for a five-digit ZIP, tall where the encoding has a 1.
  const std::vector<int> heights = BarHeights(page);
  const std::string expected = PostNetPattern("60611");
  ASSERT_EQ(heights.size(), expected.size());
  const int tall = *std::max_element(heights.begin(), heights.end());
  std::string seen;
  for (int h : heights) {
    EXPECT_TRUE(h > tall * 0.9 || h < tall * 0.6) << "a bar is clearly tall or short: " << h << " of " << tall;
    seen += h > tall * 0.75 ? '1' : '0';
  }
  EXPECT_EQ(seen, expected);
}

TEST(Barcodes, TheReadableLineAndDataAKindCannotHold) {
  struct Case {
    BarcodeKind kind;
    std::string data;
  };
  // The readable line carries what the bars hold, check digits included.
  struct Readable {
    BarcodeKind kind;
    std::string data, shown;
  };
  for (const Readable& r : {Readable{BarcodeKind::EAN, "400638133393", "4006381333931"},
                            Readable{BarcodeKind::UPC, "03600029145", "036000291452"},
                            Readable{BarcodeKind::Code39, "CORRINDEL-42", "*CORRINDEL-42*"},
                            Readable{BarcodeKind::Code128, "Invoice 1001/a", "Invoice 1001/a"}}) {
    std::vector<Item> out;
    DrawBarcode(r.kind, r.data, {0, 0, 2, 1}, true, {}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(std::get<TextItem>(out[1]).text, r.shown);
  }
  for (const Case& c : {Case{BarcodeKind::EAN, "4006ABC"}, Case{BarcodeKind::PostNet, "6O611"},
                        Case{BarcodeKind::UPC, "1234567890123456"}, Case{BarcodeKind::Code128, ""}}) {
    std::vector<Item> out;
    EXPECT_THROW(DrawBarcode(c.kind, c.data, {0, 0, 2, 1}, true, {}, out), BarcodeError) << c.data;
    EXPECT_TRUE(out.empty());
  }
  OneRow codes;
  codes.values = {{"I25", "12"}, {"Code39", "A"}, {"Code128", "A"}, {"UPC", "1"}, {"EAN", "1"}, {"ZIP", "ABCDE"}};
  FormRunner runner(BarcodeForm(), "Codes.ltr");
  runner.AddConnection("Codes", codes);
  try {
    runner.RunToDocument();
    ADD_FAILURE();
  } catch (const FormRunError& e) {
    EXPECT_NE(std::string(e.what()).find("\"ABCDE\" cannot be a postnet bar code"), std::string::npos) << e.what();
  }
}

// Data a kind cannot hold is quoted by its start only, however long it is, and a character
// of several bytes is never cut.
TEST(Barcodes, AMessageQuotesOnlyTheStartOfTheData) {
  struct Case {
    BarcodeKind kind;
    std::string data, quoted;
  };
  const Case cases[] = {
      {BarcodeKind::EAN, std::string(5000, '7'), "\"7777777777777777...\""},
      {BarcodeKind::PostNet, "ZIP " + std::string(3000, 'A'), "\"ZIP AAAAAAAAAAAA...\""},
      {BarcodeKind::UPC, "12345678901234\xE2\x82\xAC\xE2\x82\xAC", "\"12345678901234...\""},
      {BarcodeKind::EAN, "4006ABC", "\"4006ABC\""},
  };
  for (const Case& c : cases) {
    std::vector<Item> out;
    try {
      DrawBarcode(c.kind, c.data, {0, 0, 2, 1}, true, {}, out);
      ADD_FAILURE() << c.quoted;
    } catch (const BarcodeError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(c.quoted + " cannot be a ", 0), 0u) << what;
      EXPECT_LT(what.size(), 200u) << what;
    }
  }
}

}  // namespace
}  // namespace report::forms

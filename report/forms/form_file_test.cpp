// The form file: what is written reads back equal, and damaged or foreign files give an
// error that names the file and the fault.
#include "report/forms/form_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "report/forms/form_text.h"

namespace report::forms {
namespace {

// Builds one form holding a text, a line, a box, an image, two bar codes and a paragraph, with
// quotes and braces in the title, non-ASCII text, a tab, a visibility condition and every page
// band kind; the round-trip tests compare against it.
Form EveryKindOfItem() {
  Form form;
  form.title = "Invoice \"A\" {x}";
  form.page = PageSetup{11, 8.5, Orientation::Landscape, 1};
  form.margins = {0.25, 0.75, 0.3, 0.4};
  Band header{BandKind::PageHeader, "Header", "", 1.25, true, {}, {}};
  FormItem text;
  text.text = "Total {=Sum(Detail.Total) * 2:money} on {Param.DCurrDate}\n\tÄ€";
  text.font = FontSpec{"Courier New", 9.5, true, 0x112233};
  text.justify = Justify::Right;
  text.wrap = true;
  text.visibleWhen = {"Invoice.TaxAmount", CompareOp::Greater, "0"};
  header.items.push_back(text);
  FormItem line;
  line.kind = ItemKind::Line;
  // A negative width and zero height give a line drawn leftward from its start, so the file must
  // keep the sign.
  line.x = 1, line.y = 0.5, line.width = -0.5, line.height = 0, line.penWidth = 0.02, line.color = 0xFF;
  header.items.push_back(line);
  FormItem box;
  box.kind = ItemKind::Box, box.sides = 5, box.shade = 20;
  header.items.push_back(box);
  FormItem image;
  // The explicit length of 10 keeps the NUL byte and the 0xff after it; built from the literal
  // alone, the string would end at the NUL.
  image.kind = ItemKind::Image, image.image = std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
  header.items.push_back(image);
  for (const auto kind : {BarcodeKind::PostNet, BarcodeKind::EAN}) {
    FormItem code;
    code.kind = ItemKind::Barcode, code.text = "{Invoice.ZIP}", code.barcode = kind, code.showText = false;
    header.items.push_back(code);
  }
  FormItem paragraph;
  paragraph.kind = ItemKind::Paragraph, paragraph.text = "Dear {Invoice.Name},\nthank you.", paragraph.height = 1.5;
  header.items.push_back(paragraph);
  form.bands.push_back(header);
  form.bands.push_back(Band{BandKind::Master, "", "Invoice", 2, false, {"Invoice.Name", CompareOp::NotEmpty, ""}, {}});
  form.bands.push_back(Band{BandKind::Detail, "", "Detail", 0.2, true, {}, {}});
  form.bands.push_back(Band{BandKind::GroupFooter, "", "", 0.5, true, {}, {}});
  form.bands.push_back(Band{BandKind::PageFooter, "", "", 0.3, true, {}, {}});
  return form;
}

TEST(FormFile, WhatIsWrittenReadsBackEqualAndTheFileIsSelfContained) {
  const Form form = EveryKindOfItem();
  const std::string bytes = SerializeForm(form);
  EXPECT_EQ(ParseForm(bytes, "a.inv"), form);
  // Writing the parsed form again yields the same bytes, so serialising one form value is
  // deterministic.
  EXPECT_EQ(SerializeForm(ParseForm(bytes, "a.inv")), bytes);

  const auto dir = std::filesystem::path(::testing::TempDir()) / "form_file_test";
  std::filesystem::create_directories(dir);
  WriteFormFile(dir / "First.inv", form);
  // Reading a copy under another name shows the file depends neither on its own name nor on where
  // it was written.
  std::filesystem::copy_file(dir / "First.inv", dir / "Copy.inv", std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(ReadFormFile(dir / "Copy.inv"), form);
  // Exactly the two named files remain; overwrite_existing lets the test run again in the same
  // temporary directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "no temporary file is left";
}

TEST(FormFile, OnlyAFormWithParagraphsIsWrittenAsTheNewerVersion) {
  Form form = EveryKindOfItem();
  // The full form holds a paragraph, so it is written as version 2.
  EXPECT_NE(SerializeForm(form).find("\"version\": 2"), std::string::npos);
  auto& items = form.bands[0].items;
  // The erase-remove idiom drops every paragraph from the header band, leaving a form that version
  // 1 can hold.
  items.erase(std::remove_if(items.begin(), items.end(), [](const FormItem& it) { return it.kind == ItemKind::Paragraph; }),
              items.end());
  const std::string older = SerializeForm(form);
  EXPECT_NE(older.find("\"version\": 1"), std::string::npos) << older.substr(0, 80);
  EXPECT_EQ(ParseForm(older, "old.inv"), form);
}

// Puts `extra` just before "bands", so a non-empty extra must end with a comma and space;
// Minimal("1") gives {"format": "Corrindel form", "version": 1, "bands": [1]}.
std::string Minimal(const std::string& bands, const std::string& extra = "") {
  return R"({"format": "Corrindel form", "version": 1, )" + extra + R"("bands": [)" + bands + "]}";
}

TEST(FormFile, DamagedFilesGiveAnErrorNamingTheFileAndTheFault) {
  const std::string master = R"({"kind": "master", "connection": "Invoice"})";
  EXPECT_NO_THROW(ParseForm(Minimal(master), "ok.inv"));
  struct Case {
    std::string bytes, says;
  };
  // Each case pairs damaged bytes with a fragment the message must contain, moving from broken
  // syntax through the header and bands down to items, fonts, conditions and page setup.
  const Case cases[] = {
      {"", "damaged"},
      {"\x89PNG\r\n", "damaged"},
      {R"({"format": "Corrindel form", "version": 1, "bands": [)", "damaged"},
      {std::string(100000, '['), "nesting too deep"},
      {R"({"format": "Something else", "version": 1, "bands": []})", "not a Corrindel form"},
      {R"({"format": "Corrindel form", "version": 3, "bands": []})", "newer version (3)"},
      {R"({"format": "Corrindel form", "version": 1})", "has no \"bands\""},
      {R"({"format": "Corrindel form", "version": 1, "bands": {}})", "\"bands\" is not a list"},
      {Minimal("1"), "band 1 is not an object"},
      {Minimal(R"({"kind": "sideways"})"), "\"kind\" has an unknown value"},
      {Minimal(R"({"kind": "detail"})"), "names no connection"},
      {Minimal(R"({"kind": "pageHeader", "colour": 1})"), "unknown key"},
      {Minimal(R"({"kind": "pageHeader", "height": 1e300})"), "\"height\" is not a number from 0 to 100"},
      {Minimal(R"({"kind": "pageHeader", "height": -1})"), "\"height\""},
      {Minimal(R"({"kind": "pageHeader", "items": [{"kind": "text", "text": "{Invoice.Total"}]})"), "bad placeholder"},
      {Minimal(R"({"kind": "pageHeader", "items": [{"kind": "text", "text": "{=1 + }"}]})"), "items[0] has a bad placeholder"},
      {Minimal(R"({"kind": "pageHeader", "items": [{"kind": "text", "text": "{=Sum(Param.X)}"}]})"), "cannot be summed"},
      {Minimal(R"({"kind": "pageHeader", "items": [{"kind": "box", "shade": 101}]})"), "\"shade\""},
      {Minimal(R"({"kind": "pageHeader", "items": [{"kind": "box", "sides": 1.5}]})"), "whole number"},
      {Minimal(R"({"kind": "pageHeader", "items": [{"kind": "image", "image": "*not base64*"}]})"), "not base64"},
      {Minimal(R"({"kind": "pageHeader", "items": [{"kind": "text", "font": {"points": 0}}]})"), "\"points\""},
      {Minimal(R"({"kind": "pageHeader", "visibleWhen": {"field": "no dot"}})"), "not Connection.Field"},
      {Minimal(R"({"kind": "pageHeader", "name": "a", "name": "b"})"), "repeated key"},
      {Minimal(R"({"kind": "pageHeader", "name": "\ud800"})"), "surrogate"},
      {Minimal("", R"("margins": {"left": 5, "right": 4}, )"), "no room"},
      {Minimal("", R"("page": {"orientation": "diagonal"}, )"), "\"orientation\""},
  };
  for (const Case& c : cases) {
    try {
      ParseForm(c.bytes, "/forms/Broken.inv");
      // Reaching this line means the damaged bytes parsed; the first 200 bytes are shown to
      // identify the case.
      ADD_FAILURE() << "accepted: " << c.bytes.substr(0, 200);
    } catch (const FormFileError& e) {
      const std::string what = e.what();
      // rfind with position 0 is a starts-with test: every message must begin with the path passed
      // to ParseForm and ": ".
      EXPECT_EQ(what.rfind("/forms/Broken.inv: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

TEST(FormFile, TooManyBandsOrItemsAreRefused) {
  std::string bands;
  // A comma goes before every band but the first; 201 bands and, below, 5001 items each pass the
  // count the parser accepts.
  for (int i = 0; i < 201; ++i) bands += std::string(i ? "," : "") + R"({"kind": "pageHeader"})";
  EXPECT_THROW(ParseForm(Minimal(bands), "x"), FormFileError);
  std::string items;
  for (int i = 0; i < 5001; ++i) items += std::string(i ? "," : "") + R"({"kind": "line"})";
  EXPECT_THROW(ParseForm(Minimal(R"({"kind": "pageHeader", "items": [)" + items + "]}"), "x"), FormFileError);
}

// The whole document is bounded as it is read: values beyond the limit stop the reader
// before the tree grows (each list alone is within its own bound), and so do items spread
// over bands that each hold fewer than the limit.
TEST(FormFile, AFormOfTooManyValuesOrItemsInAllIsRefusedWhileRead) {
  std::string nulls = "null";
  // 90000 nulls per list; three such lists make 270000 values in one document.
  for (int i = 1; i < 90000; ++i) nulls += ",null";
  std::string lines;
  // 2600 lines per band: two bands make 5200 items, over the 5000 the message names, though either
  // band alone is under it.
  for (int i = 0; i < 2600; ++i) lines += std::string(i ? "," : "") + R"({"kind": "line"})";
  const std::string band = R"({"kind": "pageHeader", "items": [)" + lines + "]}";
  struct Case {
    std::string bytes, says;
  };
  const Case cases[] = {
      {Minimal("[" + nulls + "],[" + nulls + "],[" + nulls + "]"), "too many values"},
      {Minimal(band + "," + band), "more than 5000 items"},
  };
  for (const Case& c : cases) {
    try {
      ParseForm(c.bytes, "Big.inv");
      ADD_FAILURE() << c.says;
    } catch (const FormFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // One band of 2600 items is accepted, so the refusal above comes from the total over both bands.
  EXPECT_NO_THROW(ParseForm(Minimal(band), "Big.inv"));
}

// Editors that save UTF-8 with a byte-order mark: the mark is skipped, the form is the same.
TEST(FormFile, AByteOrderMarkBeforeTheTextIsSkipped) {
  // The UTF-8 byte-order mark, three bytes.
  const std::string bom = "\xEF\xBB\xBF";
  const Form form = EveryKindOfItem();
  EXPECT_EQ(ParseForm(bom + SerializeForm(form), "a.inv"), form);
  const std::vector<FormItem> items = form.bands[0].items;
  // Item lists, as put on the clipboard, skip the mark as well.
  EXPECT_EQ(ParseItems(bom + SerializeItems(items), "clipboard"), items);
  EXPECT_THROW(ParseForm("\xEF\xBB" + SerializeForm(form), "a.inv"), FormFileError) << "half a mark is damage";
}

TEST(FormFile, AMissingOrUnreadableFileNamesItself) {
  // The name has spaces; the message must still carry it whole.
  const auto path = std::filesystem::path(::testing::TempDir()) / "no such form.inv";
  try {
    ReadFormFile(path);
    ADD_FAILURE();
  } catch (const FormFileError& e) {
    EXPECT_NE(std::string(e.what()).find("no such form.inv"), std::string::npos);
  }
}

TEST(FormText, PlaceholdersExpressionsAndLiteralBraces) {
  // "{{" and "}}" are literal braces; each segment is literal text followed by an optional value,
  // so this template has three segments, and "(A - -2.5) * Sum(...)/4" parses left to right into a
  // division at the top.
  const Template t = ParseTemplate("{{x}} Due {Invoice.DueDate:date}: {=(Invoice.A - -2.5) * Sum(Detail.Total)/4:0.00}!");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].literal, "{x} Due ");
  EXPECT_FALSE(t[0].isExpr);
  EXPECT_EQ(t[0].expr.ref, (FieldRef{"Invoice", "DueDate"}));
  EXPECT_EQ(t[0].format, "date");
  EXPECT_TRUE(t[1].isExpr);
  EXPECT_EQ(t[1].expr.op, Expr::Op::Div);
  EXPECT_EQ(t[1].format, "0.00");
  EXPECT_EQ(t[2].literal, "!");
  EXPECT_FALSE(t[2].hasValue);
  std::vector<FieldRef> sums;
  CollectSums(t, sums);
  // CollectSums appends to the vector it is given and skips a reference already in it, so
  // Detail.Total from both templates appears once, followed by Detail.Hours.
  CollectSums(ParseTemplate("{=Sum(Detail.Total)+Sum(Detail.Hours)}"), sums);
  EXPECT_EQ(sums, (std::vector<FieldRef>{{"Detail", "Total"}, {"Detail", "Hours"}}));
  // Empty placeholder, no field, three parts, empty expression, unbalanced parentheses, Sum of an
  // undotted name, empty format, stray closing brace and two operands with no operator.
  for (const char* bad : {"{}", "{Invoice}", "{a.b.c}", "{=}", "{=((1)}", "{=Sum(X)}", "{x.y:}", "a}b", "{=1 2}"})
    EXPECT_THROW(ParseTemplate(bad), TemplateError) << bad;
  // 200 nested parentheses are refused, so nesting in expressions is bounded too.
  EXPECT_THROW(ParseTemplate("{=" + std::string(200, '(') + "1" + std::string(200, ')') + "}"), TemplateError);
}

}  // namespace
}  // namespace report::forms

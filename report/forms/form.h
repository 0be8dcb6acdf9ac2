#pragma once
// A form: the declarative layout of an invoice, statement or letter. Bands of items placed in
// inches, filled at run time from named data connections and parameters (see form_runner.h).
// Pure data: no scripts, nothing that runs code. Read and written by form_file.h.
//
// Texts and bar-code data are templates (see form_text.h): literal text with placeholders
//   {Invoice.InvoiceTotal}        a field of a connection ("Invoice" or "CXNInvoice")
//   {Param.DCurrDate}             a parameter
//   {Detail.Hours:0.00}           a value with a format: money, date, yesno, or a number picture
//   {=Sum(Detail.Total):money}    arithmetic (+ - * / and parentheses) over fields, parameters,
//                                 numbers and Sum(field); a division by zero prints nothing
//   {Page.Number} {Page.Count}    the page numbers
// A text that comes out empty takes no room.
// A run lays out the bands like this: every page starts with the page header and ends with the
// page footer (pinned to the bottom margin). For each row of the master band's connection the
// master band prints (on a new page when `newPage`), then each detail band prints once per row
// of its connection (growing with wrapped text and flowing across pages), then the group
// footer that follows that detail band. A group footer after the master band closes the run.
// Sum(Conn.Field) sums the rows printed since the group it sits in began.
#include <cstdint>
#include <string>
#include <vector>

#include "report/display_list.h"

namespace report::forms {

enum class BandKind : std::uint8_t { PageHeader, Master, Detail, GroupFooter, PageFooter };
// Paragraph: text word-wrapped within its rectangle and cut off at its bottom; unlike a
// wrapped Text it never grows the band.
enum class ItemKind : std::uint8_t { Text, Line, Box, Image, Barcode, Paragraph };
enum class BarcodeKind : std::uint8_t { PostNet, Interleaved2of5, Code39, Code128, UPC, EAN };

// When an item or a band is shown, by a field's (or parameter's) value. An empty `field`
// always shows. Equal/NotEqual/Less/Greater compare numbers when both sides are numbers
// (money, hours) and texts otherwise; Empty is an empty text, a zero number or a blank date.
enum class CompareOp : std::uint8_t { Equal, NotEqual, Less, Greater, Empty, NotEmpty };
struct Condition {
  std::string field;  // "Conn.Field" or "Param.Name"
  CompareOp op = CompareOp::NotEmpty;
  std::string value;
  bool operator==(const Condition&) const = default;
};

struct FormItem {
  ItemKind kind = ItemKind::Text;
  std::string name;
  // Inches from the band's top-left corner (the left margin). A line runs from (x, y) to
  // (x + width, y + height); every other kind fills the rectangle.
  double x = 0, y = 0, width = 1, height = 0.2;
  std::string text;  // Text and Paragraph: the template; Barcode: the template of the encoded data
  FontSpec font;     // Text and Paragraph, and the bar code's readable line
  Justify justify = Justify::Left;
  bool wrap = false;  // Text: word-wrapped to `width`; the band grows downward (memos)
  // Line and Box: pen and colour; Box: sides (BoxItem::Side) and shade in per cent.
  double penWidth = 0.01;
  std::uint32_t color = 0;
  std::uint8_t sides = 15;
  int shade = 0;
  std::string image;  // Image: the PNG or JPEG bytes, scaled into the rectangle
  BarcodeKind barcode = BarcodeKind::Code128;
  bool showText = true;  // Barcode: the readable text under the bars
  Condition visibleWhen;
  bool operator==(const FormItem&) const = default;
};

struct Band {
  BandKind kind = BandKind::Master;
  std::string name;
  // Master and Detail: the connection whose rows it repeats for. GroupFooter: empty closes
  // the Master or Detail band before it; the master's connection closes the whole run.
  std::string connection;
  double height = 1;       // inches; a band with wrapped text grows
  bool newPage = true;     // Master: each row starts a page
  Condition visibleWhen;
  std::vector<FormItem> items;
  bool operator==(const Band&) const = default;
};

struct FormMargins {
  double left = 0.5, top = 0.5, right = 0.5, bottom = 0.5;
  bool operator==(const FormMargins&) const = default;
};

struct Form {
  std::string title;
  PageSetup page;  // width and height as laid out (already turned for landscape)
  FormMargins margins;
  std::vector<Band> bands;
  bool operator==(const Form&) const = default;
};

// Names as the file and the designer spell them ("pageHeader", "code128", "notEqual", ...).
const char* BandKindName(BandKind kind);
const char* ItemKindName(ItemKind kind);
const char* BarcodeKindName(BarcodeKind kind);
const char* CompareOpName(CompareOp op);

}  // namespace report::forms

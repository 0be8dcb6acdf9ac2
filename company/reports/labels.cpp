/*
 * Turns the labels window's settings into what a print run needs, and builds the lines a label, an
 * envelope and the return address print. The form keeps every measure as typed text: ChoosePaper
 * and SetWide only rewrite those texts, and PaperOfForm and EnvelopeOffsetsOfForm parse them at
 * run time with fallbacks. The queue helpers walk the open labels table with First and Next and
 * post each change.
 */
#include "company/reports/labels.h"

#include <charconv>

#include "company/settings.h"
#include "platform/data/number_format.h"

namespace company {

// Built once on first call and returned by reference, so pointers handed out by FindPaperChoice
// stay valid. Envelopes list their upright size with non-zero offsets, and the custom entry has an
// empty width, so choosing it keeps the size the edits hold.
const std::vector<PaperChoice>& PaperChoices() {
  static const std::vector<PaperChoice> papers = {
      {"Letter (8 1/2in x 11in)", 1, "8.5", "11", "0", "0", "0", "0", false},
      {"Legal (8 1/2in x 14in)", 5, "8.5", "14", "0", "0", "0", "0", false},
      {"Envelope #10 (4 1/8in x 9 1/2in)", 20, "4.125", "9.5", "3.75", "2.25", ".25", ".25", true},
      {"Envelope (110mm x 220mm)", 27, "4.31", "8.62", "3.25", "2.5", ".25", ".25", true},
      {"Envelope C5 (162mm x 229mm)", 28, "6.35", "8.98", "3.25", "3.5", ".25", ".25", true},
      {"Envelope Monarch (3 7/8in x 7 1/2in)", 37, "3.875", "7.5", "2.5", "2.25", ".25", ".25", true},
      {kCustomPageSize, 0, "", "", "0", "0", "0", "0", false},
  };
  return papers;
}

// Exact, case-sensitive match on the whole item text; any other text, even one with a trailing
// blank, gives nullptr.
const PaperChoice* FindPaperChoice(const std::string& item) {
  for (const PaperChoice& paper : PaperChoices())
    if (paper.item == item) return &paper;
  return nullptr;
}

// Each field reads one key and a font reads two, name and size; what a missing key gives is
// decided by Read and the key, not here.
LabelForm ReadLabelForm(const ini::IniFile& settings) {
  using namespace ini_keys;
  LabelForm f;
  f.paperSize = Read(settings, PaperSize);
  f.width = Read(settings, PaperWidth);
  f.height = Read(settings, PaperHeight);
  f.tall = Read(settings, PaperTall);
  f.wide = Read(settings, PaperWide);
  f.labelType = Read(settings, LabelType);
  f.marginLeft = Read(settings, MarginLeft);
  f.marginTop = Read(settings, MarginTop);
  f.spacingH = Read(settings, SpacingH);
  f.spacingV = Read(settings, SpacingV);
  f.columns = Read(settings, Columns);
  f.rows = Read(settings, Rows);
  f.labelFont = {Read(settings, FontLabel), Read(settings, FontLabelSize)};
  f.deliveryFont = {Read(settings, FontDelivery), Read(settings, FontDeliverySize)};
  f.returnFont = {Read(settings, FontReturn), Read(settings, FontReturnSize)};
  f.dontPrintReturn = Read(settings, DontPrintReturn);
  f.delFromLeft = Read(settings, DelFromLeft);
  f.delFromTop = Read(settings, DelFromTop);
  f.returnFromLeft = Read(settings, ReturnFromLeft);
  f.returnFromTop = Read(settings, ReturnFromTop);
  return f;
}

void WriteLabelForm(ini::IniFile& settings, const LabelForm& f) {
  using namespace ini_keys;
  Write(settings, PaperSize, f.paperSize);
  Write(settings, PaperWidth, f.width);
  Write(settings, PaperHeight, f.height);
  Write(settings, PaperTall, f.tall);
  Write(settings, PaperWide, f.wide);
  Write(settings, LabelType, f.labelType);
  Write(settings, MarginLeft, f.marginLeft);
  Write(settings, MarginTop, f.marginTop);
  Write(settings, SpacingH, f.spacingH);
  Write(settings, SpacingV, f.spacingV);
  Write(settings, Columns, f.columns);
  Write(settings, Rows, f.rows);
  Write(settings, FontLabel, f.labelFont.name);
  Write(settings, FontLabelSize, f.labelFont.size);
  Write(settings, FontDelivery, f.deliveryFont.name);
  Write(settings, FontDeliverySize, f.deliveryFont.size);
  Write(settings, FontReturn, f.returnFont.name);
  Write(settings, FontReturnSize, f.returnFont.size);
  Write(settings, DontPrintReturn, f.dontPrintReturn);
  Write(settings, DelFromLeft, f.delFromLeft);
  Write(settings, DelFromTop, f.delFromTop);
  Write(settings, ReturnFromLeft, f.returnFromLeft);
  Write(settings, ReturnFromTop, f.returnFromTop);
}

// An unknown item leaves the form untouched. The offsets are always overwritten, but orientation
// is only ever turned to Wide. Example: Envelope #10 on a Tall form writes 4.125 x 9.5, then
// SetWide swaps it to width 9.5, height 4.125. Chosen while already Wide, no swap happens.
void ChoosePaper(LabelForm& form, const std::string& item) {
  const PaperChoice* paper = FindPaperChoice(item);
  if (!paper) return;
  form.paperSize = item;
  if (!paper->width.empty()) {
    form.width = paper->width;
    form.height = paper->height;
  }
  form.delFromLeft = paper->delFromLeft;
  form.delFromTop = paper->delFromTop;
  form.returnFromLeft = paper->returnFromLeft;
  form.returnFromTop = paper->returnFromTop;
  if (paper->envelope) SetWide(form, true);
}

// The same orientation returns early, so only a real change swaps the texts; tall is kept as the
// opposite of wide.
void SetWide(LabelForm& form, bool wide) {
  if (form.wide == wide) return;
  std::swap(form.width, form.height);
  form.wide = wide;
  form.tall = !wide;
}

// Whatever ParseTypedNumber accepts is the number; any exception it throws for bad text becomes
// nullopt.
std::optional<double> ReadNumber(const std::string& text) {
  try {
    return data::ParseTypedNumber(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Only blanks are trimmed, and empty or all-blank text gives nullopt. A leading '+' is stepped
// over because from_chars does not take one. The parse must end exactly at the last non-blank, so
// "2.5" stops at the dot and fails. A value too large for int fails with result_out_of_range.
std::optional<int> ReadCount(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  int value = 0;
  const char* end = text.data() + last + 1;
  const auto [at, error] = std::from_chars(text.data() + first + (text[first] == '+'), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

// Both texts must parse or both fall back to 8.5 x 11; the custom entry gives code 0 and an
// unknown paper name code 1. Example: custom, Wide, edits 5 x 3 gives width 3, height 5,
// landscape.
RunPaper PaperOfForm(const LabelForm& form) {
  const std::optional<double> typedWidth = ReadNumber(form.width), typedHeight = ReadNumber(form.height);
  double width = 8.5, height = 11;
  if (typedWidth && typedHeight) width = *typedWidth, height = *typedHeight;
  const PaperChoice* paper = FindPaperChoice(form.paperSize);
  const int code = paper ? paper->code : 1;
  // The edits hold the size as the page lies; the paper is given upright.
  if (form.wide) std::swap(width, height);
  return {code, width, height, form.wide};
}

std::optional<EnvelopeOffsets> EnvelopeOffsetsOfForm(const LabelForm& form) {
  const auto returnLeft = ReadNumber(form.returnFromLeft), returnTop = ReadNumber(form.returnFromTop);
  const auto deliveryLeft = ReadNumber(form.delFromLeft), deliveryTop = ReadNumber(form.delFromTop);
  if (!returnLeft || !returnTop || !deliveryLeft || !deliveryTop) return std::nullopt;
  return EnvelopeOffsets{*returnLeft, *returnTop, *deliveryLeft, *deliveryTop};
}

// Splits on LF and drops one CR before it. A text ending in a newline gives no empty last line,
// but a leading or doubled newline does, and an empty text gives no lines.
std::vector<std::string> AddressLines(const std::string& address) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < address.size()) {
    std::size_t end = address.find('\n', start);
    if (end == std::string::npos) end = address.size();
    std::string line = address.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Blank address lines are dropped here, so a label never prints a gap; DeliveryLines keeps them.
std::vector<std::string> LabelLines(const QueueRow& row) {
  std::vector<std::string> lines;
  if (!row.contact.empty()) lines.push_back("  Attn: " + row.contact);
  if (!row.name.empty()) lines.push_back("  " + row.name);
  for (const std::string& line : AddressLines(row.address))
    if (!line.empty()) lines.push_back("  " + line);
  return lines;
}

std::vector<std::string> DeliveryLines(const QueueRow& row) {
  std::vector<std::string> lines;
  if (!row.contact.empty()) lines.push_back("Attn: " + row.contact);
  if (!row.name.empty()) lines.push_back(row.name);
  for (std::string& line : AddressLines(row.address)) lines.push_back(std::move(line));
  return lines;
}

// The zip is appended even when empty, and fields are used as AsString gives them, untrimmed.
std::vector<std::string> ReturnAddressLines(data::DataSet& setup) {
  const auto field = [&](const char* name) { return setup.FieldByName(name).AsString(); };
  std::vector<std::string> lines;
  for (const char* name : {"COMPNAME", "COMPADD1", "COMPADD2"})
    if (std::string line = field(name); !line.empty()) lines.push_back(std::move(line));
  const std::string city = field("COMPCITY"), state = field("COMPST");
  if (!city.empty() && !state.empty()) lines.push_back(city + ", " + state + "  " + field("COMPZIP"));
  return lines;
}

// Switches the table to its NUMBER index, which stays in force after the call, and leaves the
// cursor at Eof.
std::vector<QueueRow> MarkedRows(qn::TQnTable& labels) {
  labels.SetIndexName("NUMBER");
  std::vector<QueueRow> rows;
  for (labels.First(); !labels.Eof(); labels.Next()) {
    if (!labels.FieldByName("INCLUDE").AsBoolean()) continue;
    const auto field = [&](const char* name) { return labels.FieldByName(name).AsString(); };
    rows.push_back({field("NUMBER"), field("CONTACT"), field("NAME"), field("ADDRESS")});
  }
  return rows;
}

// The bookmark is taken before the walk so the cursor can go back afterwards; an empty bookmark
// skips the return.
void MarkAllRows(qn::TQnTable& labels, bool include, const std::function<void()>& between) {
  const data::Bookmark here = labels.GetBookmark();
  for (labels.First(); !labels.Eof(); labels.Next()) {
    labels.Edit();
    labels.FieldByName("INCLUDE").SetAsBoolean(include);
    labels.Post();
    if (between) between();
  }
  if (!here.empty()) labels.GotoBookmark(here);
}

// Goes back to First after each delete so the cursor always stands on a row to delete; an empty
// table is never touched.
void RemoveAllRows(qn::TQnTable& labels, const std::function<void()>& between) {
  labels.First();
  while (!labels.IsEmpty()) {
    labels.Delete();
    if (between) between();
    labels.First();
  }
}

}  // namespace company

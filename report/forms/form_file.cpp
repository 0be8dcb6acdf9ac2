/*
 * Turns a Form, or a list of items, into a JSON document and back. Writing walks the form band by
 * band and item by item, emits only values that differ from the model's defaults, and stamps the
 * lowest version that holds them. Reading goes the other way through one Reader per JSON object,
 * which checks each key's type and range, names the failing place by a path such as "band
 * 2.items[0].font", and rejects keys it never consumed. The public Parse functions put the source
 * name in front of every message, and ReadFormBytes bounds the size before parsing.
 */
#include "report/forms/form_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/os/replacing_file.h"
#include "report/forms/form_text.h"
#include "report/forms/json.h"

namespace report::forms {

namespace {

constexpr char kFormat[] = "Corrindel form";
constexpr char kItemsFormat[] = "Corrindel form items";
constexpr double kLargestLength = 100;  // inches; anything beyond is damage
constexpr std::size_t kMostBands = 200;
// Checked both per band and as a running total over all bands.
constexpr std::size_t kMostItems = 5000;  // in the whole form
constexpr std::size_t kLongestText = 64 * 1024;
constexpr std::size_t kLargestImage = 16u << 20;  // decoded bytes

using json::Array;
using json::Object;
using json::Value;

// Maps an enum to its file name by its numeric value, so each table must list names in the enum's
// declaration order; of() throws std::out_of_range for a value past the table.
template <typename E, std::size_t N>
struct Names {
  std::array<const char*, N> names;
  const char* of(E e) const { return names.at(static_cast<std::size_t>(e)); }
};
constexpr Names<BandKind, 5> kBandKinds{{"pageHeader", "master", "detail", "groupFooter", "pageFooter"}};
constexpr Names<ItemKind, 6> kItemKinds{{"text", "line", "box", "image", "barcode", "paragraph"}};
constexpr Names<BarcodeKind, 6> kBarcodeKinds{{"postnet", "interleaved2of5", "code39", "code128", "upc", "ean"}};
constexpr Names<CompareOp, 6> kCompareOps{{"equal", "notEqual", "less", "greater", "empty", "notEmpty"}};
constexpr Names<Justify, 3> kJustify{{"left", "center", "right"}};
constexpr Names<Orientation, 2> kOrientations{{"portrait", "landscape"}};

// Reads one object's keys, each at most once; at the end every key must have been used, so
// an unknown key (a damaged or foreign file) is an error and not silently dropped.
class Reader {
 public:
  Reader(const Value& value, std::string where) : where_(std::move(where)) {
    const auto* o = std::get_if<Object>(&value.v);
    if (!o) fail("is not an object");
    object_ = o;
  }
  [[noreturn]] void fail(const std::string& what) const { throw FormFileError(where_ + " " + what); }
  std::string where(const std::string& key) const { return where_ + "." + key; }

  // Each successful look-up counts one use toward done(), so callers look every key up at most
  // once.
  const Value* find(const std::string& key) {
    const auto it = object_->find(key);
    if (it == object_->end()) return nullptr;
    ++used_;
    return &it->second;
  }
  const Value& need(const std::string& key) {
    const Value* v = find(key);
    if (!v) fail("has no \"" + key + "\"");
    return *v;
  }
  void done() const {
    if (used_ != object_->size()) fail("has an unknown key");
  }

  // An absent key leaves `out` at its default; a non-number, or one outside [low, high], fails,
  // NaN included since its comparisons are false.
  void number(const std::string& key, double& out, double low, double high) {
    const Value* v = find(key);
    if (!v) return;
    const auto* d = std::get_if<double>(&v->v);
    if (!d || !(*d >= low && *d <= high)) fail("\"" + key + "\" is not a number from " + text(low) + " to " + text(high));
    out = *d;
  }
  template <typename I>
  void integer(const std::string& key, I& out, I low, I high) {
    // Starting from the current value keeps an absent key's default. The range check comes first,
    // then the whole-number check, so "sides": 3.5 passes the 0 to 15 range and then fails as not
    // whole.
    double d = out;
    number(key, d, static_cast<double>(low), static_cast<double>(high));
    if (d != std::floor(d)) fail("\"" + key + "\" is not a whole number");
    out = static_cast<I>(d);
  }
  void boolean(const std::string& key, bool& out) {
    const Value* v = find(key);
    if (!v) return;
    const auto* b = std::get_if<bool>(&v->v);
    if (!b) fail("\"" + key + "\" is not true or false");
    out = *b;
  }
  void string(const std::string& key, std::string& out, std::size_t longest = kLongestText) {
    const Value* v = find(key);
    if (!v) return;
    const auto* s = std::get_if<std::string>(&v->v);
    if (!s) fail("\"" + key + "\" is not a text");
    if (s->size() > longest) fail("\"" + key + "\" is too long");
    out = *s;
  }
  template <typename E, std::size_t N>
  void name(const std::string& key, E& out, const Names<E, N>& names) {
    const Value* v = find(key);
    if (!v) return;
    const auto* s = std::get_if<std::string>(&v->v);
    for (std::size_t i = 0; s && i < N; ++i)
      if (*s == names.names[i]) return void(out = static_cast<E>(i));
    fail("\"" + key + "\" has an unknown value");
  }
  const Array& array(const Value& value, const std::string& key, std::size_t most) const {
    const auto* a = std::get_if<Array>(&value.v);
    if (!a) fail("\"" + key + "\" is not a list");
    if (a->size() > most) fail("\"" + key + "\" has too many entries");
    return *a;
  }

 private:
  // Shortens a bound for messages: std::to_string(0.5) gives "0.500000", cut to "0.5", and 100
  // goes from "100.000000" to "100." to "100".
  static std::string text(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
  const Object* object_ = nullptr;
  std::string where_;
  std::size_t used_ = 0;
};

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes each three bytes as four characters, padding the last group with '=': four bytes give
// eight characters ending in "==", matching the reserved (4 + 2) / 3 * 4 = 8.
std::string EncodeBase64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
  }
  return out;
}

// nullopt-like failure as false: the text is not base64 of our writer's shape.
bool DecodeBase64(const std::string& text, std::string& out) {
  // Only texts in groups of four are accepted; an empty text passes and yields no bytes, which is
  // how an item without an image reads.
  if (text.size() % 4) return false;
  out.clear();
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t n = 0;
    int pads = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding is taken only at positions 2 and 3 of the last group, and any character after a
      // pad fails, so "ab=c" is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pads;
        n <<= 6;
        continue;
      }
      if (pads) return false;
      const char* p = c ? std::char_traits<char>::find(kBase64, 64, c) : nullptr;
      if (!p) return false;
      n = (n << 6) | static_cast<std::uint32_t>(p - kBase64);
    }
    // One pad leaves two bytes and two pads leave one, undoing the encoder's padding.
    out += static_cast<char>(n >> 16);
    if (pads < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pads < 1) out += static_cast<char>(n & 0xFF);
  }
  return true;
}

// Parses the template only to check it, turning a TemplateError into a FormFileError that names
// the item's place.
void CheckTemplate(Reader& r, const std::string& text) {
  try {
    ParseTemplate(text);
  } catch (const TemplateError& e) {
    r.fail(std::string("has a bad placeholder: ") + e.what());
  }
}

Condition ReadCondition(const Value& value, const std::string& where) {
  Reader r(value, where);
  Condition c;
  r.string("field", c.field, 200);
  r.name("op", c.op, kCompareOps);
  r.string("value", c.value, 1000);
  r.done();
  // An empty field is allowed and means the condition always shows; any other must be a field
  // reference.
  if (!c.field.empty() && !IsFieldReference(c.field)) r.fail("\"field\" is not Connection.Field");
  return c;
}

FormItem ReadItem(const Value& value, const std::string& where) {
  Reader r(value, where);
  FormItem it;
  r.name("kind", it.kind, kItemKinds);
  r.string("name", it.name, 200);
  // A line may run up or left; everything else has a size.
  const bool line = it.kind == ItemKind::Line;
  r.number("x", it.x, -kLargestLength, kLargestLength);
  r.number("y", it.y, -kLargestLength, kLargestLength);
  r.number("width", it.width, line ? -kLargestLength : 0, kLargestLength);
  r.number("height", it.height, line ? -kLargestLength : 0, kLargestLength);
  r.string("text", it.text);
  // The font is its own object with its own Reader, so an unknown key inside it fails with a path
  // ending in ".font".
  if (const Value* font = r.find("font")) {
    Reader f(*font, r.where("font"));
    f.string("name", it.font.name, 100);
    f.number("points", it.font.points, 1, 500);
    f.boolean("bold", it.font.bold);
    f.integer("color", it.font.color, 0u, 0xFFFFFFu);
    f.done();
  }
  r.name("justify", it.justify, kJustify);
  r.boolean("wrap", it.wrap);
  r.number("penWidth", it.penWidth, 0, 1);
  r.integer("color", it.color, 0u, 0xFFFFFFu);
  r.integer("sides", it.sides, std::uint8_t{0}, std::uint8_t{15});
  r.integer("shade", it.shade, 0, 100);
  std::string image;
  // The limit is the base64 length of the largest image: 16 MiB / 3 * 4 + 4 = 22369624 characters,
  // exactly what a 16777216-byte image encodes to.
  r.string("image", image, kLargestImage / 3 * 4 + 4);
  if (!DecodeBase64(image, it.image)) r.fail("\"image\" is not base64");
  r.name("barcode", it.barcode, kBarcodeKinds);
  r.boolean("showText", it.showText);
  if (const Value* c = r.find("visibleWhen")) it.visibleWhen = ReadCondition(*c, r.where("visibleWhen"));
  // done() runs before the template check, so an unknown key is reported ahead of a bad
  // placeholder.
  r.done();
  CheckTemplate(r, it.text);
  return it;
}

Band ReadBand(const Value& value, const std::string& where) {
  Reader r(value, where);
  Band b;
  r.name("kind", b.kind, kBandKinds);
  r.string("name", b.name, 200);
  r.string("connection", b.connection, 200);
  r.number("height", b.height, 0, kLargestLength);
  r.boolean("newPage", b.newPage);
  if (const Value* c = r.find("visibleWhen")) b.visibleWhen = ReadCondition(*c, r.where("visibleWhen"));
  if (const Value* v = r.find("items")) {
    const Array& items = r.array(*v, "items", kMostItems);
    b.items.reserve(items.size());
    // Item paths count from zero within the band, as in "band 1.items[0]", while bands count from
    // one.
    for (std::size_t i = 0; i < items.size(); ++i) b.items.push_back(ReadItem(items[i], where + ".items[" + std::to_string(i) + "]"));
  }
  r.done();
  // Master and Detail bands repeat per row, so they fail without a connection; other kinds may
  // leave it empty.
  if ((b.kind == BandKind::Master || b.kind == BandKind::Detail) && b.connection.empty())
    r.fail("repeats rows but names no connection");
  return b;
}

void ReadVersion(Reader& r) {
  double version = 0;
  // A version that is given must lie from 1 to 1e9. One above kFormFileVersion is refused with
  // both numbers in the message, and that check runs before the whole-number check.
  r.number("version", version, 1, 1e9);
  if (version > kFormFileVersion)
    r.fail("is of a newer version (" + std::to_string(static_cast<long long>(version)) +
           ") than this program reads (" + std::to_string(kFormFileVersion) + ")");
  if (version != std::floor(version)) r.fail("has a bad version");
}

Form ReadForm(const Value& value) {
  Reader r(value, "the form");
  std::string format;
  r.string("format", format, 100);
  // The format is checked first and the version next, so a foreign or newer file is refused before
  // any other key is judged.
  if (format != kFormat) r.fail("is not a Corrindel form");
  ReadVersion(r);
  Form form;
  r.string("title", form.title, 1000);
  if (const Value* page = r.find("page")) {
    Reader p(*page, "the page");
    p.number("width", form.page.width, 1, kLargestLength);
    p.number("height", form.page.height, 1, kLargestLength);
    p.name("orientation", form.page.orientation, kOrientations);
    p.integer("paperCode", form.page.paperCode, 0, 1000);
    p.done();
  }
  if (const Value* margins = r.find("margins")) {
    Reader m(*margins, "the margins");
    m.number("left", form.margins.left, 0, kLargestLength);
    m.number("top", form.margins.top, 0, kLargestLength);
    m.number("right", form.margins.right, 0, kLargestLength);
    m.number("bottom", form.margins.bottom, 0, kLargestLength);
    m.done();
  }
  const Array& bands = r.array(r.need("bands"), "bands", kMostBands);
  std::size_t items = 0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    form.bands.push_back(ReadBand(bands[i], "band " + std::to_string(i + 1)));
    items += form.bands.back().items.size();
    // The running total is checked after each band, so 3000 items in band 1 and 2001 in band 2
    // fail at band 2.
    if (items > kMostItems) r.fail("has more than " + std::to_string(kMostItems) + " items");
  }
  r.done();
  // Checked after all keys are read, against the page size as read. On an 8.5-inch page, left and
  // right margins of 4.25 each leave no width and fail.
  if (form.margins.left + form.margins.right >= form.page.width || form.margins.top + form.margins.bottom >= form.page.height)
    r.fail("has margins that leave no room on the page");
  return form;
}

// A UTF-8 byte-order mark, as some editors put before the text, is no part of the JSON.
std::string_view WithoutByteOrderMark(std::string_view bytes) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return bytes.substr(0, kMark.size()) == kMark ? bytes.substr(kMark.size()) : bytes;
}

Value Condition_(const Condition& c) {
  return Value{Object{{"field", Value{c.field}}, {"op", Value{std::string(kCompareOps.of(c.op))}}, {"value", Value{c.value}}}};
}

Value Item_(const FormItem& it) {
  // Kind and place always; every other property only when it differs from the default, so
  // files stay short and read back equal.
  const FormItem d;
  Object o{{"kind", Value{std::string(kItemKinds.of(it.kind))}},
           {"x", Value{it.x}},
           {"y", Value{it.y}},
           {"width", Value{it.width}},
           {"height", Value{it.height}}};
  const auto put = [&o](const char* key, bool differs, Value v) {
    if (differs) o[key] = std::move(v);
  };
  put("name", it.name != d.name, Value{it.name});
  put("text", it.text != d.text, Value{it.text});
  // The font is written whole once it differs from the default font, so the file holds either
  // every font key or none.
  if (it.font != d.font)
    o["font"] = Value{Object{{"name", Value{it.font.name}},
                             {"points", Value{it.font.points}},
                             {"bold", Value{it.font.bold}},
                             {"color", Value{static_cast<double>(it.font.color)}}}};
  put("justify", it.justify != d.justify, Value{std::string(kJustify.of(it.justify))});
  put("wrap", it.wrap != d.wrap, Value{it.wrap});
  put("penWidth", it.penWidth != d.penWidth, Value{it.penWidth});
  // Colours and counts are written as JSON numbers, which the reader's integer checks turn back
  // into whole values.
  put("color", it.color != d.color, Value{static_cast<double>(it.color)});
  put("sides", it.sides != d.sides, Value{static_cast<double>(it.sides)});
  put("shade", it.shade != d.shade, Value{static_cast<double>(it.shade)});
  put("image", it.image != d.image, Value{EncodeBase64(it.image)});
  put("barcode", it.barcode != d.barcode, Value{std::string(kBarcodeKinds.of(it.barcode))});
  put("showText", it.showText != d.showText, Value{it.showText});
  if (!(it.visibleWhen == d.visibleWhen)) o["visibleWhen"] = Condition_(it.visibleWhen);
  return Value{std::move(o)};
}

// The oldest version that holds the items, so a form without paragraphs still opens in the
// programs that came before them.
int VersionNeeded(const std::vector<FormItem>& items) {
  // Only Paragraph items raise the version to 2; every other form or item list is written as
  // version 1.
  return std::any_of(items.begin(), items.end(), [](const FormItem& it) { return it.kind == ItemKind::Paragraph; }) ? 2 : 1;
}
int VersionNeeded(const Form& form) {
  int version = 1;
  for (const Band& b : form.bands) version = std::max(version, VersionNeeded(b.items));
  return version;
}

}  // namespace

const char* BandKindName(BandKind kind) { return kBandKinds.of(kind); }
const char* ItemKindName(ItemKind kind) { return kItemKinds.of(kind); }
const char* BarcodeKindName(BarcodeKind kind) { return kBarcodeKinds.of(kind); }
const char* CompareOpName(CompareOp op) { return kCompareOps.of(op); }

// The size is checked before parsing. JSON errors become "damaged" messages, and every
// FormFileError is rethrown with the source in front and a closing period, as in "<source>: the
// form has no "bands".".
Form ParseForm(std::string_view bytes, const std::string& source) {
  try {
    if (bytes.size() > kLargestFormFile) throw FormFileError("is too large for a form");
    return ReadForm(json::Parse(WithoutByteOrderMark(bytes)));
  } catch (const json::JsonError& e) {
    throw FormFileError(source + ": the form file is damaged (" + e.what() + ").");
  } catch (const FormFileError& e) {
    throw FormFileError(source + ": " + e.what() + ".");
  }
}

// Each band always writes its kind, height and items; its name, connection, newPage and
// visibleWhen appear only when they differ from a default Band. The page and margins are written
// in full.
std::string SerializeForm(const Form& form) {
  Array bands;
  for (const Band& b : form.bands) {
    Array items;
    for (const FormItem& it : b.items) items.push_back(Item_(it));
    Object o{{"kind", Value{std::string(kBandKinds.of(b.kind))}},
             {"height", Value{b.height}},
             {"items", Value{std::move(items)}}};
    const Band d;
    if (b.name != d.name) o["name"] = Value{b.name};
    if (b.connection != d.connection) o["connection"] = Value{b.connection};
    if (b.newPage != d.newPage) o["newPage"] = Value{b.newPage};
    if (!(b.visibleWhen == d.visibleWhen)) o["visibleWhen"] = Condition_(b.visibleWhen);
    bands.push_back(Value{std::move(o)});
  }
  const Value doc{Object{
      {"format", Value{std::string(kFormat)}},
      {"version", Value{static_cast<double>(VersionNeeded(form))}},
      {"title", Value{form.title}},
      {"page", Value{Object{{"width", Value{form.page.width}},
                            {"height", Value{form.page.height}},
                            {"orientation", Value{std::string(kOrientations.of(form.page.orientation))}},
                            {"paperCode", Value{static_cast<double>(form.page.paperCode)}}}}},
      {"margins", Value{Object{{"left", Value{form.margins.left}},
                               {"top", Value{form.margins.top}},
                               {"right", Value{form.margins.right}},
                               {"bottom", Value{form.margins.bottom}}}}},
      {"bands", Value{std::move(bands)}}}};
  return json::Write(doc);
}

std::string SerializeItems(const std::vector<FormItem>& items) {
  Array list;
  for (const FormItem& it : items) list.push_back(Item_(it));
  return json::Write(Value{Object{{"format", Value{std::string(kItemsFormat)}},
                                  {"version", Value{static_cast<double>(VersionNeeded(items))}},
                                  {"items", Value{std::move(list)}}}});
}

// Reads the items document with the same Reader checks as ReadForm, naming each item "item N"
// counting from one; the format is checked before the version, as for a form.
std::vector<FormItem> ParseItems(std::string_view bytes, const std::string& source) {
  try {
    if (bytes.size() > kLargestFormFile) throw FormFileError("are too large");
    const Value value = json::Parse(WithoutByteOrderMark(bytes));
    Reader r(value, "the items");
    std::string format;
    r.string("format", format, 100);
    if (format != kItemsFormat) r.fail("are not Corrindel form items");
    ReadVersion(r);
    const Array& list = r.array(r.need("items"), "items", kMostItems);
    std::vector<FormItem> items;
    for (std::size_t i = 0; i < list.size(); ++i) items.push_back(ReadItem(list[i], "item " + std::to_string(i + 1)));
    r.done();
    return items;
  } catch (const json::JsonError& e) {
    throw FormFileError(source + ": the items are damaged (" + e.what() + ").");
  } catch (const FormFileError& e) {
    throw FormFileError(source + ": " + e.what() + ".");
  }
}

std::string ReadFormBytes(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FormFileError(name + ": the form file cannot be opened.");
  std::string bytes;
  char buffer[65536];
  // Reads 64 KiB at a time and stops once the total passes kLargestFormFile, so a file of 32 MiB
  // and one byte fails on its 513th chunk without being read whole. The gcount test keeps the
  // last, partial chunk.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kLargestFormFile) throw FormFileError(name + ": the file is too large for a form.");
  }
  // Reaching the end sets failbit, not badbit, so only a read error fails here.
  if (in.bad()) throw FormFileError(name + ": the form file cannot be read.");
  return bytes;
}

Form ReadFormFile(const std::filesystem::path& path) { return ParseForm(ReadFormBytes(path), path.string()); }

void WriteFormFile(const std::filesystem::path& path, const Form& form) {
  // Any nonzero result from replaceFileContents counts as a failed write.
  if (os::replaceFileContents(path, SerializeForm(form)) != 0)
    throw FormFileError(path.string() + ": the form file cannot be written.");
}

}  // namespace report::forms

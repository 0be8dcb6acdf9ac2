/*
 * Serializes report pages to and from the report file format. Encoder appends little-endian fields
 * to a string, ItemEncoder writes each item variant behind a kind byte, and Decoder reads them
 * back, throwing ReportFileError on short input or out-of-range values. ReportFileWriter streams
 * the header, then the pages, then the collected index and trailer into a replacing file, noting
 * each page's offset as it goes. ReportFile checks the header, trailer and index on opening
 * through a ReadAt callback over a file stream or memory, and decodes a page only when it is asked
 * for.
 */
#include "report/report_file.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/os/bytes.h"
#include "platform/os/replacing_file.h"

namespace report {

namespace {

constexpr char kMagic[8] = {'C', 'O', 'R', 'R', 'R', 'P', 'T', '\0'};
constexpr char kTrailerTag[4] = {'R', 'I', 'D', 'X'};
constexpr std::size_t kTrailerSize = 16;    // index offset u64, page count u32, tag
constexpr std::size_t kIndexEntrySize = 12;  // offset u64, length u32
constexpr double kLargestLength = 1000;      // inches; anything beyond is damage
// This 1 MiB cap applies to every string read with the default limit, such as titles, font names
// and texts.
constexpr std::uint32_t kLongestText = 1 << 20;

const char* const kNotReport = "The file is not a report file.";
const char* const kDamaged = "The report file is damaged or incomplete.";

enum Kind : std::uint8_t { kText = 1, kLine = 2, kBox = 3, kImage = 4 };
constexpr std::uint32_t kLargestImage = 16u << 20;

class Encoder {
 public:
  std::string bytes;
  void u8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  void u32(std::uint32_t v) { le(v, 4); }
  void u64(std::uint64_t v) { le(v, 8); }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    bytes += s;
  }

 private:
  void le(std::uint64_t v, int width) {
    std::uint8_t b[8];
    os::putLE(b, v, width);
    bytes.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(width));
  }
};

// Reads what it is told to and throws kDamaged when the bytes run out or a value is out of
// range, so no caller trusts a length or a number it has not checked.
class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
  bool atEnd() const { return at_ == bytes_.size(); }
  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
  std::uint8_t u8Max(std::uint8_t max) {
    const std::uint8_t v = u8();
    if (v > max) throw ReportFileError(kDamaged);
    return v;
  }
  std::uint32_t u32() {
    return os::get32(reinterpret_cast<const std::uint8_t*>(take(4).data()));
  }
  std::uint64_t u64() {
    const std::uint64_t low = u32();
    // The low word comes first in the bytes, so the two reads rebuild the value written by
    // Encoder::u64.
    return low | (static_cast<std::uint64_t>(u32()) << 32);
  }
  double length() {
    const double v = std::bit_cast<double>(u64());
    // Rejects NaN, infinities and any magnitude over 1000 inches; negative values within range
    // pass.
    if (!std::isfinite(v) || std::fabs(v) > kLargestLength) throw ReportFileError(kDamaged);
    return v;
  }
  std::string str(std::uint32_t longest = kLongestText) {
    const std::uint32_t n = u32();
    if (n > longest) throw ReportFileError(kDamaged);
    return std::string(take(n));
  }

 private:
  std::string_view take(std::size_t n) {
    // Comparing the remaining byte count with n, rather than at_ + n with the size, avoids
    // overflow when n is huge.
    if (bytes_.size() - at_ < n) throw ReportFileError(kDamaged);
    const auto part = bytes_.substr(at_, n);
    at_ += n;
    return part;
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
};

struct ItemEncoder {
  Encoder& e;
  void operator()(const TextItem& t) const {
    e.u8(kText);
    e.f64(t.x);
    e.f64(t.y);
    e.u8(static_cast<std::uint8_t>(t.justify));
    e.str(t.font.name);
    e.f64(t.font.points);
    e.u8(t.font.bold);
    e.u32(t.font.color);
    e.str(t.text);
  }
  void operator()(const LineItem& l) const {
    e.u8(kLine);
    for (double v : {l.x1, l.y1, l.x2, l.y2}) e.f64(v);
    e.u32(l.color);
    e.f64(l.width);
  }
  void operator()(const BoxItem& b) const {
    e.u8(kBox);
    for (double v : {b.x, b.y, b.width, b.height}) e.f64(v);
    e.u8(b.sides);
    e.u8(b.shade);
    e.u32(b.color);
    e.f64(b.penWidth);
  }
  void operator()(const ImageItem& i) const {
    e.u8(kImage);
    for (double v : {i.x, i.y, i.width, i.height}) e.f64(v);
    e.str(i.data);
  }
};

std::uint32_t color(Decoder& d) {
  const std::uint32_t v = d.u32();
  // Colours are 24-bit; a value with any bit above the low 24 set is damage.
  if (v > 0xFFFFFF) throw ReportFileError(kDamaged);
  return v;
}

Item decodeItem(Decoder& d) {
  switch (d.u8()) {
    case kText: {
      TextItem t;
      t.x = d.length();
      t.y = d.length();
      // Enums are range-checked against their largest value before the cast, so no out-of-range
      // Justify is ever made.
      t.justify = static_cast<Justify>(d.u8Max(static_cast<std::uint8_t>(Justify::Right)));
      t.font.name = d.str();
      t.font.points = d.length();
      // A zero or negative font size is refused, even though the length check allows it.
      if (t.font.points <= 0) throw ReportFileError(kDamaged);
      t.font.bold = d.u8Max(1);
      t.font.color = color(d);
      t.text = d.str();
      return t;
    }
    case kLine: {
      LineItem l;
      for (double* v : {&l.x1, &l.y1, &l.x2, &l.y2}) *v = d.length();
      l.color = color(d);
      l.width = d.length();
      return l;
    }
    case kBox: {
      BoxItem b;
      for (double* v : {&b.x, &b.y, &b.width, &b.height}) *v = d.length();
      // sides is kept to 0..15 and shade to 0..100.
      b.sides = d.u8Max(15);
      b.shade = d.u8Max(100);
      b.color = color(d);
      b.penWidth = d.length();
      return b;
    }
    case kImage: {
      ImageItem i;
      for (double* v : {&i.x, &i.y, &i.width, &i.height}) *v = d.length();
      i.data = d.str(kLargestImage);
      return i;
    }
    default: throw ReportFileError(kDamaged);
  }
}

std::string headerBytes(const std::string& title, const PageSetup& setup) {
  Encoder e;
  e.bytes.assign(kMagic, sizeof kMagic);
  // The version goes out as a u16, low byte first, followed by two zero reserved bytes. This gives
  // the 12-byte fixed part that the reader checks.
  e.u8(kReportFileVersion & 0xFF);
  e.u8(kReportFileVersion >> 8);
  e.u8(0);
  e.u8(0);
  e.f64(setup.width);
  e.f64(setup.height);
  e.u8(static_cast<std::uint8_t>(setup.orientation));
  e.u32(static_cast<std::uint32_t>(setup.paperCode));
  e.str(title);
  return e.bytes;
}

// Any nonzero status from the replacing file becomes a ReportFileError naming the path and the
// number.
void check(int dosError, const std::filesystem::path& path) {
  if (dosError)
    throw ReportFileError("The report file \"" + path.string() + "\" cannot be written (error " + std::to_string(dosError) + ").");
}

}  // namespace

std::string EncodePage(const Page& page) {
  Encoder e;
  e.u32(static_cast<std::uint32_t>(page.items.size()));
  for (const Item& item : page.items) std::visit(ItemEncoder{e}, item);
  return e.bytes;
}

Page DecodePage(std::string_view bytes) {
  Decoder d(bytes);
  const std::uint32_t count = d.u32();
  if (count > bytes.size()) throw ReportFileError(kDamaged);  // every item takes a byte at least
  Page page;
  // The check above bounds this by the page's byte length, so a bogus count cannot reserve a huge
  // vector.
  page.items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) page.items.push_back(decodeItem(d));
  // Bytes left after the last item mean the item count and the stored page length disagree.
  if (!d.atEnd()) throw ReportFileError(kDamaged);
  return page;
}

ReportFileWriter::ReportFileWriter(const std::filesystem::path& path, const std::string& title, const PageSetup& setup)
    : file_(std::make_unique<os::ReplacingFile>()), path_(path) {
  // offset_ starts at zero, so after the header it equals the header size, which is where the
  // first page begins.
  check(file_->open(path), path);
  write(headerBytes(title, setup));
}

ReportFileWriter::~ReportFileWriter() = default;

void ReportFileWriter::write(const std::string& bytes) {
  check(file_->write(std::string_view(bytes)), path_);
  // offset_ counts every byte written so far; AddPage and Commit record it as the start of
  // whatever they write next.
  offset_ += bytes.size();
}

void ReportFileWriter::AddPage(const Page& page) {
  const std::string bytes = EncodePage(page);
  Encoder entry;
  // The entry is made before the page is written, so its offset is the page's first byte.
  entry.u64(offset_);
  entry.u32(static_cast<std::uint32_t>(bytes.size()));
  index_ += entry.bytes;
  ++pages_;
  write(bytes);
}

void ReportFileWriter::Commit() {
  Encoder trailer;
  // offset_ here is where the index is about to be written, so it is captured before the index and
  // trailer writes move it.
  trailer.u64(offset_);
  trailer.u32(pages_);
  trailer.bytes.append(kTrailerTag, sizeof kTrailerTag);
  write(index_);
  write(trailer.bytes);
  check(file_->commit(), path_);
}

void WriteReportFile(const std::filesystem::path& path, const Document& document) {
  ReportFileWriter writer(path, document.title, document.setup);
  for (const Page& page : document.pages) writer.AddPage(page);
  writer.Commit();
}

ReportFile::ReportFile(const std::filesystem::path& path) {
  // The stream is shared so that the ReadAt callback keeps it open after this constructor returns
  // and across copies of the ReportFile.
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  if (!*file) throw ReportFileError("The report file \"" + path.string() + "\" cannot be opened: " + std::strerror(errno));
  file->seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(file->tellg());
  *this = ReportFile(
      [file](std::uint64_t offset, std::uint64_t length) {
        std::string bytes(length, '\0');
        // Clears any eof or fail flags left by an earlier read so that the seek and read can
        // succeed.
        file->clear();
        file->seekg(static_cast<std::streamoff>(offset));
        if (!file->read(bytes.data(), static_cast<std::streamsize>(length))) throw ReportFileError(kDamaged);
        return bytes;
      },
      size);
}

ReportFile ReportFile::FromBytes(std::string bytes) {
  auto shared = std::make_shared<const std::string>(std::move(bytes));
  return ReportFile([shared](std::uint64_t offset, std::uint64_t length) { return shared->substr(offset, length); },
                    shared->size());
}

ReportFile::ReportFile(ReadAt readAt, std::uint64_t size) : readAt_(std::move(readAt)) {
  // The fixed part is the 8-byte magic plus the version u16 and the reserved u16: 12 bytes.
  const std::uint64_t fixedHeader = sizeof kMagic + 4;
  // Input shorter than the fixed part, an empty string included, is not a report file.
  if (size < fixedHeader) throw ReportFileError(kNotReport);
  const std::string start = readAt_(0, fixedHeader);
  if (std::memcmp(start.data(), kMagic, sizeof kMagic) != 0) throw ReportFileError(kNotReport);
  const int version = os::get16(reinterpret_cast<const std::uint8_t*>(start.data()) + 8);
  // A version of 0, or one above kReportFileVersion, is refused with both numbers in the message,
  // for example 3 against 2.
  if (version < 1 || version > kReportFileVersion) {
    throw ReportFileError("The report file is of format version " + std::to_string(version) +
                          "; this program reads version " + std::to_string(kReportFileVersion) + ".");
  }
  if (size < fixedHeader + kTrailerSize) throw ReportFileError(kDamaged);

  const std::string trailerBytes = readAt_(size - kTrailerSize, kTrailerSize);
  Decoder trailer(trailerBytes);
  const std::uint64_t indexOffset = trailer.u64();
  const std::uint32_t pages = trailer.u32();
  if (std::memcmp(trailerBytes.data() + 12, kTrailerTag, 4) != 0) throw ReportFileError(kDamaged);
  const std::uint64_t indexEnd = size - kTrailerSize;
  // The index must fill exactly the gap before the trailer; three pages need 36 bytes between
  // indexOffset and size - 16. The product is computed in 64 bits, so a large count cannot wrap.
  if (indexOffset < fixedHeader || indexOffset > indexEnd ||
      (indexEnd - indexOffset) != static_cast<std::uint64_t>(pages) * kIndexEntrySize)
    throw ReportFileError(kDamaged);

  // The setup and title lie between the fixed header and the first page (or the index).
  const std::string indexBytes = readAt_(indexOffset, indexEnd - indexOffset);
  Decoder index(indexBytes);
  entries_.reserve(pages);
  for (std::uint32_t i = 0; i < pages; ++i) {
    Entry entry{index.u64(), index.u32()};
    // Each page must start no earlier than the fixed header and end by indexOffset. Comparing
    // length with indexOffset - offset avoids overflow.
    if (entry.offset < fixedHeader || entry.offset > indexOffset || entry.length > indexOffset - entry.offset)
      throw ReportFileError(kDamaged);
    entries_.push_back(entry);
  }
  // The checks above keep headerEnd at or past fixedHeader, so the subtraction below cannot wrap.
  const std::uint64_t headerEnd = entries_.empty() ? indexOffset : entries_.front().offset;
  const std::string setupBytes = readAt_(fixedHeader, headerEnd - fixedHeader);
  Decoder header(setupBytes);
  setup_.width = header.length();
  setup_.height = header.length();
  setup_.orientation = static_cast<Orientation>(header.u8Max(static_cast<std::uint8_t>(Orientation::Landscape)));
  setup_.paperCode = static_cast<std::int32_t>(header.u32());
  title_ = header.str();
  // The variable header must be consumed exactly, and the paper must have a positive width and
  // height.
  if (setup_.width <= 0 || setup_.height <= 0 || !header.atEnd()) throw ReportFileError(kDamaged);
}

Page ReportFile::page(int number) const {
  if (number < 1 || number > pageCount()) throw ReportFileError("The report has no page " + std::to_string(number) + ".");
  const Entry& entry = entries_[static_cast<std::size_t>(number - 1)];
  // Only this page's bytes are read, so a damaged page elsewhere does not stop this one.
  const std::string bytes = readAt_(entry.offset, entry.length);
  return DecodePage(bytes);
}

Document ReportFile::readAll() const {
  Document document{title_, setup_, {}};
  for (int n = 1; n <= pageCount(); ++n) document.pages.push_back(page(n));
  return document;
}

}  // namespace report

#include "engine/storage/locate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/storage/dates.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

std::string LocateValue;
int LocateField = 0;
bool CaseSensitive = true;
bool ExactMatch = false;
bool Contained = false;

const TFieldDesc& fieldDesc(int n) { return Area()->fields[static_cast<std::size_t>(n - 1)]; }

// Moves to the empty record after the last one.
void toEnd() {
  GoBottom();
  if (Area()->recordCount > 0) SKIP(1);
}

// The stored text of one field of ascending records of a table, read in large chunks: a
// scan costs about one read of the file, not one read per record.
class FieldScan {
 public:
  FieldScan(TWorkArea& area, int field)
      : area_(area),
        field_(fieldDesc(field)),
        // Room for a chunk, the record that starts last in it whole, the start of the page
        // of its first record and the alignment; not cleared, as every byte used is read.
        buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes + area.recordLength + 2 * kPage)) {}

  // The first record from `from` to `last` whose field text `match` accepts, else 0. Each
  // chunk is searched in one tight loop.
  template <typename Match>
  std::int32_t find(std::int32_t from, std::int32_t last, const Match& match) {
    for (std::int32_t record = from; record <= last;) {
      if (record < first_ || record >= first_ + loaded_) load(record);
      const std::int32_t end = std::min(last, first_ + loaded_ - 1);
      const char* text = reinterpret_cast<const char*>(chunk_) +
                         static_cast<std::size_t>(record - first_) * area_.recordLength + field_.offset;
      for (; record <= end; ++record, text += area_.recordLength)
        if (match(std::string_view(text, field_.width))) return record;
    }
    return 0;
  }

 private:
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  static constexpr std::size_t kPage = 4096;

  // Reads from the page that holds `record` into a buffer aligned alike: the copy out of
  // the page cache runs at its full speed only from and to aligned addresses.
  void load(std::int32_t record) {
    const std::uint64_t at = area_.recordOffset(record);
    const std::uint64_t start = at / kPage * kPage;
    const std::size_t lead = static_cast<std::size_t>(at - start);
    const std::uint64_t wanted = std::max<std::uint64_t>(start + kChunkBytes, at + area_.recordLength);
    const std::uint64_t end = std::min(wanted, area_.recordOffset(area_.recordCount + 1));
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(buffer_.get()) % kPage;
    std::uint8_t* aligned = buffer_.get() + (misaligned == 0 ? 0 : kPage - misaligned);
    std::size_t got = 0;
    const int rc = area_.file.readAt(start, {aligned, static_cast<std::size_t>(end - start)}, got);
    if (rc != 0 || got < lead + area_.recordLength)
      throw EQuenError("Disk read error: " + area_.fileName + " [Locate]");
    chunk_ = aligned + lead;
    first_ = record;
    loaded_ = static_cast<std::int32_t>((got - lead) / area_.recordLength);
  }

  TWorkArea& area_;
  const TFieldDesc& field_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* chunk_ = nullptr;  // the first loaded record
  std::int32_t first_ = 0;
  std::int32_t loaded_ = 0;
};

bool memoContains(const std::string& value, const std::string& text) {
  if (Area()->isVirtual) return false;
  if (!MemoHooks.Contains) {
    SetError(220, "MEMO unit not linked in [Count/Sum/Continue]");
    return false;
  }
  const long block = ValLongText(text);
  if (block <= 0) return false;
  return MemoHooks.Contains(static_cast<std::int32_t>(block), value, !CaseSensitive);
}

// The search text of a value for a field of the given type.
std::string valueText(const TFieldDesc& f, const std::string& value) {
  switch (f.type) {
    case 'C': case 'M': return Area()->oem ? AnsiToOemStr(value) : value;
    case 'D': return Dtos(value);
    case 'N': case 'F': {
      // Stored numbers always carry ".", whatever the screen's decimal point.
      std::string clean = value;
      CleanNumber(clean);
      double number = 0;
      std::from_chars(clean.data(), clean.data() + clean.size(), number);
      return NumberFieldText(number, f.width, f.decimals);
    }
    case 'L': {
      const std::string v = Upper(AllTrim(value));
      return (v == "T" || v == "Y" || v == ".T." || v == "TRUE") ? "T" : "F";
    }
    default: return value;
  }
}

bool matchesAsStored(std::string_view text) {
  return Contained ? text.find(LocateValue) != std::string_view::npos : text == LocateValue;
}

// Whether a field's stored text matches the search text.
bool matches(std::string_view text) {
  if (!ExactMatch && !Contained) text = text.substr(0, LocateValue.size());
  return CaseSensitive ? matchesAsStored(text) : matchesAsStored(Upper(text));
}

// Compares the first eight bytes in one go (the bytes past a shorter value masked off) and
// the rest, if any, only when they agree. The text may be read up to eight bytes from its
// start, past a shorter field: the scan's buffer has room beyond every record.
class StartsWith {
 public:
  explicit StartsWith(std::string_view value) : value_(value) {
    std::array<unsigned char, 8> head{}, mask{};
    const std::size_t n = std::min<std::size_t>(value.size(), 8);
    std::memcpy(head.data(), value.data(), n);
    std::fill_n(mask.begin(), n, 0xFF);
    std::memcpy(&head_, head.data(), 8);
    std::memcpy(&mask_, mask.data(), 8);
  }
  bool operator()(std::string_view text) const {
    std::uint64_t first = 0;
    std::memcpy(&first, text.data(), 8);
    if ((first & mask_) != head_) return false;
    return value_.size() <= 8 || std::memcmp(text.data() + 8, value_.data() + 8, value_.size() - 8) == 0;
  }

 private:
  std::string_view value_;
  std::uint64_t head_ = 0, mask_ = 0;
};

// The first record from `from` to `last` of a table whose field matches, else 0. The usual
// search (a case-sensitive prefix, or the whole field when exact) compares the stored bytes
// where they lie: no string is made, and most records take one comparison.
std::int32_t findStored(FieldScan& scan, const TFieldDesc& field, std::int32_t from, std::int32_t last) {
  if (field.type == 'M') return scan.find(from, last, [](std::string_view text) {
    return memoContains(LocateValue, std::string(text));
  });
  if (!CaseSensitive || Contained) return scan.find(from, last, matches);
  const bool fits = ExactMatch ? field.width == LocateValue.size() : field.width >= LocateValue.size();
  if (!fits) return 0;
  if (LocateValue.empty()) return from <= last ? from : 0;
  return scan.find(from, last, StartsWith(LocateValue));
}

// Searches the value text of field n from record 1, passing over hidden records.
bool scanFor(int n, const std::string& text) {
  LocateValue = text;
  LocateScan(1, n);
  while (!dEOF() && !RecordVisible()) Continue();
  return !dEOF();
}

// A memo field of a virtual file holds no text to search: the search ends at EOF.
bool virtualMemo(int n) {
  if (fieldDesc(n).type != 'M' || !Area()->isVirtual) return false;
  toEnd();
  LocateField = n;
  return true;
}

bool locateOne(std::string spec, const std::string& value, bool noCase, bool exact) {
  spec = AllTrim(spec);
  spec = spec.substr(0, spec.find(' '));
  if (spec.empty()) return false;
  if (noCase) spec += " NOCASE";
  if (exact) spec += " EXACT";
  LocateValue.clear();
  const int n = ParseLocateField(spec);
  if (n == 0) return false;
  if (virtualMemo(n)) return false;
  return scanFor(n, valueText(fieldDesc(n), value));
}

}  // namespace

bool Locate(const std::string& fieldNames, const std::vector<std::string>& values, bool noCase, bool exact) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = fieldNames.find(';', start);
    names.push_back(fieldNames.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  bool found = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    found = locateOne(names[i], i < values.size() ? values[i] : std::string(), noCase, exact);
    if (found) break;
  }
  return found;
}

std::string LocateSearchText(int field, const std::string& value) { return valueText(fieldDesc(field), value); }

bool LocateByValue(const std::string& fieldSpec, const FieldValue& value) {
  LocateValue.clear();
  const int n = ParseLocateField(fieldSpec);
  if (n == 0 || virtualMemo(n)) return false;
  const TFieldDesc& f = fieldDesc(n);
  const auto* text = std::get_if<std::string>(&value);
  const auto* flag = std::get_if<bool>(&value);
  const bool number = std::holds_alternative<double>(value) || std::holds_alternative<std::int32_t>(value);
  const bool suits = (f.type == 'L' && flag) || ((f.type == 'N' || f.type == 'F') && number) ||
                     ((f.type == 'C' || f.type == 'M' || f.type == 'D') && text);
  if (!suits) {
    SetError(220, "Value does not suit field " + f.name + " [LocateByValue]");
    return false;
  }
  std::string search;
  if (f.type == 'L') {
    search = *flag ? "T" : "F";
  } else if (number) {
    const double v = std::visit([](auto x) -> double {
      if constexpr (std::is_arithmetic_v<decltype(x)>) return static_cast<double>(x);
      else return 0;
    }, value);
    search = NumberFieldText(f.decimals > 0 ? v : std::trunc(v), f.width, f.decimals);
  } else {
    search = valueText(f, *text);
  }
  return scanFor(n, search);
}

void Continue() {
  if (NoDatabaseInUse("Continue")) return;
  if (LocateField == 0)
    return SetError(220, "Call to CONTINUE not preceeded by call to LOCATE. [Continue]");
  LocateScan(Area()->recNo + 1, LocateField);
}

int ParseLocateField(std::string spec) {
  if (NoDatabaseInUse("Locate")) return 0;
  spec = Upper(AllTrim(spec));
  if (spec.empty()) {
    SetError(220, "No field name specified [Locate/Count/Sum]");
    return 0;
  }
  CaseSensitive = !RemoveWord(" NOCASE", spec);
  ExactMatch = RemoveWord(" EXACT", spec);
  Contained = RemoveWord(" CONTAINED", spec);
  const int n = FieldNo(spec);
  if (n == 0) SetError(220, "Unrecognized field name [Locate/Count/Sum(" + spec + ")]");
  return n;
}

void LocateScan(std::int32_t from, int field) {
  if (from == 1) {
    if (!ExactMatch) LocateValue = RTrim(LocateValue);
    if (!CaseSensitive) LocateValue = Upper(LocateValue);
    LocateField = field;
  }
  const TFieldDesc& f = fieldDesc(field);
  const std::int32_t count = RecCount();
  std::int32_t found = 0;
  if (Area()->isVirtual) {
    for (std::int32_t r = from; r <= count && found == 0; ++r) {
      const std::string text = FieldText(field, r);
      if (f.type == 'M' ? memoContains(LocateValue, text) : matches(text)) found = r;
    }
  } else {
    FieldScan scan(*Area(), field);
    found = findStored(scan, f, from, count);
  }
  if (found != 0) {
    GO(found);
    return;
  }
  toEnd();
  LocateField = 0;
}

std::string FieldText(int field, std::int32_t record) {
  TWorkArea& area = *Area();
  if (!area.isVirtual) return Peek(field, record);
  // A virtual file has no stored form: go to the record, read its typed value, go back.
  const std::int32_t back = area.recNo;
  const bool beyond = back > area.recordCount;
  GO(record);
  const TFieldDesc& f = fieldDesc(field);
  const std::uint8_t* slot = area.typed + f.offset;
  std::string text;
  // The text a table would store, as the search texts are made: DTOS for dates, the
  // field's number text (always with ".") for numbers.
  switch (f.type) {
    case 'C': text = SlotString(slot); break;
    case 'D': text = Dtos(SlotString(slot)); break;
    case 'N': case 'F':
      text = NumberFieldText(f.decimals > 0 ? SlotDouble(slot) : SlotInt(slot), f.width, f.decimals);
      break;
    case 'L': text = slot[0] ? "T" : "F"; break;
    default: break;
  }
  if (beyond)
    toEnd();
  else if (back >= 1)
    GO(back);
  return text;
}

std::string Peek(int field, std::int32_t record) {
  if (NoDatabaseInUse("Peek")) return {};
  TWorkArea& area = *Area();
  if (area.isVirtual) {
    SetError(1100, "Operation cannot be used on virtual files. [Peek]");
    return {};
  }
  if (record < 1 || field < 0 || field > area.fieldCount() || record > area.recordCount) return {};
  const std::uint16_t offset = field == 0 ? 0 : fieldDesc(field).offset;
  const std::uint16_t width = field == 0 ? 1 : fieldDesc(field).width;
  std::string text(width, ' ');
  std::size_t got = 0;
  const int rc = area.file.readAt(area.recordOffset(record) + offset,
                                  {reinterpret_cast<std::uint8_t*>(text.data()), width}, got);
  if (rc != 0 || got < width)
    throw EQuenError("Disk read error: " + area.fileName + " [Peek]");
  return text;
}

void Poke(const std::string& data, int field, std::int32_t record) {
  if (NoDatabaseInUse("Poke")) return;
  TWorkArea& area = *Area();
  const std::string context =
      ("[Poke(" + data + "," + std::to_string(field) + "," + std::to_string(record) + ")]").substr(0, 100);
  if (area.isVirtual) return SetError(1100, "Operation cannot be used on virtual files." + context);
  if (area.shared() && !HoldsLock(area, record))
    return SetError(1200, "Record not locked " + context);
  if (record < 1 || field < 0 || field > area.fieldCount() || record > area.recordCount) return;
  const std::uint16_t offset = field == 0 ? 0 : fieldDesc(field).offset;
  const std::size_t width = field == 0 ? 1 : std::min<std::size_t>(data.size(), fieldDesc(field).width);
  if (data.size() < width) return;
  ReleaseRecords(area);
  area.recordLogged = false;
  const int rc = area.file.writeAt(area.recordOffset(record) + offset,
                                   {reinterpret_cast<const std::uint8_t*>(data.data()), width});
  if (rc == 101) return SetError(101, context);
  if (rc != 0) ErrorCode = static_cast<std::uint16_t>(rc);
}

}  // namespace qn

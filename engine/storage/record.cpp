/*
 * Converts a work area's raw record, fixed-width text fields at each descriptor's offset, into the
 * typed record of length-prefixed strings, doubles, 32-bit integers and flag bytes, and back
 * again. LayoutSlots places each field's slot in descriptor order from the sizes SlotSize reports,
 * so it must run before UnpackRecord or PackRecord read f.slot. UnpackRecord parses each field's
 * text: dates are reordered into the current style, numbers are trimmed and parsed, and logicals
 * are read from their first character. PackRecord formats each slot back into text that is padded
 * or cut to the field width. Both read the shared DateStyle and CenturyOn settings, so a record
 * must be packed under the same settings it was unpacked with.
 */
#include "engine/storage/record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/storage/dates.h"
#include "engine/storage/text.h"

namespace qn {

namespace {

// Every D field gets this size whatever its stored width, so date slots never depend on the field
// descriptor.
constexpr std::uint16_t kDateSlotSize = 11;  // length byte + up to 10 characters

// True for an empty view too, so a zero-length field counts as blank.
bool isBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// The value of a stored number text; blank or malformed text reads as 0.
double parseNumber(std::string_view text) {
  // Trimmed first because stored numbers are right-aligned behind blanks; a leading '+' is then
  // dropped, since from_chars does not take it.
  std::string t = AllTrim(text);
  std::string_view v = t;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(v.data(), v.data() + v.size(), value);
  if (result.ec != std::errc()) return 0;
  return value;
}

// Non-finite values give 0; others are truncated toward zero and clamped, so -7.9 gives -7 and
// 3e10 gives 2147483647.
std::int32_t toInt32(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::trunc(v);
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// A text wider than the field becomes a full row of '*', so "12345" in width 3 gives "***";
// otherwise blanks go on the left, so "42" in width 5 gives "   42".
std::string rightAligned(std::string text, std::uint8_t width) {
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

// Raw "YYYYMMDD" -> a date text in the current style.
std::string dateFromStored(std::string_view field) {
  std::string stored(field.substr(0, 8));
  stored.resize(8, ' ');  // a damaged narrow date field reads as far as it goes
  if (isBlank(stored)) return BlankDate(DateStyle);
  std::string year = stored.substr(0, 4), month = stored.substr(4, 2), day = stored.substr(6, 2);
  // Without CenturyOn only the last two year digits are kept, so style 0 yields MM/DD/YY and style
  // 2 yields DD/MM/YY.
  if (!CenturyOn) year = year.substr(2);
  // Styles 0 to 3 each have a case; every other value falls to the day.month.year form.
  switch (DateStyle) {
    case 0: return month + "/" + day + "/" + year;
    case 1: return year + "." + month + "." + day;
    case 2: return day + "/" + month + "/" + year;
    case 3: return day + "-" + month + "-" + year;
    default: return day + "." + month + "." + year;
  }
}

// False for an empty text, so a missing date part never passes as digits.
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A date text in the current style -> "YYYYMMDD", or 8 blanks for a blank or invalid text.
std::string dateToStored(std::string text) {
  // The blank text of each separator with both a two- and a four-digit year, plus the all-blank
  // texts of 8 and 10 characters.
  static const char* const kBlankForms[] = {"        ", "          ", "  /  /  ", "  /  /    ",
                                            "  -  -  ", "  -  -    ", "  .  .  ", "  .  .    "};
  const std::string blank(8, ' ');
  if (text.empty()) return blank;
  for (const char* form : kBlankForms)
    if (text == form) return blank;
  const std::size_t yearWidth = CenturyOn ? 4 : 2;
  auto split = [&](std::string& y, std::string& m, std::string& d) {
    // split only runs on texts of at least 8 characters, so text.size() - 6 never wraps; in style
    // 1 the year leads, and its width is what remains after ".MM.DD".
    const std::size_t yw = text.size() - 6;
    if (DateStyle == 0) {
      m = text.substr(0, 2), d = text.substr(3, 2), y = text.substr(6);
    } else if (DateStyle == 1) {
      y = text.substr(0, yw), m = text.substr(yw + 1, 2), d = text.substr(yw + 4, 2);
    } else {
      d = text.substr(0, 2), m = text.substr(3, 2), y = text.substr(6);
    }
  };
  std::string y, m, d;
  // The quick form: digits in place, the style's separators where they belong (a text of
  // digits only would read month and day from the wrong places).
  const std::size_t sep = DateStyle == 1 ? text.size() - 6 : 2;
  // Any non-digit character counts as a separator, so "DD-MM-YYYY" passes in style 2 as well as
  // "DD/MM/YYYY".
  const auto separator = [&](std::size_t at) { return at < text.size() && !allDigits(text.substr(at, 1)); };
  // With CenturyOn a text must have exactly 10 characters, with separators at 2 and 5 (or at
  // size-6 and size-3 in style 1).
  bool usable = text.size() == 6 + yearWidth && separator(sep) && separator(sep + 3);
  if (usable) {
    split(y, m, d);
    usable = allDigits(y) && allDigits(m) && allDigits(d);
  }
  if (!usable) {
    // A text of another shape, or one that is not made of digits, must be a valid date.
    if (!ValidDate(text)) return blank;
    for (const char* form : kBlankForms)
      if (text == form) return blank;
    if (text.size() < 8) return blank;
    split(y, m, d);
  }
  // A two-digit year takes its century from CenturyPrefix; only the first four year characters are
  // kept.
  if (y.size() < 4) y = CenturyPrefix(y) + y;
  return y.substr(0, 4) + m + d;
}

}  // namespace

// Sizes of the typed slots; a type with no case takes no space, so the next field gets the same
// slot.
std::uint16_t SlotSize(char type, std::uint8_t width, std::uint8_t decimals) {
  switch (type) {
    case 'C': return static_cast<std::uint16_t>(width + 1);
    case 'D': return kDateSlotSize;
    case 'N': case 'F': return decimals > 0 ? 8 : 4;
    case 'L': return 1;
    case 'M': return 4;
    default: return 0;
  }
}

std::uint16_t LayoutSlots(std::vector<TFieldDesc>& fields) {
  // Slot 0 is the deletion flag, so the first field starts at 1; the total is summed in 32 bits
  // and capped at 0xFFFF rather than wrapping.
  std::uint32_t slot = 1;
  for (auto& f : fields) {
    f.slot = static_cast<std::uint16_t>(slot);
    slot += SlotSize(f.type, f.width, f.decimals);
  }
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(slot, 0xFFFF));
}

// The same sum as LayoutSlots but without writing any slots, so both give one size for the same
// fields.
std::uint16_t RecordBufferSize(const TWorkArea& area) {
  std::uint32_t size = 1;
  for (const auto& f : area.fields) size += SlotSize(f.type, f.width, f.decimals);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(size, 0xFFFF));
}

// memcpy reads the eight bytes at any alignment, in host byte order.
double SlotDouble(const std::uint8_t* slot) {
  double v;
  std::memcpy(&v, slot, sizeof v);
  return v;
}

std::int32_t SlotInt(const std::uint8_t* slot) {
  std::int32_t v;
  std::memcpy(&v, slot, sizeof v);
  return v;
}

void SetSlotDouble(std::uint8_t* slot, double v) { std::memcpy(slot, &v, sizeof v); }
void SetSlotInt(std::uint8_t* slot, std::int32_t v) { std::memcpy(slot, &v, sizeof v); }

// The length byte gives the count of characters that follow it.
std::string SlotString(const std::uint8_t* slot) {
  return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

// The count is the least of the text length, the capacity and 255, the most a length byte holds;
// bytes past it are left untouched.
void SetSlotString(std::uint8_t* slot, const std::string& text, std::size_t capacity) {
  const std::size_t n = std::min({text.size(), capacity, std::size_t{255}});
  slot[0] = static_cast<std::uint8_t>(n);
  std::memcpy(slot + 1, text.data(), n);
}

std::string NumberFieldText(double value, std::uint8_t width, std::uint8_t decimals) {
  if (!std::isfinite(value)) return std::string(width, '*');
  // -0.0 compares equal to 0, so this assignment turns it into positive zero.
  if (value == 0) value = 0;  // no "-0.00"
  char buffer[400];
  // A value whose shortest decimal form ends in a 5 just past the decimals (0.125, 1.005)
  // rounds away from zero, as typed; a plain binary rounding would give 0.12 and 1.00.
  const auto longer = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals + 1);
  double back = 0;
  // back == value holds only when the longer text is the value's own form, so 0.1251 (which prints
  // "0.125" at three decimals) is not nudged and gives 0.13 by plain rounding.
  if (longer.ec == std::errc() && longer.ptr[-1] == '5' && std::from_chars(buffer, longer.ptr, back).ec == std::errc() &&
      back == value)
    value = std::nextafter(value, value > 0 ? HUGE_VAL : -HUGE_VAL);
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::string(width, '*');
  std::string text(buffer, result.ptr);
  // A negative value that rounds to zeros, such as -0.001 with 2 decimals printing "-0.00", loses
  // its sign.
  if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
  return rightAligned(std::move(text), width);
}

void UnpackRecord(TWorkArea& area, std::uint8_t* typed) {
  const std::uint8_t* raw = area.raw;
  typed[0] = raw[0] == '*' ? 1 : 0;
  for (const auto& f : area.fields) {
    const std::string_view stored(reinterpret_cast<const char*>(raw + f.offset), f.width);
    std::uint8_t* slot = typed + f.slot;
    switch (f.type) {
      case 'C':
        // The whole width is copied with the length set to the width, so trailing blanks stay in
        // the slot.
        slot[0] = f.width;
        std::memcpy(slot + 1, stored.data(), f.width);
        break;
      case 'D':
        SetSlotString(slot, dateFromStored(stored), 10);
        break;
      case 'N': case 'F':
        if (f.decimals > 0)
          SetSlotDouble(slot, parseNumber(stored));
        else
          SetSlotInt(slot, toInt32(parseNumber(stored)));
        break;
      case 'L': {
        // A zero-width field reads as a blank, which counts as false.
        const char c = stored.empty() ? ' ' : stored[0];
        slot[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
        break;
      }
      case 'M':
        SetSlotInt(slot, toInt32(parseNumber(LTrim(stored))));
        break;
    }
  }
}

void PackRecord(TWorkArea& area, const std::uint8_t* typed) {
  std::uint8_t* raw = area.raw;
  raw[0] = typed[0] ? '*' : ' ';
  for (const auto& f : area.fields) {
    const std::uint8_t* slot = typed + f.slot;
    std::string text;
    switch (f.type) {
      case 'C': {
        // A length beyond the field width is cut, and a shorter text is padded with blanks.
        text.assign(reinterpret_cast<const char*>(slot + 1), std::min<std::size_t>(slot[0], f.width));
        text.resize(f.width, ' ');
        break;
      }
      case 'D':
        text = dateToStored(SlotString(slot));
        break;
      case 'N': case 'F':
        text = f.decimals > 0 ? NumberFieldText(SlotDouble(slot), f.width, f.decimals)
                              : rightAligned(std::to_string(SlotInt(slot)), f.width);
        break;
      case 'L':
        text = slot[0] ? "T" : "F";
        break;
      case 'M':
        text = rightAligned(std::to_string(SlotInt(slot)), f.width);
        break;
    }
    // Pads short texts, such as the 8-character date or the single L character, to the full field
    // width before the copy.
    text.resize(f.width, ' ');
    std::memcpy(raw + f.offset, text.data(), f.width);
  }
}

}  // namespace qn

/*
 * Implements the shared helpers for text, tab-separated lines, dates, amounts and records, using
 * 1-based positions and clamping negative counts to zero. Dates go between day numbers and
 * "yyyymmdd" text through the data layer's encode and decode functions. Amounts are cleaned into
 * digits, "." and an optional leading "-", then read with std::from_chars, so no locale is
 * involved. CopyRecord first compares field counts, then copies each field by name through
 * CopyFieldValue.
 */
#include "company/helpers.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <ctime>
#include <stdexcept>

#include "engine/dataset/utilities.h"
#include "engine/index/decimal_text.h"

namespace company {
namespace {

// This limit is applied to ReplaceAll's result and to the part of a text that CleanNumberText
// reads.
constexpr std::size_t kShortText = 255;  // the longest text the record and line helpers keep

// A zero or negative count becomes 0, so negative lengths and positions give empty results instead
// of huge size_t values.
std::size_t count(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// A stored field is one that is not calculated; a writable field must also not be ReadOnly.
// CopyRecord counts the first kind in the source and the second in the destination.
bool isStored(const data::Field& field) { return !field.Calculated(); }
bool isWritable(const data::Field& field) { return isStored(field) && !field.ReadOnly; }

}  // namespace

void CopyFieldValue(const data::Field& from, data::Field& to) {
  // The switch dispatches on the source's type, and each case passes the source's typed value to
  // the matching setter of `to`.
  if (from.IsNull()) return to.Clear();
  switch (from.DataType()) {
    case data::FieldType::Integer: return to.SetAsInteger(from.AsInteger());
    case data::FieldType::Float: return to.SetAsFloat(from.AsFloat());
    case data::FieldType::Boolean: return to.SetAsBoolean(from.AsBoolean());
    case data::FieldType::Date: return to.SetAsDateTime(from.AsDateTime());
    case data::FieldType::String:
    case data::FieldType::Memo: return to.SetAsString(from.AsString());
  }
}

// find gives a 0-based index, so one is added: "list" in "Client list" is found at 7 and returned
// as 8, leaving 0 free to mean not found.
int PosOf(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  const std::size_t at = text.find(part);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The value is built in 64 bits and stops as soon as it passes INT_MAX, so it cannot overflow.
// "99999999999" stops at 2147483647.
int IntValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

int TextLength(std::string_view text) { return static_cast<int>(text.size()); }

// A `from` of 0 or less clamps to the first character, so SubText("abc", 0, 2) is "ab". substr
// cuts a count that runs past the end.
std::string SubText(std::string_view text, int from, int n) {
  const std::size_t start = count(from - 1);
  if (start >= text.size()) return {};
  return std::string(text.substr(start, count(n)));
}

std::string LeftText(std::string_view text, int n) { return std::string(text.substr(0, count(n))); }

// Clamping `take` to the size keeps the start at 0 or above, so RightText("abc", 9) is "abc".
std::string RightText(std::string_view text, int n) {
  const std::size_t take = std::min(count(n), text.size());
  return std::string(text.substr(text.size() - take));
}

std::string IntText(std::int64_t value) { return std::to_string(value); }

std::string Blanks(int n) { return std::string(count(n), ' '); }

// The cast to unsigned char keeps bytes from 0x80 upward positive, so 0xE9 gives 233.
int FirstCharCode(std::string_view text) { return text.empty() ? 0 : static_cast<unsigned char>(text[0]); }

std::string Trim(std::string_view text) {
  // Every byte up to 0x20 counts as blank: space, TAB, CR, LF and the other control bytes. DEL and
  // higher bytes are kept.
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A position outside 1..size ends the walk with an empty field, which also makes an empty line one
// empty field. For "A\tB\t" from 1, the tab at index 1 gives "A" and moves to 3. The tab at 3
// gives "B" and moves to 5, which is past the size of 4. That last call yields the trailing empty
// field and sets position to 0.
std::string NextTabField(std::string_view line, int& position) {
  if (position <= 0 || static_cast<std::size_t>(position) > line.size()) {
    position = 0;
    return {};
  }
  const std::size_t start = static_cast<std::size_t>(position) - 1;
  const std::size_t tab = line.find('\t', start);
  if (tab == std::string_view::npos) {
    position = 0;
    return std::string(line.substr(start));
  }
  position = static_cast<int>(tab) + 2;
  return std::string(line.substr(start, tab - start));
}

// An empty word is skipped, because an empty match would never advance. Moving `at` past each
// replacement means inserted text is not scanned again: "a" to "aa" turns "aaa" into "aaaaaa". The
// 255 cut is applied only after all replacements are done.
std::string ReplaceAll(std::string_view word, std::string_view replacement, std::string_view text) {
  std::string result(text);
  if (!word.empty())
    for (std::size_t at = result.find(word); at != std::string::npos; at = result.find(word, at))
      result.replace(at, word.size(), replacement), at += replacement.size();
  return result.substr(0, kShortText);
}

// localtime_r gives the local calendar day, and the result is a whole day number with no time
// part.
data::TDateTime CurrentDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return data::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Seconds and milliseconds come from the same `now`, so they match. 12:00:00.500 gives 43200.5 /
// 86400.
data::TDateTime CurrentTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec + millis / 1000.0) / 86400.0;
}

std::string DateToYyyymmdd(data::TDateTime date) {
  const std::string none(8, ' ');
  // The negated range test also turns NaN into blanks, because any comparison with NaN is false.
  if (date == 0 || !(date > -693594 && date < 2958466)) return none;  // years 1 to 9999
  int year = 0, month = 0, day = 0;
  data::DecodeDate(date, year, month, day);
  char text[16];
  // Writes digits from the right with zero padding, so year 1 becomes "0001".
  const auto put = [&](char* at, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
  };
  put(text, year, 4);
  put(text + 4, month, 2);
  put(text + 6, day, 2);
  const std::string result(text, 8);
  return result == "00000000" ? none : result;
}

data::TDateTime YyyymmddToDate(std::string_view text) {
  std::string digits(text);
  // The size test runs first, so an empty text is rejected before digits[0] is read. A leading NUL
  // byte is refused.
  if ((digits.size() != 6 && digits.size() != 8) || digits[0] == '\0') return 0;
  // "051231" becomes "20051231" and "100101" becomes "19100101".
  if (digits.size() == 6) digits = (IntValue(digits.substr(0, 2)) <= 9 ? "20" : "19") + digits;
  // IntValue stops at the first non-digit, so the day of "2024022x" reads as 2.
  const int day = IntValue(RightText(digits, 2));
  const int month = IntValue(SubText(digits, 5, 2));
  const int year = IntValue(LeftText(digits, 4));
  // Impossible dates such as 2002-02-30, and the zeros read from blanks, give 0.
  return data::IsValidDate(year, month, day) ? data::EncodeDate(year, month, day) : 0;
}

std::string YyyymmddToDateText(std::string_view text) {
  const data::TDateTime date = text.empty() ? 0 : YyyymmddToDate(text);
  return date == 0 ? std::string() : data::DateToStr(date);
}

// A bracket or minus anywhere marks the amount negative, so "3-" becomes "-3". Commas are dropped,
// so "12,5" becomes "125". A lone "-" stays "-".
std::string CleanNumberText(std::string_view text) {
  const std::string trimmed = Trim(text.substr(0, kShortText));
  std::string kept;
  bool negative = false;
  for (char c : trimmed) {
    if ((c >= '0' && c <= '9') || c == '.') kept += c;
    negative = negative || c == '(' || c == ')' || c == '-';
  }
  if (negative) kept.insert(kept.begin(), '-');
  return kept.empty() ? "0" : kept;
}

double ParseAmount(std::string_view text) {
  const std::string clean = CleanNumberText(text);
  double value = 0;
  const auto [end, error] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  // The whole cleaned text must be used, so "1.2.3" and "-" give 0.
  return error == std::errc() && end == clean.data() + clean.size() ? value : 0;
}

double Round2(double value) { return qn::RoundHalfAway(value, 2); }

// If the count of stored source fields differs from the count of writable destination fields,
// nothing is copied. The message is cut to 45 characters before HandleException receives it;
// "Field Counts Wrong on CopyRecord  (5, 6)." is 41 characters.
bool CopyRecord(data::DataSet& source, data::DataSet& destination) {
  int stored = 0, writable = 0;
  for (int i = 0; i < source.FieldCount(); ++i) stored += isStored(source.Fields(i));
  for (int i = 0; i < destination.FieldCount(); ++i) writable += isWritable(destination.Fields(i));
  if (stored != writable) {
    const std::string text = "Field Counts Wrong on CopyRecord  (" + std::to_string(stored) + ", " +
                             std::to_string(writable) + ").";
    qn::HandleException(std::runtime_error(text.substr(0, 45)));
    return false;
  }
  for (int i = 0; i < source.FieldCount(); ++i) {
    const data::Field& field = source.Fields(i);
    // The check is made on the source field. A read-only source field is still counted as stored
    // but is not copied, so its destination field keeps its value.
    if (isWritable(field)) CopyFieldValue(field, destination.FieldByName(field.FieldName()));
  }
  return true;
}

bool TryEdit(data::DataSet& table, bool reraise) {
  try {
    table.Edit();
    return true;
  } catch (const std::exception&) {
    // The bare throw passes on the original exception object with its own type.
    if (reraise) throw;
    return false;
  }
}

}  // namespace company

/*
 * Converts dates between the text of the current style (set by SetDateStyle or
 * DateStyleFromLanguage) and a canonical month-first text "MM/dd/yy" or "MM/dd/yyyy", and answers
 * dates' parts, weekday and month names from it. Style texts reach canonical form through
 * NormalizeDate, and canonical texts go back through DateToStyle; both place the fields by the
 * style's format string. The globals DateStyle, CenturyOn and CenturyPivot, which is read here but
 * not defined here, decide the field order, the separator, the year width and the century given to
 * a two-digit year. Blank dates keep their separators and become blanks of the target style rather
 * than errors.
 */
#include "engine/storage/dates.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <ctime>

#include "engine/storage/runtime.h"
#include "engine/storage/text.h"

namespace qn {

// Index into kStyleTable; styleOf treats any value outside 0..8 as style 0.
int DateStyle = 0;
bool CenturyOn = false;
char DecimalPoint = '.';
char ThousandsSep = ',';
// Kept in step with DateStyle and CenturyOn only by SetDateStyle, which rebuilds it from the
// table.
std::string ShortDateFormat = "MM/dd/yy";
char DateSeparator = '/';

namespace {

// Names as the engine has always stored them: OEM bytes of the language's code page (437 for
// the Western languages, 866 for Russian), padded to the language's width when returned.
struct Names {
  // Names are padded with blanks to these widths, and longer ones are cut to them, so the names of
  // one language all have the same length.
  int dayWidth;
  int monthWidth;
  std::array<const char*, 7> days;  // Sunday first
  std::array<const char*, 12> months;
};

const Names kEnglish{
    .dayWidth = 9,
    .monthWidth = 9,
    .days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    .months = {"January", "February", "March", "April", "May", "June", "July", "August",
               "September", "October", "November", "December"}};
const Names kItalian{
    .dayWidth = 9,
    .monthWidth = 9,
    .days = {"Domenica", "Lunedi", "Martedi", "Mercoledi", "Giovedi", "Venerdi", "Sabato"},
    .months = {"Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno", "Luglio", "Agosto",
               "Settembre", "Ottobre", "Novembre", "Dicembre"}};
// Février, Août, Décembre.
const Names kFrench{
    .dayWidth = 8,
    .monthWidth = 9,
    .days = {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"},
    .months = {"Janvier", "F\x82vrier", "Mars", "Avril", "Mai", "Juin", "Juillet", "Ao\x96t",
               "Septembre", "Octobre", "Novembre",
               "D\x82"
               "cembre"}};
// März.
const Names kGerman{
    .dayWidth = 10,
    .monthWidth = 9,
    .days = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
    .months = {"Januar", "Februar", "M\x84rz", "April", "Mai", "Juni", "Juli", "August",
               "September", "Oktober", "November", "Dezember"}};
const Names kSpanish{
    .dayWidth = 9,
    .monthWidth = 10,
    .days = {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"},
    .months = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
               "Septiembre", "Octubre", "Noviembre", "Diciembre"}};
// Воскресенье ... Суббота; Январь ... Декабрь.
const Names kRussian{
    .dayWidth = 11,
    .monthWidth = 8,
    .days = {"\x82\xAE\xE1\xAA\xE0\xA5\xE1\xA5\xAD\xEC\xA5",
             "\x8F\xAE\xAD\xA5\xA4\xA5\xAB\xEC\xAD\xA8\xAA", "\x82\xE2\xAE\xE0\xAD\xA8\xAA",
             "\x91\xE0\xA5\xA4\xA0", "\x97\xA5\xE2\xA2\xA5\xE0\xA3", "\x8F\xEF\xE2\xAD\xA8\xE6\xA0",
             "\x91\xE3\xA1\xA1\xAE\xE2\xA0"},
    .months = {"\x9F\xAD\xA2\xA0\xE0\xEC", "\x94\xA5\xA2\xE0\xA0\xAB\xEC", "\x8C\xA0\xE0\xE2",
               "\x80\xAF\xE0\xA5\xAB\xEC", "\x8C\xA0\xA9", "\x88\xEE\xAD\xEC", "\x88\xEE\xAB\xEC",
               "\x80\xA2\xA3\xE3\xE1\xE2", "\x91\xA5\xAD\xE2\xEF\xA1\xE0\xEC",
               "\x8E\xAA\xE2\xEF\xA1\xE0\xEC", "\x8D\xAE\xEF\xA1\xE0\xEC",
               "\x84\xA5\xAA\xA0\xA1\xE0\xEC"}};

// The short date format of each style; its field order and separator drive every
// conversion between style texts and the canonical month-first text.
struct Style {
  // Eight characters: two-letter fields at offsets 0, 3 and 6, with the separator at 2 and 5.
  const char* format;
  const Names* names;
};
constexpr int kStyles = 9;
// Indexed by style number; styles 4 and 7 share both their format and their names and differ only
// in the number separators DateStyleFromLanguage picks.
const std::array<Style, kStyles> kStyleTable{{
    {"MM/dd/yy", &kEnglish},
    {"yy.MM.dd", &kEnglish},
    {"dd/MM/yy", &kEnglish},
    {"dd-MM-yy", &kItalian},
    {"dd.MM.yy", &kFrench},
    {"dd.MM.yy", &kGerman},
    {"dd.MM.yy", &kSpanish},
    {"dd.MM.yy", &kFrench},
    {"dd.MM.yy", &kRussian},
}};

const Style& styleOf(int style) { return kStyleTable[style >= 0 && style < kStyles ? style : 0]; }

struct Fields {
  std::string month, day, year;
};

// The style's text of three fields, in the style's order with its separator.
std::string compose(int style, const Fields& fields) {
  // Takes the field letters at offsets 0, 3 and 6 and the separator at offset 2. For example,
  // style 1 "yy.MM.dd" with month 07, day 04 and year 24 gives "24.07.04".
  const std::string format = styleOf(style).format;
  std::string text;
  for (const std::size_t at : {0u, 3u, 6u}) {
    if (at > 0) text += format[2];
    text += format[at] == 'M' ? fields.month : format[at] == 'd' ? fields.day : fields.year;
  }
  return text;
}

// Three parts at `sep`, each trimmed and cut to 4 characters; missing parts are empty.
std::array<std::string, 3> splitDate(const std::string& text, char sep) {
  std::array<std::string, 3> parts;
  std::size_t from = 0;
  // The last part takes the rest of the text with no search. With fewer separators, `from` passes
  // the end and the loop stops, so "3/7" gives "3", "7" and an empty year.
  for (std::size_t i = 0; i < parts.size() && from <= text.size(); ++i) {
    const std::size_t to = i + 1 < parts.size() ? text.find(sep, from) : std::string::npos;
    const std::size_t end = to == std::string::npos ? text.size() : to;
    parts[i] = AllTrim(std::string_view(text).substr(from, end - from)).substr(0, 4);
    from = end + 1;
  }
  return parts;
}

std::string padZeros(std::string s, std::size_t width) {
  // Only pads and never cuts, so a longer text is returned unchanged.
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// A two-digit year gets its century from the window; a shorter one leading zeros.
std::string completeYear(const std::string& year) {
  // A four-digit year passes through unchanged; "5" becomes "0005".
  return year.size() == 2 ? CenturyPrefix(year) + year : padZeros(year, 4);
}

// With the century off, a year keeps the width it was written with, even four digits.
std::string yearAsSet(const std::string& year) { return CenturyOn ? completeYear(year) : year; }

bool allBlank(const std::array<std::string, 3>& parts) {
  return parts[0].empty() && parts[1].empty() && parts[2].empty();
}

// Digits only; anything else (a sign, a blank, nothing) reads as 0.
int number(std::string_view text) {
  // More than four characters also reads as 0, which keeps from_chars within int range.
  if (text.empty() || text.size() > 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Precondition: month is 1..12, since kDays is indexed without a check. isValidCanonical checks
  // the month before calling.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The canonical text of a style text, or empty when it is blank or no date at all.
std::string canonicalOf(const std::string& text) {
  std::string canonical = text;
  // NormalizeDate leaves a text with no separator unchanged; the shape test then rejects it.
  NormalizeDate(canonical);
  const bool shaped = canonical.size() >= 8 && canonical[2] == '/' && canonical[5] == '/';
  if (!shaped || canonical.find_first_not_of(" /") == std::string::npos) return {};
  return canonical;
}

// Fields of a canonical text.
int monthOf(const std::string& canonical) { return number(canonical.substr(0, 2)); }
int dayOf(const std::string& canonical) { return number(canonical.substr(3, 2)); }
int fullYearOf(const std::string& canonical) { return number(completeYear(canonical.substr(6))); }

bool isValidCanonical(const std::string& canonical) {
  if (canonical.size() != 8 && canonical.size() != 10) return false;
  for (std::size_t i = 0; i < canonical.size(); ++i) {
    const char c = canonical[i];
    // Positions 2 and 5 must be '/', and every other position must be a digit.
    if (i == 2 || i == 5 ? c != '/' : c < '0' || c > '9') return false;
  }
  const int month = monthOf(canonical);
  const int day = dayOf(canonical);
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(fullYearOf(canonical), month);
}

// Joins canonical fields written right-aligned with blanks, the blanks turned into zeros.
std::string canonicalText(const std::string& month, const std::string& day,
                          const std::string& year) {
  std::string text = month + "/" + day + "/" + year;
  std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

std::string padded(const char* name, int width) {
  std::string text = name;
  // resize pads with blanks or cuts to exactly `width` characters.
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

}  // namespace

void SetDateStyle(int style) {
  // An out-of-range style is stored as 0, so DateStyle always indexes the table directly.
  DateStyle = style >= 0 && style < kStyles ? style : 0;
  ShortDateFormat = styleOf(DateStyle).format;
  DateSeparator = ShortDateFormat[2];
  // Widens the year field, so "MM/dd/yy" becomes "MM/dd/yyyy"; the separator was read before this,
  // at offset 2, which the insert does not move.
  if (CenturyOn) ShortDateFormat.insert(ShortDateFormat.find("yy"), "yy");
}

void DateStyleFromLanguage() {
  // The language of dates, as the C library would pick it: LC_ALL, then LC_TIME, then LANG.
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  locale = locale.substr(0, locale.find_first_of(".@"));  // "de_DE.UTF-8" -> "de_DE"
  const std::size_t underscore = locale.find('_');
  const std::string language = locale.substr(0, underscore);
  const std::string territory =
      underscore == std::string::npos ? std::string() : locale.substr(underscore + 1);

  int style = 0;
  // For example "de_DE" gives 5, "en_GB" gives 2, "fr_CA" gives 7, and an unknown language, or
  // none, gives 0.
  if (language == "de")
    style = 5;
  else if (language == "en")
    style = territory.empty() || territory == "US" ? 0 : 2;
  else if (language == "es")
    style = 6;
  else if (language == "fr")
    style = territory == "CA" ? 7 : 4;
  else if (language == "it")
    style = 3;
  else if (language == "ru")
    style = 8;
  DateStyle = style;
  // Styles 3 to 6 write numbers with a decimal comma and dot groups; Russian groups with a blank.
  const bool comma = style >= 3 && style <= 6;
  DecimalPoint = comma ? ',' : '.';
  ThousandsSep = comma ? '.' : style == 8 ? ' ' : ',';
}

int CenturyOf(const std::string& yy) {
  const int pivot = CenturyPivot;
  const int century = pivot / 100 * 100;
  // With a pivot of 1950, "49" falls in 2000 and "50" in 1900.
  return number(std::string_view(yy).substr(0, 2)) < pivot % 100 ? century + 100 : century;
}

std::string CenturyPrefix(const std::string& yy) { return std::to_string(CenturyOf(yy) / 100); }

std::string BlankDate(int style) {
  // For example, style 0 gives "  /  /  " and style 5 gives "  .  .  ", with a four-blank year
  // when the century is on.
  return compose(style, {"  ", "  ", std::string(CenturyOn ? 4 : 2, ' ')});
}

void NormalizeDate(std::string& text) {
  // Only the text before an embedded NUL counts.
  std::string t = text.substr(0, text.find('\0'));
  // The first of '/', '-' and '.' found, in that order of preference, is taken as the separator.
  const char sep = t.find('/') != std::string::npos   ? '/'
                   : t.find('-') != std::string::npos ? '-'
                   : t.find('.') != std::string::npos ? '.'
                                                      : '\0';
  if (sep == '\0') return;
  auto parts = splitDate(t, sep);
  if (allBlank(parts)) {
    text = BlankDate(0);
    return;
  }
  // Single-digit parts gain a leading zero, so "3.7.24" in style 5 gives day 03, month 07 and year
  // 24, which become "07/03/24".
  for (auto& part : parts) part = padZeros(part, 2);
  Fields fields;
  const std::string format = styleOf(DateStyle).format;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const char field = format[i * 3];
    (field == 'M' ? fields.month : field == 'd' ? fields.day : fields.year) = parts[i];
  }
  // The cut to 10 bounds a year written wider than four characters.
  text = (fields.month + "/" + fields.day + "/" + yearAsSet(fields.year)).substr(0, 10);
}

// Expects canonical text; it is the inverse of NormalizeDate for the current style.
void DateToStyle(std::string& text) {
  auto parts = splitDate(text, '/');
  if (allBlank(parts)) {
    text = BlankDate(DateStyle);
    return;
  }
  for (auto& part : parts) part = padZeros(part, 2);
  text = compose(DateStyle, {parts[0], parts[1], yearAsSet(parts[2])});
}

bool ValidDate(std::string& text) {
  std::string t = AllTrim(text).substr(0, 10);
  NormalizeDate(t);
  // A blank date is accepted and comes back as the style's blank.
  if (t != BlankDate(0)) {
    if (!isValidCanonical(t)) return false;
    // A four-digit year drops its century when the century is off, so "07/03/2024" shows as a
    // two-digit year.
    if (t.size() == 10 && !CenturyOn) t.erase(6, 2);
  }
  DateToStyle(t);
  text = t;
  return true;
}

std::string DateFrom(int year, int month, int day) {
  std::string yearText;
  int fullYear = year;
  if (year >= 0 && year < 100) {
    // Years 0..99 are completed through the pivot only for the leap-year test and the four-digit
    // text; other years, negatives included, are written as given.
    fullYear = CenturyOf(padZeros(std::to_string(year), 2)) + year;
    yearText = CenturyOn ? StrInt(fullYear, 4) : StrInt(year, 2);
  } else {
    yearText = StrInt(year, 4);
  }
  const std::string monthText = StrInt(month, 2);
  const std::string dayText = StrInt(day, 2);
  std::string text = canonicalText(monthText, dayText, yearText);
  DateToStyle(text);
  // Checks only 1..31 and the leap day; the text is returned in either case, with ErrorCode
  // cleared or error 220 set.
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
      (month != 2 || day < 29 || IsLeapYear(fullYear))) {
    ErrorCode = 0;
  } else {
    SetError(220, "[DateFrom(" + yearText + "," + monthText + "," + dayText + ")]");
  }
  return text;
}

std::string Dtos(const std::string& text) {
  const std::string canonical = canonicalOf(text);
  if (canonical.empty()) return std::string(8, ' ');  // a blank date field
  // Reorders to yyyymmdd, always with four year digits: with a pivot of 1950, "07/03/24" gives
  // "20240703".
  return completeYear(canonical.substr(6)) + canonical.substr(0, 2) + canonical.substr(3, 2);
}

int Dow(const std::string& text) {
  const std::string canonical = canonicalOf(text);
  if (canonical.empty()) return 0;
  int month = monthOf(canonical);
  long year = fullYearOf(canonical);
  if (month < 3) {  // Zeller counts January and February as months 13 and 14
    month += 12;
    --year;
  }
  const long k = FloorMod(year, 100);
  const long j = (year - k) / 100;
  // Zeller's congruence counts 0 as Saturday and 1 as Sunday. Worked example: 07/04/2024 gives
  // k=24, j=20 and h = 4+20+24+6+5+100 = 159, and 159 mod 7 = 5, which is Thursday.
  const long h = FloorMod(dayOf(canonical) + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j, 7);
  // Moving Saturday from 0 to 7 makes the result 1 (Sunday) to 7, matching the Sunday-first day
  // names; 0 is left for a blank or invalid date.
  return h == 0 ? 7 : static_cast<int>(h);
}

std::string CDow(const std::string& text) {
  const int dow = Dow(text);
  if (dow == 0) return std::string(10, ' ');
  const Names& names = *styleOf(DateStyle).names;
  return padded(names.days[static_cast<std::size_t>(dow - 1)], names.dayWidth);
}

std::string CMonth(const std::string& text) {
  const int month = Month(text);
  if (month < 1 || month > 12) return std::string(9, ' ');
  const Names& names = *styleOf(DateStyle).names;
  return padded(names.months[static_cast<std::size_t>(month - 1)], names.monthWidth);
}

int Month(const std::string& text) {
  const std::string canonical = canonicalOf(text);
  return canonical.empty() ? 0 : monthOf(canonical);
}

int Day(const std::string& text) {
  const std::string canonical = canonicalOf(text);
  return canonical.empty() ? 0 : dayOf(canonical);
}

int Year(const std::string& text) {
  const std::string canonical = canonicalOf(text);
  // The year as written, not completed: "07/04/24" gives 24, unlike the day-of-week calculation.
  return canonical.empty() ? 0 : number(canonical.substr(6));
}

std::string Today() {
  const SystemDate today = GetDate();
  std::string text = canonicalText(StrInt(today.month, 2), StrInt(today.day, 2),
                                   CenturyOn ? StrInt(today.year, 4) : StrInt(today.year % 100, 2));
  DateToStyle(text);
  return text;
}

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

long FloorMod(long a, long b) {
  if (b == 0) return a;
  const long r = a % b;
  // The result takes the sign of b, so FloorMod(-3, 7) is 4; a zero divisor returns a unchanged.
  return r != 0 && (r < 0) != (b < 0) ? r + b : r;
}

SystemDate GetDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX reentrant form; it fills `local` in the process's time zone.
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0; the weekday is passed on as tm_wday, with 0 for
  // Sunday.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

}  // namespace qn

#pragma once
// The small helpers every part of the program uses for text, dates, amounts and records.
//
// Texts are Windows-1252 byte strings and positions are 1-based, as in the records and the
// remote data file they serve. Numbers never go through the process locale.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/data_set.h"
#include "platform/data/date_time.h"

namespace company {

// Text.
int PosOf(std::string_view text, std::string_view part);  // 0 when absent or part is empty
// The digits at the start after leading blanks, up to the first other character; no sign
// is read, and a value beyond int's range stops at its largest.
int IntValue(std::string_view text);
int TextLength(std::string_view text);
std::string SubText(std::string_view text, int from, int count);
std::string LeftText(std::string_view text, int n);
std::string RightText(std::string_view text, int n);
std::string IntText(std::int64_t value);
std::string Blanks(int n);
int FirstCharCode(std::string_view text);  // 0 for an empty text
std::string Trim(std::string_view text);   // blanks and control characters at both ends

// The field of a TAB-separated line at `position`, which moves behind the TAB that ends it,
// or to 0 when the field was the last. Callers start at 1 and read until it is 0.
std::string NextTabField(std::string_view line, int& position);

// Every occurrence of `word` replaced, scanning on behind each replacement so that a
// replacement holding the word ends too; case-sensitive; the result cut to 255 characters.
std::string ReplaceAll(std::string_view word, std::string_view replacement, std::string_view text);

// Dates (day numbers from 1899-12-30; 0 is no date).
data::TDateTime CurrentDate();
data::TDateTime CurrentTime();  // the fraction of the day gone
// "yyyymmdd"; eight blanks for no date or one beyond the years 1 to 9999.
std::string DateToYyyymmdd(data::TDateTime date);
// Eight digits, or six ("yymmdd": 00-09 are 2000-2009, 10-99 are 1910-1999); 0 when the
// text is no valid date.
data::TDateTime YyyymmddToDate(std::string_view text);
// The date in the user's short date format; empty when there is none.
std::string YyyymmddToDateText(std::string_view text);

// Amounts typed by users.
// Digits and "." only, "-" in front when the text held "(", ")" or "-" (so "(1,234.50)" is
// "-1234.50"); "0" when nothing is left. At most 255 characters are looked at.
std::string CleanNumberText(std::string_view text);
// The number of CleanNumberText with "." as the point; 0 when it is no number.
double ParseAmount(std::string_view text);
// Two decimals, half away from zero on the value's shortest decimal text.
double Round2(double value);

// Records.
// Assigns the value of `from` to `to` by the type of `from`; a null value clears `to`.
void CopyFieldValue(const data::Field& from, data::Field& to);
// Assigns every stored field of the source's current record to the destination's field of
// the same name, which the caller has put into insert or edit and posts afterwards. When the
// two count different stored fields nothing is copied, the error is shown and the result is
// false.
bool CopyRecord(data::DataSet& source, data::DataSet& destination);
// Puts the current record into edit, taking its lock: true on success. When that fails the
// exception passes on if `reraise`, else the result is false.
bool TryEdit(data::DataSet& table, bool reraise);

}  // namespace company

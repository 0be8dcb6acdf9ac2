#pragma once
// Date styles (SET DATE), the two-digit-year century window and date texts.
//
// Dates travel through the engine as text in the current style ('12/31/26', '31.12.2026');
// a DBF date field stores "YYYYMMDD". The canonical text is 'MM/DD/YY' or 'MM/DD/YYYY'
// whatever the style. Texts are at most 10 characters.
#include <cstdint>
#include <string>

namespace qn {

extern int DateStyle;        // 0-8, see SetDateStyle
extern bool CenturyOn;       // four-digit years in date texts
extern char DecimalPoint;
extern char ThousandsSep;

// The short date format and separator that the front end should show (the engine's view
// of the platform's settings): 'MM/dd/yy', 'dd-MM-yyyy', ... and '/', '.', '-'.
extern std::string ShortDateFormat;
extern char DateSeparator;

void SetDateStyle(int style);
// Style and separators from the user's language (LC_ALL, LC_TIME, LANG); once at start.
void DateStyleFromLanguage();

int CenturyOf(const std::string& yy);           // 1900 or 2000 style century value
std::string CenturyPrefix(const std::string& yy);  // "19" or "20"
std::string BlankDate(int style);

void NormalizeDate(std::string& text);  // style text -> canonical
void DateToStyle(std::string& text);    // canonical -> style text
bool ValidDate(std::string& text);      // valid: rewritten in the current style
std::string DateFrom(int year, int month, int day);
std::string Dtos(const std::string& text);  // style text -> "YYYYMMDD"; blank date -> 8 blanks
int Dow(const std::string& text);           // 1 = Sunday; 0 for a blank date
std::string CDow(const std::string& text);
std::string CMonth(const std::string& text);
int Month(const std::string& text);
int Day(const std::string& text);
int Year(const std::string& text);
std::string Today();
bool IsLeapYear(int year);
long FloorMod(long a, long b);  // a - b * floor(a / b); a when b is 0

struct SystemDate {
  int year, month, day, dayOfWeek;  // dayOfWeek 0 = Sunday
};
SystemDate GetDate();

}  // namespace qn

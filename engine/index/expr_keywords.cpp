/*
 * Maps the expression language's words to a code and a size: functions, with abbreviations of four
 * or more letters listed as entries of their own, then the logical words, then a closing $EOT$
 * sentinel. FindKeyword scans the table in order for an exact match and returns the sentinel when
 * nothing matches.
 */
#include "engine/index/expr_keywords.h"

#include <array>

#include "engine/index/expr_codes.h"

namespace qn::expr {

namespace {

constexpr std::uint16_t kLongText = 256;  // a result of up to 255 characters
constexpr std::uint16_t kName = 15;       // day, month names and SOUNDEX codes

// The declared size must equal the entry count, 68, and $EOT$ must stay last: FindKeyword returns
// back() on a miss, and a larger size would leave value-initialized entries there.
constexpr std::array<Keyword, 68> kKeywords{{
    {"ABS", kAbs, 0}, {"ASC", kAsc, 0}, {"AT", kAt, 0}, {"CDOW", kCdow, kName}, {"CHR", kChr, 2},
    {"CMON", kCmonth, kName}, {"CMONT", kCmonth, kName}, {"CMONTH", kCmonth, kName},
    {"CTOD", kCtod, 0}, {"DATE", kDateFn, 0}, {"DAY", kDay, 0},
    {"DELE", kDeleted, 0}, {"DELET", kDeleted, 0}, {"DELETE", kDeleted, 0}, {"DELETED", kDeleted, 0},
    {"DOW", kDow, 0}, {"DTOC", kDtoc, 11}, {"DTOS", kDtos, 9}, {"IIF", kIif, kLongText},
    {"INT", kInt, 0}, {"LEFT", kLeft, 0}, {"LEN", kLen, 0}, {"LOWE", kLower, 0}, {"LOWER", kLower, 0},
    {"LTRI", kLtrim, 0}, {"LTRIM", kLtrim, 0}, {"MAX", kMax, 0}, {"MIN", kMin, 0}, {"MOD", kMod, 0},
    {"MONT", kMonth, 0}, {"MONTH", kMonth, 0}, {"RECN", kRecno, 0}, {"RECNO", kRecno, 0},
    {"REPL", kReplicate, kLongText}, {"REPLI", kReplicate, kLongText}, {"REPLIC", kReplicate, kLongText},
    {"REPLICA", kReplicate, kLongText}, {"REPLICAT", kReplicate, kLongText},
    {"REPLICATE", kReplicate, kLongText}, {"RIGH", kRight, 0}, {"RIGHT", kRight, 0},
    {"ROUN", kRound, 0}, {"ROUND", kRound, 0}, {"RTRI", kRtrim, 0}, {"RTRIM", kRtrim, 0},
    {"SOUN", kSoundex, kName}, {"SOUND", kSoundex, kName}, {"SOUNDE", kSoundex, kName},
    {"SOUNDEX", kSoundex, kName}, {"SPAC", kSpace, kLongText}, {"SPACE", kSpace, kLongText},
    {"STR", kStr, kLongText}, {"STUF", kStuff, 0}, {"STUFF", kStuff, 0}, {"SUBS", kSubstr, 0},
    {"SUBST", kSubstr, 0}, {"SUBSTR", kSubstr, 0}, {"TRIM", kTrim, 0}, {"UPPE", kUpper, 0},
    {"UPPER", kUpper, 0}, {"VAL", kVal, 0}, {"YEAR", kYear, 0},
    {".F.", kFalse, 0}, {".T.", kTrue, 0}, {".NOT.", kNot, 0}, {".OR.", kOr, 0}, {".AND.", kAnd, 0},
    {"$EOT$", kUnknown, 0},
}};

}  // namespace

const Keyword& FindKeyword(std::string_view word) {
  // The match is exact, case included, and an abbreviation is found only if listed, so 'CMO' or
  // 'DTO' falls through to $EOT$.
  for (const Keyword& k : kKeywords)
    if (k.name == word) return k;
  return kKeywords.back();
}

}  // namespace qn::expr

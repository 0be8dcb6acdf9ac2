// The built-in functions of the evaluator. Each takes its arguments from the top of the
// work stack, drops them and pushes its result; character results are at most 255
// characters and may be built in place over their own argument.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/index/decimal_text.h"
#include "engine/index/expr_codes.h"
#include "engine/index/expr_machine.h"
#include "engine/index/julian.h"
#include "engine/index/soundex.h"
#include "engine/storage/dates.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

using namespace expr;

// The width STR uses when only the value is given.
constexpr int kDefaultStrWidth = 10;
// STR's decimals are clamped to this value and never go below 0.
constexpr int kMaxStrDecimals = 255;

// A count argument as a number of characters, 0 to the longest text.
std::size_t Count(double n) { return static_cast<std::size_t>(std::clamp<long long>(TruncToInt(n), 0, kMaxTextValue)); }

// 1-based position made a 0-based offset within a text of `size` characters (start < 1 is 1).
std::size_t Start(double n, std::size_t size) {
  // For a size-3 text, 0 becomes offset 0 and 10 becomes offset 3 (an empty rest), so substr never
  // gets a start past the end.
  return static_cast<std::size_t>(std::clamp<long long>(TruncToInt(n), 1, static_cast<long long>(size) + 1) - 1);
}

// A 1-based position, with 0 for "not found" and also for an empty needle.
std::size_t At(std::string_view needle, std::string_view hay) {
  if (needle.empty()) return 0;
  const auto pos = hay.find(needle);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string Str(double value, int width, int decimals) {
  const std::string text = FixedText(value, decimals);
  // A number too wide for the field becomes stars: STR(12345.6, 4, 1) gives "****".
  if (width < static_cast<int>(text.size())) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

}  // namespace

void ExprMachine::Function(std::int32_t code, std::int32_t argCount) {
  TExprValue* args = Args(argCount);
  // The numbers and the text view are taken before any branch runs, because the helpers drop the
  // arguments before pushing and a result may be built over its own argument.
  const double n0 = argCount > 0 ? args[0].number : 0;
  const double n1 = argCount > 1 ? args[1].number : 0;
  const std::string_view s = argCount > 0 ? Text(args[0]) : std::string_view();
  const TWorkArea* area = Area();
  // Two full texts plus spare: the REPLICATE loop may write one last copy of up to kMaxTextValue
  // bytes that starts just below kMaxTextValue before it stops.
  char buf[2 * kMaxTextValue + 2];
  auto text = [&](std::string_view result) {
    Drop(argCount);
    PushText(result, kChar, kMaxTextValue, true);
  };
  auto number = [&](double result, std::int32_t type = kNumeric) {
    Drop(argCount);
    PushNumber(result, type);
  };
  auto mapped = [&](char (*convert)(char)) {
    std::transform(s.begin(), s.end(), buf, convert);
    text({buf, s.size()});
  };
  switch (code) {
    case kAbs: number(std::fabs(n0)); break;
    // An empty text gives 0. The byte is read as unsigned, so codes above 127 come out as 128 to
    // 255.
    case kAsc: number(s.empty() ? 0 : static_cast<unsigned char>(s[0])); break;
    case kAt: number(static_cast<double>(At(s, Text(args[1])))); break;
    case kCdow: text(CDow(JulianToDtoc(n0))); break;
    case kChr: {
      // Only the low eight bits are kept: CHR(321) gives 'A' (321 & 0xFF = 65).
      buf[0] = static_cast<char>(TruncToInt(n0) & 0xFF);
      text({buf, 1});
      break;
    }
    case kCmonth: text(CMonth(JulianToDtoc(n0))); break;
    // CTOD reads at most the first 10 characters of its argument.
    case kCtod: number(CtodToJulian(s.substr(0, 10)), kDate); break;
    case kDateFn: {
      const SystemDate today = GetDate();
      number(JulianFromYMD(today.year, today.month, today.day), kDate);
      break;
    }
    case kDay: number(Day(JulianToDtoc(n0))); break;
    // DELETED is false when there is no current area or no raw record, and true when the record's
    // first byte is '*'.
    case kDeleted: Drop(argCount); PushLogical(area && area->raw && area->raw[0] == '*'); break;
    case kDow: number(Dow(JulianToDtoc(n0))); break;
    case kDtoc: text(JulianToDtoc(n0)); break;
    case kDtos: text(JulianToDtos(n0)); break;
    case kIif: {
      // The chosen value is copied before text() drops the arguments. The result is always pushed
      // as text.
      const TExprValue chosen = args[0].logical ? args[1] : args[2];
      text(Text(chosen));
      break;
    }
    case kInt: number(std::trunc(n0)); break;
    case kLeft: text(s.substr(0, Count(n1))); break;
    case kLen: number(static_cast<double>(s.size())); break;
    case kLower: mapped(LowerChar); break;
    // An all-blank text has no non-blank character, so std::min turns npos into size and the
    // result is empty.
    case kLtrim: text(s.substr(std::min(s.find_first_not_of(' '), s.size()))); break;
    // MAX and MIN keep the first argument's type, so comparing two dates pushes a date.
    case kMax: number(n0 > n1 ? n0 : n1, args[0].type); break;
    case kMin: number(n0 < n1 ? n0 : n1, args[0].type); break;
    case kMod: {
      const long long a = TruncToInt(n0);
      const long long b = TruncToInt(n1);
      // A zero divisor returns the dividend, and -1 gives 0 directly. The % operator truncates, so
      // MOD(-7, 3) is -1.
      number(static_cast<double>(b == 0 ? a : b == -1 ? 0 : a % b));
      break;
    }
    case kMonth: number(Month(JulianToDtoc(n0))); break;
    case kRecno: Drop(argCount); PushNumber(area ? area->recNo : 0, kNumeric); break;
    case kReplicate: {
      std::size_t n = 0;
      // An empty text repeats to nothing. Otherwise copies are added until at least kMaxTextValue
      // characters are written, and the result is then cut to that length.
      for (std::size_t i = 0, times = s.empty() ? 0 : Count(n1); i < times && n < kMaxTextValue; ++i, n += s.size())
        std::memcpy(buf + n, s.data(), std::min(s.size(), kMaxTextValue));
      text({buf, std::min(n, kMaxTextValue)});
      break;
    }
    case kRight: {
      const std::size_t n = Count(n1);
      text(s.size() > n ? s.substr(s.size() - n) : s);
      break;
    }
    // The number of decimals is clamped to -400..400 before rounding.
    case kRound: number(RoundHalfAway(n0, static_cast<int>(std::clamp<long long>(TruncToInt(n1), -400, 400)))); break;
    // RTRIM and TRIM behave the same. For an all-blank text, npos + 1 wraps to 0, which gives an
    // empty result.
    case kRtrim: case kTrim: text(s.substr(0, s.find_last_not_of(' ') + 1)); break;
    case kSoundex: text(Soundex(s)); break;
    case kSpace: {
      const std::size_t n = Count(n0);
      std::memset(buf, ' ', n);
      text({buf, n});
      break;
    }
    case kStr: {
      // Defaults are width 10 and 0 decimals; a negative width counts as 0.
      const int width = argCount > 1 ? static_cast<int>(Count(n1)) : kDefaultStrWidth;
      const int decimals = argCount > 2 ? static_cast<int>(std::clamp<long long>(TruncToInt(args[2].number), 0, kMaxStrDecimals)) : 0;
      text(Str(n0, width, decimals));
      break;
    }
    case kStuff: {
      const std::size_t start = Start(n1, s.size());
      // The cut never reaches past the end: STUFF("ABCDE", 2, 2, "xy") gives start 1 and cut 2, so
      // the result is "A" + "xy" + "DE".
      const std::size_t cut = std::min(Count(args[2].number), s.size() - start);
      const std::string_view insert = Text(args[3]);
      std::size_t n = 0;
      for (std::string_view part : {s.substr(0, start), insert, s.substr(start + cut)}) {
        // Each piece is cut so that the total stays within kMaxTextValue.
        part = part.substr(0, kMaxTextValue - n);
        std::memcpy(buf + n, part.data(), part.size());
        n += part.size();
      }
      text({buf, n});
      break;
    }
    case kSubstr: text(s.substr(Start(n1, s.size()), Count(args[2].number))); break;
    case kUpper: mapped(UpperChar); break;
    case kVal: number(ParseNumber(s)); break;
    // Every code not listed above, not only kYear, falls through to YEAR.
    default: number(Year(JulianToDtoc(n0))); break;  // kYear
  }
}

}  // namespace qn

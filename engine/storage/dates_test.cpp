/*
 * Tests the date routines declared in dates.h against pinned settings, so the results do not hang
 * on the run date or the machine's locale. Each case sets the century switch and style through
 * use, and the fixture fixes CenturyPivot at 1956. Most tests are case tables, and
 * expectConversions runs one conversion over rows of style, century, input and expected text.
 * Global state carries between tests: the style, CenturyOn, the pivot, ErrorCode and ErrorDetail,
 * the separators and the locale variables. TearDown, LocaleEnvironment and the end of the language
 * test put back the parts they change.
 */
#include "engine/storage/dates.h"

#include <cstdlib>
#include <ctime>
#include <optional>

#include "engine/storage/runtime.h"
#include "tests/testing.h"

namespace qn {
namespace {

// Every test pins the style, the century switch and a 2026 start (pivot 1956), so the
// results do not depend on the year or the locale they run in.
class DatesTest : public testing_support::EngineTest {
 protected:
  // With pivot 1956 the window maps "00" to "55" to the 2000s and "56" to "99" to the 1900s.
  void SetUp() override {
    EngineTest::SetUp();
    CenturyPivot = 1956;
    use(0, false);
  }
  // Resets style 0 with two-digit years so the next test starts from the same point; the pivot is
  // set again by SetUp.
  void TearDown() override {
    use(0, false);
    EngineTest::TearDown();
  }
  // The century switch must be set before the style, because SetDateStyle builds ShortDateFormat
  // from it: style 1 gives "yy.MM.dd" without it and "yyyy.MM.dd" with it.
  static void use(int style, bool century) {
    CenturyOn = century;
    SetDateStyle(style);
  }

  // One text in, one text out, under a pinned style and century switch.
  struct Conversion {
    int style;
    bool century;
    std::string in;
    const char* out;
  };
  template <typename Convert>
  static void expectConversions(std::initializer_list<Conversion> cases, Convert convert) {
    for (const Conversion& c : cases) {
      use(c.style, c.century);
      EXPECT_EQ(convert(c.in), c.out)
          << c.style << (c.century ? " century '" : " '") << c.in << "'";
    }
  }
};

// A two-digit year below the pivot's last two digits takes the next century. With pivot 2030, "29"
// gives 2100 and "30" gives 2000. The non-numeric "x" falls below 56 and gives 2000, and
// CenturyPrefix is the century divided by 100 as text.
TEST_F(DatesTest, CenturyWindowSplitsAtThePivot) {
  struct Case {
    int pivot;
    const char* yy;
    int century;
  };
  for (const Case& c : {Case{1956, "00", 2000}, Case{1956, "55", 2000}, Case{1956, "56", 1900},
                        Case{1956, "99", 1900}, Case{1999, "98", 2000}, Case{1999, "99", 1900},
                        Case{2030, "29", 2100}, Case{2030, "30", 2000}, Case{1956, "x", 2000}}) {
    CenturyPivot = static_cast<std::int16_t>(c.pivot);
    EXPECT_EQ(CenturyOf(c.yy), c.century) << c.pivot << " " << c.yy;
    EXPECT_EQ(CenturyPrefix(c.yy), std::to_string(c.century / 100)) << c.pivot << " " << c.yy;
  }
}

// Styles outside 0-8, here 9 and -1, are stored as 0. The blank date has the style's separators in
// the format's places and widens the year with the century switch.
TEST_F(DatesTest, SetDateStyleSetsFormatSeparatorAndBlankDate) {
  struct Case {
    int style;
    bool century;
    int stored;
    const char* format;
    char separator;
    const char* blank;
  };
  for (const Case& c : {
           Case{0, false, 0, "MM/dd/yy", '/', "  /  /  "},
           Case{1, false, 1, "yy.MM.dd", '.', "  .  .  "},
           Case{1, true, 1, "yyyy.MM.dd", '.', "    .  .  "},
           Case{2, true, 2, "dd/MM/yyyy", '/', "  /  /    "},
           Case{3, true, 3, "dd-MM-yyyy", '-', "  -  -    "},
           Case{5, false, 5, "dd.MM.yy", '.', "  .  .  "},
           Case{8, false, 8, "dd.MM.yy", '.', "  .  .  "},
           Case{9, false, 0, "MM/dd/yy", '/', "  /  /  "},
           Case{-1, false, 0, "MM/dd/yy", '/', "  /  /  "},
       }) {
    use(c.style, c.century);
    EXPECT_EQ(DateStyle, c.stored) << c.style;
    EXPECT_EQ(ShortDateFormat, c.format) << c.style;
    EXPECT_EQ(DateSeparator, c.separator) << c.style;
    EXPECT_EQ(BlankDate(c.style), c.blank) << c.style;
  }
}

// Fields are read in the style's order and written as MM/DD/YY with one-digit parts padded. With
// the century switch on, a two-digit year goes through the window ("60" becomes 1960, "5" becomes
// 2005) and a three-digit one is padded to "0123". Text without separators is kept as it is, and
// text after an embedded NUL is ignored.
TEST_F(DatesTest, NormalizeDateReadsTheStyleOrder) {
  expectConversions(
      {
          {0, false, "1-2-26", "01/02/26"},
          {2, false, "1.2.26", "02/01/26"},
          {1, false, "26.12.31", "12/31/26"},
          {5, false, " 31 . 12 . 26 ", "12/31/26"},
          {0, false, "1/2/2026", "01/02/2026"},
          {0, false, "20260102", "20260102"},
          {0, true, "1/2/26", "01/02/2026"},
          {0, true, "1/2/60", "01/02/1960"},
          {0, true, "1/2/5", "01/02/2005"},
          {0, true, "1/2/123", "01/02/0123"},
          {0, false, " / / ", "  /  /  "},
          {3, true, " - - ", "  /  /    "},
          {0, false, std::string("01/02/26\0/9", 11), "01/02/26"},
          {0, false, "12345/1/2", "1234/01/02"},
      },
      [](std::string text) {
        NormalizeDate(text);
        return text;
      });
}

// Canonical text is written in each style's field order and separator. A four-digit year stays
// four digits even with the century switch off, and a blank date takes the style's separators and
// width.
TEST_F(DatesTest, DateToStyleWritesEachStyle) {
  expectConversions(
      {
          {0, false, "12/31/26", "12/31/26"},
          {1, false, "12/31/26", "26.12.31"},
          {2, false, "12/31/26", "31/12/26"},
          {3, false, "12/31/26", "31-12-26"},
          {7, false, "12/31/26", "31.12.26"},
          {4, true, "12/31/26", "31.12.2026"},
          {1, true, "1/2/70", "1970.01.02"},
          {2, false, "12/31/2026", "31/12/2026"},
          {1, false, "  /  /  ", "  .  .  "},
          {1, true, "  /  /  ", "    .  .  "},
      },
      [](std::string text) {
        DateToStyle(text);
        return text;
      });
}

// Leap years follow the window: "02/29/00" is 2000 and valid, while "02/29/99" is 1999 and
// refused. A valid four-digit year comes back in two digits when the century switch is off.
TEST_F(DatesTest, ValidDateChecksAndRewritesInTheStyle) {
  struct Case {
    int style;
    bool century;
    const char* in;
    std::optional<std::string> out;  // nullopt: invalid
  };
  for (const Case& c : {
           Case{0, false, "02/29/00", "02/29/00"},
           Case{0, false, "02/29/99", std::nullopt},
           Case{0, false, "02/29/2024", "02/29/24"},
           Case{0, false, "02/29/1900", std::nullopt},
           Case{0, false, "04/31/26", std::nullopt},
           Case{0, false, "06/30/26", "06/30/26"},
           Case{0, false, "01/32/26", std::nullopt},
           Case{0, false, "13/01/26", std::nullopt},
           Case{0, false, "00/10/26", std::nullopt},
           Case{0, false, "1a/02/26", std::nullopt},
           Case{0, false, "", std::nullopt},
           Case{0, false, "  12/31/26  ", "12/31/26"},
           Case{0, false, "  /  /  ", "  /  /  "},
           Case{0, true, "12/31/26", "12/31/2026"},
           Case{2, false, "31.12.26", "31/12/26"},
           Case{5, true, "1.2.26", "01.02.2026"},
           Case{5, true, "  .  .    ", "  .  .    "},
           Case{1, false, "26.02.29", std::nullopt},
       }) {
    use(c.style, c.century);
    std::string text = c.in;
    EXPECT_EQ(ValidDate(text), c.out.has_value()) << c.style << " '" << c.in << "'";
    // A rejected text must be left exactly as it was given.
    EXPECT_EQ(text, c.out.value_or(c.in)) << c.style << " '" << c.in << "'";
  }
}

// An impossible date still comes back as text, with error 220 and a detail that pads month and day
// to two places. Years under 100 are windowed, so year 0 with Feb 29 is 2000 and raises no error.
TEST_F(DatesTest, DateFromBuildsStyleTextAndFlagsImpossibleDates) {
  struct Case {
    int style;
    bool century;
    int year, month, day;
    const char* out;
    const char* detail;  // nullptr: no error
  };
  for (const Case& c : {
           Case{0, false, 2026, 2, 30, "02/30/2026", "[DateFrom(2026, 2,30)]"},
           Case{0, false, 26, 1, 5, "01/05/26", nullptr},
           Case{0, true, 26, 1, 5, "01/05/2026", nullptr},
           Case{0, true, 60, 1, 5, "01/05/1960", nullptr},
           Case{5, false, 2024, 2, 29, "29.02.2024", nullptr},
           Case{0, false, 2023, 2, 29, "02/29/2023", "[DateFrom(2023, 2,29)]"},
           Case{0, false, 0, 2, 29, "02/29/00", nullptr},
           Case{0, false, 2026, 13, 1, "13/01/2026", "[DateFrom(2026,13, 1)]"},
           Case{0, false, 2026, 1, 0, "01/00/2026", "[DateFrom(2026, 1, 0)]"},
       }) {
    use(c.style, c.century);
    ErrorCode = 5;  // a success clears an earlier error
    ErrorDetail.clear();
    EXPECT_EQ(DateFrom(c.year, c.month, c.day), c.out) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(ErrorCode, c.detail ? 220 : 0) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(ErrorDetail, c.detail ? c.detail : "") << c.year << "-" << c.month;
  }
}

// The stored form always has a four-digit year: "01/02/60" becomes 19600102 by the 1956 window.
TEST_F(DatesTest, DtosGivesTheStoredForm) {
  expectConversions(
      {
          {0, false, "12/31/26", "20261231"},
          {0, false, "01/02/60", "19600102"},
          {2, false, "02/01/60", "19600102"},
          {5, true, "31.12.1999", "19991231"},
          {1, false, "26.01.02", "20260102"},
          {0, false, "  /  /  ", "        "},
      },
      Dtos);
}

// Jan 1 2026 is a Thursday, the fifth day counting Sunday as 1. Mar 1 1900 also checks that 1900
// is not taken as a leap year.
TEST_F(DatesTest, DowCountsFromSunday) {
  use(0, true);
  struct Case {
    const char* date;
    int dow;
  };
  for (const Case& c : {Case{"01/01/2026", 5}, Case{"01/03/2026", 7}, Case{"01/04/2026", 1},
                        Case{"02/29/2000", 3}, Case{"03/01/1900", 5}, Case{"12/31/2024", 3}}) {
    EXPECT_EQ(Dow(c.date), c.dow) << c.date;
  }
  use(0, false);
  EXPECT_EQ(Dow("01/05/60"), 3);  // 1960 by the window
  EXPECT_EQ(Dow("  /  /  "), 0);
}

// Names follow the style's language and are padded to that language's longest name: English days
// to 9 ("Thursday "), German days to 10 ("Donnerstag"), French days to 8. Non-ASCII letters are
// single bytes of a code page.
TEST_F(DatesTest, NamesFollowTheStyleLanguageAndWidth) {
  struct Case {
    int style;
    const char* date;  // in style 0 order, converted below
    std::string day;
    std::string month;
  };
  for (const Case& c : {
           Case{0, "01/01/26", "Thursday ", "January  "},
           Case{1, "09/01/26", "Tuesday  ", "September"},
           Case{3, "03/01/26", "Domenica ", "Marzo    "},
           Case{4, "02/01/26", "Dimanche", "F\x82vrier  "},
           Case{7, "08/01/26", "Samedi  ", "Ao\x96t     "},
           Case{5, "01/01/26", "Donnerstag", "Januar   "},
           Case{5, "03/01/26", "Sonntag   ", "M\x84rz     "},
           Case{6, "09/02/26", "Miercoles", "Septiembre"},
           // Четверг; Январь (code page 866).
           Case{8, "01/01/26", "\x97\xA5\xE2\xA2\xA5\xE0\xA3    ", "\x9F\xAD\xA2\xA0\xE0\xEC  "},
       }) {
    // The date is converted while still in style 0, so its style-0 order is read correctly before
    // the switch to the case's style.
    use(0, false);
    std::string date = c.date;
    SetDateStyle(c.style);
    DateToStyle(date);
    EXPECT_EQ(CDow(date), c.day) << c.style << " " << c.date;
    EXPECT_EQ(CMonth(date), c.month) << c.style << " " << c.date;
  }
  use(5, false);
  // Blank dates and an impossible month give spaces at full width: 10 for a German day name, 9 for
  // a month name.
  EXPECT_EQ(CDow(BlankDate(5)), std::string(10, ' '));
  EXPECT_EQ(CMonth(BlankDate(5)), std::string(9, ' '));
  EXPECT_EQ(CMonth("01.13.26"), std::string(9, ' '));
}

// Year keeps the digits it is given, so "26" stays 26 and is not windowed. A blank, empty or
// non-numeric text gives 0 for each part.
TEST_F(DatesTest, PartsAreReadThroughTheCanonicalText) {
  use(2, false);
  EXPECT_EQ(Month("31/12/26"), 12);
  EXPECT_EQ(Day("31/12/26"), 31);
  EXPECT_EQ(Year("31/12/26"), 26);
  EXPECT_EQ(Year("31/12/2026"), 2026);
  for (const char* bad : {"  /  /  ", "", "aa/bb/cc"}) {
    EXPECT_EQ(Month(bad), 0) << bad;
    EXPECT_EQ(Day(bad), 0) << bad;
    EXPECT_EQ(Year(bad), 0) << bad;
  }
}

// Today is checked against strftime of the local time in two styles. GetDate counts weekdays from
// 0 while Dow counts from 1, hence the +1.
TEST_F(DatesTest, TodayIsTheLocalDateInTheStyle) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char expected[16];
  use(5, false);
  std::strftime(expected, sizeof expected, "%d.%m.%y", &local);
  EXPECT_EQ(Today(), expected);
  use(0, true);
  std::strftime(expected, sizeof expected, "%m/%d/%Y", &local);
  EXPECT_EQ(Today(), expected);
  const SystemDate date = GetDate();
  EXPECT_EQ(date.dayOfWeek, local.tm_wday);
  EXPECT_EQ(Dow(Today()), date.dayOfWeek + 1);
}

// 2000 and 2400 are leap years as multiples of 400, while 1900 and 2100 are not. FloorMod takes
// the divisor's sign: -1 mod 7 is 6 and 5 mod -3 is -1.
TEST_F(DatesTest, LeapYearsAndFloorMod) {
  for (const int leap : {2000, 2024, 1996, 2400}) EXPECT_TRUE(IsLeapYear(leap)) << leap;
  for (const int common : {1900, 2100, 2023, 1999}) EXPECT_FALSE(IsLeapYear(common)) << common;
  struct Case {
    long a, b, result;
  };
  for (const Case& c : {Case{13, 5, 3}, Case{-1, 7, 6}, Case{-7, 7, 0}, Case{7, 7, 0},
                        Case{-5, 3, 1}, Case{5, -3, -1}, Case{-5, -3, -2}}) {
    EXPECT_EQ(FloorMod(c.a, c.b), c.result) << c.a << " " << c.b;
  }
}

// Sets the three locale variables for one case and puts the old values back.
class LocaleEnvironment {
 public:
  // The old values are saved before anything is set; a nullptr argument unsets that variable.
  LocaleEnvironment(const char* all, const char* time, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      const char* old = std::getenv(kNames[i]);
      saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    set(0, all);
    set(1, time);
    set(2, lang);
  }
  // Variables that were unset at the start are unset again rather than left empty.
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static void set(int i, const char* value) {
    if (value)
      setenv(kNames[i], value, 1);
    else
      unsetenv(kNames[i]);
  }
  // The order matches the constructor's arguments: LC_ALL, then LC_TIME, then LANG.
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_TIME", "LANG"};
  std::optional<std::string> saved_[3];
};

// LC_ALL wins over LC_TIME, which wins over LANG, and an empty LC_ALL is passed over (fr_FR gives
// style 4). The territory counts: en_GB gives 2 and fr_CA gives 7. Unknown, C, POSIX and unset
// languages give style 0 with '.' and ','.
TEST_F(DatesTest, StyleAndSeparatorsComeFromTheLanguage) {
  struct Case {
    const char* all;
    const char* time;
    const char* lang;
    int style;
    char point;
    char thousands;
  };
  for (const Case& c : {
           Case{nullptr, nullptr, "de_DE.UTF-8", 5, ',', '.'},
           Case{nullptr, nullptr, "en_US.UTF-8", 0, '.', ','},
           Case{nullptr, nullptr, "en_GB.UTF-8", 2, '.', ','},
           Case{nullptr, nullptr, "en", 0, '.', ','},
           Case{nullptr, nullptr, "C", 0, '.', ','},
           Case{nullptr, nullptr, "POSIX", 0, '.', ','},
           Case{nullptr, nullptr, nullptr, 0, '.', ','},
           Case{nullptr, nullptr, "es_ES", 6, ',', '.'},
           Case{nullptr, nullptr, "fr_CA.UTF-8", 7, '.', ','},
           Case{nullptr, nullptr, "fr_FR@euro", 4, ',', '.'},
           Case{nullptr, nullptr, "it_IT.UTF-8", 3, ',', '.'},
           Case{nullptr, nullptr, "ru_RU.UTF-8", 8, '.', ' '},
           Case{nullptr, nullptr, "ja_JP.UTF-8", 0, '.', ','},
           Case{"it_IT", "fr_FR", "de_DE", 3, ',', '.'},
           Case{"", "fr_FR", "en_US", 4, ',', '.'},
       }) {
    LocaleEnvironment environment(c.all, c.time, c.lang);
    // These starting values match no expected result, so a lookup that left them untouched would
    // fail.
    DateStyle = 1;
    DecimalPoint = ThousandsSep = '?';
    DateStyleFromLanguage();
    const std::string name = c.lang ? c.lang : "(unset)";
    EXPECT_EQ(DateStyle, c.style) << name;
    EXPECT_EQ(DecimalPoint, c.point) << name;
    EXPECT_EQ(ThousandsSep, c.thousands) << name;
  }
  // The separators are global and the fixture does not reset them, so the usual ones are put back
  // here.
  DecimalPoint = '.';
  ThousandsSep = ',';
}

}  // namespace
}  // namespace qn

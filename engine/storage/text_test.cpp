/*
 * Tests the helpers in text.h case by case, mostly as tables of inputs and expected outputs looped
 * with the input echoed on failure. DecimalPointScope swaps the global DecimalPoint for one case
 * and restores it on destruction, so one case's separator cannot leak into the next. Cases cover
 * Windows-1252 case mapping, blank trimming, match lookup, integer parsing, float formatting,
 * number cleaning and option-word removal.
 */
#include "engine/storage/text.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/storage/dates.h"

namespace qn {
namespace {

// Sets the decimal point (and the matching thousands separator) for one test.
class DecimalPointScope {
 public:
  // The old point is restored in the destructor, even when an assertion fails mid-case.
  explicit DecimalPointScope(char point) : saved_(DecimalPoint) { DecimalPoint = point; }
  ~DecimalPointScope() { DecimalPoint = saved_; }

 private:
  char saved_;
};

TEST(TextTest, CaseFollowsTheWindows1252Table) {
  EXPECT_EQ(Upper("abc xyz \xE9\xE0\xFF\x9A 1"), "ABC XYZ \xC9\xC0\x9F\x8A 1");
  EXPECT_EQ(Upper("\xDF\xF7\xB5"), "\xDF\xF7\xB5");  // no capital in 1252
  EXPECT_EQ(UpperChar('i'), 'I');
  EXPECT_EQ(UpperChar('\xE7'), '\xC7');
  EXPECT_EQ(LowerChar('\xC4'), '\xE4');
  EXPECT_EQ(LowerChar('Z'), 'z');
  EXPECT_TRUE(IsAlpha("a1"));
  EXPECT_TRUE(IsAlpha("\xE9t\xE9"));
  EXPECT_FALSE(IsAlpha("1a"));
  EXPECT_FALSE(IsAlpha("_"));
  EXPECT_FALSE(IsAlpha(""));
}

TEST(TextTest, TrimsDropControlCharactersAndBlanksOnly) {
  // The explicit length keeps the leading NUL, where a plain C string would end.
  const std::string padded = std::string("\0\t ab c\x1F \r\n", 11);
  EXPECT_EQ(LTrim(padded), "ab c\x1F \r\n");
  // RTrim keeps the leading NUL and tab; only the tail from the 0x1F byte on is dropped.
  EXPECT_EQ(RTrim(padded), std::string("\0\t ab c", 7));
  EXPECT_EQ(AllTrim(padded), "ab c");
  // Bytes above 127 are text, not blanks (a signed char would read them as negative).
  EXPECT_EQ(AllTrim("\xA0x\xA0"), "\xA0x\xA0");
  EXPECT_EQ(AllTrim("   "), "");
}

TEST(TextTest, OccursAndAtNthCountNonOverlappingMatches) {
  EXPECT_EQ(Occurs("a", "banana"), 3);
  EXPECT_EQ(Occurs("ana", "banana"), 1);
  EXPECT_EQ(Occurs("", "banana"), 0);
  EXPECT_EQ(Occurs("x", ""), 0);
  struct Case {
    int n;
    const char* sub;
    int position;
  };
  // Negative counts run from the end: -3 is the first "a" in "banana", at position 2.
  for (const Case& c : {Case{1, "a", 2}, Case{3, "a", 6}, Case{4, "a", 0}, Case{-1, "a", 6},
                        Case{-3, "a", 2}, Case{-4, "a", 0}, Case{0, "a", 0}, Case{1, "ana", 2},
                        Case{2, "ana", 0}, Case{1, "", 0}, Case{1, "bananas", 0}}) {
    EXPECT_EQ(AtNth(c.n, c.sub, "banana"), c.position) << c.n << " " << c.sub;
  }
}

TEST(TextTest, ReplicateAndStrInt) {
  EXPECT_EQ(Replicate('-', 3), "---");
  EXPECT_EQ(Replicate('-', 0), "");
  EXPECT_EQ(Replicate('-', -2), "");
  EXPECT_EQ(StrInt(42, 5), "   42");
  EXPECT_EQ(StrInt(-7, 1), "-7");
  EXPECT_EQ(StrInt(123456, 3), "123456");
}

TEST(TextTest, ValIntReadsTheLeadingInteger) {
  struct Case {
    char point;
    const char* in;
    int value;
  };
  for (const Case& c : {
           Case{'.', "$1,234", 1234},
           Case{'.', "99999", 32767},
           Case{'.', "-99999", -32768},
           Case{'.', "-32768", -32768},
           Case{'.', "12abc", 12},
           Case{'.', "-12-3", 12},
           Case{'.', "12-3", 12},
           Case{'.', "-17", -17},
           Case{'.', "  +  42", 42},
           Case{'.', "12 34", 12},
           Case{'.', "12.9", 12},
           Case{'.', "", 0},
           Case{'.', "abc", 0},
           Case{'.', "-", 0},
           Case{'.', "123456789012345678901234567890", 32767},
           Case{',', "1.234", 1234},
           Case{',', "1,5", 1},
       }) {
    DecimalPointScope scope(c.point);
    EXPECT_EQ(ValInt(c.in), c.value) << c.point << " '" << c.in << "'";
  }
}

TEST(TextTest, StrFloatRoundsTheDecimalValueHalfAwayFromZero) {
  struct Case {
    double x;
    int width, decimals;
    char point;
    const char* out;
  };
  for (const Case& c : {
           Case{3.14159, 8, 2, '.', "    3.14"},
           Case{2.675, 6, 2, '.', "  2.68"},  // the nearest double is 2.67499999...
           Case{0.125, 0, 2, '.', "0.13"},
           Case{-2.5, 4, 0, '.', "  -3"},
           Case{0.5, 1, 0, '.', "1"},
           Case{9.995, 0, 2, '.', "10.00"},
           Case{999.96, 0, 1, '.', "1000.0"},
           Case{-0.001, 5, 2, '.', " 0.00"},
           Case{0.0, 3, 0, '.', "  0"},
           Case{42, 6, 3, '.', "42.000"},
           Case{1234.5, 8, 1, ',', "  1234,5"},
           Case{12345.678, 3, 1, '.', "12345.7"},
           Case{1e20, 0, 0, '.', "100000000000000000000"},
           Case{7.25, 4, -1, '.', "   7"},
       }) {
    DecimalPointScope scope(c.point);
    EXPECT_EQ(StrFloat(c.x, c.width, c.decimals), c.out) << c.x << " " << c.decimals;
  }
}

TEST(TextTest, CleanNumberLeavesAPlainNumber) {
  struct Case {
    char point;
    const char* in;
    const char* out;
  };
  for (const Case& c : {
           Case{'.', "$1,234.50", "1234.50"},
           Case{'.', " + 12", "12"},
           Case{'.', "- 12", "-12"},
           Case{'.', "-+-.5", "-0.5"},
           Case{'.', ".5", "0.5"},
           Case{'.', "12 34", "12"},
           Case{'.', "1-2", "1"},
           Case{'.', "12.", "12"},
           Case{'.', "12.5kg", "12.5"},
           Case{'.', "abc", ""},
           Case{'.', "", ""},
           Case{',', "1.234,5", "1234.5"},
           Case{',', "-,5", "-0.5"},
           Case{',', ",5", "0.5"},
       }) {
    DecimalPointScope scope(c.point);
    std::string text = c.in;
    CleanNumber(text);
    EXPECT_EQ(text, c.out) << c.point << " '" << c.in << "'";
  }
}

TEST(TextTest, ValLongTextTakesTheIntegerPart) {
  struct Case {
    char point;
    const char* in;
    long value;
  };
  for (const Case& c : {
           // The fraction is cut, not rounded, so ".99" is dropped.
           Case{'.', "$1,234.99", 1234},
           Case{'.', "-12.7", -12},
           Case{'.', "-", 0},
           Case{'.', "abc", 0},
           Case{'.', "", 0},
           Case{',', "1.234,9", 1234},
           Case{'.', "99999999999999999999999", LONG_MAX},
           Case{'.', "-99999999999999999999999", LONG_MIN},
       }) {
    DecimalPointScope scope(c.point);
    EXPECT_EQ(ValLongText(c.in), c.value) << c.point << " '" << c.in << "'";
  }
}

TEST(TextTest, RemoveWordDeletesWholeOptionsOnly) {
  struct Case {
    const char* word;
    const char* in;
    const char* out;
    bool removed;
  };
  for (const Case& c : {
           // Words begin with a space, so a match must follow a blank, and the result is
           // upper-cased.
           Case{" EXCLUSIVE", "clients exclusive", "CLIENTS", true},
           Case{" EXCLUSIVE", "A EXCLUSIVEX", "A EXCLUSIVEX", false},
           Case{" noupdate", "a noupdate exclusive NOUPDATE ", "A EXCLUSIVE", true},
           Case{" EXCLUSIVE", "a exclusive_x exclusive", "A EXCLUSIVE_X", true},
           Case{" ALIAS", "x alias\\y", "X ALIAS\\Y", false},
           Case{" TAG", "a tag1 tag", "A TAG1", true},
           Case{" A", "x a\xE9", "X A\xC9", false},
           Case{" A", "x a.", "X.", true},
           Case{"", " abc ", "ABC", false},
       }) {
    std::string text = c.in;
    EXPECT_EQ(RemoveWord(c.word, text), c.removed) << c.word << " '" << c.in << "'";
    EXPECT_EQ(text, c.out) << c.word << " '" << c.in << "'";
  }
}

TEST(TextTest, RemoveTextDeletesTheFirstExactMatch) {
  struct Case {
    const char* in;
    const char* word;
    const char* out;
  };
  for (const Case& c : {
           Case{"abc def abc", "abc", " def abc"}, Case{"ABC def", "abc", "ABC def"},
           Case{"abc", "", "abc"},
           Case{"0123456789abcdef", "0123456789abcXYZ", "cdef"},  // words hold 12 characters
       }) {
    std::string text = c.in;
    RemoveText(text, c.word);
    EXPECT_EQ(text, c.out) << "'" << c.in << "' - '" << c.word << "'";
  }
}

}  // namespace
}  // namespace qn

/*
 * Tests the numeric key against exact byte images, power-of-ten text, keys made from doubles,
 * orders around zero and signs, and a large random set whose key order must match numeric order;
 * the byte and double comparisons come last.
 */
#include "engine/index/num_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace qn;

// Sets only the leading bytes; the rest stay zero, as unused digit bytes in a key do.
TNumKey Bytes(std::initializer_list<int> head) {
  TNumKey key{};
  std::size_t i = 0;
  for (int b : head) key[i++] = static_cast<std::uint8_t>(b);
  return key;
}

TEST(NumKeyTest, ByteImages) {
  struct Case {
    const char* text;
    int decimals;
    TNumKey bytes;
  };
  // "  -7.50" with decimals 2 keeps three digits because its one trailing zero is fewer than 2,
  // giving 3<<2|1|0x80 = 0x8D; "100" drops two trailing zeros and takes the minimum count, giving
  // 10<<2|1 = 0x29.
  const Case cases[] = {
      {"123.45", 0, Bytes({55, 0x29, 0x12, 0x34, 0x50})},
      {"123.45", 2, Bytes({55, 0x15, 0x12, 0x34, 0x50})},
      {"0.05", 0, Bytes({51, 0x29, 0x50})},
      {"0.05", 2, Bytes({51, 0x05, 0x50})},
      {"-7", 0, Bytes({53, 0xA9, 0x70})},
      {"  -7.50", 2, Bytes({53, 0x8D, 0x75})},
      {"100", 0, Bytes({55, 0x29, 0x10})},
      {"+42", 0, Bytes({54, 0x29, 0x42})},
      {"12345678901.5", 1, Bytes({63, 0x31, 0x12, 0x34, 0x56, 0x78, 0x90, 0x15})},
      {"98765432109876543210123", 0,
       Bytes({75, 0x4D, 0x98, 0x76, 0x54, 0x32, 0x10, 0x98, 0x76, 0x54, 0x32, 0x10})},
      {"0", 0, Bytes({52, 1})},
      {"", 0, Bytes({52, 1})},
      {"-0", 0, Bytes({52, 1})},
      {"0.000", 3, Bytes({52, 1})},
      {"abc", 0, Bytes({52, 1})},
  };
  for (const Case& c : cases) EXPECT_EQ(NumKeyFromText(c.text, c.decimals), c.bytes) << c.text << " / " << c.decimals;
}

// A search text with a power of ten keys as the number it writes, not as its leading digits.
TEST(NumKeyTest, APowerOfTenMovesThePoint) {
  // Each pair must compare equal even where the digit counts differ, since only sign, exponent and
  // digits are compared.
  const std::pair<const char*, const char*> same[] = {
      {"1e+05", "100000"}, {"2E5", "200000"}, {"1e6", "1000000"}, {"-1e+05", "-100000"},
      {"1.5e-3", "0.0015"}, {"1.1e+06", "1100000"}};
  for (const auto& [power, fixed] : same) {
    const TNumKey a = NumKeyFromText(power, 0);
    const TNumKey b = NumKeyFromText(fixed, 0);
    EXPECT_EQ(CompareNumKeys(a.data(), b.data()), 0) << power << " against " << fixed;
  }
  EXPECT_EQ(NumKeyFromText("1e", 0), NumKeyFromText("1", 0)) << "no power given";
  // The exponent byte stops at 255 instead of wrapping.
  EXPECT_EQ(NumKeyFromText("1e+2000000000", 0)[0], 255) << "clamped, not overflowed";
}

TEST(NumKeyTest, FromDoubleWritesTheDecimalsFirst) {
  EXPECT_EQ(NumKeyFromDouble(123.45, 2), NumKeyFromText("123.45", 2));
  // The test expects 8.125 at two decimals to key as "8.13".
  EXPECT_EQ(NumKeyFromDouble(8.125, 2), NumKeyFromText("8.13", 2));
  // The negative value written at two decimals has no nonzero digit, so the test expects zero's
  // key with no sign bit.
  EXPECT_EQ(NumKeyFromDouble(-0.001, 2), NumKeyFromText("0", 2));
  // Fifty digits before the point give exponent 52 + 50 = 102.
  EXPECT_EQ(NumKeyFromDouble(1e300, 0)[0], 52 + 50) << "the text is cut to 50 characters";
}

TEST(NumKeyTest, EdgeOrders) {
  const TNumKey a = NumKeyFromText("123.45", 0);
  const TNumKey b = NumKeyFromText("123.45", 2);
  // Counts 10 and 5 cover the same nonzero digits, so the keys are equal.
  EXPECT_EQ(CompareNumKeys(a.data(), b.data()), 0);
  const TNumKey minus2 = NumKeyFromText("-2", 0), minus1 = NumKeyFromText("-1", 0);
  const TNumKey zero = NumKeyFromText("0", 0), one = NumKeyFromText("1", 0), tiny = NumKeyFromText("0.001", 3);
  EXPECT_EQ(CompareNumKeys(minus2.data(), minus1.data()), -1);
  EXPECT_EQ(CompareNumKeys(minus1.data(), zero.data()), -1);
  // Zero compares as exponent 0, while 0.001 has exponent 50.
  EXPECT_EQ(CompareNumKeys(zero.data(), tiny.data()), -1);
  EXPECT_EQ(CompareNumKeys(tiny.data(), one.data()), -1);
  EXPECT_EQ(CompareNumKeys(one.data(), zero.data()), 1);
  EXPECT_EQ(CompareNumKeysDesc(one.data(), zero.data()), -1);
}

// Keys of random decimal values sort as the values do.
TEST(NumKeyTest, KeyOrderIsNumericOrder) {
  // A fixed seed makes every run test the same values.
  std::mt19937_64 random(20260101);
  std::vector<long long> hundredths;
  for (int i = 0; i < 20000; ++i) {
    // Values have 1 to 15 digits, counted in hundredths, and either sign.
    const int digits = static_cast<int>(random() % 15) + 1;
    long long limit = 1;
    for (int d = 0; d < digits; ++d) limit *= 10;
    const long long v = static_cast<long long>(random() % static_cast<unsigned long long>(limit));
    hundredths.push_back(random() % 2 ? -v : v);
  }
  std::vector<TNumKey> keys;
  for (long long h : hundredths) keys.push_back(NumKeyFromDouble(static_cast<double>(h) / 100.0, 2));
  // Each neighbouring pair must compare as the integers it came from.
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const long long x = hundredths[i - 1], y = hundredths[i];
    EXPECT_EQ(CompareNumKeys(keys[i - 1].data(), keys[i].data()), (x > y) - (x < y)) << x << " vs " << y;
  }
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A sort by key alone must leave the values in nondecreasing order.
  std::sort(order.begin(), order.end(),
            [&](std::size_t i, std::size_t j) { return CompareNumKeys(keys[i].data(), keys[j].data()) < 0; });
  for (std::size_t i = 1; i < order.size(); ++i) ASSERT_LE(hundredths[order[i - 1]], hundredths[order[i]]);
}

TEST(NumKeyTest, ByteAndDoubleComparisons) {
  const std::uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 9};
  EXPECT_EQ(CompareKeyBytes(a, b, 2), 0);
  // The test expects the difference 3 - 9 at the first unequal byte.
  EXPECT_EQ(CompareKeyBytes(a, b, 3), -6);
  EXPECT_EQ(CompareKeyBytesDesc(a, b, 3), 6);
  EXPECT_EQ(CompareDoubles(1, 2), -1);
  EXPECT_EQ(CompareDoubles(2, 2), 0);
  EXPECT_EQ(CompareDoublesDesc(1, 2), 1);
}

}  // namespace

/*
 * Checks the byte and text helpers and Soundex codes against fixed inputs and their expected
 * results.
 */
#include "engine/index/key_text.h"

#include <gtest/gtest.h>

#include "engine/index/soundex.h"

namespace {

using namespace qn;

TEST(KeyTextTest, SmallRoutines) {
  // The byte \xe9 passes through unchanged, since only a-z are uppercased.
  EXPECT_EQ(UpperAscii("abc\xe9z_1"), "ABC\xe9Z_1");
  EXPECT_EQ(ZeroPad(7, 4), "0007");
  // A number already wider than the width is not cut.
  EXPECT_EQ(ZeroPad(12345, 4), "12345");
  std::uint8_t bytes[] = {'A', 'B', 'C', 'D', 'E'};
  // Swapping the first two bytes with the following three turns ABCDE into CDEAB.
  RotateBytes(bytes, 2, 3);
  EXPECT_EQ(std::string(bytes, bytes + 5), "CDEAB");
  // An empty first part leaves the bytes as they are.
  RotateBytes(bytes, 0, 5);
  EXPECT_EQ(std::string(bytes, bytes + 5), "CDEAB");
}

TEST(SoundexTest, Codes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Robert", "R163"}, {"Rupert", "R163"}, {"Tymczak", "T522"}, {"Ashcraft", "A226"},
      {"Lee", "L000"},    {"", "0000"},       {"1abc", "1120"},    {"o'brien", "O165"},
      {"Pfister", "P236"},
  };
  for (auto [text, code] : cases) EXPECT_EQ(Soundex(text), code) << text;
}

}  // namespace

#include "platform/os/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace os {
namespace {

// Code page 437, bytes 0x80-0xFF, as the printed chart shows them.
const std::string k437Chart =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌"
    "█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// The chart split into one UTF-8 string per byte.
std::vector<std::string> oemCharacters() {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < k437Chart.size();) {
    std::size_t length = 1;
    while (i + length < k437Chart.size() && (k437Chart[i + length] & 0xC0) == 0x80) ++length;
    out.push_back(k437Chart.substr(i, length));
    i += length;
  }
  return out;
}

char ch(int byte) { return static_cast<char>(byte); }

TEST(CodepageTest, OemAndAnsiAgreeOnEveryCharacterTheyShare) {
  const std::vector<std::string> oem = oemCharacters();
  ASSERT_EQ(oem.size(), 128u);
  int shared = 0;
  for (int o = 0x80; o <= 0xFF; ++o) {
    const std::string& unicode = oem[o - 0x80];
    const std::string ansi = utf8To1252(unicode);
    if (utf8From1252(ansi) != unicode) {  // 437 only: a plain ASCII stand-in or a 1252 look-alike
      EXPECT_NE(ansiToOem(oemToAnsi(ch(o))), ch(o)) << std::hex << o;
      continue;
    }
    ++shared;
    EXPECT_EQ(oemToAnsi(ch(o)), ansi[0]) << std::hex << o;
    EXPECT_EQ(ansiToOem(ansi[0]), ch(o)) << std::hex << o;
  }
  EXPECT_EQ(shared, 54);  // the 437 characters that 1252 also has

  // Every 1252 character outside the chart gets an ASCII stand-in or a 437 look-alike.
  for (int a = 0x80; a <= 0xFF; ++a) {
    const std::string unicode = utf8From1252(std::string(1, ch(a)));
    if (k437Chart.find(unicode) == std::string::npos) {
      EXPECT_NE(oemToAnsi(ansiToOem(ch(a))), ch(a)) << std::hex << a;
    }
  }
  for (int b = 0; b < 0x80; ++b) {
    EXPECT_EQ(oemToAnsi(ch(b)), ch(b));
    EXPECT_EQ(ansiToOem(ch(b)), ch(b));
  }
}

TEST(CodepageTest, KnownTranslations) {
  const struct {
    int oem, ansi;
  } pairs[] = {{0x82, 0xE9}, {0x84, 0xE4}, {0x96, 0xFB}, {0x80, 0xC7}, {0xE1, 0xDF}, {0xFF, 0xA0}};
  for (const auto& p : pairs) {
    EXPECT_EQ(oemToAnsi(ch(p.oem)), ch(p.ansi));
    EXPECT_EQ(ansiToOem(ch(p.ansi)), ch(p.oem));
  }
  // Best fits one way only.
  EXPECT_EQ(oemToAnsi("\xC9\xCD\xBB\xBA\xC4\xB3\xC5"), "+-+|-|+");
  EXPECT_EQ(ansiToOem("\xC0\xD5\xE3\xFD\x93x\x94\x96\x81"), "AOay\"x\"-?");
  EXPECT_EQ(ansiToOem("Caf\xE9"), "Caf\x82");
  EXPECT_EQ(oemToAnsi("Caf\x82"), "Caf\xE9");
}

TEST(CodepageTest, CaseOf1252Letters) {
  const std::string lower = utf8To1252("abcdefghijklmnopqrstuvwxyzàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ");
  const std::string upper = utf8To1252("ABCDEFGHIJKLMNOPQRSTUVWXYZÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ");
  ASSERT_EQ(lower.size(), upper.size());
  ASSERT_EQ(lower.find('?'), std::string::npos);
  EXPECT_EQ(upper1252(lower), upper);
  EXPECT_EQ(lower1252(upper), lower);
  EXPECT_EQ(upper1252(upper), upper);
  EXPECT_EQ(lower1252(lower), lower);

  const std::set<char> cased(lower.begin(), lower.end());
  const std::set<char> capitals(upper.begin(), upper.end());
  const std::string caseless = utf8To1252("ßµƒªº");
  for (int b = 0; b < 256; ++b) {
    const char c = ch(b);
    if (!cased.count(c)) {
      EXPECT_EQ(upper1252(c), c) << std::hex << b;
    }
    if (!capitals.count(c)) {
      EXPECT_EQ(lower1252(c), c) << std::hex << b;
    }
    const bool letter =
        cased.count(c) || capitals.count(c) || caseless.find(c) != std::string::npos;
    EXPECT_EQ(isAlpha1252(c), letter) << std::hex << b;
  }
  EXPECT_EQ(upper1252(utf8To1252("Straße, café ÷ 2")), utf8To1252("STRAßE, CAFÉ ÷ 2"));
}

TEST(CodepageTest, Utf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += ch(b);
  const std::string utf8 = utf8From1252(all);
  EXPECT_EQ(utf8To1252(utf8), all);
  EXPECT_EQ(utf8.size(), 128u + 2 * 111u + 3 * 17u);  // 17 of 0x80-0x9F take three bytes

  EXPECT_EQ(utf8From1252("\x80\x81\xE9\x9F"), "€\u0081éŸ");
  const struct {
    const char* utf8;
    const char* ansi;
  } cases[] = {
      {"Fa\xC3\xA7" "ade \xE2\x80\x93 \xE2\x82\xAC", "Fa\xE7" "ade \x96 \x80"},
      {"日本", "??"},                        // no 1252 form
      {"\xF0\x9F\x98\x80!", "?!"},           // four-byte sequence
      {"A\x80" "B", "A?B"},                  // stray continuation byte
      {"\xFF\xFE", "??"},                    // bytes that never start a sequence
      {"\xC0\xAF", "??"},                    // overlong '/'
      {"\xE0\x80\xAF", "???"},               // overlong, three bytes
      {"\xED\xA0\x80", "???"},               // surrogate
      {"\xF4\x90\x80\x80", "????"},          // above U+10FFFF
      {"\xE2\x82" "A", "?A"},                // cut short
      {"\xE2\x82", "?"},                     // cut short at the end
      {"\xC2\x80", "?"},                     // U+0080: not a 1252 character
      {"\xC2\x8D", "\x8D"},                  // U+008D: 1252's undefined byte 0x8D
  };
  for (const auto& c : cases) EXPECT_EQ(utf8To1252(c.utf8), c.ansi) << c.utf8;
}

}  // namespace
}  // namespace os

#include "platform/os/codepage.h"

#include <array>
#include <cstddef>

namespace os {
namespace {

// Code page 437 -> Windows-1252 for bytes 0x80-0xFF; 0-127 are ASCII in both. A 437
// character goes to the 1252 byte of the same Unicode character; the rest get a look-alike:
// box drawing to '-', '|' or '+', shades and blocks to '#', Greek and maths signs to a
// similar ASCII letter.
constexpr std::array<unsigned char, 128> kOemToAnsi = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x50, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x23, 0x23, 0x23, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x23, 0x23, 0x23, 0x23, 0x23,
    0x61, 0xDF, 0x47, 0x70, 0x53, 0x73, 0xB5, 0x74, 0x46, 0x54, 0x4F, 0x64, 0x38, 0x66, 0x65, 0x6E,
    0x3D, 0xB1, 0x3E, 0x3C, 0x7C, 0x7C, 0xF7, 0x7E, 0xB0, 0xB7, 0xB7, 0x76, 0x6E, 0xB2, 0x23, 0xA0,
};

// Windows-1252 -> code page 437 for bytes 0x80-0xFF, the same way round. Accented letters
// 437 lacks lose their accent, typographic quotes and dashes become ASCII, and what has no
// likeness (the five undefined bytes, currency, section and pilcrow signs, three quarters)
// becomes '?'.
constexpr std::array<unsigned char, 128> kAnsiToOem = {
    0x45, 0x3F, 0x2C, 0x9F, 0x22, 0x2E, 0x2B, 0x2B, 0x5E, 0x25, 0x53, 0x3C, 0x4F, 0x3F, 0x5A, 0x3F,
    0x3F, 0x27, 0x27, 0x22, 0x22, 0xF9, 0x2D, 0x2D, 0x7E, 0x54, 0x73, 0x3E, 0x6F, 0x3F, 0x7A, 0x59,
    0xFF, 0xAD, 0x9B, 0x9C, 0x3F, 0x9D, 0x7C, 0x3F, 0x22, 0x63, 0xA6, 0xAE, 0xAA, 0x2D, 0x52, 0x2D,
    0xF8, 0xF1, 0xFD, 0x33, 0x27, 0xE6, 0x3F, 0xFA, 0x2C, 0x31, 0xA7, 0xAF, 0xAC, 0xAB, 0x3F, 0xA8,
    0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x99, 0x78, 0x4F, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x54, 0xE1,
    0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x64, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0xF6, 0x6F, 0x97, 0xA3, 0x96, 0x81, 0x79, 0x74, 0x98,
};

// Unicode of 1252 bytes 0x80-0x9F; the rest of 1252 is Latin-1. The five bytes 1252 leaves
// undefined stand for the C1 control of the same number, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kUnicodeOf80To9F = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

unsigned char byte(char c) { return static_cast<unsigned char>(c); }

char translate(const std::array<unsigned char, 128>& high, char c) {
  return byte(c) < 0x80 ? c : static_cast<char>(high[byte(c) - 0x80]);
}

template <typename Map>
std::string mapEach(std::string_view text, Map map) {
  std::string out(text);
  for (char& c : out) c = map(c);
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char ansiFromUnicode(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kUnicodeOf80To9F.size(); ++i)
    if (kUnicodeOf80To9F[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

// Decodes one UTF-8 sequence at text[pos] and advances pos. An invalid or cut-off sequence
// (overlong forms and surrogates included) yields U+FFFD and consumes its longest valid
// prefix, so each broken sequence costs one replacement.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
  constexpr char32_t kBad = 0xFFFD;
  const unsigned char lead = byte(text[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kBad;
  }
  for (int i = 0; i < extra; ++i, low = 0x80, high = 0xBF) {
    if (pos >= text.size()) return kBad;
    const unsigned char next = byte(text[pos]);
    if (next < low || next > high) return kBad;
    cp = (cp << 6) | (next & 0x3F);
    ++pos;
  }
  return cp;
}

}  // namespace

char oemToAnsi(char c) { return translate(kOemToAnsi, c); }
char ansiToOem(char c) { return translate(kAnsiToOem, c); }
std::string oemToAnsi(std::string_view text) {
  return mapEach(text, [](char c) { return oemToAnsi(c); });
}
std::string ansiToOem(std::string_view text) {
  return mapEach(text, [](char c) { return ansiToOem(c); });
}

// 1252 puts most capitals 0x20 below their small letters, like ASCII; Š, Œ, Ž and Ÿ sit
// apart. ß and µ have no capital in 1252 and stay.
char upper1252(char c) {
  const unsigned char b = byte(c);
  if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
    return static_cast<char>(b - 0x20);
  switch (b) {
    case 0x9A: case 0x9C: case 0x9E: return static_cast<char>(b - 0x10);
    case 0xFF: return static_cast<char>(0x9F);
    default: return c;
  }
}

char lower1252(char c) {
  const unsigned char b = byte(c);
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
    return static_cast<char>(b + 0x20);
  switch (b) {
    case 0x8A: case 0x8C: case 0x8E: return static_cast<char>(b + 0x10);
    case 0x9F: return static_cast<char>(0xFF);
    default: return c;
  }
}

std::string upper1252(std::string_view text) {
  return mapEach(text, [](char c) { return upper1252(c); });
}
std::string lower1252(std::string_view text) {
  return mapEach(text, [](char c) { return lower1252(c); });
}

// Letters are the characters with a case partner, plus the caseless ones: ß, µ, ƒ, ª and º.
bool isAlpha1252(char c) {
  switch (byte(c)) {
    case 0xDF: case 0xB5: case 0x83: case 0xAA: case 0xBA: return true;
    default: return upper1252(c) != c || lower1252(c) != c;
  }
}

std::string utf8From1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const unsigned char b = byte(c);
    appendUtf8(out, b >= 0x80 && b < 0xA0 ? kUnicodeOf80To9F[b - 0x80] : char32_t{b});
  }
  return out;
}

std::string utf8To1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out += ansiFromUnicode(decodeUtf8(text, pos));
  return out;
}

std::string pathText(const std::filesystem::path& path) { return utf8To1252(path.native()); }

}  // namespace os

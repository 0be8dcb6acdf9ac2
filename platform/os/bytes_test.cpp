/*
 * Checks the little-endian helpers byte by byte, at unaligned offsets and each width tested, with
 * guard bytes around every write.
 */
#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Low byte first, at any offset, and a put and a get of any width give the value back.
TEST(Bytes, LittleEndianAtAnyOffsetAndWidth) {
  // The 0xFF at both ends would show in any result read one byte off.
  const std::array<std::uint8_t, 6> stored{0xFF, 0x78, 0x56, 0x34, 0x12, 0xFF};
  EXPECT_EQ(os::get16(&stored[1]), 0x5678);
  EXPECT_EQ(os::get32(&stored[1]), 0x12345678u);
  EXPECT_EQ(os::getLE(&stored[2], 3), 0x123456u);

  struct Case {
    std::uint64_t value;
    int width;
  };
  for (const Case& c : {Case{0xAB, 1}, {0xFFFF, 2}, {0x80000001, 4}, {0x0102030405060708, 8}}) {
    std::array<std::uint8_t, 10> buffer{};
    // 0xEE guards the bytes around the write; a wider store would overwrite one.
    buffer.fill(0xEE);
    os::putLE(&buffer[1], c.value, c.width);
    EXPECT_EQ(buffer[1], c.value & 0xFF) << c.width;
    EXPECT_EQ(os::getLE(&buffer[1], c.width), c.value) << c.width;
    EXPECT_EQ(buffer[0], 0xEE) << "nothing before";
    EXPECT_EQ(buffer[static_cast<std::size_t>(1 + c.width)], 0xEE) << "nothing after";
  }
  std::array<std::uint8_t, 4> word{};
  os::put32(word.data(), 0xDEADBEEF);
  EXPECT_EQ(word, (std::array<std::uint8_t, 4>{0xEF, 0xBE, 0xAD, 0xDE}));
  // put16 replaces only the low two bytes, keeping 0xDEAD from put32.
  os::put16(word.data(), 0x0102);
  EXPECT_EQ(os::get32(word.data()), 0xDEAD0102u);
}

}  // namespace

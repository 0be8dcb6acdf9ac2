/*
 * Checks the headers that CreateMemoFile writes for each of the three versions against byte images
 * built by hand. It then checks encode and decode round trips, with worked values, for the
 * headers, the block headers, the free runs and the small helpers.
 */
#include "engine/storage/memo_format.h"

#include <fstream>
#include <iterator>

#include "engine/storage/dbf.h"
#include "tests/file_bytes.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using namespace qn::memo;
using Bytes = std::vector<std::uint8_t>;

TEST(MemoFormatTest, HeadersAsTheTableCreatesThem) {
  testing_support::ScratchDir dir;
  struct Case {
    std::uint8_t type;
    Bytes encoded;
  };
  // dBase III: next free block 1, zeros, and the end mark at byte 512.
  Bytes dbt3(513, 0);
  dbt3[0] = 1;
  dbt3[512] = 0x1A;
  // FoxPro: big-endian next free block 1 and block size 512, zeros to 512 bytes.
  Bytes newFpt(512, 0);
  newFpt[3] = 1;
  // 512 is 0x0200, so the big-endian block size puts 2 in byte 6 and 0 in byte 7.
  newFpt[6] = 2;
  // The dBase IV image expects next free block 1, CLIENTS NUL-padded at bytes 8..15, the mark 02
  // 01, and block size 512 stored as 00 02.
  const Case cases[] = {
      {0x83, dbt3},
      {0x8B, Bytes{1, 0, 0, 0, 0, 0, 0, 0, 'C', 'L', 'I', 'E', 'N', 'T', 'S', 0, 0, 0, 2, 1, 0, 2, 0, 0}},
      {0xF5, newFpt},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("CLIENTS." + ExtensionOf(FormatOfVersion(c.type)));
    CreateMemoFile(path, c.type, 512, "test");
    EXPECT_EQ(testing_support::ReadFileBytes(path), c.encoded) << int(c.type);
  }
  // The 10-character name is cut to 8, and 1024 is stored as 00 04 at bytes 20..21.
  const Bytes dbt4 = Dbt4Header{7, "LONGERNAME", 1024}.Encode();
  EXPECT_EQ(dbt4, (Bytes{7, 0, 0, 0, 0, 0, 0, 0, 'L', 'O', 'N', 'G', 'E', 'R', 'N', 'A', 0, 0, 2, 1, 0, 4, 0, 0}));
  const auto decoded = Dbt4Header::Decode(std::span<const std::uint8_t, kDbt4HeaderSize>(dbt4.data(), kDbt4HeaderSize));
  EXPECT_EQ(decoded.nextFree, 7u);
  EXPECT_EQ(decoded.name, "LONGERNA");
  EXPECT_EQ(decoded.blockSize, 1024);
  const Bytes fpt = FptHeader{0x01020304, 64}.Encode();
  // Only the first 8 bytes are compared. Block size 64 appears as 00 40 at bytes 6 and 7.
  EXPECT_EQ(Bytes(fpt.begin(), fpt.begin() + 8), (Bytes{1, 2, 3, 4, 0, 0, 0, 64}));
  const auto fptDecoded = FptHeader::Decode(std::span<const std::uint8_t, kFptReadSize>(fpt.data(), kFptReadSize));
  EXPECT_EQ(fptDecoded.nextFree, 0x01020304u);
  EXPECT_EQ(fptDecoded.blockSize, 64);
}

TEST(MemoFormatTest, BlockHeadersAndFreeRuns) {
  EXPECT_EQ(Dbt4BlockHeader{13}.Encode(), (std::array<std::uint8_t, 8>{0xFF, 0xFF, 8, 0, 13, 0, 0, 0}));
  EXPECT_EQ(Dbt4BlockHeader::Decode(Dbt4BlockHeader{0x12345}.Encode())->totalLength, 0x12345u);
  // Text beginning with Hello lacks the FF FF 08 00 mark, so Decode returns nothing.
  EXPECT_FALSE(Dbt4BlockHeader::Decode(std::array<std::uint8_t, 8>{'H', 'e', 'l', 'l', 'o', 0x1A, 0, 0}));
  // 300 is 0x012C, which gives the bytes 1 and 44.
  EXPECT_EQ((FptBlockHeader{1, 300}.Encode()), (std::array<std::uint8_t, 8>{0, 0, 0, 1, 0, 0, 1, 44}));
  // 70000 needs more than 16 bits, so this checks all four length bytes.
  EXPECT_EQ(FptBlockHeader::Decode(FptBlockHeader{0, 70000}.Encode()).length, 70000u);
  EXPECT_EQ((FreeRun{9, 3}.Encode()), (std::array<std::uint8_t, 8>{9, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(EncodeNextFree(Format::FoxPro, 8), (std::array<std::uint8_t, 4>{0, 0, 0, 8}));
  EXPECT_EQ(EncodeNextFree(Format::DBase3, 8), (std::array<std::uint8_t, 4>{8, 0, 0, 0}));
  // 0x03 is none of the three memo versions, so the result comes from MemoType. The test expects
  // DBase4.
  EXPECT_EQ(FormatOfVersion(0x03), Format::DBase4);
  EXPECT_EQ(BlocksFor(512, 512), 1u);
  // This is ceiling division: 513 bytes spill one byte into a second block.
  EXPECT_EQ(BlocksFor(513, 512), 2u);
  // A negative memo number names the same block as its absolute value.
  EXPECT_EQ(BlockOf(-5), 5u);
}

}  // namespace

/*
 * Checks the memo stream through whole-memo writes and reads on a fresh NAME/NOTES table for each
 * memo format. It covers round trips, seeks, OEM translation, an empty write and filter chunking.
 */
#include "engine/storage/memo_stream.h"

#include "engine/storage/memo.h"
#include "engine/storage/memo_testing.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace {

using namespace qn;
using memo_testing::readMemo;
using memo_testing::writeMemo;

class MemoStreamTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AnsiTables = true;
    StartMemo();
  }
  void use(memo::Format format) {
    // The area is closed first so that one test can switch between formats.
    CloseArea();
    // Each format gets its own table, named after the format's numeric value.
    const std::string path = dir.file(std::to_string(static_cast<int>(format)) + ".dbf");
    memo_testing::createMemoTable(path, format);
    USE(path);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  }
};

TEST_F(MemoStreamTest, RoundTripsInEveryFormat) {
  // The texts cover a short memo, one just under a block, one spanning several blocks with CRLF,
  // and one with a byte above 0x7F.
  const std::string texts[] = {"short", std::string(512 - 8, 'x'), std::string(3000, 'y') + "\r\nend", "caf\xe9"};
  for (auto format : {memo::Format::DBase3, memo::Format::DBase4, memo::Format::FoxPro}) {
    use(format);
    std::vector<std::int32_t> blocks;
    for (const auto& text : texts) blocks.push_back(writeMemo(text));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_GT(blocks[i], 0);
      EXPECT_EQ(readMemo(blocks[i]), texts[i]) << int(format) << " memo " << i;
    }
    EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
  }
}

TEST_F(MemoStreamTest, SeeksFromEachOrigin) {
  use(memo::Format::DBase3);
  const std::int32_t block = writeMemo("0123456789");
  ASSERT_EQ(CreateBlobDescriptor(false, block, BlobMode::Read), block);
  EXPECT_EQ(SeekBlobStream(0, 2), 10);  // the length, found at the end mark
  // The seeks trace as follows: end minus 3 gives 7, start plus 2 gives 2, and current plus 3
  // gives 5. Reading three bytes from 5 then gives "567".
  EXPECT_EQ(SeekBlobStream(-3, 2), 7);
  EXPECT_EQ(SeekBlobStream(2, 0), 2);
  EXPECT_EQ(SeekBlobStream(3, 1), 5);
  std::uint8_t buffer[3];
  EXPECT_EQ(ReadBlobStream(buffer), 3u);
  EXPECT_EQ(std::string(buffer, buffer + 3), "567");
  // From position 8, moving by -20 gives -12, which is clamped to 0.
  EXPECT_EQ(SeekBlobStream(-20, 1), 0);
  EXPECT_EQ(SeekBlobStream(4, 7), 0);  // an unknown origin keeps the position
  DestroyBlobDescriptor();
  // After the access ends the mode is neither Read nor Write, so the seek answers 0.
  EXPECT_EQ(SeekBlobStream(0, 2), 0);  // no access
}

TEST_F(MemoStreamTest, OemTextIsTranslatedUnlessTheFirstPieceHoldsAZero) {
  use(memo::Format::DBase4);
  const std::int32_t text = writeMemo("caf\xe9", true);
  EXPECT_EQ(readMemo(text), "caf\x82");  // stored in code page 437
  EXPECT_EQ(readMemo(text, true), "caf\xe9");
  // Because the first piece holds a zero, nothing is translated on either the write or the read.
  const std::string binary("\xe9\0\xe9", 3);
  const std::int32_t blob = writeMemo(binary, true);
  EXPECT_EQ(readMemo(blob), binary);
  EXPECT_EQ(readMemo(blob, true), binary);
}

TEST_F(MemoStreamTest, AWriteOfNothingStoresNothing) {
  use(memo::Format::DBase4);
  const auto size = [&] { return std::filesystem::file_size(dir.file("139.DBT")); };
  const auto before = size();
  // The empty write still answers the end-of-file block 1, and the next write gets that same
  // block.
  EXPECT_EQ(writeMemo(""), 1);
  EXPECT_EQ(size(), before) << "no block header, and no padding up to the first block";
  EXPECT_EQ(writeMemo("after"), 1);
}

TEST_F(MemoStreamTest, FiltersSeeTheStoredTextInChunksFromItsStart) {
  use(memo::Format::DBase4);
  std::vector<std::size_t> pieces;
  // A filter that turns every byte around (its own inverse) and notes its pieces.
  Area()->writeFilter = [&](std::uint8_t* data, std::size_t length) {
    pieces.push_back(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(~data[i]);
  };
  Area()->readFilter = Area()->writeFilter;
  const std::string text(1300, 'q');
  const std::int32_t block = writeMemo(text);
  // The 1300 bytes reach the filter as 512 + 512 + 276, counted from the text's start.
  EXPECT_EQ(pieces, (std::vector<std::size_t>{512, 512, 276}));
  EXPECT_EQ(readMemo(block), text);
  Area()->readFilter = nullptr;
  // Without the read filter the stored bytes come back inverted, which shows the write filter ran
  // on the stored text.
  EXPECT_EQ(readMemo(block), std::string(1300, static_cast<char>(~'q')));
}

}  // namespace

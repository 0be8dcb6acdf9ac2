// A dBase IV memo header that the file cannot hold (a block size no dBase writes, a next
// free block far beyond the end): the first memo write must not pad the file to hundreds of
// megabytes. It is refused with the damaged-file error, and the file keeps its size.
#include <filesystem>
#include <fstream>

#include "engine/storage/memo.h"
#include "engine/storage/memo_testing.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace {

using namespace qn;
namespace fs = std::filesystem;

constexpr std::uint16_t kDamagedFile = 1003;

class DamagedMemoHeaderTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AnsiTables = true;
    StartMemo();
  }
};

TEST_F(DamagedMemoHeaderTest, TheFirstWriteIsRefusedAndTheFileDoesNotGrow) {
  const struct {
    const char* what;
    std::uint16_t blockSize;
    std::uint32_t nextFree;
  } cases[] = {
      // As a fuzz run found it: a 50 KB file grew to 439 MB.
      {"a block size no dBase writes, a far next free block", 27242, 16000},
      {"a valid block size, a next free block that would pad by hundreds of megabytes", 27200, 16000},
      {"the usual block size, a next free block far past any cut", 512, 600000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = dir.file(std::string("damaged") + std::to_string(c.blockSize) + ".dbf");
    memo_testing::createMemoTable(table, memo::Format::DBase4);
    const fs::path dbt = ForceExt(table, memo::ExtensionOf(memo::Format::DBase4));
    {
      memo::Dbt4Header header;
      header.blockSize = c.blockSize;
      header.nextFree = c.nextFree;
      header.name = "damaged";
      const std::vector<std::uint8_t> bytes = header.Encode();
      std::fstream file(dbt, std::ios::in | std::ios::out | std::ios::binary);
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::resize_file(dbt, 50 * 1024);
    ErrorCode = 0;
    USE(table);
    if (ErrorCode == 0) memo_testing::writeMemo("a note");
    EXPECT_EQ(ErrorCode, kDamagedFile);
    ErrorCode = 0;
    CloseAll();
    EXPECT_EQ(fs::file_size(dbt), 50u * 1024);
  }
}

}  // namespace

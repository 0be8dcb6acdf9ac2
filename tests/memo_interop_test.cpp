// Memo files checked against readers and writers nobody here wrote: Debian's python3-dbfread
// reads what we write, and we read what python3-dbf writes.
#include "engine/storage/field_access.h"
#include "engine/storage/memo.h"
#include "engine/storage/memo_testing.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace {

using namespace qn;
using testing_support::runPython;

class MemoInteropTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AnsiTables = true;
    StartMemo();
  }
  // NAME=NOTES per record as dbfread sees them, the memo's text in Python's repr.
  std::string readWithDbfread(const std::string& path) {
    int status = 0;
    const std::string out = runPython(
        "import dbfread\n"
        "for r in dbfread.DBF(" + testing_support::pythonQuote(path) + ", encoding='cp1252', char_decode_errors='strict'):\n"
        "    print(r['NAME'] + '=' + repr(r['NOTES']))\n",
        status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
};

const std::string kTexts[] = {"first note", std::string(700, 'x') + "\r\nline two", "caf\xe9 cr\xe8me"};
const char kExpected[] =
    "one='first note'\n"
    "two='" "%s" "\\r\\nline two'\n"
    "three='café crème'\n";

std::string expected() {
  std::string text = kExpected;
  return text.replace(text.find("%s"), 2, std::string(700, 'x'));
}

TEST_F(MemoInteropTest, DbfreadReadsOurDbaseIIIAndFoxProMemos) {
  for (auto format : {memo::Format::DBase3, memo::Format::FoxPro}) {
    const std::string path = dir.file(std::to_string(static_cast<int>(format)) + ".dbf");
    memo_testing::createMemoTable(path, format);
    USE(path);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    const char* names[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(testing_support::appendRecord({names[i], std::to_string(memo_testing::writeMemo(kTexts[i]))}));
    }
    CloseArea();
    EXPECT_EQ(readWithDbfread(path), expected()) << int(format);
  }
}

// dbfread takes a dBase IV block's length word for the text's length, which counts the 8
// header bytes too: it hands back the text and the 8 bytes after it (fewer at the end of
// the file).
TEST_F(MemoInteropTest, DbfreadOnOurDbaseIVMemos) {
  const std::string path = dir.file("four.dbf");
  memo_testing::createMemoTable(path, memo::Format::DBase4);
  USE(path);
  ASSERT_TRUE(testing_support::appendRecord({"one", std::to_string(memo_testing::writeMemo("first note"))}));
  ASSERT_TRUE(testing_support::appendRecord({"two", std::to_string(memo_testing::writeMemo("second"))}));
  CloseArea();
  EXPECT_EQ(readWithDbfread(path),
            "one='first note\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00'\n"
            "two='second'\n");
}

TEST_F(MemoInteropTest, WeReadMemosWrittenByPythonDbf) {
  for (const std::string kind : {"db3", "fp"}) {
    const std::string path = dir.file(kind + ".dbf");
    int status = 0;
    const std::string out = runPython(
        "import dbf\n"
        "t = dbf.Table(" + testing_support::pythonQuote(path) + ", 'NAME C(10); NOTES M', dbf_type='" + kind +
        "', codepage='cp1252')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('one', 'first note'))\n"
        "t.append(('two', 'x' * 700 + '\\r\\nline two'))\n"
        "t.append(('three', 'caf\\xe9 cr\\xe8me'))\n"
        "t.append(('four', ''))\n"
        "t.close()\n",
        status);
    ASSERT_EQ(status, 0) << out;
    USE(path);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    const std::string texts[] = {kTexts[0], kTexts[1], kTexts[2], ""};
    for (int record = 1; record <= 4; ++record) {
      GO(record);
      const std::int32_t block = SlotInt(FieldAddress(2));
      EXPECT_EQ(memo_testing::readMemo(block), texts[record - 1]) << kind << " record " << record;
    }
    // A memo we add goes after theirs, and they read it back.
    ASSERT_TRUE(testing_support::appendRecord({"five", std::to_string(memo_testing::writeMemo("ours"))}));
    CloseArea();
    const std::string check = runPython(
        "import dbf\n"
        "t = dbf.Table(" + testing_support::pythonQuote(path) + ")\n"
        "t.open(dbf.READ_ONLY)\n"
        "print('|'.join(str(r.notes).strip() for r in t))\n",
        status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check, "first note|" + std::string(700, 'x') + "\r\nline two|caf\xc3\xa9 cr\xc3\xa8me||ours\n") << kind;
  }
}

}  // namespace

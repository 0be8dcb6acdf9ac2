// A table component's post, in each of its shapes (a plain field, a key, a memo): a writer
// killed before any one of its writes leaves the record old or new as a whole and every tag
// equal to a rebuild; and its writes and syncs come in the order that keeps the files so
// after a power cut as well, which a trace of the post shows.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/dataset/dataset_testing.h"
#include "engine/dataset/qn_table.h"
#include "tests/mdx_checker.h"

namespace {

struct Row {
  std::string name;
  std::string hours;
  std::string notes;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.name << "|" << row.hours << "|" << row.notes.substr(0, 20) << "(" << row.notes.size() << ")";
}

const std::vector<Row> kRows = {{"ANNA", "1.5", "note of anna"}, {"BERT", "2.25", "note of bert"},
                                {"CARL", "3", "note of carl"}};

// The post of each shape turns the second row into this.
struct Shape {
  const char* name;
  Row after;
};
const std::vector<Shape> kShapes = {
    {"field", {"BERT", "7.75", "note of bert"}},
    {"key", {"ZORA", "2.25", "note of bert"}},
    {"memo", {"BERT", "2.25", std::string(700, 'n') + " the new note"}},
};

class PostCrashTest : public dataset_testing::IndexedDatasetTest {
 protected:
  static void open(qn::TQnTable& table, const std::string& folder) {
    table.SetTable(folder, "NOTES.dbf");
    table.DbfFields = {"name,C,10,0", "hours,N,8,2", "notes,M,10,0"};
    table.IndexList = {"NAME,F,F,NAME", ""};
    table.Open();
  }
  static void set(qn::TQnTable& table, const Row& row) {
    table.FieldByName("NAME").SetAsString(row.name);
    table.FieldByName("HOURS").SetAsString(row.hours);
    table.FieldByName("NOTES").SetAsString(row.notes);
  }
  // A new folder with the table of kRows.
  std::string fixture(const std::string& name) {
    const std::string folder = dir.file(name);
    std::filesystem::create_directories(folder);
    qn::TQnTable table("TblNotes");
    open(table, folder);
    for (const Row& row : kRows) {
      table.Append();
      set(table, row);
      table.Post();
    }
    return folder;
  }
  static std::vector<Row> rows(const std::string& folder) {
    qn::TQnTable table("TblReader");
    open(table, folder);
    table.SetIndexName("");
    std::vector<Row> read;
    for (table.First(); !table.Eof(); table.Next())
      read.push_back({table.FieldByName("NAME").AsString(), table.FieldByName("HOURS").AsString(),
                      table.FieldByName("NOTES").AsString()});
    return read;
  }
  // The NAME tag holds exactly the rows' names, each with its record.
  static void expectTagOf(const std::string& folder, const std::vector<Row>& read) {
    std::vector<testing_support::MdxEntry> wanted;
    for (std::size_t i = 0; i < read.size(); ++i) {
      std::string key = read[i].name;
      key.resize(10, ' ');
      wanted.push_back({key, static_cast<std::uint32_t>(i + 1)});
    }
    const auto bytes = [](const std::string& a, const std::string& b) { return a.compare(b); };
    EXPECT_EQ(testing_support::Sorted(testing_support::CheckMdxTag(folder + "/NOTES.MDX", "NAME", bytes)),
              testing_support::Sorted(wanted));
  }
  // Runs the post of `shape` in a child of this test, under `wrapper`; its exit status.
  int postInChild(const std::string& folder, const std::string& shape, const std::vector<std::string>& wrapper) {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                             std::string(".") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return testing_support::waitChild(testing_support::startChild(test, shape, {folder}, wrapper));
  }
  // In the child: opens the table shared and posts the second row's new values.
  static void childPost() {
    const auto shape = std::find_if(kShapes.begin(), kShapes.end(),
                                    [](const Shape& s) { return s.name == testing_support::childRole(); });
    qn::TQnTable table("TblNotes");
    open(table, testing_support::childArgs().at(0));
    table.SetIndexName("");
    table.First();
    table.Next();
    table.Edit();
    set(table, shape->after);
    table.Post();
    std::_Exit(0);
  }
  static bool straceWorks() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }
};

TEST_F(PostCrashTest, AWriterKilledBeforeAnyWriteOfItsPostLeavesTheRecordWholeAndTheTagsRebuilt) {
  if (!testing_support::childRole().empty()) childPost();
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  for (const Shape& shape : kShapes) {
    int write = 1;
    for (;; ++write) {
      ASSERT_LT(write, 100) << shape.name << ": the post never finished";
      SCOPED_TRACE(std::string(shape.name) + " post killed before write " + std::to_string(write));
      const std::string folder = fixture(std::string(shape.name) + std::to_string(write));
      // Only the writes of the table's three files count (not the semaphore file's).
      const int exitStatus =
          postInChild(folder, shape.name,
                      {"strace", "-qq", "-o", "/dev/null", "-P", folder + "/NOTES.dbf", "-P", folder + "/NOTES.DBT", "-P",
                       folder + "/NOTES.MDX", "-e", "trace=pwrite64", "-e",
                       "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(write)});
      const std::vector<Row> read = rows(folder);
      ASSERT_EQ(read.size(), kRows.size());
      EXPECT_EQ(read[0], kRows[0]);
      EXPECT_TRUE(read[1] == kRows[1] || read[1] == shape.after) << read[1];
      EXPECT_EQ(read[2], kRows[2]);
      expectTagOf(folder, read);
      if (exitStatus == 0) {
        EXPECT_EQ(read[1], shape.after);
        break;
      }
      ASSERT_EQ(exitStatus, 128 + 9);
    }
    EXPECT_GT(write, 2) << shape.name << ": the writer was stopped before too few of its writes";
  }
}

// After a power cut a file keeps any of the writes not yet synced. So: the index's update
// mark is on disk before the table is written and goes only once the table is; a memo is on
// disk before the record names it, and an old memo goes back only once the record naming
// the new one is.
TEST_F(PostCrashTest, EveryPostSyncsWhatAPowerCutWouldOtherwiseLeaveTorn) {
  if (!testing_support::childRole().empty()) childPost();
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string folder = fixture(std::string("trace-") + shape.name);
    const std::string trace = folder + ".trace";
    ASSERT_EQ(postInChild(folder, shape.name,
                          {"strace", "-qq", "-y", "-o", trace, "-e", "trace=pwrite64,fdatasync,fsync"}),
              0);
    std::map<std::string, int> unsynced;  // by extension: writes not yet synced
    bool markUnsynced = false, recordWritten = false;
    int checked = 0;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      // pwrite64(5</folder/NOTES.MDX>, "QnUp", 4, 48) = 4
      const std::size_t open = line.find('<'), close = line.find('>', open);
      if (open == std::string::npos || close == std::string::npos) continue;
      const std::string path = line.substr(open + 1, close - open - 1);
      std::string ext = path.substr(path.rfind('.') + 1);
      for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::string rest = line.substr(close + 1);
      if (!line.starts_with("pwrite64(")) {
        unsynced[ext] = 0;
        if (ext == "MDX") markUnsynced = false;
        continue;
      }
      if (ext == "DBF") {
        EXPECT_FALSE(markUnsynced) << "the table was written before the index's mark was on disk: " << line;
        EXPECT_EQ(unsynced["DBT"], 0) << "the record was written before its memo was on disk: " << line;
        recordWritten = true;
        ++checked;
      } else if (ext == "MDX" && rest.find("\"QnUp\", 4, 48)") != std::string::npos) {
        markUnsynced = true;
      } else if (ext == "MDX" && (rest.find(R"("\0\0\0\0", 4, 48))") != std::string::npos ||
                                  rest.find(", 2048, 0)") != std::string::npos)) {
        EXPECT_EQ(unsynced["DBF"], 0) << "the index's mark went before the table was on disk: " << line;
        ++checked;
      } else if (ext == "DBT" && recordWritten) {
        EXPECT_EQ(unsynced["DBF"], 0) << "a memo went back before the record that left it was on disk: " << line;
        ++checked;
      }
      ++unsynced[ext];
    }
    EXPECT_GE(checked, 1) << "the trace shows none of the post's writes";
    for (const char* ext : {"DBF", "DBT", "MDX"}) EXPECT_EQ(unsynced[ext], 0) << ext << " was left unsynced";
  }
}

}  // namespace

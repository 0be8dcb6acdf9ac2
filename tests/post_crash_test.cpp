// A table component's post, in each of its shapes (a plain field, a key, a memo): a writer
// killed before any one of its writes leaves the record old or new as a whole and every tag
// equal to a rebuild; and its writes and syncs come in the order that keeps the files so
// after a power cut as well, which a trace of the post shows.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "engine/dataset/dataset_testing.h"
#include "engine/dataset/qn_table.h"
#include "engine/index/mdx_format.h"
#include "engine/storage/memo_post_log.h"
#include "tests/file_bytes.h"
#include "tests/mdx_checker.h"

namespace {

using testing_support::ReadWholeFile;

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

constexpr const char* kBack = "-back";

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
  // In the child: opens the table shared and posts the second row's new values (its old
  // ones, in the role that ends in kBack).
  static void childPost() {
    std::string role = testing_support::childRole();
    const bool back = role.ends_with(kBack);
    if (back) role.resize(role.size() - std::string_view(kBack).size());
    const auto shape = std::find_if(kShapes.begin(), kShapes.end(), [&](const Shape& s) { return s.name == role; });
    qn::TQnTable table("TblNotes");
    postSecondRow(table, testing_support::childArgs().at(0), back ? kRows[1] : shape->after);
    std::_Exit(0);  // the table still open: no close puts anything on disk
  }
  // Opens `table` shared and posts `row` over the second row.
  static void postSecondRow(qn::TQnTable& table, const std::string& folder, const Row& row) {
    open(table, folder);
    table.SetIndexName("");
    table.First();
    table.Next();
    table.Edit();
    set(table, row);
    table.Post();
  }
  static bool straceWorks() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

  // A traced write (strace -x): its bytes as far as the trace shows them, and its offset.
  struct Write {
    std::string bytes;
    std::size_t offset = 0;
  };
  static Write parseWrite(const std::string& arguments) {
    Write write;
    for (std::size_t at = arguments.find('"') + 1; at < arguments.size() && arguments[at] != '"'; ++at) {
      if (arguments[at] != '\\') {
        write.bytes += arguments[at];
      } else if (arguments[++at] == 'x') {
        write.bytes += static_cast<char>(std::stoi(arguments.substr(at + 1, 2), nullptr, 16));
        at += 2;
      } else {
        write.bytes += arguments[at];  // an escaped quote or backslash
      }
    }
    // ..., 20, 48) = 20
    const std::size_t close = arguments.rfind(')');
    const std::size_t comma = arguments.rfind(',', close);
    write.offset = std::stoul(arguments.substr(comma + 1, close - comma - 1));
    return write;
  }
  // A memo file's post log mark as a power cut leaves it: naming a run of the system that is over.
  static void endTheMarksRun(std::string& dbt) { dbt[qn::MemoPostLog::kMarkAt + 15] ^= 0x5A; }
  // The index's update mark as the file holds it now.
  static std::string markOf(const std::string& folder) {
    std::ifstream in(folder + "/NOTES.MDX", std::ios::binary);
    std::string mark(4, '\0');
    in.seekg(qn::mdx::kUpdateMarkAt);
    in.read(mark.data(), 4);
    return mark;
  }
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

// After a power cut a file keeps any of the writes not yet synced. So: no index page, nor a
// record whose key changes, is written while the index's mark on disk could be clear; the
// mark is cleared only once the table and the index are on disk; a memo is on disk before
// the record names it, and an old memo goes back only once the record naming the new one
// is, on the table or logged in the memo file; the post ends with its table (or its logged
// record) and memo on disk, but for the old memo's going back, which a power cut can only
// undo (its blocks stay taken). Each shape posts twice: from a settled index, then from one
// whose first post left its pages written behind.
TEST_F(PostCrashTest, EveryPostSyncsWhatAPowerCutWouldOtherwiseLeaveTorn) {
  if (!testing_support::childRole().empty()) childPost();
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  const std::string clear(4, '\0');
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string folder = fixture(std::string("trace-") + shape.name);
    std::map<std::string, int> unsynced;  // by extension: writes not yet synced
    std::set<std::string> marksOnDisk = {markOf(folder)};  // what the index's mark on disk may be
    std::string mark = *marksOnDisk.begin();               // and what it is in the file now
    const bool keyChanges = shape.name == std::string("key");
    for (const std::string& role : {std::string(shape.name), std::string(shape.name) + kBack}) {
      SCOPED_TRACE(role);
      bool recordWritten = false;
      bool recordLogged = false;        // its bytes were in a memo file write synced before it
      std::vector<std::string> logged;  // the memo file's writes: synced, then not yet
      std::size_t syncedLogs = 0;
      int releaseWrites = 0;  // of the memo file, since its last sync
      const std::string trace = folder + "." + role + ".trace";
      ASSERT_EQ(postInChild(folder, role,
                            {"strace", "-qq", "-y", "-x", "-s", "1024", "-o", trace, "-e",
                             "trace=pwrite64,fdatasync,fsync"}),
                0);
      int checked = 0;
      std::ifstream in(trace);
      std::string traced;  // for a failure's message
      for (std::string line; std::getline(in, line);) {
        traced += line.substr(0, 100) + "\n";
        // pwrite64(5</folder/NOTES.MDX>, "QnUp\x00\x00...", 20, 48) = 20
        const std::size_t open = line.find('<'), close = line.find('>', open);
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string path = line.substr(open + 1, close - open - 1);
        std::string ext = path.substr(path.rfind('.') + 1);
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!line.starts_with("pwrite64(")) {
          unsynced[ext] = 0;
          if (ext == "DBT") releaseWrites = 0;
          if (ext == "DBT") syncedLogs = logged.size();
          if (ext == "MDX") marksOnDisk = {mark};
          continue;
        }
        const Write write = parseWrite(line.substr(close + 1));
        using qn::mdx::kUpdateMarkAt, qn::mdx::kMarkBytes;
        const bool markWrite =
            ext == "MDX" && write.offset <= kUpdateMarkAt && write.offset + write.bytes.size() >= kUpdateMarkAt + 4;
        const bool markAlone = markWrite && write.offset == kUpdateMarkAt && write.bytes.size() <= kMarkBytes;
        if ((ext == "DBF" && keyChanges) || (ext == "MDX" && !markAlone)) {
          EXPECT_FALSE(marksOnDisk.contains(clear)) << "written while the index's mark on disk could be clear: " << line;
        }
        if (ext == "DBF") {
          EXPECT_EQ(unsynced["DBT"], 0) << "the record was written before its memo was on disk: " << line;
          recordWritten = true;
          recordLogged = std::any_of(logged.begin(), logged.begin() + static_cast<std::ptrdiff_t>(syncedLogs),
                                     [&](const std::string& w) { return w.find(write.bytes) != std::string::npos; });
          ++checked;
        } else if (ext == "DBT" && recordWritten) {
          EXPECT_TRUE(unsynced["DBF"] == 0 || recordLogged)
              << "a memo went back before the record that left it was on disk: " << line;
          ++releaseWrites;
          ++checked;
        }
        if (markWrite) {
          mark = write.bytes.substr(kUpdateMarkAt - write.offset, 4);
          if (mark == clear) {
            EXPECT_TRUE(unsynced["DBF"] == 0 && unsynced["MDX"] == 0) << "the mark went before all it covers was on disk: " << line;
          }
          marksOnDisk.insert(mark);
        }
        if (ext == "DBT") logged.push_back(write.bytes);
        ++unsynced[ext];
      }
      EXPECT_GE(checked, 1) << "the trace shows none of the post's writes:\n" << traced;
      EXPECT_TRUE(unsynced["DBF"] == 0 || recordLogged) << "DBF was left unsynced";
      if (shape.name == std::string("memo")) {
        EXPECT_TRUE(recordLogged) << "the memo post did not log its record in the memo file";
      }
      EXPECT_EQ(unsynced["DBT"], releaseWrites) << "DBT was left unsynced";
      if (unsynced["MDX"] > 0) {
        EXPECT_FALSE(marksOnDisk.contains(clear)) << "index pages were left unsynced and unmarked";
      }
    }
  }
}

// A power cut loses the index pages that were written behind; their mark, synced before
// them, names a run of the system that is over. The next user's open rebuilds the index from
// the records, which each post synced, and says so.
TEST_F(PostCrashTest, AnIndexWhosePagesAPowerCutLostIsRebuiltFromTheRecords) {
  const std::string folder = fixture("power-cut");
  const std::string mdx = folder + "/NOTES.MDX";
  std::string before;
  {
    std::ifstream in(mdx, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), {});
  }
  {
    qn::TQnTable table("TblNotes");
    postSecondRow(table, folder, kShapes[1].after);
  }
  // On disk after the cut: the post's record, and the index as it was but for its mark.
  qn::mdx::MdxHeader lost;
  lost.writtenBehind = os::bootId();
  (*lost.writtenBehind)[15] ^= 0x5A;
  const qn::mdx::MarkBytes mark = qn::mdx::EncodeMark(lost);
  std::copy(mark.begin(), mark.end(), before.begin() + qn::mdx::kUpdateMarkAt);
  std::ofstream(mdx, std::ios::binary | std::ios::trunc) << before;

  const std::vector<Row> read = rows(folder);
  ASSERT_EQ(read.size(), kRows.size());
  EXPECT_EQ(read[1], kShapes[1].after);
  expectTagOf(folder, read);
  ASSERT_EQ(status.warnings.size(), 1u);
  EXPECT_NE(status.warnings[0].find("left unfinished by an interrupted update and has been rebuilt"), std::string::npos)
      << status.warnings[0];
}

// A memo post syncs only the memo file, which holds its new note and a log of its record; the
// table's write is left behind. A power cut (the memo file's mark then names a run of the
// system that is over) may lose the record, keep part of it, or come before the memo file's
// sync ended. The next open writes again each record the table lost whose note is whole,
// and leaves a record that is whole or changed since.
TEST_F(PostCrashTest, AMemoPostsRecordThatAPowerCutLostIsWrittenAgainFromTheMemoFilesLog) {
  if (!testing_support::childRole().empty()) childPost();
  const Row& memoPost = kShapes[2].after;
  const auto recordAt = [](const std::string& dbf) {  // the second record's offset
    const std::size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
    const std::size_t length = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8;
    return std::pair{header + length, length};
  };
  struct Cut {
    const char* name;
    bool killedAtItsSync;  // the writer dies as the memo file's sync begins: nothing more written
    // What the cut left of the table's record: the bytes before the post, after it, on disk now.
    std::function<void(std::string& dbt, const std::string& before, std::string& now)> damage;
    Row expected;
  };
  const std::string newNote = std::string(700, 'n');
  const std::vector<Cut> cuts = {
      {"the record lost", false, [](std::string&, const std::string& before, std::string& now) { now = before; },
       memoPost},
      {"the record torn", false,
       [](std::string&, const std::string& before, std::string& now) {
         now.replace(now.size() / 2, now.size() - now.size() / 2, before.substr(now.size() / 2));
       },
       memoPost},
      {"the record changed since", false,
       [](std::string&, const std::string&, std::string& now) { now.replace(11, 8, "   12.50"); },
       {"BERT", "12.5", memoPost.notes}},
      {"the record on disk", false, [](std::string&, const std::string&, std::string&) {}, memoPost},
      {"during the memo file's sync, all kept", true, [](std::string&, const std::string&, std::string&) {},
       memoPost},
      {"during the memo file's sync, the note lost", true,
       [&](std::string& dbt, const std::string&, std::string&) {
         dbt.replace(dbt.find(newNote), newNote.size(), newNote.size(), '\0');
       },
       kRows[1]},
  };
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    const std::string folder = fixture(std::string("cut-") + std::to_string(&cut - cuts.data()));
    const std::string dbfPath = folder + "/NOTES.dbf", dbtPath = folder + "/NOTES.DBT";
    const std::string before = ReadWholeFile(dbfPath);
    // The memo file's syncs of the post: the table's first (the lane's earlier records), then its own.
    const std::vector<std::string> wrapper =
        cut.killedAtItsSync ? std::vector<std::string>{"strace", "-qq", "-o", "/dev/null", "-P", dbtPath, "-e",
                                                       "trace=fdatasync", "-e", "inject=fdatasync:signal=SIGKILL:when=1"}
                            : std::vector<std::string>{};
    ASSERT_EQ(postInChild(folder, "memo", wrapper), cut.killedAtItsSync ? 128 + 9 : 0);
    std::string dbf = ReadWholeFile(dbfPath), dbt = ReadWholeFile(dbtPath);
    const auto [at, length] = recordAt(dbf);
    std::string now = dbf.substr(at, length);
    cut.damage(dbt, before.substr(at, length), now);
    dbf.replace(at, length, now);
    endTheMarksRun(dbt);
    std::ofstream(dbfPath, std::ios::binary | std::ios::trunc) << dbf;
    std::ofstream(dbtPath, std::ios::binary | std::ios::trunc) << dbt;

    const std::vector<Row> rowsRead = rows(folder);
    ASSERT_EQ(rowsRead.size(), kRows.size());
    EXPECT_EQ(rowsRead[0], kRows[0]);
    EXPECT_EQ(rowsRead[1], cut.expected);
    EXPECT_EQ(rowsRead[2], kRows[2]);
    expectTagOf(folder, rowsRead);
    // The mark is cleared: the next open finds nothing to do.
    EXPECT_EQ(ReadWholeFile(dbtPath).substr(qn::MemoPostLog::kMarkAt, 16), std::string(16, '\0'));
  }
}

// Two opens of the table post in turn over one record, each through its own lane of the
// log. A power cut that loses both of the table's writes leaves the record as it was: the
// next open writes the posts again in the order they were made, so the second one stands.
TEST_F(PostCrashTest, ThePostsOfTwoOpensAreWrittenAgainInTheOrderTheyWereMade) {
  const std::string folder = fixture("two-opens");
  const std::string before = ReadWholeFile(folder + "/NOTES.dbf");
  const Row second = {"BERT", "2.25", "the second open's note"};
  const std::string cut = dir.file("two-opens-cut");
  std::filesystem::create_directories(cut);
  {
    qn::TQnTable first("TblFirst"), other("TblOther");
    postSecondRow(first, folder, kShapes[2].after);
    postSecondRow(other, folder, second);
    // What the disk holds after the cut: the memo file whole, the table as before the posts.
    for (const char* name : {"NOTES.DBT", "NOTES.MDX"})
      std::filesystem::copy_file(folder + "/" + name, cut + "/" + name);
    std::ofstream(cut + "/NOTES.dbf", std::ios::binary) << before;
  }
  std::string dbt = ReadWholeFile(cut + "/NOTES.DBT");
  endTheMarksRun(dbt);
  std::ofstream(cut + "/NOTES.DBT", std::ios::binary | std::ios::trunc) << dbt;

  const std::vector<Row> rowsRead = rows(cut);
  ASSERT_EQ(rowsRead.size(), kRows.size());
  EXPECT_EQ(rowsRead[1], second);
  expectTagOf(cut, rowsRead);
}

}  // namespace

/*
 * Drives and checks a load on one shared table for tests that run several writer processes. Each
 * writer child opens the table, then appends, edits and deletes only records it created, chosen at
 * random, and notes the state each returned post left. RunWriterChild reads its arguments in the
 * order StartWriterChild passes them, runs RunWriter and writes a run file, which LoadRun parses
 * back in the parent. CheckTable compares every record with the merged posted states, then
 * compares each tag of the shared index with the same tag rebuilt from a copy of the records.
 */
#include "tests/table_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/dataset/qn_table.h"
#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/index/num_key.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"
#include "platform/os/paths.h"
#include "tests/mdx_checker.h"
#include "tests/testing.h"

namespace testing_support {

namespace {

namespace fs = std::filesystem;

// Each record holds an id, a version that edits raise, the writing owner, a name and a memo, all
// derived from id and version so a check can recompute them.
const std::vector<std::string> kFields = {"ID,N,10,0", "VERSION,N,6,0", "OWNER,N,3,0", "NAME,C,16,0", "NOTE,M,10,0"};

// Numeric, character, descending, FOR and UPPER tags; an edit moves keys in all but ID,
// and records in and out of OFTEN.
const std::vector<std::string> kTags = {
    "ID,F,F,ID",          "", "OWNVER,F,F,STR(OWNER,3)+STR(VERSION,6)", "",
    "VERDESC,T,F,VERSION", "", "OFTEN,F,F,STR(ID,10)",                   "VERSION > 2",
    "UNAME,F,F,UPPER(NAME)", "",
};

// ID and VERDESC keys compare as numeric keys through CompareNumKeys, with VERDESC's operands
// swapped for its descending order; all other tags compare bytewise.
int numOrder(const std::string& a, const std::string& b) {
  return qn::CompareNumKeys(reinterpret_cast<const std::uint8_t*>(a.data()), reinterpret_cast<const std::uint8_t*>(b.data()));
}

MdxKeyOrder order(const std::string& tag) {
  if (tag == "ID") return numOrder;
  if (tag == "VERDESC") return [](const std::string& a, const std::string& b) { return numOrder(b, a); };
  return [](const std::string& a, const std::string& b) { return a.compare(b); };
}

std::string name(long id, long version) { return "Rec" + std::to_string(id) + "v" + std::to_string(version); }

void setValues(qn::TQnTable& table, long id, long version) {
  table.FieldByName("VERSION").SetAsInteger(static_cast<int>(version));
  table.FieldByName("NAME").SetAsString(name(id, version));
  table.FieldByName("NOTE").SetAsString(WriterMemo(id, version));
}

}  // namespace

// The tail length is (id*131 + version*977) % 1800 copies of one letter: id 1, version 0 gives 131
// 'b's, so a note left from another version differs in length or letter.
std::string WriterMemo(long id, long version) {
  std::string text = "memo of " + std::to_string(id) + " version " + std::to_string(version) + ":";
  text.append(static_cast<std::size_t>((id * 131 + version * 977) % 1800), static_cast<char>('a' + id % 26));
  return text;
}

void OpenWriterTable(qn::TQnTable& table, const std::string& folder) {
  table.SetTable(folder, kWriterTable);
  table.DbfFields = kFields;
  table.IndexList = kTags;
  table.ShowProgress = false;
  table.Open();
}

void CreateWriterTable(const std::string& folder) {
  qn::TQnTable table("TblCreate");
  OpenWriterTable(table, folder);
}

// Loops until the deadline, until stopAfterRefusals refusals in a row, or until stopAfterWrites
// returned posts; a zero disables either limit.
WriterRun RunWriter(const std::string& folder, int owner, std::chrono::steady_clock::time_point until,
                    int stopAfterRefusals, int stopAfterWrites) {
  WriterRun run;
  qn::TQnTable table("TblLoad");
  // Another user's append lock: retried, as a window retries after its message.
  table.OnALockFailedOnInsert = [](qn::TQnFileDataSet&, bool& retry) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    retry = true;
  };
  try {
    OpenWriterTable(table, folder);
  } catch (const std::exception& e) {
    run.failure = std::string("open: ") + e.what();
    return run;
  }
  // Seeding with the owner gives each writer a repeatable sequence of random draws.
  std::mt19937 random(static_cast<unsigned>(owner));
  std::vector<std::pair<long, int>> mine;  // id, record number
  long next = 0;
  int refusedInARow = 0;
  while (std::chrono::steady_clock::now() < until && (stopAfterRefusals == 0 || refusedInARow < stopAfterRefusals) &&
         (stopAfterWrites == 0 || run.returned < stopAfterWrites)) {
    const unsigned action = random() % 10;
    // Draws 0 to 4 append, as does any draw while the writer owns nothing; 5 to 7 edit and 8 to 9
    // delete an owned record.
    const bool append = action < 5 || mine.empty();
    // Ids are owner*1000000 plus a counter, so owner 2's third append gets 2000002 and owners
    // never collide.
    const auto [id, record] = append ? std::pair<long, int>{owner * 1'000'000L + next++, 0} : mine[random() % mine.size()];
    try {
      if (append) {
        table.Append();
        table.FieldByName("ID").SetAsInteger(static_cast<int>(id));
        table.FieldByName("OWNER").SetAsInteger(owner);
        setValues(table, id, 0);
        table.Post();
        mine.emplace_back(id, table.RecNo());
        // Reached only after Post returns, so posted lists only records whose post returned, at
        // version 0.
        run.posted[id] = {};
      } else {
        table.SetRecNo(record);
        // The record number saved at append must still hold that id; otherwise the run stops with
        // a failure.
        if (table.FieldByName("ID").AsInteger() != id) {
          run.failure = "record " + std::to_string(record) + " is not " + std::to_string(id);
          return run;
        }
        Posted& state = run.posted[id];
        // A deleted record is skipped without counting as returned or refused, and the refusal
        // streak is left as it was.
        if (state.deleted) continue;
        if (action < 8) {
          table.Edit();
          setValues(table, id, state.version + 1);
          table.Post();
          // The version rises only after Post returns, so a refused edit leaves posted at the old
          // version.
          ++state.version;
        } else {
          table.Delete();
          state.deleted = true;
        }
      }
      refusedInARow = 0;
      ++run.returned;
    } catch (const qn::EQuenError& e) {
      // An EQuenError counts as a refusal and the loop goes on; any other exception ends the run
      // with a failure.
      ++run.refused;
      ++refusedInARow;
      // The state is read before Cancel resets it; after a refused edit the record must still show
      // the last returned version and its memo.
      const bool edit = table.State() == data::DataSetState::Edit;
      table.Cancel();
      if (edit && (table.FieldByName("VERSION").AsInteger() != run.posted[id].version ||
                   table.FieldByName("NOTE").AsString() != WriterMemo(id, run.posted[id].version))) {
        run.failure = "a refused edit of " + std::to_string(id) + " changed it: " + e.what();
        return run;
      }
    } catch (const std::exception& e) {
      run.failure = std::string("post: ") + e.what();
      return run;
    }
  }
  table.Close();
  return run;
}

int RunWriterChild(int stopAfterRefusals) {
  const std::vector<std::string> args = childArgs();
  const std::string &folder = args.at(0), &runFile = args.at(2);
  const int owner = std::stoi(args.at(1)), seconds = std::stoi(args.at(3)), stopAfterWrites = std::stoi(args.at(4));
  // The engine, memo, expression and index parts are started before the table is opened.
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartMemo();
  qn::StartExpressions();
  qn::IndexInit();
  const auto run = RunWriter(folder, owner, std::chrono::steady_clock::now() + std::chrono::seconds(seconds), stopAfterRefusals,
                             stopAfterWrites);
  // The first line holds the returned and refused counts, then one line per id gives its version
  // and deleted flag, the layout LoadRun reads.
  std::ofstream out(runFile);
  out << run.returned << ' ' << run.refused << '\n';
  for (const auto& [id, state] : run.posted) out << id << ' ' << state.version << ' ' << state.deleted << '\n';
  out.close();
  if (!run.failure.empty()) std::fprintf(stderr, "writer %d: %s\n", owner, run.failure.c_str());
  // Exits 3 when the run failed or the run file could not be written.
  return run.failure.empty() && out ? 0 : 3;
}

int StartWriterChild(const std::string& test, const std::string& role, const std::string& folder, int owner,
                     const std::string& runFile, int seconds, int stopAfterWrites) {
  return startChild(test, role,
                    {folder, std::to_string(owner), runFile, std::to_string(seconds), std::to_string(stopAfterWrites)});
}

// Reading stops at the first line that does not parse as three values; a missing file gives zero
// counts and no records.
WriterRun LoadRun(const std::string& file) {
  WriterRun run;
  std::ifstream in(file);
  in >> run.returned >> run.refused;
  long id = 0;
  Posted state;
  while (in >> id >> state.version >> state.deleted) run.posted[id] = state;
  return run;
}

void CheckTable(const std::string& folder, const PostedRecords& posted, const std::string& scratch) {
  qn::TQnTable table("TblCheck");
  OpenWriterTable(table, folder);
  std::map<long, int> seen;
  for (table.First(); !table.Eof(); table.Next()) {
    const long id = table.FieldByName("ID").AsInteger();
    ++seen[id];
    const auto it = posted.find(id);
    if (it == posted.end()) {
      ADD_FAILURE() << "record " << table.RecNo() << " holds " << id << ", which no post that returned wrote";
      continue;
    }
    const long version = table.FieldByName("VERSION").AsInteger();
    EXPECT_EQ(version, it->second.version) << id;
    EXPECT_EQ(table.RecordDeleted(), it->second.deleted) << id;
    EXPECT_EQ(table.FieldByName("NAME").AsString(), name(id, version)) << id;
    try {
      EXPECT_EQ(table.FieldByName("NOTE").AsString(), WriterMemo(id, version)) << id;
    } catch (const qn::EQuenError& e) {
      ADD_FAILURE() << "the memo of " << id << " cannot be read: " << e.what();
    }
  }
  // Every seen id was checked against posted above and counted once each, so equal sizes mean no
  // posted record is missing.
  EXPECT_EQ(seen.size(), posted.size()) << "records that posts created";
  for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << id;
  table.Close();

  // A copy with its index built anew: each tag must hold the same keys.
  fs::create_directories(scratch);
  // Only the table and memo files are copied, so opening the copy builds its index from the
  // records.
  for (const char* file : {"load.dbf", "load.dbt"}) {
    const fs::path from = os::findExisting(fs::path(folder) / file);
    fs::copy_file(from, fs::path(scratch) / from.filename(), fs::copy_options::overwrite_existing);
  }
  // Removes any index left in the scratch folder by an earlier check, so the open below rebuilds
  // it.
  fs::remove(os::findExisting(fs::path(scratch) / "load.mdx"));
  qn::TQnTable rebuilt("TblRebuilt");
  OpenWriterTable(rebuilt, scratch);
  rebuilt.Close();
  // kTags alternates tag definitions and FOR conditions, so every second entry names a tag; the
  // name is the text before its first comma, such as OWNVER.
  for (std::size_t i = 0; i < kTags.size(); i += 2) {
    const std::string tag = kTags[i].substr(0, kTags[i].find(','));
    // Both entry lists are sorted before comparing, so only the keys and records count, not how
    // the pages lay them out.
    const auto shared = Sorted(CheckMdxTag(os::findExisting(fs::path(folder) / "load.mdx").string(), tag, order(tag)));
    const auto fresh = Sorted(CheckMdxTag(os::findExisting(fs::path(scratch) / "load.mdx").string(), tag, order(tag)));
    EXPECT_EQ(shared, fresh) << tag;
  }
}

}  // namespace testing_support

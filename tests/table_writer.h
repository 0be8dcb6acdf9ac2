#pragma once
// A user of one shared table with memos and five tags, through the table component, for the
// multi-process tests: it appends, edits (with a new memo) and deletes its own records, and
// remembers what each post that returned left in the table. A post that raises is cancelled
// and counted; the record and memo it would have changed must then read as before.
//
// Afterwards CheckTable compares the table with what the writers remember: every record a
// post created is there once with its last posted version and memo, nothing else is, and
// every tag holds what a rebuild of it holds.
#include <chrono>
#include <map>
#include <string>

namespace qn {
class TQnTable;
}

namespace testing_support {

// Fields: ID N(10), VERSION N(6), OWNER N(3), NAME C(16), NOTE M.
constexpr const char* kWriterTable = "load.dbf";

struct Posted {
  long version = 0;
  bool deleted = false;
};
using PostedRecords = std::map<long, Posted>;  // by ID

// Creates the table with its tags in `folder`.
void CreateWriterTable(const std::string& folder);
// Opens the table of `folder` (made when missing) in `table`.
void OpenWriterTable(qn::TQnTable& table, const std::string& folder);

struct WriterRun {
  PostedRecords posted;
  int returned = 0;      // posts and deletes that returned
  int refused = 0;       // posts that raised
  std::string failure;   // a fault seen by the writer itself (empty: none)
};

// Writes as user `owner` until `until` has passed, `stopAfterRefusals` posts in a row were
// refused (0: never stop for refusals) or `stopAfterWrites` writes returned (0: no limit).
WriterRun RunWriter(const std::string& folder, int owner, std::chrono::steady_clock::time_point until,
                    int stopAfterRefusals, int stopAfterWrites = 0);

// The body of a writer child (testing.h): its arguments are the folder, the owner, the file
// for its run, the seconds to write and the writes after which it stops (0: none). Answers
// the exit status.
int RunWriterChild(int stopAfterRefusals);
// Starts a writer child as `test` in `role`.
int StartWriterChild(const std::string& test, const std::string& role, const std::string& folder, int owner,
                     const std::string& runFile, int seconds, int stopAfterWrites = 0);
WriterRun LoadRun(const std::string& file);

// Checks the table in `folder` against the posts of every writer (a test failure for each
// difference); `scratch` is a folder on a disk with room, for the rebuilt copy.
void CheckTable(const std::string& folder, const PostedRecords& posted, const std::string& scratch);

// The memo text of a record's version: from a few bytes to several blocks.
std::string WriterMemo(long id, long version);

}  // namespace testing_support

#pragma once
// Test support shared by every engine test: a scratch folder, a fixture that starts the
// engine clean with error checks off (the way the table components run it), and child
// processes for the multi-process tests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/work_area.h"
#include "tests/mdx_checker.h"
#include "tests/scratch_dir.h"

namespace testing_support {

// Starts the engine from a clean state with ErrorCheck off, and closes every area after.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ScratchDir dir;
};

// Fixture building on the current work area. Values are texts converted by field type:
// C and D as they stand (D in the current date style), N and F as numbers, L "T" or "F".
void createTable(const std::string& path, const std::vector<qn::TFieldDef>& fields);
void setField(int field, const std::string& value);
std::string getField(int field);  // C trimmed of trailing blanks, D, N/F as shortest number, L "T"/"F"
// Blanks the typed record, sets the values in field order and appends (taking the append
// lock on a shared table). Returns false when the engine refused.
bool appendRecord(const std::vector<std::string>& values);

// Starts the engine with its memo, expression and index layers, error checks off and ANSI
// tables, as a program's process does.
void startIndexedEngine();
// Key orders for CheckMdxTag: numeric keys (TNumKey), and any order reversed (descending tags).
int numericKeyOrder(const std::string& a, const std::string& b);
MdxKeyOrder reversed(MdxKeyOrder order);

// Runs this test program again as a child with only `test` selected, `role` in the
// environment variable CORRINDEL_CHILD_ROLE and each argument in a variable of its own
// (CORRINDEL_CHILD_ARG0, 1, ...), so that an argument keeps every byte but NUL: blanks in a
// folder's name, any letter. Returns the child's pid; wait for it with waitChild. A `wrapper`
// (a program and its arguments) runs the child, as in `strace ... program`.
int startChild(const std::string& test, const std::string& role, const std::vector<std::string>& args,
               const std::vector<std::string>& wrapper = {});
int waitChild(int pid);  // exit status, or 128 + signal
// Waits for all children, each one's status in the order given. A child that fails, or the
// end of `limit`, ends the wait at once: the others are killed (status 128 + 9), so a fault
// shows without waiting for the rest to time out.
std::vector<int> waitChildren(const std::vector<int>& pids, std::chrono::milliseconds limit);
// In a test body: the role this process runs as ("" in the parent) and its arguments (none in
// the parent).
std::string childRole();
std::vector<std::string> childArgs();

// The crash rounds' number of rounds: CORRINDEL_CRASH_ROUNDS, else `fallback`.
int crashRounds(int fallback);
// A crash round's blow: once every file of `ready` exists (or `limit` has passed), and after a
// random pause of less than `pause`, kills every child or one of them, at random. True when
// it killed every child.
bool killAtRandom(const std::vector<std::string>& ready, const std::vector<int>& children,
                  std::chrono::milliseconds limit, std::chrono::milliseconds pause);

// A child's journal of the posts that returned, one line each, written straight to the file
// so that a line is kept when the process is killed right after it.
class Journal {
 public:
  explicit Journal(const std::string& path);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  void add(const std::string& line);

 private:
  int fd_;
};

// Readers counted in the semaphore files of the tables in `folder`, all added: a read run
// counts itself in, a single move does not.
int countedReaders(const std::filesystem::path& folder);

// Runs a program found on PATH with its arguments, without a shell, and returns what it
// printed (standard output and error); `status` receives its exit status, -1 when it could
// not start.
std::string runProgram(const std::vector<std::string>& command, int& status);
// Runs Debian's python3 (the system one, where python3-dbfread lives) with a script and
// returns what it printed; `status` receives its exit status.
std::string runPython(const std::string& script, int& status);
// `text` (a path, a value) as a Python string literal, whatever quotes, backslashes or
// letters beyond ASCII it holds.
std::string pythonQuote(const std::string& text);
// Every record of a table as python3-dbfread reads it (cp1252), one line each: the values'
// Python reprs joined by "|".
std::string dbfread(const std::string& path);

}  // namespace testing_support

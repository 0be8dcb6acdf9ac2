/*
 * Helpers behind the shared test support: starting and closing the engine for fixtures, typed
 * field access on the current work area, and child processes for the multi-process tests. A child
 * is this same test binary run again with one test selected. startChild passes the child's role
 * and arguments through CORRINDEL_CHILD_ environment variables, childRole and childArgs read them
 * back in the child, and waitChild or waitChildren collect its exit status. runProgram spawns
 * another program and captures its output through a pipe; runPython, pythonQuote and dbfread build
 * on it so that python3 can read a table.
 */
#include "tests/testing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

#include <charconv>

#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/index/num_key.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/locks.h"
#include "engine/storage/memo.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"

extern char** environ;

namespace testing_support {

void EngineTest::SetUp() {
  qn::StartEngine();
  qn::SetErrorCheck(false);
}

void EngineTest::TearDown() {
  qn::CloseAll();
  // Cleared so that the next test starts with no error code left over.
  qn::ErrorCode = 0;
}

void createTable(const std::string& path, const std::vector<qn::TFieldDef>& fields) {
  qn::TWorkArea scratch;
  qn::CreateDbf(scratch, path, fields);
}

// Writes `value` by the field's type into the current record buffer, counting fields from 1 as
// appendRecord does. Any type other than C, D and L is parsed as a number. With decimals it is
// stored as a double, without them as a 32-bit integer, so "12.7" in an N field without decimals
// stores 12. Text that does not parse stores 0, because from_chars leaves `number` untouched when
// it fails.
void setField(int field, const std::string& value) {
  std::uint8_t* slot = qn::FieldAddress(field);
  ASSERT_NE(slot, nullptr);
  switch (qn::FieldType(field)) {
    case 'C': qn::SetSlotString(slot, value, static_cast<std::size_t>(qn::FieldLen(field))); break;
    // D slots take the text as given, with a width of 10.
    case 'D': qn::SetSlotString(slot, value, 10); break;
    case 'L': slot[0] = value == "T" ? 1 : 0; break;
    default: {
      double number = 0;
      std::from_chars(value.data(), value.data() + value.size(), number);
      if (qn::FieldDec(field) > 0)
        qn::SetSlotDouble(slot, number);
      else
        qn::SetSlotInt(slot, static_cast<std::int32_t>(number));
    }
  }
}

std::string getField(int field) {
  const std::uint8_t* slot = qn::FieldAddress(field);
  switch (qn::FieldType(field)) {
    case 'C': {
      std::string text = qn::SlotString(slot);
      // On an all-blank text find_last_not_of answers npos, and npos + 1 wraps to 0, so an
      // all-blank field reads as an empty string.
      return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    case 'D': return qn::SlotString(slot);
    case 'L': return slot[0] ? "T" : "F";
    default: {
      // Fields without decimals come back as integers and the rest in fixed notation; 2.5 reads as
      // "2.5". The 400 bytes hold any double in fixed form, whose largest values have 309 integer
      // digits.
      if (qn::FieldDec(field) == 0) return std::to_string(qn::SlotInt(slot));
      char buffer[400];
      return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, qn::SlotDouble(slot),
                                               std::chars_format::fixed).ptr);
    }
  }
}

// Success is judged by ErrorCode right after Append and before Unlock, so only Append's outcome
// counts.
bool appendRecord(const std::vector<std::string>& values) {
  qn::ClearRecord();
  for (std::size_t i = 0; i < values.size(); ++i) setField(static_cast<int>(i + 1), values[i]);
  const bool shared = qn::Area()->shared();
  // When the append lock cannot be had, the call answers false and nothing is appended.
  if (shared && !qn::ALock()) return false;
  qn::Append();
  const bool ok = qn::ErrorCode == 0;
  if (shared) qn::Unlock();
  return ok;
}

void startIndexedEngine() {
  qn::StartEngine();
  qn::StartMemo();
  qn::StartExpressions();
  qn::IndexInit();
  qn::SetErrorCheck(false);
  qn::AnsiTables = true;
}

// Hands the strings' bytes straight to CompareNumKeys, so each string must hold a whole key.
int numericKeyOrder(const std::string& a, const std::string& b) {
  return qn::CompareNumKeys(reinterpret_cast<const std::uint8_t*>(a.data()), reinterpret_cast<const std::uint8_t*>(b.data()));
}

MdxKeyOrder reversed(MdxKeyOrder order) {
  // Swapping the two arguments turns an ascending order into the matching descending one.
  return [order = std::move(order)](const std::string& a, const std::string& b) { return order(b, a); };
}

namespace {
// Prefix of every variable a parent sets for its child; startChild drops any inherited variable
// that starts with it.
constexpr std::string_view kChildVariables = "CORRINDEL_CHILD_";

// Names the n-th argument's variable; 2 gives CORRINDEL_CHILD_ARG2.
std::string childArgVariable(std::size_t n) { return std::string(kChildVariables) + "ARG" + std::to_string(n); }

// The null-terminated list of `words` that exec and spawn take.
std::vector<char*> pointers(std::vector<std::string>& words) {
  // The pointers point into the buffers of `words`, so `words` must stay alive and unchanged while
  // the list is in use.
  std::vector<char*> list;
  for (auto& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}
}  // namespace

int startChild(const std::string& test, const std::string& role, const std::vector<std::string>& args,
               const std::vector<std::string>& wrapper) {
  std::vector<std::string> command = wrapper;
  // /proc/self/exe names this very binary, so the child runs the same test program whatever the
  // working folder.
  command.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  command.push_back("--gtest_filter=" + test);
  std::vector<std::string> env;
  // A child's own role and arguments never reach its children: only the ones given here.
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with(kChildVariables)) env.emplace_back(*e);
  env.push_back(std::string(kChildVariables) + "ROLE=" + role);
  for (std::size_t n = 0; n < args.size(); ++n) env.push_back(childArgVariable(n) + "=" + args[n]);
  const std::vector<char*> envp = pointers(env), argv = pointers(command);
  pid_t pid = 0;
  // With a wrapper, argv[0] is the wrapper's program and the test binary is one of its arguments;
  // posix_spawnp looks argv[0] up on PATH. A failed spawn answers -1 in place of a pid.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

int waitChild(int pid) {
  int status = 0;
  // A failed wait answers -1. A child ended by a signal answers 128 plus the signal's number, so
  // SIGKILL gives 137.
  if (waitpid(pid, &status, 0) < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// Polls every child without blocking, sleeping 5 ms between passes. As soon as a child ends with a
// nonzero status, or the deadline passes, `stop` is set. From then on each child still running
// gets SIGKILL and a blocking wait, so the loop ends with those children at 137.
std::vector<int> waitChildren(const std::vector<int>& pids, std::chrono::milliseconds limit) {
  std::vector<int> status(pids.size(), -1);
  std::vector<bool> running(pids.size(), true);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool stop = false;
  for (std::size_t left = pids.size(); left > 0;) {
    for (std::size_t i = 0; i < pids.size(); ++i) {
      if (!running[i]) continue;
      if (stop) ::kill(pids[i], SIGKILL);
      int raw = 0;
      const pid_t done = ::waitpid(pids[i], &raw, stop ? 0 : WNOHANG);
      if (done == 0) continue;
      running[i] = false;
      --left;
      status[i] = done < 0 ? -1 : WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      if (status[i] != 0) stop = true;
    }
    if (std::chrono::steady_clock::now() >= deadline) stop = true;
    // No sleep while stopping, so the killed children are reaped at once.
    if (!stop && left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

std::string childRole() {
  const char* role = std::getenv("CORRINDEL_CHILD_ROLE");
  return role ? role : "";
}

std::vector<std::string> childArgs() {
  std::vector<std::string> args;
  while (const char* arg = std::getenv(childArgVariable(args.size()).c_str())) args.emplace_back(arg);
  return args;
}

int crashRounds(int fallback) {
  const char* value = std::getenv("CORRINDEL_CRASH_ROUNDS");
  // atoi answers 0 for text that is not a number.
  return value ? std::atoi(value) : fallback;
}

// Each ready file is awaited in turn under one shared deadline, polling every 2 ms, and the kill
// comes even if some files never appear. random() % 2 then chooses between killing every child and
// killing one child picked at random.
bool killAtRandom(const std::vector<std::string>& ready, const std::vector<int>& children,
                  std::chrono::milliseconds limit, std::chrono::milliseconds pause) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (const std::string& file : ready)
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(random() % pause.count()));
  const bool all = random() % 2 == 0;
  if (all) {
    for (int pid : children) ::kill(pid, SIGKILL);
  } else {
    ::kill(children[static_cast<std::size_t>(random()) % children.size()], SIGKILL);
  }
  return all;
}

// Opens the file for appending and creates it with mode 0644 when it does not exist.
Journal::Journal(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)) {}

Journal::~Journal() { ::close(fd_); }

void Journal::add(const std::string& line) {
  const std::string text = line + "\n";
  // Each line and its newline go out in one write. A short or failed write ends the process at
  // once with status 5, so a run never continues with a journal that has lost a line.
  if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(5);
}

// Adds the second byte of every file in `folder` whose extension is .@S@ in any case. A file
// shorter than two bytes adds nothing.
int countedReaders(const std::filesystem::path& folder) {
  int readers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (qn::Upper(entry.path().extension().string()) != ".@S@") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    char bytes[2] = {};
    if (file.read(bytes, 2)) readers += static_cast<unsigned char>(bytes[1]);
  }
  return readers;
}

std::string runProgram(const std::vector<std::string>& command, int& status) {
  // Started without a shell: a path among the arguments may hold blanks and any letter.
  status = -1;
  std::string out;
  int pipeEnds[2];
  // O_CLOEXEC keeps both pipe ends out of the child, except the write end that dup2 places on its
  // standard output and error.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  std::vector<std::string> words = command;
  const std::vector<char*> argv = pointers(words);
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::array<char, 4096> buffer{};
  // Reads until end of file. An interrupted read is retried, and any other error stops the
  // reading.
  for (ssize_t n; started && (n = ::read(pipeEnds[0], buffer.data(), buffer.size())) != 0;)
    if (n > 0) out.append(buffer.data(), static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  ::close(pipeEnds[0]);
  if (started) status = waitChild(pid);
  return out;
}

std::string runPython(const std::string& script, int& status) {
  // The script is written to a file in a fresh scratch folder and run from there.
  ScratchDir dir;
  const auto path = dir.path() / "script.py";
  std::ofstream(path) << script;
  return runProgram({"/usr/bin/python3", path.string()}, status);
}

// Quotes, backslashes and control bytes become \xNN escapes, and every other byte, including the
// bytes of UTF-8 letters, passes unchanged; "it's" gives 'it\x27s'.
std::string pythonQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\' || byte < 0x20 || byte == 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Strict decoding makes any byte that cp1252 cannot decode fail the script. That shows as a
// nonzero exit, with Python's output attached to the expectation.
std::string dbfread(const std::string& path) {
  int exit = 0;
  const std::string out = runPython(
      "import dbfread\n"
      "for r in dbfread.DBF(" + pythonQuote(path) + ", encoding='cp1252', char_decode_errors='strict'):\n"
      "    print('|'.join(repr(v) for v in r.values()))\n",
      exit);
  EXPECT_EQ(exit, 0) << out;
  return out;
}

}  // namespace testing_support

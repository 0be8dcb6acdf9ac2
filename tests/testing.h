#pragma once
// Test support shared by every engine test: a scratch folder, a fixture that starts the
// engine clean with error checks off (the way the table components run it), and child
// processes for the multi-process tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed at destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Starts the engine from a clean state with ErrorCheck off, and closes every area after.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ScratchDir dir;
};

// Runs this test program again as a child with only `test` selected, `role` in the
// environment variable CORRINDEL_CHILD_ROLE and the given arguments in CORRINDEL_CHILD_ARGS.
// Returns the child's pid; wait for it with waitChild.
int startChild(const std::string& test, const std::string& role, const std::string& args);
int waitChild(int pid);  // exit status, or 128 + signal
// In a test body: the role this process runs as ("" in the parent).
std::string childRole();
std::string childArgs();

// Runs Debian's python3 (the system one, where python3-dbfread lives) with a script and
// returns what it printed; `status` receives its exit status.
std::string runPython(const std::string& script, int& status);

}  // namespace testing_support

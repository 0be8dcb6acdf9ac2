// A process killed while it replaces a file leaves its hidden temporary file; the next write
// of the same file sweeps it once it is old enough, and nothing else in the folder.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os/replacing_file.h"
#include "tests/testing.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Names come back sorted so the test can compare them with a sorted list whatever order the folder
// yields.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs in two roles: a child started as "writer" begins replacing Corrindel.ini, writes part of it
// and sleeps until killed, while the parent runs the checks.
TEST(ReplacingFileProcessesTest, AKilledWritersTemporaryIsSweptByALaterWrite) {
  if (testing_support::childRole() == "writer") {
    const fs::path folder = testing_support::childArgs().at(0);
    os::ReplacingFile file;
    // Exit status 3 tells the parent the writer failed before its temporary file existed.
    if (file.open(folder / "Corrindel.ini") != 0 || file.write("half") != 0) std::_Exit(3);
    std::ofstream(folder / "ready").close();
    for (;;) std::this_thread::sleep_for(1s);
  }
  testing_support::ScratchDir dir;
  const fs::path target = dir.path() / "Corrindel.ini";
  ASSERT_EQ(os::replaceFileContents(target, "old"), 0);
  const int pid = testing_support::startChild("ReplacingFileProcessesTest.AKilledWritersTemporaryIsSweptByALaterWrite",
                                              "writer", {dir.path().string()});
  // Polls for the writer's ready file at most 6000 times 10 ms, that is 60 seconds.
  for (int wait = 0; !fs::exists(dir.path() / "ready") && wait < 6000; ++wait) std::this_thread::sleep_for(10ms);
  ::kill(pid, SIGKILL);
  // waitChild reports a death by signal as 128 plus its number, here 137.
  ASSERT_EQ(testing_support::waitChild(pid), 128 + SIGKILL);
  // Once ready is removed only the target and the temporary remain; the temporary's leading dot
  // sorts it first, so it is left[0].
  fs::remove(dir.path() / "ready");
  std::vector<std::string> left = namesIn(dir.path());
  ASSERT_EQ(left.size(), 2u) << "the killed writer left its temporary file";
  const fs::path temporary = dir.path() / left[0];
  ASSERT_TRUE(left[0].starts_with(".Corrindel.ini.")) << left[0];

  // Files that only look alike, or belong to another target, or are not old: all kept.
  const std::vector<std::string> kept = {".Corrindel.ini.abc", ".Corrindel.ini.abc-12", ".Other.ini.A1b2C3",
                                         "Corrindel.ini.A1b2C3"};
  for (const std::string& name : kept) std::ofstream(dir.path() / name) << "keep";
  // These are older than the stale age by a minute, so only their names can keep them.
  const auto old = fs::file_time_type::clock::now() - os::kStaleTemporaryAge - 1min;
  for (const std::string& name : kept) fs::last_write_time(dir.path() / name, old);

  ASSERT_EQ(os::replaceFileContents(target, "new"), 0);
  // The killed writer's temporary is still recent, so this write leaves it.
  EXPECT_TRUE(fs::exists(temporary)) << "a temporary still being written by a live process is kept";

  // Aging the temporary past the limit lets the next write sweep it.
  fs::last_write_time(temporary, old);
  ASSERT_EQ(os::replaceFileContents(target, "newer"), 0);
  EXPECT_FALSE(fs::exists(temporary));
  std::vector<std::string> expected = kept;
  expected.push_back("Corrindel.ini");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(dir.path()), expected);
  std::ifstream in(target);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "newer");
}

}  // namespace

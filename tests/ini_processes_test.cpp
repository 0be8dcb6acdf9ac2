// Settings files shared by several processes: writers of different keys never lose each
// other's, and a writer killed in the middle leaves a whole file.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ini/ini_file.h"
#include "tests/testing.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWrites = 1000;
constexpr int kKeys = 50;

TEST(IniProcessesTest, TwoWritersOfDifferentKeysKeepEveryKey) {
  const std::string role = testing_support::childRole();
  if (!role.empty()) {
    ini::IniFile file(testing_support::childArgs().at(0));
    // Each write a new key or a new value of one, so a lost update shows.
    for (int i = 0; i < kWrites; ++i)
      file.WriteInteger(role, role + " " + std::to_string(i % kKeys), i);
    return;
  }
  testing_support::ScratchDir dir;
  const std::string path = dir.file("Corrindel.cfg");
  const std::string test = "IniProcessesTest.TwoWritersOfDifferentKeysKeepEveryKey";
  const std::vector<int> pids = {testing_support::startChild(test, "Alpha", {path}),
                                 testing_support::startChild(test, "Beta", {path})};
  for (int status : testing_support::waitChildren(pids, 240s)) ASSERT_EQ(status, 0);
  ini::IniFile file(path);
  for (const std::string section : {"Alpha", "Beta"})
    for (int k = 0; k < kKeys; ++k)
      EXPECT_EQ(file.ReadInteger(section, section + " " + std::to_string(k), -1), kWrites - kKeys + k)
          << section << " " << k;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "Corrindel.cfg") << "a temporary file was left behind";
}

std::string valueFor(int round) { return std::string(4000, static_cast<char>('a' + round % 26)); }

TEST(IniProcessesTest, AWriterKilledMidwayLeavesTheOldOrTheNewFile) {
  if (testing_support::childRole() == "writer") {
    ini::IniFile file(testing_support::childArgs().at(0));
    for (int round = 1;; ++round) file.WriteString("Big", "Key" + std::to_string(round % kKeys), valueFor(round));
  }
  testing_support::ScratchDir dir;
  const std::string path = dir.file("Corrindel.cfg");
  ini::IniFile file(path);
  for (int k = 0; k < kKeys; ++k) file.WriteString("Big", "Key" + std::to_string(k), valueFor(0));
  for (auto wait : {0ms, 3ms, 17ms, 60ms}) {
    const int pid = testing_support::startChild("IniProcessesTest.AWriterKilledMidwayLeavesTheOldOrTheNewFile",
                                                "writer", {path});
    ASSERT_GT(pid, 0);
    // Kill it only once it writes: starting a test program takes longer than the waits.
    const std::string before = file.ReadString("Big", "Key1", "");
    for (auto start = std::chrono::steady_clock::now();
         file.ReadString("Big", "Key1", "") == before && std::chrono::steady_clock::now() - start < 60s;)
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(wait);
    ::kill(pid, SIGKILL);
    ASSERT_EQ(testing_support::waitChild(pid), 128 + SIGKILL);
    // Whole: every key there, each value one of the values written whole.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().size(), std::string("[Big]\n").size() + kKeys * (4000 + 6) + 40) << "after " << wait.count();
    for (int k = 0; k < kKeys; ++k) {
      const std::string value = file.ReadString("Big", "Key" + std::to_string(k), "");
      ASSERT_EQ(value.size(), 4000u) << k;
      EXPECT_EQ(value.find_first_not_of(value[0]), std::string::npos) << k;
    }
  }
}

}  // namespace

#include "tests/testing.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

extern char** environ;

namespace testing_support {

ScratchDir::ScratchDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  do {
    path_ = base / ("corrindel-test-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(path_));
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void EngineTest::SetUp() {
  qn::StartEngine();
  qn::SetErrorCheck(false);
}

void EngineTest::TearDown() {
  qn::CloseAll();
  qn::ErrorCode = 0;
}

int startChild(const std::string& test, const std::string& role, const std::string& args) {
  const std::string program = CORRINDEL_TEST_PROGRAM;
  const std::string filter = "--gtest_filter=" + test;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("CORRINDEL_CHILD_ROLE=" + role);
  env.push_back("CORRINDEL_CHILD_ARGS=" + args);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program, arg1 = filter;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

int waitChild(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

std::string childRole() {
  const char* role = std::getenv("CORRINDEL_CHILD_ROLE");
  return role ? role : "";
}

std::string childArgs() {
  const char* args = std::getenv("CORRINDEL_CHILD_ARGS");
  return args ? args : "";
}

std::string runPython(const std::string& script, int& status) {
  ScratchDir dir;
  const auto path = dir.path() / "script.py";
  std::ofstream(path) << script;
  const std::string command = "/usr/bin/python3 " + path.string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (!pipe) {
    status = -1;
    return out;
  }
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

}  // namespace testing_support

#include "bench/bench_support.h"

#include <unistd.h>

#include <fstream>

#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"

namespace bench {

const std::filesystem::path& ScratchFolder(const std::string& name) {
  static const std::filesystem::path dir = [&] {
    auto d = std::filesystem::temp_directory_path() / ("corrindel-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void StartEngineLayers() {
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartMemo();
  qn::StartExpressions();
  qn::IndexInit();
}

double ResidentMegabytes(const char* which) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(which, 0) == 0) return std::stod(line.substr(std::string(which).size())) / 1024.0;
  return -1;
}

}  // namespace bench

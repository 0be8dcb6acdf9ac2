/*
 * Gives the benchmark programs their shared helpers: a scratch folder, the engine's start, a file
 * hash, memory figures read from /proc and a perf-event count of system calls. The counter opens
 * disabled, so start and stop bracket what count sums; without an event every method does nothing.
 */
#include "bench/bench_support.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"

namespace bench {

const std::filesystem::path& ScratchFolder(const std::string& name) {
  // The lambda runs only on the first call; later calls get that folder whatever name they pass.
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

std::uint64_t FileHash(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::uint64_t hash = 14695981039346656037ull;
  for (std::istreambuf_iterator<char> c(in), end; c != end; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  return hash;
}

// The figure is in kB, so "VmHWM:  2048 kB" gives 2.0; a missing field answers -1.
double ResidentMegabytes(const char* which) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(which, 0) == 0) return std::stod(line.substr(std::string(which).size())) / 1024.0;
  return -1;
}

SyscallCounter::SyscallCounter() {
  std::ifstream id("/sys/kernel/tracing/events/raw_syscalls/sys_enter/id");
  perf_event_attr attr;
  std::memset(&attr, 0, sizeof attr);
  // The tracepoint's id becomes the event's config; without it fd_ stays -1.
  if (!(id >> attr.config)) return;
  attr.type = PERF_TYPE_TRACEPOINT;
  attr.size = sizeof attr;
  attr.disabled = 1;
  // pid 0 and cpu -1 count this process on any CPU; a refusal leaves -1.
  fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
}

SyscallCounter::~SyscallCounter() {
  if (fd_ >= 0) ::close(fd_);
}

void SyscallCounter::start() {
  if (fd_ >= 0) ::ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
}

void SyscallCounter::stop() {
  if (fd_ >= 0) ::ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
}

std::int64_t SyscallCounter::count() const {
  std::int64_t value = 0;
  // A short read also answers -1.
  if (fd_ < 0 || ::read(fd_, &value, sizeof value) != sizeof value) return -1;
  return value;
}

}  // namespace bench

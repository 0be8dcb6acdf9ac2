#pragma once
// What the benchmark programs share besides their data: a scratch folder, memory figures and
// a count of this process's system calls.
#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// A folder of this process under the temporary folder ("corrindel-<name>-<pid>"), made on
// first use; the program removes it when it ends.
const std::filesystem::path& ScratchFolder(const std::string& name);

// Resident memory of the process in MB: now ("VmRSS:") or at its peak ("VmHWM:").
double ResidentMegabytes(const char* which);

// Counts the system calls this process makes between start and stop, summed over every
// start, through the kernel's
// raw_syscalls:sys_enter tracepoint (perf events). Where the kernel refuses it, count()
// answers -1.
class SyscallCounter {
 public:
  SyscallCounter();
  ~SyscallCounter();
  SyscallCounter(const SyscallCounter&) = delete;
  SyscallCounter& operator=(const SyscallCounter&) = delete;
  void start();
  void stop();
  std::int64_t count() const;

 private:
  int fd_ = -1;
};

}  // namespace bench

#pragma once
// What the benchmark programs share besides their data: a scratch folder, the engine's start,
// memory figures and a count of this process's system calls.
#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// A folder of this process under the temporary folder ("corrindel-<name>-<pid>"), made on
// first use; the program removes it when it ends.
const std::filesystem::path& ScratchFolder(const std::string& name);

// Starts the engine with its memo, expression and index layers and error checks off, as the
// programs run it.
void StartEngineLayers();

// FNV-1a of a file's bytes: two builds that write a file can be shown to write the same.
std::uint64_t FileHash(const std::filesystem::path& file);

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

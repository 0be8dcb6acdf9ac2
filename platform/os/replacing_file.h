#pragma once
// Writing a file the user keeps without ever leaving half of it where a good one was.
//
// The new content goes to a temporary file in the target's folder; only when all of it is
// written and synced is that file renamed over the target (and the folder synced), so a
// failed or interrupted write leaves the old file as it was. The temporary file of a process
// killed mid-write is removed by the next write of the same target once it is
// kStaleTemporaryAge old. Every call returns 0 or a DOS error number (see errors.h).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace os {

constexpr std::chrono::hours kStaleTemporaryAge{1};

// Who may read the new file: as the regular file it replaces allowed (its read and write bits
// only; a new file, or one replacing a link, gets the usual permissions), or its owner only
// (for files holding personal data).
enum class Readers { AsBefore, OwnerOnly };

class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Removes the temporary file when commit() was not reached.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts the new content of `target` (which need not exist yet).
  int open(const std::filesystem::path& target, Readers readers = Readers::AsBefore);
  int write(std::span<const std::uint8_t> bytes);
  int write(std::string_view bytes);
  // Syncs the new content and renames it over the target. After a failure the target is
  // as it was and the temporary file is gone.
  int commit();

 private:
  void discard();

  int fd_ = -1;
  std::filesystem::path target_;
  std::filesystem::path temp_;
};

// The whole new content of `target` in one call.
int replaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                        Readers readers = Readers::AsBefore);

// Copies `source` over `target` through a ReplacingFile. Copying a file onto itself is
// refused with kInvalidParameter and changes nothing.
int copyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace os

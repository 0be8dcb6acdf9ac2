#include "engine/index/semaphore.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "engine/index/index_area.h"
#include "engine/index/index_error.h"
#include "engine/storage/dbf.h"
#include "engine/storage/file_names.h"
#include "engine/storage/locks.h"
#include "engine/storage/work_area.h"
#include "platform/os/bytes.h"
#include "platform/os/errors.h"

namespace qn {

std::chrono::milliseconds RegionLockWait{10'000};
std::chrono::milliseconds StaleWait{101'000};

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRetryPause = std::chrono::milliseconds(1);
constexpr std::uint8_t kMaxReaders = 127;

// The brackets this process keeps between the posts of its write runs, and the runs open.
std::vector<Semaphore*> keepers;
int writeRuns = 0;

std::string name(const os::File& f) { return f.path().string(); }

void lockDatabase(const std::filesystem::path& semaphore, const char* action) {
  if (!Retry(RegionLockWait, [] { return LockDatabase(); }))
    IndexError(1202, "Cannot lock database for: " + semaphore.string() + " Action=" + action + " [Database Semaphore]");
}

}  // namespace

std::filesystem::path SemaphoreFileName(const std::string& tableFile) { return ForceExt(tableFile, "@S@"); }

bool Retry(std::chrono::milliseconds wait, const std::function<bool()>& attempt) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (attempt()) return true;
    // Nobody waits while keeping a bracket: the one waited for may be kept by this process's
    // other area, or wait for it.
    if (!keepers.empty()) {
      Semaphore::ReleaseKept();
      continue;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
}

void Semaphore::regionLock(const char* action, bool exclusive) {
  int code = 0;
  // A wait for another process's repair of the index shows it (looked at now and then).
  std::shared_ptr<void> window;
  int tries = 0;
  // A writer that keeps the region between its posts lets go when someone knocks.
  struct Knock {
    os::File& file;
    bool on = false;
    ~Knock() {
      if (on) file.unlock(kKnockByte, 1);
    }
  } knock{file_};
  const auto attempt = [&] {
    if ((code = file_.lock(1, 4, exclusive)) == 0) return true;
    if (!knock.on) knock.on = file_.lock(kKnockByte, 1, false) == 0;
    if (!window && tries++ % 64 == 0 && file_.lockedByOthers(kRepairByte, 1)) window = mdx::ShowRepairWindow(table_);
    return false;
  };
  if (!Retry(RegionLockWait, attempt))
    IndexError(1202, "10 second timeout: Cannot lock index semaphore file: " + name(file_) + " " + action +
                         "\r\nPossible cause: Network lock limit exceeded\r\n Lock result code: " + std::to_string(code));
  regionLocked_ = exclusive;
}

void Semaphore::regionUnlock(const char* action, std::uint64_t length) {
  if (!regionLocked_) return;
  regionLocked_ = false;
  // Inside a single descent the region goes back to shared (never fails), so this process's
  // own write leaves the descent still guarded.
  const int code = glancing_ ? file_.lock(1, 4, false) : file_.unlock(1, length);
  if (code != 0)
    IndexError(static_cast<std::uint16_t>(code), "Cannot unlock index semaphore file: " + name(file_) + " " + action +
                                                     " Reason code: " + std::to_string(code));
}

int Semaphore::readNow(std::array<std::uint8_t, 4>& now) const {
  std::size_t got = 0;
  const int code = head_.read(file_, 0, now, got);
  return code != 0 ? code : got != now.size() ? 30 : 0;
}

void Semaphore::read(const char* action) {
  if (const int code = readNow(bytes_); code != 0) {
    regionUnlock(action);
    IndexError(static_cast<std::uint16_t>(code), "Cannot read: " + name(file_) + " " + action);
  }
}

void Semaphore::write(const char* action) {
  if (const int code = head_.write(file_, 0, bytes_); code != 0) {
    regionUnlock(action);
    IndexError(static_cast<std::uint16_t>(code), "Cannot write to: " + name(file_) + " " + action);
  }
}

void Semaphore::repairing(bool on) {
  if (on)
    file_.lock(kRepairByte, 1);  // only a notice for the others: a refusal changes nothing
  else
    file_.unlock(kRepairByte, 1);
}

void Semaphore::login(TWorkArea& area) {
  const char* action = "LOGIN";
  const auto path = SemaphoreFileName(area.fileName);
  table_ = area.fileName;
  lockDatabase(path, action);
  try {
    // Only a file nobody holds open is created or reset; others' file is joined.
    const int created = file_.create(path, os::Share::Exclusive);
    // Refused for another reason than others holding it (a read-only folder): there is no
    // file to join either, and that is the error to report, not a missing file.
    if (created != 0 && created != os::kSharingViolation && !std::filesystem::exists(path))
      IndexError(static_cast<std::uint16_t>(created), "Cannot open/create: " + path.string() + " " + action);
    if (created == 0) {
      bytes_ = {};
      write(action);
      if (const int code = file_.setShare(os::Share::DenyNone); code != 0)
        IndexError(static_cast<std::uint16_t>(code), "Cannot open: " + path.string() + " Action=" + action + " [Database Semaphore]");
      regionLock(action);
    } else {
      if (const int code = file_.open(path, os::Access::ReadWrite, os::Share::DenyNone); code != 0)
        IndexError(static_cast<std::uint16_t>(code), "Cannot open/create: " + path.string() + " " + action);
      regionLock(action);
      read(action);
    }
    ++bytes_[0];
    write(action);
    regionUnlock(action);
    seen_ = counter();
    localDisk_ = file_.onLocalDisk();
    // Where every process shares the file's pages, the four bytes are read and written in
    // memory; elsewhere (or when the mapping is refused) through the file.
    if (localDisk_) head_.map(file_, bytes_.size());
  } catch (...) {
    close();
    UnlockDatabase();
    throw;
  }
  UnlockDatabase();
}

void Semaphore::logout() {
  const char* action = "LOGOUT";
  if (!file_.isOpen()) return;
  const auto path = file_.path();
  lockDatabase(path, action);
  try {
    release();
    regionLock(action);
    read(action);
    if (readCounted_ && bytes_[1] > 0) --bytes_[1];
    if (readCounted_) leaveRead();
    if (bytes_[0] > 0) --bytes_[0];
    write(action);
    regionUnlock(action);
  } catch (...) {
    close();
    UnlockDatabase();
    throw;
  }
  // The last user deletes the file, once the share byte proves nobody else holds it open
  // (a count left by a process that died keeps it, as it must).
  const bool last = bytes_[0] == 0 && !file_.heldByOthers();
  close();
  std::error_code ignored;
  if (last) std::filesystem::remove(path, ignored);
  UnlockDatabase();
}

void Semaphore::waitForWriters(const char* action) {
  if (!Retry(StaleWait, [&] { return !file_.lockedByOthers(kWriterByte, 1); })) stale(action);
}

bool Semaphore::countLeftByTheDead(int own) const {
  return bytes_[1] > own && !file_.lockedByOthers(kPresenceByte, 1);
}

void Semaphore::glance(const char* action) {
  waitForWriters(action);
  regionLock(action, false);
  glancing_ = true;
  read(action);  // the update counter, for changed()
  // Holding the region, no writer is inside: a count is live readers' or the dead's.
  noteCounts();
}

void Semaphore::noteCounts() {
  deadHolder_ |= countLeftByTheDead(0);
  othersReading_ = bytes_[1] > 0 && !deadHolder_;
}

void Semaphore::incRead(bool run) {
  const char* action = "INCREAD";
  if (++readDepth_ != 1 || regionLocked_ || readCounted_) return;
  // A writer that waits goes first. On failure the depth stays: the caller's decRead balances it.
  if (!run) return glance(action);
  waitForWriters(action);
  // Present before counted, so a writer never sees a live reader's count without its lock.
  if (const int code = file_.lock(kPresenceByte, 1, false); code != 0)
    IndexError(static_cast<std::uint16_t>(code), "Cannot lock index semaphore file: " + name(file_) + " " + action);
  try {
    regionLock(action);
  } catch (...) {
    file_.unlock(kPresenceByte, 1);
    throw;
  }
  readCounted_ = true;
  read(action);
  noteCounts();
  if (bytes_[1] < kMaxReaders) ++bytes_[1];
  write(action);
  regionUnlock(action);
}

void Semaphore::decRead() {
  const char* action = "DECREAD";
  if (--readDepth_ < 0) {
    readDepth_ = 0;
    IndexError(kIndexInternal, "Unbalanced IncRead/DecRead for semaphore file: " + name(file_) + " " + action);
  }
  if (readDepth_ != 0) return;
  if (glancing_) {
    glancing_ = false;
    if (const int code = file_.unlock(1, 4); code != 0)
      IndexError(static_cast<std::uint16_t>(code), "Cannot unlock index semaphore file: " + name(file_) + " " + action);
    return;
  }
  if (regionLocked_ || !readCounted_) return;
  regionLock(action);
  read(action);
  if (bytes_[1] > 0) --bytes_[1];
  write(action);
  // The count and the presence lock go together: one unlock from the region through the
  // presence byte.
  readCounted_ = false;
  regionUnlock(action, kPresenceByte);
}

Semaphore::HeldRead Semaphore::suspendRead() {
  const HeldRead held{writeDepth_ > 0 ? 0 : readDepth_, readCounted_};
  if (held.depth == 0) return held;
  readDepth_ = 1;
  try {
    decRead();
  } catch (...) {
    readDepth_ = held.depth;
    throw;
  }
  return held;
}

void Semaphore::resumeRead(HeldRead read) {
  if (read.depth == 0) return;
  readDepth_ = 0;
  struct Depth {
    int& depth;
    int value;
    ~Depth() { depth = value; }
  } restore{readDepth_, read.depth};
  incRead(read.run);
}

// No longer counted: the presence lock goes with the count (under the region lock).
void Semaphore::leaveRead() {
  readCounted_ = false;
  file_.unlock(kPresenceByte, 1);
}

void Semaphore::stale(const char* action) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(StaleWait).count();
  IndexError(1202, std::to_string(seconds) + " second timeout, cannot read: " + name(file_) + " " + action +
                       "\r\nPossible cause: Other user's program has terminated abnormally.\r\n"
                       "Cure: Log all users of this application off the network,\r\nthen delete " + name(file_));
}

void Semaphore::lockWrite() {
  const char* action = "LOCKSEMAPHORE";
  if (std::exchange(kept_, false)) std::erase(keepers, this);
  if (++writeDepth_ != 1 || regionLocked_) return;
  // This process's own read does not keep its writer out.
  const bool ownRead = readCounted_;
  // In the region: the bracket is this writer's unless others' reads are counted.
  const auto alone = [&] {
    read(action);
    if (bytes_[1] <= (ownRead ? 1 : 0)) return true;
    // Counted, yet nobody else present: whoever holds that count has died.
    if (countLeftByTheDead(ownRead ? 1 : 0)) return deadHolder_ = true;
    regionUnlock(action);
    return false;
  };
  // A free region with no reader in it is taken at once; only a writer that has to wait
  // announces itself.
  regionLocked_ = file_.lock(1, 4) == 0;
  if (!regionLocked_ || !alone()) {
    // Announced while it waits, so no new reader counts itself in meanwhile; one time-out
    // covers the wait for that byte and for the readers.
    const auto deadline = Clock::now() + StaleWait;
    const auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
    if (!Retry(StaleWait, [&] { return file_.lock(kWriterByte, 1) == 0; })) stale(action);
    bool free = false;
    try {
      free = Retry(left(), [&] { return regionLock(action), alone(); });
    } catch (...) {
      file_.unlock(kWriterByte, 1);
      throw;
    }
    file_.unlock(kWriterByte, 1);
    // The depth stays: the caller's closing unlockWrite balances it and, holding no lock, does nothing.
    if (!free) stale(action);
  }
  // The writer mark goes to the file with the index's first change (markWriting): a post
  // that changes no key leaves nothing a dead writer could have torn.
  bytes_[1] = 1;
  markUnwritten_ = true;
}

void Semaphore::markWriting() {
  if (regionLocked_ && std::exchange(markUnwritten_, false)) write("LOCKSEMAPHORE");
}

void Semaphore::unlockWrite(bool keep, std::function<void()> beforeRelease) {
  const char* action = "UNLOCKSEMAPHORE";
  if (beforeRelease) beforeRelease_ = std::move(beforeRelease);
  if (--writeDepth_ < 0) {
    writeDepth_ = 0;
    IndexError(kIndexInternal, "Unbalanced Lock/Unlock for semaphore file: " + name(file_) + " " + action);
  }
  if (writeDepth_ != 0 || !regionLocked_) return;
  if (keep && !file_.lockedByOthers(kKnockByte, 1)) {
    kept_ = true;
    keepers.push_back(this);
    return;
  }
  endBracket(action);
}

void Semaphore::endBracket(const char* action) {
  const std::function<void()> before = std::exchange(beforeRelease_, {});
  try {
    if (before) before();
  } catch (...) {
    endWrite(action);
    throw;
  }
  endWrite(action);
}

void Semaphore::endWrite(const char* action) {
  // No read: every change of the four bytes takes the region, which this writer has held
  // since lockWrite read them.
  const auto next = static_cast<std::uint16_t>(counter() + 1);
  bytes_[2] = static_cast<std::uint8_t>(next);
  bytes_[3] = static_cast<std::uint8_t>(next >> 8);
  // A reader of this process stays counted.
  bytes_[1] = readCounted_ ? 1 : 0;
  markUnwritten_ = false;
  write(action);
  regionUnlock(action);
  // Only a process that had seen every earlier update may take its own as seen; otherwise
  // the others' update would never be noticed and its tag headers would stay stale.
  if (seen_ == static_cast<std::uint16_t>(next - 1)) seen_ = next;
}

void Semaphore::release() {
  if (!std::exchange(kept_, false)) return;
  std::erase(keepers, this);
  // A read begun while the bracket was kept keeps the region shared until it ends.
  if (readDepth_ > 0 && !readCounted_) glancing_ = true;
  endBracket("UNLOCKSEMAPHORE");
}

void Semaphore::ReleaseKept() {
  // Each one goes, even after another failed to; the first failure is raised.
  std::exception_ptr failure;
  while (!keepers.empty()) {
    try {
      keepers.back()->release();
    } catch (const EQuenError&) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

Semaphore::~Semaphore() { std::erase(keepers, this); }

void Semaphore::close() {
  head_.unmap();
  file_.close();
}

WriteRun::WriteRun() { ++writeRuns; }

WriteRun::~WriteRun() {
  if (--writeRuns != 0) return;
  try {
    if (const int rc = Finish(); rc != 0) {
      ErrorCode = static_cast<std::uint16_t>(rc);
      ErrorDetail = "The tables of a write run could not be finished [WriteRun]";
    }
  } catch (const EQuenError&) {  // the error state keeps it
  }
}

int WriteRun::Finish() {
  const int rc = FinishPostponed();
  Semaphore::ReleaseKept();
  return rc;
}

bool WriteRun::Open() { return writeRuns > 0; }

bool Semaphore::changed() {
  if (!file_.isOpen()) return false;
  std::array<std::uint8_t, 4> now = bytes_;
  // Inside a bracket the bytes read on entering it still hold: a counted or glancing reader
  // keeps every writer out, and a writer holds the region itself.
  if (!readCounted_ && !regionLocked_ && !glancing_ && readNow(now) != 0) return false;
  const std::uint16_t current = os::get16(&now[2]);
  if (current == seen_) return false;
  seen_ = current;
  return true;
}

bool Semaphore::idleAsLastSeen() {
  if (!localDisk_ || readDepth_ > 0 || writeDepth_ > 0 || regionLocked_ || readCounted_ || !file_.isOpen()) return false;
  std::array<std::uint8_t, 4> now{};
  if (readNow(now) != 0) return false;
  // A writer's mark goes to the file before it changes anything of the index, and its
  // counter after: neither moved, so what this process holds of the index is the file's.
  return now[1] == 0 && os::get16(&now[2]) == seen_;
}

}  // namespace qn

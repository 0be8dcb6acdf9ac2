#pragma once
// The database semaphore file of a shared table: "<table>.@S@", 4 bytes
//   0 users logged in   1 readers active (0-127), or 1 while a writer holds it
//   2 update counter (16 bits, wraps)
// Readers count themselves in byte 1; a writer holds the lock on bytes 1-4 for its whole
// write bracket after waiting for the readers to leave, and advances the counter when it
// ends, which tells the other processes to re-read their tag headers.
//
// A count in byte 1 outlives a process killed inside its bracket, so presence is also held
// as a lock the kernel drops with its holder: a counted reader holds a shared lock on
// kPresenceByte for as long as it is counted. A writer that finds readers counted while
// nobody holds that lock knows the count is stale (dead readers, or the writer mark of a
// writer that died) and takes the bracket at once. A reader that sees such a count goes on
// as well; either reports it once (deadHolderFound), since a writer that died may have left
// the index half written. Among live readers' counts a dead one hides: a reader that finds
// others counted is told so (othersReadingFound) and asks the index itself. Live processes
// see the four bytes as before.
//
// Readers may count themselves in for a run of moves, so runs of several readers could
// overlap without end and keep a writer out. A writer that waits for readers therefore holds
// a lock on kWriterByte, and a reader about to count itself in waits while anyone holds it:
// the counted readers finish their runs, the writer goes next, new runs follow. Writers queue
// on that byte one at a time.
//
// A single descent or move (not a run) holds the region shared instead of counting itself
// in: a writer takes the region exclusively, so the shared lock keeps it out as a count
// would, and the kernel drops it with a dead process. It too waits while a writer is
// announced. Four system calls instead of ten.
//
// Inside a WriteRun a writer keeps its bracket from one post to the next: the region stays
// locked, the update counter advances once when the bracket goes, and what the writer left
// for the bracket's end (its index update) is done right before. Whoever waits for the
// region meanwhile knocks (a shared lock on kKnockByte, held while it waits), and the keeper
// lets go at its next post's end; a process lets go of all it keeps before it waits for a
// region itself (its own other area may be the one keeping it) or for a record lock. A
// keeper that dies leaves its writer mark, which the others take as a dead writer's.
//
// On a local disk the four bytes are read and written through a shared mapping of the file
// (os::SharedHead): the same bytes every process reads, without a system call each.
//
// One Semaphore per work area while it is logged in. Waits are real time: the region lock
// is tried for RegionLockWait, a writer waits StaleWait for readers before it reports a
// stale semaphore file. Failures go through IndexError (1202, 254 or the I/O code).
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "platform/os/file.h"
#include "platform/os/shared_head.h"

namespace qn {

struct TWorkArea;

extern std::chrono::milliseconds RegionLockWait;  // 10 seconds
extern std::chrono::milliseconds StaleWait;       // 101 seconds

std::filesystem::path SemaphoreFileName(const std::string& tableFile);

// Tries `attempt` until it succeeds or `wait` passes, pausing a millisecond between tries.
bool Retry(std::chrono::milliseconds wait, const std::function<bool()>& attempt);

class Semaphore {
 public:
  Semaphore() = default;
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // LOGIN: joins (creating the file when nobody has it open) under the table's database
  // lock; `area` must be the current area.
  void login(TWorkArea& area);
  // LOGOUT: leaves, under the current area's database lock; the last user deletes the file.
  void logout();
  // Enters a read (counted for a run, shared region for a single descent); nested reads
  // take the outer one's kind.
  void incRead(bool run = true);
  void decRead();
  // What suspendRead left: resumeRead enters that read again, at that depth.
  struct HeldRead {
    int depth = 0;
    bool run = false;
  };
  // Leaves this process's read however deep it is, so that a write bracket taken meanwhile
  // waits for nobody's read of its own; inside this process's write bracket it leaves nothing.
  HeldRead suspendRead();
  // On failure the depth is back all the same: the callers' decReads balance it.
  void resumeRead(HeldRead read);
  void lockWrite();
  // The index is about to change inside the write bracket: from here a writer that dies
  // leaves its mark in the file.
  void markWriting();
  // `keep`: the region stays held for this process's next post unless someone knocks.
  // `beforeRelease` runs right before the region goes, now or when the kept bracket does
  // (the latest one given stands); whatever it raises passes on once the region is free.
  void unlockWrite(bool keep = false, std::function<void()> beforeRelease = {});
  // This process keeps the bracket for its next post.
  bool kept() const { return kept_; }
  // Every bracket this process keeps goes back, the update counter advanced.
  static void ReleaseKept();
  // True once after another process advanced the update counter.
  bool changed();
  // Outside any bracket of this process, on a local disk: reads the four bytes without a lock
  // and answers whether the index stands as this process last saw it, nobody reading or
  // writing it. A read that then uses only what this process holds needs no bracket.
  bool idleAsLastSeen();
  // True once after entering a read or the write bracket found a count left by a process
  // that died inside its bracket: a writer may have died half way through the index.
  bool deadHolderFound() { return std::exchange(deadHolder_, false); }
  // True once after entering a read found others counted: a dead writer's count may hide
  // among live readers' (their presence speaks for it), so only its index can tell.
  bool othersReadingFound() { return std::exchange(othersReading_, false); }

  // Held by the writer that repairs the index inside its bracket: who waits for the region
  // meanwhile shows the repair in a status window.
  void repairing(bool on);

  // Beyond the four bytes and the region lock on bytes 1-4.
  static constexpr std::uint64_t kPresenceByte = 8;
  static constexpr std::uint64_t kWriterByte = 9;
  static constexpr std::uint64_t kRepairByte = 10;
  static constexpr std::uint64_t kKnockByte = 11;

 private:
  void regionLock(const char* action, bool exclusive = true);
  // Unlocks bytes 1 to `length` (4: the region; kPresenceByte: the presence lock as well).
  void regionUnlock(const char* action, std::uint64_t length = 4);
  void leaveRead();
  // Ends the write bracket: the update counter advanced, the region free (shared while a
  // read of this process is still inside it).
  void endWrite(const char* action);
  // Runs what waits for the bracket's end, then ends it.
  void endBracket(const char* action);
  void release();
  void glance(const char* action);
  void waitForWriters(const char* action);
  // Readers are counted (`own` of them this process's), yet nobody else is present.
  bool countLeftByTheDead(int own) const;
  // On entering a read, from the bytes just read: a count left by the dead, or others'.
  void noteCounts();
  // The four bytes as they stand now: 0 or the read error.
  int readNow(std::array<std::uint8_t, 4>& now) const;
  void read(const char* action);
  void write(const char* action);
  void close();
  std::uint16_t counter() const { return static_cast<std::uint16_t>(bytes_[2] | bytes_[3] << 8); }
  [[noreturn]] void stale(const char* action);

  os::File file_;
  os::SharedHead head_;  // the four bytes in memory, on a local disk
  std::string table_;  // the table's file, for the repair's status window
  std::array<std::uint8_t, 4> bytes_{};
  std::uint16_t seen_ = 0;
  bool regionLocked_ = false;
  bool readCounted_ = false;
  bool glancing_ = false;  // the region held shared for a single descent
  bool kept_ = false;      // the write bracket held on between the posts of a WriteRun
  bool localDisk_ = false;  // the file's pages are shared by every process that reads it
  bool markUnwritten_ = false;  // the writer mark is in bytes_ but not yet in the file
  std::function<void()> beforeRelease_;
  bool deadHolder_ = false;
  bool othersReading_ = false;
  int readDepth_ = 0;
  int writeDepth_ = 0;
};

// A run of posts to shared tables whose journal covers them all (the commit of a batch):
// each index's write bracket is taken once for the run instead of once per post, and each
// table's header and end mark are written once, at the run's end (FinishLater). Keep a run
// to the posts and the reads between them, never across a wait for the user.
class WriteRun {
 public:
  WriteRun();
  ~WriteRun();  // finishes the tables and lets go of every bracket kept; errors stay in ErrorCode
  WriteRun(const WriteRun&) = delete;
  WriteRun& operator=(const WriteRun&) = delete;
  static bool Open();
  // Finishes the run's tables and lets go of its brackets now: 0, the I/O error of a table,
  // or EQuenError from an index.
  int Finish();
};

}  // namespace qn

#pragma once
// An open file with positioned I/O, sync, byte-range locks and emulated share modes.
//
// Locks are Linux open-file-description locks: they belong to this File object (its
// descriptor), so two File objects on one path exclude each other exactly as two processes
// do, and closing one never drops the other's locks.
//
// Share modes follow the Windows model the engine was designed on: every open takes a shared
// lock on a reserved "share byte" far beyond any data or record lock; an exclusive open takes
// it exclusively. So an exclusive open fails while anyone else (another process or another
// File of this one) has the file open, and `heldByOthers` can answer "is this file in use".
//
// Every call reports failure as a DOS-style error number (see errors.h), 0 for success.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace os {

enum class Access { ReadOnly, ReadWrite };
// The "share byte" at this offset carries the share mode. It sits far above any data or
// record lock (the engine locks from 0x40000000 up), below the 2^63 limit of off_t; lock
// ranges may not reach it.
constexpr std::uint64_t kShareByte = 0x3FFF'FFFF'FFFF'FF00;

enum class Share { DenyNone, Exclusive };

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file. Returns 0 or a DOS error (2 not found, 5 denied, 32 sharing
  // violation when the share mode cannot be had). A read-only descriptor cannot hold an
  // exclusive lock, so a read-only exclusive open fails with 32 while others hold the file
  // but is then held like a shared open: it does not keep later opens out.
  int open(const std::filesystem::path& path, Access access, Share share);
  // Creates the file, or truncates an existing one that nobody else holds (32 otherwise).
  int create(const std::filesystem::path& path, Share share);
  // Creates in `folder` a file of this open's own that has no name: nobody else can open it,
  // and it is gone when it is closed or its process dies. Returns 0 or a DOS error.
  int createUnnamed(const std::filesystem::path& folder);
  // Closes the file and drops every lock taken through it. Returns 0 or a DOS error.
  int close();
  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }

  // Reads up to data.size() bytes at offset; `got` receives the count actually read
  // (short at end of file). Returns 0 or a DOS error.
  int readAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& got) const;
  // Writes all of data at offset. A short write is 101 (disk full).
  int writeAt(std::uint64_t offset, std::span<const std::uint8_t> data);
  // Writes the pieces one after another from offset, as one write of their joined bytes
  // but without joining them: one system call for up to kMaxPieces pieces.
  int writeAt(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> pieces);
  static constexpr std::size_t kMaxPieces = 1024;
  // Allocates the disk space of [offset, offset + length) without changing the file's size,
  // so that a write there cannot fail for lack of space: 0, or 101 when the disk is full.
  // A file system that cannot allocate ahead answers 0 (its writes report their own failure).
  int reserve(std::uint64_t offset, std::uint64_t length);
  // As reserve, for a file no other open cuts back while this one is open (held exclusively,
  // or one that others only lengthen): the space taken is remembered, so a write inside it
  // asks nothing of the system, and each new take reaches ahead in growing steps (up to
  // kReserveAheadMost) while the disk has room for them, else takes the span alone. A span
  // that starts beyond what was taken (others appended past it) is taken anew. What is left
  // beyond the end is given back at close when the file is held exclusively.
  int reserveAhead(std::uint64_t offset, std::uint64_t length);
  static constexpr std::uint64_t kReserveAheadLeast = 64 << 10;
  static constexpr std::uint64_t kReserveAheadMost = 1 << 20;
  int size(std::uint64_t& bytes) const;
  int truncate(std::uint64_t bytes);
  // Cuts the file back to `bytes` although others may hold it open: only for taking back
  // what this open just wrote at the end while it held the lock that keeps every other
  // writer of the end out (a table's append lock, a memo file's lock).
  int cutBack(std::uint64_t bytes);
  // fdatasync: the written data is on disk when this returns 0.
  int sync();

  // One attempt at a byte-range lock; never waits. Exclusive locks need write access (5
  // otherwise); a range that is empty or reaches kShareByte is 87.
  // Returns 0, 33 when another holder has an overlapping lock, or another DOS error.
  int lock(std::uint64_t offset, std::uint64_t length, bool exclusive = true);
  int unlock(std::uint64_t offset, std::uint64_t length);

  // Changes the share mode of this open in place (exclusive fails with 32 while others hold
  // the file); the byte-range locks taken through it stay.
  int setShare(Share share);

  // True when another open of this file (another process, or another File here) holds it.
  bool heldByOthers();
  // True when another open holds a lock on any byte of the range; this open's own locks never
  // count. When the question cannot be asked the range counts as held.
  bool lockedByOthers(std::uint64_t offset, std::uint64_t length) const;
  // True when the file lies on a file system of this machine (a local disk, or memory), whose
  // pages every process here shares: a read sees every write finished before it, lock or no
  // lock. False on a network file system, and where it cannot tell.
  bool onLocalDisk() const;
  // True when both opens are of one file (the same device and inode), whatever their paths.
  bool sameFileAs(const File& other) const;
  // True while the path it was opened by still names this file: it was neither removed nor
  // replaced since. A lock taken after the open may belong to a file its holder has dropped.
  bool stillNamed() const;

 private:
  friend class SharedHead;  // maps the file's first bytes
  int takeShareLock(bool exclusive);
  int allocate(std::uint64_t offset, std::uint64_t length);

  int fd_ = -1;
  std::uint64_t reservedEnd_ = 0;  // reserveAhead's space reaches this far
  std::uint64_t reserveStep_ = 0;  // its next step beyond the span asked for
  bool writable_ = false;
  Share share_ = Share::DenyNone;  // the mode of the share lock actually held
  std::filesystem::path path_;
};

// True when some open of the file at `path` holds a lock on a byte of the range. Asked
// through a descriptor that takes no share mode, so it works while another holds the file
// exclusively. False when the file cannot be opened.
bool LockedByAnyone(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length);

// Syncs a folder's entries: a file created or renamed in it is on disk only after this.
int syncFolder(const std::filesystem::path& folder);

// The identity of the system's current run (Linux's boot id). Writes not yet synced outlive
// their process but not the system: a mark left on such writes names the run that made them.
// All zero where the system does not tell.
using BootId = std::array<std::uint8_t, 16>;
const BootId& bootId();

}  // namespace os

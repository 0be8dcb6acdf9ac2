#pragma once
// An open MDX file: its header in memory with a changed mark, and page reads and writes
// that check every block against the file before they touch it. Pages are only ever
// appended at the end; the header's next-free-block field, which other dBase programs
// allocate from, follows the end when the header is written: once at the end of an update
// (others read it only after the writer's bracket), or at flush and close for held writes.
// The file's size is asked of the system only where another process could have changed it:
// never for a file held exclusively, once per update otherwise.
// Decoded nodes are kept in a small cache by block: every write through this object
// replaces or drops its block's entry, and rereadHeader empties it, so a caller sharing the
// file with other processes must reread the header whenever another process may have
// written (the semaphore's update counter tells).
// Failures go through IndexError (222 for damaged bytes, the I/O code for I/O errors).
//
// Every change of the file runs as an update: its start sets the update mark in the header
// and takes a lock on kUpdateLock that the kernel drops with the process; its end turns the
// mark into the written-behind mark unless the change was left half done. So the update mark
// set while nobody holds the lock means an update that never finished (its writer died, or a
// write failed half-way): the tags may disagree with the table until the file is rebuilt.
// The written-behind mark says every update finished, their pages perhaps not yet on disk:
// they outlive a writer that dies, not the system, so the mark names the system's run, and a
// file it marks counts as unfinished once that run is over and nobody holds the file. The
// updates after the first need no sync of their own: a mark is synced only when it replaces
// none, and it goes only at a close (settle) that has put the table and the file on disk. So
// after a power cut too the file is whole or marked, at one sync for the table per post.
//
// A file held exclusively may hold its writes (holdWrites): changed and appended nodes stay
// in memory, written in file order (adjacent pages in one call) when many wait and at flush
// or close, and the update mark and its lock stay from the first update until then. An
// update of a shared file holds its nodes the same way until its end. A process that dies
// first leaves the mark: the next open knows the file needs a rebuild, never trusts a torn one.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/index/mdx_format.h"
#include "platform/os/file.h"

namespace qn::mdx {

using Page = std::array<std::uint8_t, kPageBytes>;
// A decoded node as the cache and the tree paths share it: never changed in place while
// anyone else holds it.
using NodeRef = std::shared_ptr<const Node>;

// Raised by a read of a page not held in memory while only those may be read.
struct NotInMemory {};

class MdxFile {
 public:
  // Opens an existing file and reads its header; a DOS error code when the file cannot be
  // opened, then 0. A damaged header raises 222.
  int open(const std::filesystem::path& path, bool shared);
  // Creates the file with a new header for the table `baseName`, inside an update that the
  // caller ends (endUpdate); 0 or a DOS error.
  int create(const std::filesystem::path& path, const std::string& baseName);
  // Writes held nodes and the header when changed and closes; 0 or the I/O code.
  int close();
  // From now on changed nodes wait in memory (only for a file no other process uses).
  void holdWrites() { holding_ = true; }
  // Writes the held nodes and, when no update runs, clears the update mark they kept.
  void flush();
  // fdatasync of what this object wrote; a file not written since its last sync (or its
  // open, which may follow others' writes) has nothing to put on disk and costs no call.
  int sync();
  bool isOpen() const { return file_.isOpen(); }
  const std::filesystem::path& path() const { return file_.path(); }
  os::File& file() { return file_; }

  // While on, a page not held in memory raises NotInMemory instead of being read.
  void memoryOnly(bool on) { memoryOnly_ = on; }

  // File size in 512-byte blocks (held pages count).
  std::uint64_t blocks() const;
  void readPage(std::uint32_t block, Page& page, const std::string& where) const;
  void writePage(std::uint32_t block, const Page& page, const std::string& where);
  // Appends a page at the end and answers its block.
  std::uint32_t appendPage(const Page& page, const std::string& where);
  // Appends whole pages at the end in one write and answers the first one's block.
  std::uint32_t appendPages(std::span<const std::uint8_t> pages, const std::string& where);
  // Takes the disk space of `pages` pages beyond the end, so that appending them cannot fail
  // for lack of space; raises 101 (nothing written) when the disk cannot hold them. Space
  // taken ahead by an earlier call is not asked for again.
  void reserve(std::uint64_t pages);

  NodeRef readNode(std::uint32_t block, const KeyLayout& layout, const std::string& where) const;
  void writeNode(std::uint32_t block, NodeRef node, const KeyLayout& layout, const std::string& where);
  std::uint32_t appendNode(const Node& node, const KeyLayout& layout, const std::string& where);
  // Lets go of the block's node before its holder changes it in place: the cached and the
  // held copy. A held node let go of and not written again by the end of the update leaves
  // the file marked unfinished for good.
  void forget(std::uint32_t block);

  TagHeader readTagHeader(std::uint32_t block, const std::string& where) const;
  void writeTagHeader(std::uint32_t block, const TagHeader& tag, const std::string& where);
  // Re-reads the header from the file (another process may have added pages).
  void rereadHeader();
  // Writes the header when it is marked changed; inside an update, or while held writes keep
  // the mark, it waits for the update's end (or the flush).
  void writeHeader();

  // Starts an update; raises 222 when the file carries the mark of one that never finished.
  void beginUpdate();
  // For the write bracket of a shared file under way (off when it ends): no other process
  // wrote the file since this object last read or wrote it (the semaphore's update counter
  // tells), so the mark and the end held here are the file's and are not asked of it.
  void asLastSeen(bool on) { asLastSeen_ = on; }
  // Starts the update that rebuilds a file left unfinished: the old mark is taken over.
  void beginRepair();
  // Ends it. An update not `complete`, or one whose write failed, keeps the update mark; any
  // other turns it into the written-behind mark.
  void endUpdate(bool complete);
  // Before a close: writes what still waits, puts the written-behind pages on disk and clears
  // their mark, once `tableOnDisk` has put the table they index there (false keeps the mark). Inside a sync
  // batch, while others hold the file, or while another writer is at work, the mark stays
  // for a later close.
  void settle(const std::function<bool()>& tableOnDisk);
  bool updating() const { return updating_; }
  bool heldForUpdate() const { return runHolding_; }
  // The header as last read carries the mark of an update this object is not running: inside
  // a bracket of the shared file, a writer's that died (or is dying) in its update.
  bool marked() const { return header.updating && !updating_ && !markHeld_; }
  // Marked, and nobody is running that update.
  bool unfinished() const;
  // Reads the update mark alone from the file: another's (not this object's) is there. A
  // failed read answers false; the reads that follow report it.
  bool markedOnDisk() const;
  // Nodes written to memory and not yet to the file.
  std::size_t heldNodes() const { return held_.size(); }
  // The error text of an unfinished file.
  std::string unfinishedText() const;

  static constexpr std::uint64_t kUpdateLock = 0x40000000;

  MdxHeader header;
  bool headerChanged = false;

 private:
  struct Cached {
    std::uint32_t block = 0;
    std::uint16_t keyLength = 0;
    std::uint16_t itemLength = 0;
    NodeRef node;
  };
  void readHeader();
  void putHeader();
  void begin(bool repairing);
  // The file now ends at block `next`.
  void grownTo(std::uint32_t next);
  // True while no other process can move the end: the file held alone, or this process holds
  // the index's write bracket (an update runs, or nobody wrote since this object last did).
  bool endTrusted() const { return exclusive_ || updating_ || asLastSeen_; }
  void writePages(std::uint32_t block, std::span<const std::uint8_t> pages, const std::string& where);
  // The file's size in blocks as last seen, asked anew only when a block lies beyond it
  // (the file never shrinks while open).
  std::uint64_t knownBlocks(std::uint32_t block) const;
  // The node cache: two ways per set, the set chosen by the page number. It grows with the
  // file up to kCacheEntries, keeping what it holds.
  Cached* cached(std::uint32_t block) const;
  void cache(Cached entry) const;
  void growCache() const;
  void clearCache() const;
  // Reads the mark the file holds now into `found`: 0, the read error, or kCorruptIndex when
  // the file is too short to hold it. `known`: nobody else can have changed it since this
  // object last read or wrote it, so the mark held here is the file's.
  int readMark(MdxHeader& found, bool known) const;
  void writeMark();
  void syncMark();
  void writeHeld();
  void dropCached(std::uint32_t block) const;
  // The file for a write: every write and space taken goes through here, so sync() knows.
  os::File& writable() {
    unsynced_ = true;
    return file_;
  }
  struct Held {
    NodeRef node;
    KeyLayout layout;
  };
  os::File file_;
  bool exclusive_ = false;  // opened for this process alone
  bool asLastSeen_ = false;
  bool memoryOnly_ = false;
  bool holding_ = false;
  std::unordered_map<std::uint32_t, Held> held_;  // by block
  bool markHeld_ = false;  // finished updates keep the mark and its lock for held_
  bool runHolding_ = false;  // held_ waits for the end of the update under way
  std::vector<std::uint32_t> released_;  // held nodes let go of and not yet written again
  bool lost_ = false;                    // a held node was never written back: the mark stays
  bool updating_ = false;     // this object runs an update
  bool writeFailed_ = false;  // a write of the update failed
  bool unsynced_ = true;      // written, or opened, since the last sync
  mutable std::vector<Cached> cache_;          // way 0 and way 1 of each set side by side
  mutable std::vector<std::uint8_t> evict_;    // per set: the way to replace next
  // The file's size in bytes as last seen (it never shrinks while open), and whether it was
  // seen or kept up since the end became trusted: then it is the size.
  mutable std::uint64_t end_ = 0;
  mutable bool endFresh_ = false;
};

// A written-behind mark that a run of the system before this one left, on a file nobody else
// holds: the pages it covered may never have reached the disk.
bool BehindLost(const MdxHeader& header, os::File& file);

}  // namespace qn::mdx

#pragma once
// The sort of a tag build: (key, record) pairs ordered by the tag's key order and then by
// record number. Keys are held flat (a tag's keys have one length) up to a memory budget;
// beyond it each sorted run is written to a temporary "QNP" file in large writes, and the
// runs (the last one straight from memory) are merged at the end. The temporary file has
// no name from its creation on, so no path of a build leaves it behind.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/index/mdx_format.h"
#include "platform/os/file.h"

namespace qn::mdx {

// The memory one build's sorters share for the keys they hold, and a merge for its reads.
// Kept modest: memory a process has not touched yet costs more to fill than a spill.
constexpr std::size_t kSortMemory = std::size_t{1} << 20;

class KeySorter {
 public:
  // Keys of the layout's type ('C' bytes, 'N' numeric, 'D' date) and length, in the order of
  // a tag that is `descending` or not; `memory` bounds the keys held before a run is spilled.
  KeySorter(const KeyLayout& layout, bool descending, std::size_t memory = kSortMemory);
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // A key of another length is cut or zero-filled to the layout's.
  void add(std::string_view key, std::uint32_t record);
  // Hands every pair to `out` in order (the key views bytes valid only during the call) and
  // empties the sorter. Spill and merge I/O errors raise their code.
  using Out = std::function<void(std::string_view key, std::uint32_t record)>;
  void drain(const Out& out);
  // Runs written to the temporary file since the sorter was made.
  std::size_t runsSpilled() const { return spilled_; }

 private:
  // A held key: an order-keeping number from eight of its bytes decides most comparisons.
  struct Entry {
    std::uint64_t prefix;
    std::uint32_t item;
    std::uint32_t record;
  };
  struct Run {
    std::uint64_t offset;
    std::size_t count;
  };
  class Merge;

  int compareKeys(const std::uint8_t* a, const std::uint8_t* b) const;
  bool before(const Entry& a, const Entry& b) const;
  std::uint64_t prefix(const std::uint8_t* key, std::size_t offset) const;
  const std::uint8_t* key(const Entry& e) const { return keys_.data() + std::size_t{e.item} * keyLength_; }
  void sortRun();
  void sortFrom(Entry* first, Entry* last, std::size_t offset);
  void spill();
  void clear();

  char type_;
  bool descending_;
  std::size_t keyLength_;
  std::size_t runItems_;
  std::vector<std::uint8_t> keys_;
  std::vector<Entry> entries_;
  std::vector<Run> runs_;
  std::vector<std::uint8_t> spillBuffer_;  // kept: fresh memory costs more than its reuse
  os::File temp_;
  std::uint64_t tempEnd_ = 0;
  std::size_t spilled_ = 0;
  bool ascending_ = true;  // every record added was above the one before
  std::uint32_t lastRecord_ = 0;
};

}  // namespace qn::mdx

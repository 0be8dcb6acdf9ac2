#include "engine/index/index_sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>

#include "engine/index/index_error.h"
#include "engine/index/num_key.h"
#include "platform/os/bytes.h"
#include "platform/os/paths.h"

namespace qn::mdx {

namespace {

// Spill writes and merge reads move at most this much at a time: large for few calls,
// small enough for buffers the allocator reuses rather than maps afresh.
constexpr std::size_t kIoBytes = std::size_t{64} << 10;
// The merge's blocks of every run together: the larger the blocks, the fewer the reads.
constexpr std::size_t kMergeMemory = std::size_t{4} << 20;

using os::get32;
using os::put32;

double dateKey(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  return std::bit_cast<double>(bits);
}

[[noreturn]] void sortFileError(int rc) { IndexError(static_cast<std::uint16_t>(rc != 0 ? rc : 30), " [MakeIndex]"); }

}  // namespace

KeySorter::KeySorter(const KeyLayout& layout, bool descending, std::size_t memory)
    : type_(layout.keyType),
      descending_(descending),
      keyLength_(layout.keyLength),
      runItems_(std::clamp<std::size_t>(memory / (layout.keyLength + sizeof(Entry)), 1, UINT32_MAX)) {}

int KeySorter::compareKeys(const std::uint8_t* a, const std::uint8_t* b) const {
  if (descending_) std::swap(a, b);
  switch (type_) {
    case 'N': return CompareNumKeys(a, b);
    case 'D': return CompareDoubles(dateKey(a), dateKey(b));
    default: return std::memcmp(a, b, keyLength_);
  }
}

// Character keys give eight bytes from `offset` on, dates their whole value, as unsigned
// numbers in the tag's order; numeric keys give nothing and always compare in full.
std::uint64_t KeySorter::prefix(const std::uint8_t* key, std::size_t offset) const {
  std::uint64_t p = 0;
  if (type_ == 'C' && offset + 8 <= keyLength_) {
    std::memcpy(&p, key + offset, 8);
    if constexpr (std::endian::native == std::endian::little) p = __builtin_bswap64(p);
  } else if (type_ == 'C') {
    for (std::size_t i = offset; i < offset + 8; ++i) p = p << 8 | (i < keyLength_ ? key[i] : 0);
  } else if (type_ == 'D') {
    const double d = dateKey(key);
    const auto bits = std::bit_cast<std::uint64_t>(d == 0 ? 0.0 : d);  // -0 equals 0
    p = bits >> 63 ? ~bits : bits | std::uint64_t{1} << 63;
  } else {
    return 0;
  }
  return descending_ ? ~p : p;
}

bool KeySorter::before(const Entry& a, const Entry& b) const {
  const int c = compareKeys(key(a), key(b));
  return c != 0 ? c < 0 : a.record < b.record;
}

void KeySorter::add(std::string_view key, std::uint32_t record) {
  if (!entries_.empty() || !runs_.empty()) ascending_ = ascending_ && record > lastRecord_;
  lastRecord_ = record;
  if (entries_.size() == runItems_) spill();
  if (entries_.capacity() == 0) {
    // The whole run's room at once: no copies as it fills, and pages never touched cost
    // nothing.
    entries_.reserve(runItems_);
    keys_.reserve(runItems_ * keyLength_);
  }
  const auto item = static_cast<std::uint32_t>(entries_.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
  const std::size_t n = std::min(key.size(), keyLength_);
  keys_.insert(keys_.end(), bytes, bytes + n);
  keys_.resize(keys_.size() + keyLength_ - n);
  entries_.push_back({prefix(keys_.data() + std::size_t{item} * keyLength_, 0), item, record});
}

void KeySorter::sortRun() {
  if (type_ == 'N') {
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) { return before(a, b); });
  } else {
    sortFrom(entries_.data(), entries_.data() + entries_.size(), 0);
  }
}

// Sorts by the prefixes from `offset`, then each group of equal prefixes by the next eight
// bytes, and so on; when the prefixes cover the whole key, equal ones go by record. Most
// comparisons are then of two numbers, not of key bytes elsewhere in memory.
void KeySorter::sortFrom(Entry* first, Entry* last, std::size_t offset) {
  const bool whole = type_ == 'D' || offset + 8 >= keyLength_;
  std::sort(first, last, [whole](const Entry& a, const Entry& b) {
    return a.prefix != b.prefix ? a.prefix < b.prefix : whole && a.record < b.record;
  });
  if (whole) return;
  for (Entry* group = first; group != last;) {
    Entry* end = group + 1;
    while (end != last && end->prefix == group->prefix) ++end;
    if (end - group > 1) {
      for (Entry* e = group; e != end; ++e) e->prefix = prefix(key(*e), offset + 8);
      sortFrom(group, end, offset + 8);
    }
    group = end;
  }
}

void KeySorter::spill() {
  if (!temp_.isOpen()) {
    int error = 0;
    const std::filesystem::path path = os::uniqueTempFile(error);
    if (error == 0) error = temp_.open(path, os::Access::ReadWrite, os::Share::Exclusive);
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
    if (error != 0) IndexError(static_cast<std::uint16_t>(error), "Cannot create a temporary file [MakeIndex]");
  }
  sortRun();
  const std::size_t itemBytes = keyLength_ + 4;
  const std::size_t perWrite = std::max<std::size_t>(1, kIoBytes / itemBytes);
  std::vector<std::uint8_t>& bytes = spillBuffer_;
  bytes.resize(std::min(perWrite, entries_.size()) * itemBytes);
  const std::uint64_t start = tempEnd_;
  for (std::size_t i = 0; i < entries_.size();) {
    const std::size_t n = std::min(perWrite, entries_.size() - i);
    for (std::size_t k = 0; k < n; ++k, ++i) {
      std::uint8_t* p = bytes.data() + k * itemBytes;
      std::memcpy(p, key(entries_[i]), keyLength_);
      put32(p + keyLength_, entries_[i].record);
    }
    if (const int rc = temp_.writeAt(tempEnd_, std::span(bytes.data(), n * itemBytes)); rc != 0) sortFileError(rc);
    tempEnd_ += n * itemBytes;
  }
  runs_.push_back({start, entries_.size()});
  ++spilled_;
  keys_.clear();
  entries_.clear();
}

void KeySorter::clear() {
  ascending_ = true;
  keys_.clear();
  entries_.clear();
  runs_.clear();
  tempEnd_ = 0;
}

// The merge of the spilled runs and the run in memory: a loser tree of the runs' current
// items, each with its order-keeping prefix, so most comparisons are of two numbers and the
// key bytes are compared only on equal prefixes. Runs are read back in blocks within the
// merge's own budget, as one sorter drains at a time.
class KeySorter::Merge {
 public:
  explicit Merge(const KeySorter& sorter)
      : s_(sorter),
        itemBytes_(sorter.keyLength_ + 4),
        whole_(sorter.type_ == 'D' || (sorter.type_ == 'C' && sorter.keyLength_ <= 8)) {
    const std::size_t spilled = s_.runs_.size();
    chunkItems_ = std::clamp<std::size_t>(kMergeMemory / spilled / itemBytes_, 1, kIoBytes / itemBytes_);
    blocks_.resize(spilled * chunkItems_ * itemBytes_);
    runs_.resize(spilled + 1);
    heads_.resize(spilled + 1);
    for (std::size_t i = 0; i < spilled; ++i) {
      runs_[i].offset = s_.runs_[i].offset;
      runs_[i].left = s_.runs_[i].count;
      runs_[i].chunk = blocks_.data() + i * chunkItems_ * itemBytes_;
    }
    runs_[spilled].entry = s_.entries_.data();
    runs_[spilled].entryEnd = s_.entries_.data() + s_.entries_.size();
    for (std::uint32_t i = 0; i < heads_.size(); ++i) advance(i);
    tree_.resize(heads_.size());
    tree_[0] = play(1);
  }

  void run(const Out& out) {
    for (;;) {
      const std::uint32_t winner = tree_[0];
      const Head& h = heads_[winner];
      if (h.done) return;
      out(std::string_view(reinterpret_cast<const char*>(h.key), s_.keyLength_), h.record);
      // When the runs hold ascending ranges of records, a run whose next key is the one it
      // just gave still comes before every other run.
      if (!advance(winner) || !s_.ascending_) replay(winner);
    }
  }

 private:
  // What the comparisons read of a run, kept apart from the rest so the tree's walk stays
  // in few cache lines. A finished run has the highest prefix.
  struct Head {
    std::uint64_t prefix;
    const std::uint8_t* key;
    std::uint32_t record;
    bool done;
  };
  struct Source {
    std::uint64_t offset = 0;  // a spilled run: where its next block starts
    std::size_t left = 0;      // and its items not yet read
    std::uint8_t* chunk = nullptr;
    std::size_t at = 0, filled = 0;
    const Entry* entry = nullptr;  // the run in memory
    const Entry* entryEnd = nullptr;
  };

  // Moves run i to its next item; true when that item's key is the bytes of the one before.
  bool advance(std::uint32_t i) {
    Source& r = runs_[i];
    Head& h = heads_[i];
    const std::uint8_t* previous = h.key;
    if (r.entry) {
      if (r.entry == r.entryEnd) return finish(h);
      h.key = s_.key(*r.entry);
      h.record = r.entry->record;
      ++r.entry;
    } else {
      if (r.at == r.filled) {
        if (r.left == 0) return finish(h);
        const std::size_t n = std::min(r.left, chunkItems_);
        const std::span<std::uint8_t> block(r.chunk, n * itemBytes_);
        std::size_t got = 0;
        const int rc = s_.temp_.readAt(r.offset, block, got);
        if (rc != 0 || got != block.size()) sortFileError(rc);
        r.offset += got;
        r.left -= n;
        r.at = 0;
        r.filled = n;
        previous = nullptr;  // overwritten
      }
      h.key = r.chunk + r.at * itemBytes_;
      h.record = get32(h.key + s_.keyLength_);
      ++r.at;
      // This run's next item is read when the run wins again, by then long out of the cache.
      __builtin_prefetch(h.key + itemBytes_);
      __builtin_prefetch(h.key + 2 * itemBytes_ - 1);
    }
    if (previous && std::memcmp(previous, h.key, s_.keyLength_) == 0) return true;
    h.prefix = s_.prefix(h.key, 0);
    return false;
  }

  static bool finish(Head& h) {
    h.prefix = UINT64_MAX;
    h.done = true;
    return false;
  }

  // Whether run a's item comes before run b's.
  bool before(std::uint32_t a, std::uint32_t b) const {
    const Head& x = heads_[a];
    const Head& y = heads_[b];
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    if (x.done || y.done) return !x.done;
    if (!whole_) {
      // A character key's prefix is its first eight bytes.
      const int c = s_.type_ != 'C'  ? s_.compareKeys(x.key, y.key)
                    : s_.descending_ ? std::memcmp(y.key + 8, x.key + 8, s_.keyLength_ - 8)
                                     : std::memcmp(x.key + 8, y.key + 8, s_.keyLength_ - 8);
      if (c != 0) return c < 0;
    }
    return x.record < y.record;
  }

  // The tree's node n (1 up) keeps the loser of its two subtrees' winners; run i is leaf
  // size + i. Returns the winner below n.
  std::uint32_t play(std::size_t n) {
    if (n >= tree_.size()) return static_cast<std::uint32_t>(n - tree_.size());
    std::uint32_t winner = play(2 * n);
    std::uint32_t loser = play(2 * n + 1);
    if (before(loser, winner)) std::swap(winner, loser);
    tree_[n] = loser;
    return winner;
  }

  // After run i moved on: its new item plays the losers on its way up.
  void replay(std::uint32_t i) {
    std::uint32_t winner = i;
    for (std::size_t n = (tree_.size() + i) / 2; n >= 1; n /= 2)
      if (before(tree_[n], winner)) std::swap(tree_[n], winner);
    tree_[0] = winner;
  }

  const KeySorter& s_;
  std::size_t itemBytes_;
  bool whole_;  // the prefix is the whole key
  std::size_t chunkItems_ = 1;
  std::vector<std::uint8_t> blocks_;
  std::vector<Source> runs_;
  std::vector<Head> heads_;
  std::vector<std::uint32_t> tree_;  // [0]: the winner
};

void KeySorter::drain(const Out& out) {
  sortRun();
  if (runs_.empty()) {
    for (const Entry& e : entries_) out(std::string_view(reinterpret_cast<const char*>(key(e)), keyLength_), e.record);
  } else {
    Merge(*this).run(out);
  }
  clear();
}

}  // namespace qn::mdx

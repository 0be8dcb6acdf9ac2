#include "engine/index/index_sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>

#include "engine/index/index_error.h"
#include "engine/index/num_key.h"
#include "platform/os/paths.h"

namespace qn::mdx {

namespace {

// Spill writes and merge reads move at most this much at a time: large for few calls,
// small enough for buffers the allocator reuses rather than maps afresh.
constexpr std::size_t kIoBytes = std::size_t{64} << 10;

std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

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
  if (type_ == 'C') {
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
  keys_.clear();
  entries_.clear();
  runs_.clear();
  tempEnd_ = 0;
}

// The merge of the spilled runs and the run in memory: a heap of cursors, the one with the
// least item on top. Runs are read back in chunks that share a build's whole budget, as one
// sorter drains at a time.
class KeySorter::Merge {
 public:
  explicit Merge(const KeySorter& sorter) : s_(sorter), itemBytes_(sorter.keyLength_ + 4) {
    const std::size_t sources = s_.runs_.size() + 1;
    chunkItems_ = std::clamp<std::size_t>(kSortMemory / sources / itemBytes_, 1, kIoBytes / itemBytes_ + 1);
    cursors_.reserve(sources);
    for (const Run& run : s_.runs_) cursors_.push_back({nullptr, 0, run.offset, run.count, {}, 0, 0, nullptr, nullptr});
    cursors_.push_back({nullptr, 0, 0, 0, {}, 0, 0, s_.entries_.data(), s_.entries_.data() + s_.entries_.size()});
    for (std::uint32_t i = 0; i < cursors_.size(); ++i)
      if (advance(cursors_[i])) heap_.push_back(i);
    std::make_heap(heap_.begin(), heap_.end(), [this](std::uint32_t a, std::uint32_t b) { return before(b, a); });
  }

  void run(const Out& out) {
    while (!heap_.empty()) {
      Cursor& c = cursors_[heap_.front()];
      out(std::string_view(reinterpret_cast<const char*>(c.key), s_.keyLength_), c.record);
      if (!advance(c)) {
        heap_.front() = heap_.back();
        heap_.pop_back();
      }
      siftDown();
    }
  }

 private:
  struct Cursor {
    const std::uint8_t* key;
    std::uint32_t record;
    std::uint64_t offset;  // a spilled run: where its next chunk starts
    std::size_t left;      // and its items not yet read
    std::vector<std::uint8_t> chunk;
    std::size_t at, filled;
    const Entry* entry;  // the run in memory
    const Entry* entryEnd;
  };

  bool advance(Cursor& c) {
    if (c.entry) {
      if (c.entry == c.entryEnd) return false;
      c.key = s_.key(*c.entry);
      c.record = c.entry->record;
      ++c.entry;
      return true;
    }
    if (c.at == c.filled) {
      if (c.left == 0) return false;
      const std::size_t n = std::min(c.left, chunkItems_);
      c.chunk.resize(n * itemBytes_);
      std::size_t got = 0;
      const int rc = s_.temp_.readAt(c.offset, c.chunk, got);
      if (rc != 0 || got != c.chunk.size()) sortFileError(rc);
      c.offset += got;
      c.left -= n;
      c.at = 0;
      c.filled = n;
    }
    c.key = c.chunk.data() + c.at * itemBytes_;
    c.record = get32(c.key + s_.keyLength_);
    ++c.at;
    return true;
  }

  bool before(std::uint32_t a, std::uint32_t b) const {
    const Cursor& x = cursors_[a];
    const Cursor& y = cursors_[b];
    const int c = s_.compareKeys(x.key, y.key);
    return c != 0 ? c < 0 : x.record < y.record;
  }

  void siftDown() {
    const std::size_t n = heap_.size();
    for (std::size_t i = 0;;) {
      std::size_t child = 2 * i + 1;
      if (child >= n) return;
      if (child + 1 < n && before(heap_[child + 1], heap_[child])) ++child;
      if (!before(heap_[child], heap_[i])) return;
      std::swap(heap_[i], heap_[child]);
      i = child;
    }
  }

  const KeySorter& s_;
  std::size_t itemBytes_;
  std::size_t chunkItems_ = 1;
  std::vector<Cursor> cursors_;
  std::vector<std::uint32_t> heap_;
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

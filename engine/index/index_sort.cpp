#include "engine/index/index_sort.h"

#include <algorithm>
#include <queue>

#include "engine/index/index_error.h"
#include "platform/os/paths.h"

namespace qn::mdx {

namespace {

constexpr std::size_t kMergeBufferItems = 512;

}  // namespace

KeySorter::~KeySorter() {
  if (!temp_.isOpen()) return;
  temp_.close();
  std::error_code ignored;
  std::filesystem::remove(tempPath_, ignored);
}

bool KeySorter::less(const Pair& a, const Pair& b) const {
  const int c = compare_(a.key, b.key);
  return c != 0 ? c < 0 : a.record < b.record;
}

void KeySorter::add(const std::string& key, std::uint32_t record) {
  if (run_.size() == kRunItems) spill();
  run_.push_back({key, record});
}

void KeySorter::spill() {
  if (!temp_.isOpen()) {
    int error = 0;
    tempPath_ = os::uniqueTempFile(error);
    if (error == 0) error = temp_.open(tempPath_, os::Access::ReadWrite, os::Share::Exclusive);
    if (error != 0) IndexError(static_cast<std::uint16_t>(error), "Cannot create a temporary file [MakeIndex]");
  }
  std::sort(run_.begin(), run_.end(), [this](const Pair& a, const Pair& b) { return less(a, b); });
  const std::size_t itemBytes = keyLength_ + 4;
  std::vector<std::uint8_t> bytes(run_.size() * itemBytes);
  for (std::size_t i = 0; i < run_.size(); ++i) {
    std::uint8_t* p = bytes.data() + i * itemBytes;
    std::copy(run_[i].key.begin(), run_[i].key.end(), p);
    for (int b = 0; b < 4; ++b) p[keyLength_ + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(run_[i].record >> (8 * b));
  }
  if (const int rc = temp_.writeAt(tempEnd_, bytes); rc != 0) IndexError(static_cast<std::uint16_t>(rc), " [MakeIndex]");
  runs_.emplace_back(tempEnd_, run_.size());
  tempEnd_ += bytes.size();
  run_.clear();
}

void KeySorter::drain(const std::function<void(const std::string&, std::uint32_t)>& out) {
  if (runs_.empty()) {
    std::sort(run_.begin(), run_.end(), [this](const Pair& a, const Pair& b) { return less(a, b); });
    for (const Pair& p : run_) out(p.key, p.record);
    run_.clear();
    return;
  }
  if (!run_.empty()) spill();
  merge(out);
}

void KeySorter::merge(const std::function<void(const std::string&, std::uint32_t)>& out) {
  const std::size_t itemBytes = keyLength_ + 4;
  struct Cursor {
    std::uint64_t offset;
    std::size_t left;  // items not yet read from the file
    std::vector<std::uint8_t> buffer;
    std::size_t at = 0;
    Pair item;
  };
  std::vector<Cursor> cursors;
  for (const auto& [offset, count] : runs_) cursors.push_back({offset, count, {}, 0, {}});
  auto advance = [&](Cursor& c) {
    if (c.at * itemBytes == c.buffer.size()) {
      if (c.left == 0) return false;
      const std::size_t n = std::min(c.left, kMergeBufferItems);
      c.buffer.resize(n * itemBytes);
      std::size_t got = 0;
      const int rc = temp_.readAt(c.offset, c.buffer, got);
      if (rc != 0 || got != c.buffer.size()) IndexError(static_cast<std::uint16_t>(rc != 0 ? rc : 30), " [MakeIndex]");
      c.offset += got;
      c.left -= n;
      c.at = 0;
    }
    const std::uint8_t* p = c.buffer.data() + c.at * itemBytes;
    c.item.key.assign(reinterpret_cast<const char*>(p), keyLength_);
    c.item.record = 0;
    for (int b = 3; b >= 0; --b) c.item.record = c.item.record << 8 | p[keyLength_ + static_cast<std::size_t>(b)];
    ++c.at;
    return true;
  };
  auto later = [&](std::size_t a, std::size_t b) { return less(cursors[b].item, cursors[a].item); };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
  for (std::size_t i = 0; i < cursors.size(); ++i)
    if (advance(cursors[i])) heap.push(i);
  while (!heap.empty()) {
    const std::size_t i = heap.top();
    heap.pop();
    out(cursors[i].item.key, cursors[i].item.record);
    if (advance(cursors[i])) heap.push(i);
  }
}

}  // namespace qn::mdx

/*
 * Converts the MDX file header, its tag table, tag headers and tree nodes to and from their fixed
 * byte layouts, using offset constants and small get/put helpers over spans. Every decoder first
 * checks the span's size, then rejects counts, key sizes and block numbers that the file's length
 * in blocks cannot hold, and returns nullopt with a message. Tag entries form a binary tree by
 * name inside the header's 48 slots; adding or removing an entry always rebuilds that tree from
 * scratch. Node keeps its items flat, and EncodeNode and DecodeNode spread them at the stored item
 * length.
 */
#include "engine/index/mdx_format.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/storage/text.h"
#include "platform/os/bytes.h"

namespace qn::mdx {

namespace {

// File header.
constexpr std::size_t kVersion = 0;
constexpr std::size_t kCreated = 1;
constexpr std::size_t kBaseName = 4;
constexpr std::size_t kBaseNameBytes = 16;
constexpr std::size_t kBlockUnits = 20;
constexpr std::size_t kBlockSize = 22;
constexpr std::size_t kProduction = 24;
constexpr std::size_t kSlotCount = 25;
constexpr std::size_t kEntryLength = 26;
constexpr std::size_t kTagsInUse = 28;
constexpr std::size_t kNextBlock = 32;
constexpr std::size_t kUpdated = 44;
constexpr std::size_t kTagTable = 512;
constexpr std::size_t kEntryBytes = 32;
constexpr std::uint8_t kVersionValue = 2;

// Tag table entry.
constexpr std::size_t kEntryBlock = 0;
constexpr std::size_t kEntryName = 4;
constexpr std::size_t kEntryNameBytes = 11;
constexpr std::size_t kEntrySmaller = 16;
constexpr std::size_t kEntryGreater = 17;
constexpr std::size_t kEntryParent = 18;
// Written only for entries after the sentinel, together with the key type.
constexpr std::size_t kEntryConstant = 19;
constexpr std::size_t kEntryKeyType = 20;

// Tag header.
constexpr std::size_t kRoot = 0;
constexpr std::size_t kFlags = 8;
constexpr std::size_t kKeyType = 9;
constexpr std::size_t kKeyLength = 12;
constexpr std::size_t kKeysPerNode = 14;
constexpr std::size_t kNumericWord = 16;
constexpr std::size_t kItemLength = 18;
constexpr std::size_t kUniqueByte = 23;
constexpr std::size_t kKeyExpr = 24;
constexpr std::size_t kHasFor = 245;
constexpr std::size_t kForMatched = 246;
constexpr std::size_t kForExpr = 762;
// One byte more than kMaxExprLength, so putText's cut to width - 1 keeps a 220-character
// expression and still leaves room for its NUL.
constexpr std::size_t kExprBytes = 221;
// Set on every encode whatever the other flags are; the decoder reads only the descending and
// unique bits.
constexpr std::uint8_t kFlagAlways = 0x10;
constexpr std::uint8_t kFlagDescending = 0x08;
constexpr std::uint8_t kFlagUnique = 0x40;

// No bounds check of its own: callers keep at plus the width inside the span, which the decoders
// ensure by checking the span's size first.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) { return os::get16(&b[at]); }
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) { return os::get32(&b[at]); }
void put16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) { os::put16(&b[at], v); }
void put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) { os::put32(&b[at], v); }
// Text up to the first NUL within `width` bytes.
std::string getText(std::span<const std::uint8_t> b, std::size_t at, std::size_t width) {
  // strnlen stops at `width`, so a field with no NUL gives all `width` bytes as text.
  const auto* p = reinterpret_cast<const char*>(b.data() + at);
  return std::string(p, strnlen(p, width));
}
// Text cut to width - 1 bytes, NUL-terminated and zero-filled.
void putText(std::span<std::uint8_t> b, std::size_t at, std::size_t width, const std::string& text) {
  // Zero-filling first means that bytes from earlier contents never remain after a shorter text.
  // With width 16, a 17-character name keeps 15 characters and a NUL.
  std::memset(b.data() + at, 0, width);
  std::memcpy(b.data() + at, text.data(), std::min(text.size(), width - 1));
}
Date getDate(std::span<const std::uint8_t> b, std::size_t at) { return {b[at], b[at + 1], b[at + 2]}; }
void putDate(std::span<std::uint8_t> b, std::size_t at, Date d) {
  b[at] = d.year;
  b[at + 1] = d.month;
  b[at + 2] = d.day;
}

// 'F' is accepted here; LayoutFor then lays it out as 'N'.
bool validKeyType(char type) { return type == 'C' || type == 'N' || type == 'D' || type == 'F'; }

// The name as the tree compares it: 11 bytes, zero-filled.
std::array<std::uint8_t, kEntryNameBytes> nameBytes(const std::string& name) {
  // Copies at most 10 bytes into 11, so the last byte is always zero. Zero-filling makes a prefix
  // sort first: "AB" compares below "ABC" because 0 < 'C'.
  std::array<std::uint8_t, kEntryNameBytes> bytes{};
  std::memcpy(bytes.data(), name.data(), std::min(name.size(), kMaxNameLength));
  return bytes;
}

}  // namespace

Date Today() {
  // tm_year counts from 1900 and tm_mon from 0, which is why the year is taken mod 100 and the
  // month gets + 1.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::uint8_t>(local.tm_year % 100), static_cast<std::uint8_t>(local.tm_mon + 1),
          static_cast<std::uint8_t>(local.tm_mday)};
}

bool PageInFile(std::uint32_t block, std::uint64_t fileBlocks) {
  // A page spans two blocks, so with fileBlocks 6 block 4 fits (4 + 2 = 6) and block 5 does not.
  // Blocks inside the file header fail the first test. The sum is taken in 64 bits so a block near
  // the 32-bit limit cannot wrap.
  return block >= kFirstPageBlock && std::uint64_t{block} + kPageBytes / kBlockBytes <= fileBlocks;
}

MdxHeader NewMdxHeader(const std::string& baseName) {
  MdxHeader header;
  header.created = header.updated = Today();
  // Cut to 15 characters, the same cut that putText makes on encode.
  header.baseName = Upper(baseName).substr(0, kBaseNameBytes - 1);
  // The sentinel's greater link names entry 1 as the tree root, even before any tag exists.
  header.entries[0].greater = 1;
  return header;
}

MarkBytes EncodeMark(const MdxHeader& header) {
  MarkBytes bytes{};
  // The update mark wins over the written-behind mark; with neither, all mark bytes stay zero.
  if (header.updating) {
    std::copy(kUpdateMark.begin(), kUpdateMark.end(), bytes.begin());
  } else if (header.writtenBehind) {
    std::copy(kBehindMark.begin(), kBehindMark.end(), bytes.begin());
    std::copy(header.writtenBehind->begin(), header.writtenBehind->end(), bytes.begin() + kBehindMark.size());
  }
  return bytes;
}

void DecodeMark(std::span<const std::uint8_t, kMarkBytes> bytes, MdxHeader& header) {
  // The two mark constants differ, so at most one of the tests can match. writtenBehind is reset
  // first, so a value left over in `header` does not survive bytes that carry no behind mark.
  header.updating = std::equal(kUpdateMark.begin(), kUpdateMark.end(), bytes.begin());
  header.writtenBehind.reset();
  if (std::equal(kBehindMark.begin(), kBehindMark.end(), bytes.begin())) {
    os::BootId run{};
    std::copy(bytes.begin() + kBehindMark.size(), bytes.end(), run.begin());
    header.writtenBehind = run;
  }
}

std::array<std::uint8_t, kHeaderBytes> EncodeMdxHeader(const MdxHeader& header) {
  std::array<std::uint8_t, kHeaderBytes> bytes{};
  std::span<std::uint8_t> b(bytes);
  b[kVersion] = kVersionValue;
  putDate(b, kCreated, header.created);
  putText(b, kBaseName, kBaseNameBytes, header.baseName);
  // Page size is fixed: 2 units of 512 and 1024 bytes. DecodeMdxHeader rejects any other value.
  put16(b, kBlockUnits, kPageBytes / kBlockBytes);
  put16(b, kBlockSize, kPageBytes);
  b[kProduction] = 1;
  b[kSlotCount] = kTagSlots;
  put16(b, kEntryLength, kEntryBytes);
  b[kTagsInUse] = static_cast<std::uint8_t>(header.tagsInUse);
  put32(b, kNextBlock, header.nextBlock);
  putDate(b, kUpdated, header.updated);
  const MarkBytes mark = EncodeMark(header);
  std::copy(mark.begin(), mark.end(), b.begin() + kUpdateMarkAt);
  // Runs from the sentinel (entry 0) through the last tag; slots past tagsInUse stay zero in the
  // bytes.
  for (int i = 0; i <= header.tagsInUse; ++i) {
    const TagEntry& e = header.entries[static_cast<std::size_t>(i)];
    const std::size_t at = kTagTable + kEntryBytes * static_cast<std::size_t>(i);
    put32(b, at + kEntryBlock, e.headerBlock);
    putText(b, at + kEntryName, kEntryNameBytes, e.name);
    b[at + kEntrySmaller] = e.smaller;
    b[at + kEntryGreater] = e.greater;
    b[at + kEntryParent] = e.parent;
    if (i > 0) {
      b[at + kEntryConstant] = 2;
      b[at + kEntryKeyType] = static_cast<std::uint8_t>(e.keyType);
    }
  }
  return bytes;
}

std::optional<MdxHeader> DecodeMdxHeader(std::span<const std::uint8_t> b, std::uint64_t fileBlocks,
                                         std::string& error) {
  if (b.size() < kHeaderBytes) {
    error = "header too short";
    return std::nullopt;
  }
  // Both size words are checked before any other field is used.
  if (get16(b, kBlockUnits) != kPageBytes / kBlockBytes || get16(b, kBlockSize) != kPageBytes) {
    error = "block size " + std::to_string(get16(b, kBlockSize)) + " is not 1024";
    return std::nullopt;
  }
  MdxHeader header;
  header.created = getDate(b, kCreated);
  header.baseName = getText(b, kBaseName, kBaseNameBytes);
  header.nextBlock = get32(b, kNextBlock);
  header.updated = getDate(b, kUpdated);
  DecodeMark(b.subspan<kUpdateMarkAt, kMarkBytes>(), header);
  header.tagsInUse = b[kTagsInUse];
  // Checked before the loop, which indexes entries up to tagsInUse, so any index stays within the
  // 48 slots.
  if (header.tagsInUse > kMaxTags) {
    error = std::to_string(header.tagsInUse) + " tags in use";
    return std::nullopt;
  }
  for (int i = 0; i <= header.tagsInUse; ++i) {
    TagEntry& e = header.entries[static_cast<std::size_t>(i)];
    const std::size_t at = kTagTable + kEntryBytes * static_cast<std::size_t>(i);
    e.headerBlock = get32(b, at + kEntryBlock);
    e.name = getText(b, at + kEntryName, kEntryNameBytes);
    e.smaller = b[at + kEntrySmaller];
    e.greater = b[at + kEntryGreater];
    e.parent = b[at + kEntryParent];
    e.keyType = static_cast<char>(b[at + kEntryKeyType]);
    // The sentinel's header block is not checked, because it names no page.
    if (i > 0 && !PageInFile(e.headerBlock, fileBlocks)) {
      error = "tag " + std::to_string(i) + " points outside the file";
      return std::nullopt;
    }
  }
  return header;
}

void RebuildNameTree(MdxHeader& header) {
  // Clears every link, then inserts entries 2..tagsInUse under root 1 in entry order. Equal names
  // go to greater, because only a memcmp below 0 goes smaller. Example: with "M", "C", "X" in
  // order, entry 1 gets smaller 2 and greater 3, and both have parent 1.
  for (auto& e : header.entries) e.smaller = e.greater = e.parent = 0;
  header.entries[0].greater = 1;
  for (int i = 2; i <= header.tagsInUse; ++i) {
    const auto name = nameBytes(header.entries[static_cast<std::size_t>(i)].name);
    int at = 1;
    // Each step moves to an entry with a lower index that is already linked, so the descent ends
    // at an empty link.
    for (;;) {
      TagEntry& node = header.entries[static_cast<std::size_t>(at)];
      const bool smaller = std::memcmp(name.data(), nameBytes(node.name).data(), name.size()) < 0;
      std::uint8_t& link = smaller ? node.smaller : node.greater;
      if (link == 0) {
        link = static_cast<std::uint8_t>(i);
        header.entries[static_cast<std::size_t>(i)].parent = static_cast<std::uint8_t>(at);
        break;
      }
      at = link;
    }
  }
}

int FindTagEntry(const MdxHeader& header, const std::string& name) {
  // Compares exactly, so `name` must already be upper case and cut to 10 characters, as
  // AddTagEntry stores it.
  for (int i = 1; i <= header.tagsInUse; ++i)
    if (header.entries[static_cast<std::size_t>(i)].name == name) return i;
  return 0;
}

bool AddTagEntry(MdxHeader& header, const std::string& name, std::uint32_t headerBlock, char keyType) {
  // The old tag of this name is removed before the room check, so replacing a tag still works when
  // all 47 slots are in use.
  const std::string upper = Upper(name).substr(0, kMaxNameLength);
  RemoveTagEntry(header, upper);
  if (header.tagsInUse >= kMaxTags) return false;
  TagEntry& e = header.entries[static_cast<std::size_t>(++header.tagsInUse)];
  e = TagEntry{headerBlock, upper, 0, 0, 0, keyType};
  RebuildNameTree(header);
  return true;
}

void RemoveTagEntry(MdxHeader& header, const std::string& name) {
  const int at = FindTagEntry(header, name);
  if (at == 0) return;
  // The last entry moves into the hole, so entry order changes; the rebuild then relinks the tree.
  header.entries[static_cast<std::size_t>(at)] = header.entries[static_cast<std::size_t>(header.tagsInUse)];
  header.entries[static_cast<std::size_t>(header.tagsInUse)] = TagEntry{};
  --header.tagsInUse;
  RebuildNameTree(header);
}

KeyLayout LayoutFor(char keyType, std::uint16_t keyLength) {
  KeyLayout layout;
  // Widths: C 10 rounds to 12, plus the 4-byte number gives 16-byte items, 63 to a node (1012 /
  // 16). N gives 12 + 8 = 20, so 50 to a node. D gives 8 + 4 = 12, so 84 to a node.
  layout.keyType = keyType == 'F' ? 'N' : keyType;
  layout.keyLength = layout.keyType == 'N' ? 12 : layout.keyType == 'D' ? 8 : keyLength;
  const auto rounded = static_cast<std::uint16_t>((layout.keyLength + 3) / 4 * 4);
  layout.itemLength = static_cast<std::uint16_t>(rounded + (layout.keyType == 'N' ? 8 : 4));
  layout.keysPerNode = static_cast<std::uint16_t>(kNodeItemRoom / layout.itemLength);
  return layout;
}

std::array<std::uint8_t, kTagHeaderBytes> EncodeTagHeader(const TagHeader& tag) {
  std::array<std::uint8_t, kTagHeaderBytes> bytes{};
  std::span<std::uint8_t> b(bytes);
  put32(b, kRoot, tag.root);
  b[kFlags] = static_cast<std::uint8_t>(kFlagAlways | (tag.descending ? kFlagDescending : 0) |
                                        (tag.unique ? kFlagUnique : 0));
  b[kKeyType] = static_cast<std::uint8_t>(tag.layout.keyType);
  put16(b, kKeyLength, tag.layout.keyLength);
  put16(b, kKeysPerNode, tag.layout.keysPerNode);
  // D keys also get 1 here, since only 'C' gives 0.
  put16(b, kNumericWord, tag.layout.keyType == 'C' ? 0 : 1);
  put16(b, kItemLength, tag.layout.itemLength);
  b[kUniqueByte] = tag.unique ? 1 : 0;
  putText(b, kKeyExpr, kExprBytes, tag.keyExpr);
  b[kHasFor] = tag.hasFor ? 1 : 0;
  b[kForMatched] = tag.forMatched ? 1 : 0;
  putText(b, kForExpr, kExprBytes, tag.forExpr);
  return bytes;
}

std::optional<TagHeader> DecodeTagHeader(std::span<const std::uint8_t> b, std::uint64_t fileBlocks,
                                         std::string& error) {
  if (b.size() < kTagHeaderBytes) {
    error = "tag header too short";
    return std::nullopt;
  }
  TagHeader tag;
  tag.root = get32(b, kRoot);
  tag.descending = (b[kFlags] & kFlagDescending) != 0;
  // Either the flag bit or the separate unique byte marks the tag unique.
  tag.unique = (b[kFlags] & kFlagUnique) != 0 || b[kUniqueByte] == 1;
  const char type = static_cast<char>(b[kKeyType]);
  const std::uint16_t keyLength = get16(b, kKeyLength);
  if (!validKeyType(type)) {
    error = "key type " + std::to_string(b[kKeyType]);
    return std::nullopt;
  }
  if (keyLength < 1 || keyLength > kMaxKeyLength) {
    error = "key length " + std::to_string(keyLength);
    return std::nullopt;
  }
  tag.layout = LayoutFor(type, keyLength);
  // Other dBase writers size items their own way (16-byte numeric items, 63 to a node):
  // their nodes are read with the stored sizes whenever those can hold the key.
  const std::uint16_t itemLength = get16(b, kItemLength);
  const std::uint16_t keysPerNode = get16(b, kKeysPerNode);
  // The layout's key length differs from the stored one only for N and D keys that are not 12 and
  // 8 bytes long. An item of 16 with 63 keys to a node passes: 16 ≥ 12 + 4 and 63 × 16 = 1008 ≤
  // 1012.
  if (tag.layout.keyLength != keyLength || itemLength < keyLength + 4 || keysPerNode < 2 ||
      std::size_t{keysPerNode} * itemLength > kNodeItemRoom) {
    error = "key sizes do not agree";
    return std::nullopt;
  }
  tag.layout.itemLength = itemLength;
  tag.layout.keysPerNode = keysPerNode;
  if (!PageInFile(tag.root, fileBlocks)) {
    error = "root block " + std::to_string(tag.root) + " outside the file";
    return std::nullopt;
  }
  tag.keyExpr = getText(b, kKeyExpr, kExprBytes);
  tag.hasFor = b[kHasFor] != 0;
  tag.forMatched = b[kForMatched] != 0;
  // The FOR text is read only when the has-FOR byte is set; otherwise it stays empty.
  tag.forExpr = tag.hasFor ? getText(b, kForExpr, kExprBytes) : std::string();
  return tag;
}

void Node::setKey(std::size_t i, std::string_view key) {
  // Precondition: i < size(). Only keyLength_ bytes are written; a shorter key leaves the rest
  // zero.
  char* at = keys_.data() + i * keyLength_;
  const std::size_t n = std::min(key.size(), keyLength_);
  std::memcpy(at, key.data(), n);
  std::memset(at + n, 0, keyLength_ - n);
}

void Node::insert(std::size_t i, std::uint32_t number, std::string_view key) {
  numbers_.insert(numbers_.begin() + static_cast<std::ptrdiff_t>(i), number);
  // Zero bytes are inserted first, then setKey writes over them, so the inserted key always has
  // full width.
  keys_.insert(i * keyLength_, keyLength_, '\0');
  setKey(i, key);
}

void Node::erase(std::size_t i) {
  numbers_.erase(numbers_.begin() + static_cast<std::ptrdiff_t>(i));
  keys_.erase(i * keyLength_, keyLength_);
}

void Node::reserve(std::size_t items) {
  numbers_.reserve(items);
  keys_.reserve(items * keyLength_);
}

void Node::clear() {
  numbers_.clear();
  keys_.clear();
}

// Precondition: count ≤ size(). The trailing pointer stays with this node, and the new node starts
// with trailing 0.
Node Node::takeUpper(std::size_t count) {
  Node upper(keyLength_);
  const std::size_t from = size() - count;
  upper.numbers_.assign(numbers_.begin() + static_cast<std::ptrdiff_t>(from), numbers_.end());
  upper.keys_.assign(keys_, from * keyLength_);
  numbers_.resize(from);
  keys_.resize(from * keyLength_);
  return upper;
}

std::array<std::uint8_t, kPageBytes> EncodeNode(const Node& node, const KeyLayout& layout) {
  std::array<std::uint8_t, kPageBytes> bytes{};
  std::span<std::uint8_t> b(bytes);
  put32(b, 0, static_cast<std::uint32_t>(node.size()));
  std::size_t at = kNodeItemsStart;
  // Longer node keys are cut to the layout's length. Unwritten bytes stay zero, because the array
  // starts zeroed.
  const std::size_t length = std::min<std::size_t>(node.keyLength(), layout.keyLength);
  for (std::size_t i = 0; i < node.size(); ++i) {
    put32(b, at, node.number(i));
    std::memcpy(b.data() + at + 4, node.key(i).data(), length);
    at += layout.itemLength;
  }
  // Follows the last item, so its offset depends on the count: 3 items of 16 bytes put it at 8 +
  // 48 = 56.
  put32(b, at, node.trailing);
  return bytes;
}

std::optional<Node> DecodeNode(std::span<const std::uint8_t> b, const KeyLayout& layout, std::uint64_t fileBlocks,
                               std::string& error) {
  // The count is read only from a whole page; a short span reports 0 keys in the message.
  const std::size_t count = b.size() < kPageBytes ? 0 : get16(b, 0);
  if (b.size() < kPageBytes || count > layout.keysPerNode) {
    error = "node holds " + std::to_string(count) + " keys, room for " + std::to_string(layout.keysPerNode);
    return std::nullopt;
  }
  Node node(layout.keyLength);
  const std::size_t trailingAt = kNodeItemsStart + count * layout.itemLength;
  node.trailing = get32(b, trailingAt);
  // A node whose trailing word is 0 counts as a leaf, so its item numbers are taken as record
  // numbers and are not checked as blocks.
  if (!node.leaf() && !PageInFile(node.trailing, fileBlocks)) {
    error = "child block " + std::to_string(node.trailing) + " outside the file";
    return std::nullopt;
  }
  // Reserving one item past capacity lets an insert before a split happen without reallocating.
  node.reserve(layout.keysPerNode + 1u);  // the item that splits a full node
  node.numbers_.resize(count);
  node.keys_.resize(count * layout.keyLength);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kNodeItemsStart + i * layout.itemLength;
    node.numbers_[i] = get32(b, at);
    // Only keyLength bytes are kept; any padding up to the stored item length is skipped.
    std::memcpy(node.keys_.data() + i * layout.keyLength, b.data() + at + 4, layout.keyLength);
    if (!node.leaf() && !PageInFile(node.numbers_[i], fileBlocks)) {
      error = "child block " + std::to_string(node.numbers_[i]) + " outside the file";
      return std::nullopt;
    }
  }
  return node;
}

}  // namespace qn::mdx

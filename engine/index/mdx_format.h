#pragma once
// The MDX production index file, byte for byte as dBase IV programs read and write it.
// Each stored structure has a decode from bytes (checking every count and offset before it
// trusts it) and an encode to bytes; nothing is cast over file bytes. All integers are
// little-endian. The file is addressed in 512-byte blocks; nodes and tag headers are 1024
// bytes and are addressed by their first block.
//
//   file header, 2048 bytes at block 0:
//     0 version (2)       1 creation date (yy mm dd)     4 base name of the table (16, NUL)
//    20 block size in 512-byte units (2)   22 block size in bytes (1024)   24 production (1)
//    25 tag slots (48)    26 tag entry length (32)       28 tags in use
//    32 next free block (the end of the file in blocks)  44 last update (yy mm dd)
//    48 update mark (4): "QnUp" while an update of the file is in progress; "QnWb" once
//       updates have finished whose pages may not be on disk yet, followed at 52 by the boot
//       id (16) of the system run that wrote them; else zero. The bytes from 47 to the tag
//       table are unused by dBase programs, which ignore them
//   512 tag table: 48 entries of 32 bytes, entry 0 the sentinel whose +17 is the tree root
//     entry: 0 header block, 4 name (11, NUL), 16 smaller, 17 greater or equal, 18 parent,
//            19 the constant 2, 20 key type
//   tag header, 983 bytes used of 1024:
//     0 root block   8 flags (0x10, 0x08 descending, 0x40 unique)   9 key type
//    12 key length   14 keys per node   16 0 for C keys, 1 for N and D   18 item length
//    23 unique (1)   24 key expression (221, NUL)   245 has FOR   246 FOR matched
//   762 FOR expression (221, NUL)
//   node, 1024 bytes: 0 key count, 8 items, then the trailing pointer (0 in a leaf, the
//     rightmost child in an interior node); item: 4-byte record or child block, key bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"

namespace qn::mdx {

constexpr std::uint64_t kBlockBytes = 512;
constexpr std::size_t kPageBytes = 1024;       // a node or a tag header
constexpr std::size_t kHeaderBytes = 2048;     // the file header with its tag table
constexpr std::uint32_t kFirstPageBlock = 4;   // the first block after the file header
constexpr std::size_t kTagHeaderBytes = 983;
constexpr int kTagSlots = 48;                  // entry 0 is the sentinel
constexpr int kMaxTags = kTagSlots - 1;
constexpr std::size_t kMaxNameLength = 10;
constexpr std::size_t kMaxExprLength = 220;
constexpr std::size_t kMaxKeyLength = 100;
constexpr std::size_t kNodeItemsStart = 8;
constexpr std::size_t kUpdateMarkAt = 48;
constexpr std::array<std::uint8_t, 4> kUpdateMark{'Q', 'n', 'U', 'p'};
constexpr std::array<std::uint8_t, 4> kBehindMark{'Q', 'n', 'W', 'b'};
constexpr std::size_t kMarkBytes = kUpdateMark.size() + std::tuple_size_v<os::BootId>;
using MarkBytes = std::array<std::uint8_t, kMarkBytes>;
constexpr std::size_t kNodeItemRoom = 1012;    // 1024 less the count word, the zero word and the trailing pointer

struct Date {
  std::uint8_t year = 0;  // year mod 100
  std::uint8_t month = 0;
  std::uint8_t day = 0;
};
Date Today();

struct TagEntry {
  std::uint32_t headerBlock = 0;
  std::string name;  // upper case, at most 10 characters
  std::uint8_t smaller = 0;
  std::uint8_t greater = 0;
  std::uint8_t parent = 0;
  char keyType = 0;
};

struct MdxHeader {
  Date created;
  std::string baseName;  // at most 15 characters
  std::uint32_t nextBlock = kFirstPageBlock;
  Date updated;
  bool updating = false;  // the update mark
  // The written-behind mark (when no update mark stands): the run whose pages may wait.
  std::optional<os::BootId> writtenBehind;
  int tagsInUse = 0;
  std::array<TagEntry, kTagSlots> entries{};
};

MdxHeader NewMdxHeader(const std::string& baseName);
std::array<std::uint8_t, kHeaderBytes> EncodeMdxHeader(const MdxHeader& header);
// The header, or nullopt with `error` naming what is wrong. Tag header blocks are checked
// against the file's size in blocks.
std::optional<MdxHeader> DecodeMdxHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileBlocks,
                                         std::string& error);

// The mark of the header as its bytes at kUpdateMarkAt; and back, into `header`.
MarkBytes EncodeMark(const MdxHeader& header);
void DecodeMark(std::span<const std::uint8_t, kMarkBytes> bytes, MdxHeader& header);

// The tag-name tree of the entries in use, rebuilt from entry 1 in entry order.
void RebuildNameTree(MdxHeader& header);
// The entry (1..tags in use) whose name is exactly `name`, 0 when none.
int FindTagEntry(const MdxHeader& header, const std::string& name);
// Adds a tag (replacing a tag of exactly this name); false when all 47 are in use.
bool AddTagEntry(MdxHeader& header, const std::string& name, std::uint32_t headerBlock, char keyType);
void RemoveTagEntry(MdxHeader& header, const std::string& name);

// Sizes of a tag's key items.
struct KeyLayout {
  char keyType = 'C';
  std::uint16_t keyLength = 0;
  std::uint16_t itemLength = 0;
  std::uint16_t keysPerNode = 0;
};
// The layout of a key of this type and length (N keys 12, D keys 8 bytes).
KeyLayout LayoutFor(char keyType, std::uint16_t keyLength);

struct TagHeader {
  std::uint32_t root = 0;
  bool descending = false;
  bool unique = false;
  KeyLayout layout;
  std::string keyExpr;
  bool hasFor = false;
  bool forMatched = false;
  std::string forExpr;
};

std::array<std::uint8_t, kTagHeaderBytes> EncodeTagHeader(const TagHeader& tag);
std::optional<TagHeader> DecodeTagHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileBlocks,
                                         std::string& error);

// One item of a node as the tree reads it; the key views the node's bytes and lives as
// long as the node does.
struct Item {
  std::uint32_t number = 0;  // record number in a leaf, child block in an interior node
  std::string_view key;      // keyLength bytes
};

// A node's items held flat: the numbers in one array and the keys end to end in one
// string, so reading a node costs two allocations whatever its item count.
class Node {
 public:
  explicit Node(std::size_t keyLength = 0) : keyLength_(keyLength) {}

  std::size_t size() const { return numbers_.size(); }
  bool empty() const { return numbers_.empty(); }
  std::size_t keyLength() const { return keyLength_; }
  std::uint32_t number(std::size_t i) const { return numbers_[i]; }
  std::string_view key(std::size_t i) const { return {keys_.data() + i * keyLength_, keyLength_}; }
  Item item(std::size_t i) const { return {numbers_[i], key(i)}; }
  Item back() const { return item(size() - 1); }

  void setNumber(std::size_t i, std::uint32_t number) { numbers_[i] = number; }
  // Keys of another length are cut or zero-filled to the node's, as the page stores them.
  void setKey(std::size_t i, std::string_view key);
  void insert(std::size_t i, std::uint32_t number, std::string_view key);
  void push_back(std::uint32_t number, std::string_view key) { insert(size(), number, key); }
  void erase(std::size_t i);
  void pop_back() { erase(size() - 1); }
  void clear();
  // Room for this many items: a node read for a change takes its extra item without moving.
  void reserve(std::size_t items);
  // Moves the last `count` items into a new node.
  Node takeUpper(std::size_t count);

  std::uint32_t trailing = 0;  // 0 in a leaf
  bool leaf() const { return trailing == 0; }

 private:
  friend std::optional<Node> DecodeNode(std::span<const std::uint8_t> bytes, const KeyLayout& layout,
                                        std::uint64_t fileBlocks, std::string& error);
  std::size_t keyLength_;
  std::vector<std::uint32_t> numbers_;
  std::string keys_;
};

std::array<std::uint8_t, kPageBytes> EncodeNode(const Node& node, const KeyLayout& layout);
// Checks the key count against the layout's capacity and every child block against the
// file's size in blocks.
std::optional<Node> DecodeNode(std::span<const std::uint8_t> bytes, const KeyLayout& layout,
                               std::uint64_t fileBlocks, std::string& error);
// True when block holds a whole page after the file header.
bool PageInFile(std::uint32_t block, std::uint64_t fileBlocks);

}  // namespace qn::mdx

#pragma once
// How one tag makes and orders its keys: the compiled key and FOR expressions, the key
// type and length, and the comparison (reversed for a descending tag).
//   C  the key expression's text, key-length bytes (in the OEM set for OEM tables)
//   N  the 12-byte TNumKey of the value with the expression's decimals
//   D  the Julian day number as an 8-byte little-endian double, blank 1e100
// Keys are compared as the tag orders them: bytes for C, numbers for N and D.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/expr_rec.h"
#include "engine/index/mdx_format.h"

namespace qn::mdx {

class TagKey {
 public:
  TagKey() = default;
  ~TagKey();
  TagKey(TagKey&& other) noexcept;
  TagKey& operator=(TagKey&& other) noexcept;
  TagKey(const TagKey&) = delete;
  TagKey& operator=(const TagKey&) = delete;

  // Compiles the key and FOR expressions against the current area; raises through
  // IndexError with `code` (0: the compiler's own) and `text` (the compiler's detail added)
  // when either fails or
  // the key is of a type no tag can hold.
  static TagKey Compile(const std::string& keyExpr, const std::string& forExpr, bool descending,
                        std::uint16_t code, const std::string& text);

  char type() const { return type_; }
  bool hasFor() const { return forExpr_ != nullptr; }
  // The key expression's result length on the current record (C), or the fixed length.
  std::uint16_t measure() const;
  // Sets the stored key length the keys must have.
  void setLength(std::uint16_t length) { length_ = length; }
  std::uint16_t length() const { return length_; }

  // The current record's key; a character key of another length raises 266 with the text
  // `where` answers (made only then).
  std::string make(const std::function<std::string()>& where) const;
  // The same into `out`, whose room serves from key to key.
  void makeInto(std::string& out, const std::function<std::string()>& where) const;
  // Raises 266 naming the table, the record and the field (and then `where`) when a
  // character field the key reads holds a NUL byte on the current record: the machine ends
  // its text there, so the record has no key of the tag's length.
  void refuseNulFields(const std::function<std::string()>& where) const;
  // The current record satisfies the FOR condition (true without one).
  bool matches() const;
  int compare(std::string_view a, std::string_view b) const;
  // The search key of a Find text and the number of leading bytes that must match.
  std::string searchKey(const std::string& text, bool exact, std::size_t& compared) const;
  // Key bytes of "nothing": blanks for C keys, zero bytes otherwise.
  std::string blank() const;

 private:
  void release();
  bool joinFields(std::string& out) const;
  TExprRec* keyExpr_ = nullptr;
  TExprRec* forExpr_ = nullptr;
  char type_ = 'C';
  bool descending_ = false;
  std::uint16_t length_ = 0;
  // A key that only joins character fields of its table (A+B+...): their numbers, read
  // straight from the raw record when the machine would read it too.
  std::vector<std::int32_t> joined_;
  // Every field of its table the key reads.
  std::vector<std::int32_t> read_;
};

// A stored expression text made ready to compile: tabs become blanks and the ends are
// trimmed; nothing inside (blanks, quotes, case) changes, so the key stays the same.
std::string NormalizeExpression(const std::string& text);

}  // namespace qn::mdx

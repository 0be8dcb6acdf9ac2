/*
 * Builds, orders and searches one tag's keys from its compiled key and FOR expressions. Compile
 * evaluates the texts against the current work area and records the key type, the field numbers
 * the key reads and, for a plain join of character fields, those fields for a direct copy.
 * makeInto then makes each record's key, preferring that raw copy and falling back to evaluation,
 * while compare and searchKey work on the encoded bytes. All of them read the selected area, so it
 * must be selected before each call.
 */
#include "engine/index/tag_key.h"

#include <bit>
#include <cstring>
#include <utility>

#include "engine/index/expr_codes.h"
#include "engine/index/expr_compiler.h"
#include "engine/index/expr_eval.h"
#include "engine/index/index_error.h"
#include "engine/index/julian.h"
#include "engine/index/num_key.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"
#include "platform/os/codepage.h"

namespace qn::mdx {

namespace {

// Stores the double's bit pattern least significant byte first; keyDouble reverses this, so a
// round trip restores the same value.
std::string doubleKey(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
  return key;
}

double keyDouble(std::string_view key) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<std::uint8_t>(key[static_cast<std::size_t>(i)]);
  return std::bit_cast<double>(bits);
}

const std::uint8_t* bytes(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// The field numbers of a compiled expression that only joins character fields of the
// current table with '+', or none.
std::vector<std::int32_t> joinedFields(const TExprRec& e) {
  using namespace expr;
  std::vector<std::int32_t> fields;
  std::size_t i = 0;
  // Accepts one field reference: a kPush of type kLogical carrying the field number, then a
  // one-argument kField; on a match it records the number and steps past both.
  const auto field = [&] {
    if (i + 1 >= e.code.size() || e.code[i].opcode != kPush || e.code[i].type != kLogical ||
        e.code[i + 1].opcode != kField || e.code[i + 1].argCount != 1)
      return false;
    fields.push_back(e.code[i].integer);
    i += 2;
    return true;
  };
  if (!field()) return {};
  while (i < e.code.size() && e.code[i].opcode != kStop) {
    // Each further field must be followed by kAddCC, so A+B appears as field A, field B, kAddCC;
    // any other code means the key is no join.
    if (!field() || i >= e.code.size() || e.code[i].opcode != kAddCC) return {};
    ++i;
  }
  // Code that runs off the end without reaching kStop is not taken as a join.
  if (i == e.code.size()) return {};
  return fields;
}

// The field numbers of the current table that a compiled expression reads.
std::vector<std::int32_t> fieldsRead(const TExprRec& e) {
  using namespace expr;
  std::vector<std::int32_t> fields;
  // A field read is a kPush of its number followed by any opcode from kField up to, but not
  // including, kAliasField; duplicates are kept.
  for (std::size_t i = 0; i + 1 < e.code.size(); ++i)
    if (e.code[i].opcode == kPush && e.code[i + 1].opcode >= kField && e.code[i + 1].opcode < kAliasField)
      fields.push_back(e.code[i].integer);
  return fields;
}

}  // namespace

std::string NormalizeExpression(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == '\t') c = ' ';
  return AllTrim(s);
}

TagKey::~TagKey() { release(); }

// Starts from the default members, then takes everything through move assignment.
TagKey::TagKey(TagKey&& other) noexcept { *this = std::move(other); }

TagKey& TagKey::operator=(TagKey&& other) noexcept {
  if (this != &other) {
    // Its own expressions are freed first; the other's pointers are nulled so its destructor
    // cannot free them again.
    release();
    keyExpr_ = std::exchange(other.keyExpr_, nullptr);
    forExpr_ = std::exchange(other.forExpr_, nullptr);
    type_ = other.type_;
    descending_ = other.descending_;
    length_ = other.length_;
    joined_ = std::move(other.joined_);
    read_ = std::move(other.read_);
  }
  return *this;
}

void TagKey::release() {
  FreeExpr(keyExpr_);
  FreeExpr(forExpr_);
  keyExpr_ = forExpr_ = nullptr;
}

TagKey TagKey::Compile(const std::string& keyExpr, const std::string& forExpr, bool descending, std::uint16_t code,
                       const std::string& text) {
  TagKey key;
  key.descending_ = descending;
  // Error checking is switched off around compiling and restored before anything is raised, so a
  // failure is judged below from null results.
  const bool check = SetErrorCheck(false);
  key.keyExpr_ = AssignExpr(NormalizeExpression(keyExpr));
  const std::string normalFor = NormalizeExpression(forExpr);
  // The FOR text is compiled only when the key compiled and the text is not blank after
  // normalizing.
  if (key.keyExpr_ && !normalFor.empty()) key.forExpr_ = AssignExpr(normalFor);
  SetErrorCheck(check);
  if (!key.keyExpr_ || (!normalFor.empty() && !key.forExpr_))
    IndexError(code != 0 ? code : ErrorCode, text + "\r\n" + ErrorDetail);
  if (key.forExpr_ && key.forExpr_->type != 'L') IndexError(code, text + ": FOR condition is not logical");
  key.type_ = key.keyExpr_->type;
  if (key.type_ != 'C' && key.type_ != 'N' && key.type_ != 'D') IndexError(kIndexInternal, text + ": Wrong parser return type");
  key.read_ = fieldsRead(*key.keyExpr_);
  // The length comes from evaluating the key on the record current at compile time.
  key.length_ = key.measure();
  if (key.type_ == 'C') key.joined_ = joinedFields(*key.keyExpr_);
  return key;
}

std::uint16_t TagKey::measure() const {
  // Numeric keys have the fixed 12 bytes and date keys the 8 bytes of doubleKey; only character
  // keys are measured.
  if (type_ == 'N') return 12;
  if (type_ == 'D') return 8;
  return static_cast<std::uint16_t>(std::strlen(static_cast<const char*>(Evaluate(keyExpr_))));
}

std::string TagKey::make(const std::function<std::string()>& where) const {
  std::string key;
  makeInto(key, where);
  return key;
}

// The joined fields' bytes of the raw record, as the machine reads them, when they make a
// whole key; false leaves the key to the machine (and its errors).
bool TagKey::joinFields(std::string& out) const {
  const TWorkArea* area = Area();
  if (joined_.empty() || ExprFieldSource != FieldSource::Raw || !area || !area->raw || area->recordCount < 1)
    return false;
  std::size_t total = 0;
  for (const std::int32_t n : joined_) {
    if (n < 1 || static_cast<std::size_t>(n) > area->fields.size()) return false;
    const TFieldDesc& f = area->fields[static_cast<std::size_t>(n - 1)];
    if (f.offset + f.width > area->recordLength) return false;
    total += f.width + 1u;
  }
  // Each field takes its text and a terminator in the machine's pool.
  if (total > keyExpr_->poolSize) return false;
  // The widths must add up to the stored length: fields of widths 10 and 5 give a total of 17,
  // minus 2 terminators 15, which length_ must equal.
  if (total - joined_.size() != length_) return false;
  out.resize(length_);
  char* to = out.data();
  for (const std::int32_t n : joined_) {
    const TFieldDesc& f = area->fields[static_cast<std::size_t>(n - 1)];
    // By words: the compiler's block move for a short copy of unknown length costs more.
    const std::uint8_t* from = area->raw + f.offset;
    std::size_t i = 0;
    for (; i + 8 <= f.width; i += 8) std::memcpy(to + i, from + i, 8);
    for (; i < f.width; ++i) to[i] = static_cast<char>(from[i]);
    to += f.width;
  }
  // A NUL among the copied bytes would end the machine's text early, so the shortcut declines and
  // evaluation reports the record.
  return std::memchr(out.data(), '\0', length_) == nullptr;
}

void TagKey::makeInto(std::string& out, const std::function<std::string()>& where) const {
  if (joinFields(out)) {
    if (Area()->oem) out = os::ansiToOem(out);
    return;
  }
  const void* value = Evaluate(keyExpr_);
  if (type_ == 'N') {
    const TNumKey k = NumKeyFromDouble(*static_cast<const double*>(value), keyExpr_->decimals);
    out.assign(reinterpret_cast<const char*>(k.data()), k.size());
    return;
  }
  if (type_ == 'D') {
    out = doubleKey(*static_cast<const double*>(value));
    return;
  }
  out.assign(static_cast<const char*>(value));
  // On a length mismatch, NUL bytes in the fields read are reported first, naming table, record
  // and field; only otherwise is the plain 266 raised.
  if (out.size() != length_) refuseNulFields(where);
  if (out.size() != length_)
    IndexError(266, "Incorrect key length: Must be 1 to 100. " + std::to_string(length_) + " \"" + out + "\" " + where());
  const TWorkArea* area = Area();
  if (area && area->oem) out = os::ansiToOem(out);
}

void TagKey::refuseNulFields(const std::function<std::string()>& where) const {
  const TWorkArea* area = Area();
  if (!area || area->isVirtual || !area->raw) return;
  for (const std::int32_t n : read_) {
    if (n < 1 || static_cast<std::size_t>(n) > area->fields.size()) continue;
    const TFieldDesc& f = area->fields[static_cast<std::size_t>(n - 1)];
    if (f.type != 'C' || f.offset + f.width > area->recordLength || !std::memchr(area->raw + f.offset, '\0', f.width))
      continue;
    IndexError(266, "The field " + f.name + " of record " + std::to_string(area->recNo) + " of " + area->fileName +
                        " holds a NUL byte, which no index key can hold: " + where());
  }
}

bool TagKey::matches() const { return !forExpr_ || *static_cast<const bool*>(Evaluate(forExpr_)); }

int TagKey::compare(std::string_view a, std::string_view b) const {
  // Swapping the operands reverses every comparison, so a descending tag needs no comparison
  // functions of its own.
  const std::string_view x = descending_ ? b : a;
  const std::string_view y = descending_ ? a : b;
  switch (type_) {
    case 'N': return CompareNumKeys(bytes(x), bytes(y));
    case 'D': return CompareDoubles(keyDouble(x), keyDouble(y));
    default: return CompareKeyBytes(bytes(x), bytes(y), length_);
  }
}

std::string TagKey::searchKey(const std::string& text, bool exact, std::size_t& compared) const {
  // An exact search compares the full key; an inexact one only the given prefix: length 10 and
  // text AB give compared 2 and AB padded with eight fill bytes.
  compared = length_;
  if (type_ == 'N') {
    const TNumKey k = NumKeyFromText(text, 0);
    return std::string(reinterpret_cast<const char*>(k.data()), k.size());
  }
  // Date text is trimmed and turned into a Julian day, then encoded as stored date keys are.
  if (type_ == 'D') return doubleKey(CtodToJulian(AllTrim(text)));
  const TWorkArea* area = Area();
  std::string key = (area && area->oem ? os::ansiToOem(text) : text).substr(0, length_);
  if (!exact) compared = key.size();
  // A prefix sorts first among its keys when padded with the lowest byte, or with the
  // highest when the order is reversed.
  key.resize(length_, exact ? ' ' : descending_ ? '\xFE' : '\0');
  return key;
}

std::string TagKey::blank() const { return std::string(length_, type_ == 'C' ? ' ' : '\0'); }

}  // namespace qn::mdx

#pragma once
// Little-endian unsigned integers in byte buffers, unaligned: the way every file we read and
// write stores them (table, memo and index headers, the index sort's runs, the company
// journal, report files). ByteWriter and ByteReader put whole records of them, with doubles
// and counted texts, one after another.
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace os {

// The `width`-byte value at p (1 to 8).
inline std::uint64_t getLE(const std::uint8_t* p, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}
inline void putLE(std::uint8_t* p, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(getLE(p, 2)); }
inline std::uint32_t get32(const std::uint8_t* p) { return static_cast<std::uint32_t>(getLE(p, 4)); }
inline void put16(std::uint8_t* p, std::uint16_t v) { putLE(p, v, 2); }
inline void put32(std::uint8_t* p, std::uint32_t v) { putLE(p, v, 4); }

// Appends values to `out`, each little-endian; a text after its length.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u64(std::uint64_t v) { le(v, 8); }
  void i32(std::int32_t v) { le(static_cast<std::uint32_t>(v), 4); }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void count(std::size_t n) { le(n, 4); }
  void text(const std::string& s) {
    count(s.size());
    out_.insert(out_.end(), s.begin(), s.end());
  }

 private:
  void le(std::uint64_t v, int bytes) {
    const std::size_t at = out_.size();
    out_.resize(at + static_cast<std::size_t>(bytes));
    putLE(out_.data() + at, v, bytes);
  }
  std::vector<std::uint8_t>& out_;
};

// Reads what ByteWriter wrote; every read checks the bytes left first and a shortfall ends the
// reading (ok() false) without reading past the end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return at_ == in_.size(); }
  std::uint64_t le(int bytes) {
    const std::size_t from = at_;
    if (!take(static_cast<std::size_t>(bytes))) return 0;
    return getLE(in_.data() + from, bytes);
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(le(1)); }
  std::uint64_t u64() { return le(8); }
  std::int32_t i32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(le(4))); }
  double f64() { return std::bit_cast<double>(u64()); }
  std::string text() {
    const std::size_t n = static_cast<std::size_t>(le(4));
    if (!take(n)) return {};
    return std::string(reinterpret_cast<const char*>(in_.data() + at_ - n), n);
  }
  // A count of items of at least `least` bytes each, refused when the rest cannot hold them.
  std::size_t count(std::size_t least) {
    const std::size_t n = static_cast<std::size_t>(le(4));
    if (n > (in_.size() - at_) / least) ok_ = false;
    return ok_ ? n : 0;
  }
  template <class E>
  E kind(E last) {
    const std::uint8_t v = u8();
    if (v > static_cast<std::uint8_t>(last)) ok_ = false;
    return static_cast<E>(ok_ ? v : 0);
  }

 private:
  bool take(std::size_t n) {
    if (!ok_ || n > in_.size() - at_) return ok_ = false;
    at_ += n;
    return true;
  }
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace os

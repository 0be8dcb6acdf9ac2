#pragma once
// Test support: every byte of a file, for comparing what a test wrote, and a table's field
// written over as a hand edit would.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Empty when the file cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The same as bytes; empty when the file cannot be read.
inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  const std::string bytes = ReadWholeFile(path);
  return {bytes.begin(), bytes.end()};
}

// A text's bytes, for the calls that take bytes.
inline std::span<const std::uint8_t> TextBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes `bytes` (padded with blanks) over a field of a record of a DBF table as stored, the
// way a damaged or hand-edited table holds what no writer would make. False when the table
// has no such field.
inline bool PokeField(const std::filesystem::path& table, int record, const std::string& field, const std::string& bytes) {
  std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
  char head[32];
  f.read(head, sizeof head);
  const auto u16 = [](const char* p) { return static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8; };
  const int headerLength = u16(head + 8), recordLength = u16(head + 10);
  int offset = 1;
  for (char d[32]; f.read(d, sizeof d) && d[0] != '\r'; offset += static_cast<unsigned char>(d[16])) {
    if (std::string(d, strnlen(d, 11)) != field) continue;
    std::string stored = bytes;
    stored.resize(static_cast<unsigned char>(d[16]), ' ');
    f.seekp(headerLength + static_cast<std::streamoff>(record - 1) * recordLength + offset);
    f.write(stored.data(), static_cast<std::streamsize>(stored.size()));
    return true;
  }
  return false;
}

}  // namespace testing_support

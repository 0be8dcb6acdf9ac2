#pragma once
// Test support for the memo layer: tables in each memo format and whole-memo reads and
// writes through the memo stream of the current area.
#include <cstdint>
#include <span>
#include <string>

#include "engine/storage/dbf.h"
#include "engine/storage/file_names.h"
#include "engine/storage/memo_format.h"
#include "engine/storage/memo_stream.h"
#include "tests/testing.h"

namespace memo_testing {

// A table NAME C(10), NOTES M with an empty memo file of `format` and block size 512.
inline void createMemoTable(const std::string& path, qn::memo::Format format) {
  testing_support::createTable(path, {{"NAME", 'C', 10, 0, 0}, {"NOTES", 'M', 0, 0, 0}});
  if (format == qn::memo::Format::DBase4) return;
  os::File dbf;
  ASSERT_EQ(dbf.open(path, os::Access::ReadWrite, os::Share::Exclusive), 0);
  const std::uint8_t version = static_cast<std::uint8_t>(format);
  ASSERT_EQ(dbf.writeAt(0, std::span(&version, 1)), 0);
  qn::CreateMemoFile(qn::ForceExt(path, qn::memo::ExtensionOf(format)), version, 512, "test");
}

inline std::int32_t writeMemo(const std::string& text, bool oem = false) {
  const std::int32_t block = qn::CreateBlobDescriptor(oem, 0, qn::BlobMode::Write);
  qn::WriteBlobStream(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  qn::DestroyBlobDescriptor();
  return block;
}

inline std::string readMemo(std::int32_t block, bool oem = false) {
  std::string text;
  qn::CreateBlobDescriptor(oem, block, qn::BlobMode::Read);
  std::uint8_t buffer[100];
  while (std::size_t got = qn::ReadBlobStream(buffer)) text.append(reinterpret_cast<char*>(buffer), got);
  qn::DestroyBlobDescriptor();
  return text;
}

}  // namespace memo_testing

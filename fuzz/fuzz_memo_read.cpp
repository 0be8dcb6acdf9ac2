// Feeds arbitrary bytes as a memo file to the memo readers: the stream, the lines and the
// free chain. The first byte picks the format, the next four the block to read.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

#include "engine/storage/dbf.h"
#include "engine/storage/memo.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/memo_lines.h"
#include "engine/storage/memo_stream.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One byte picks the format and four give the block, so shorter inputs are skipped.
  if (size < 5) return 0;
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() / "fuzz_memo_read";
  std::filesystem::create_directories(folder);
  const std::uint8_t versions[] = {0x83, 0x8B, 0xF5};
  // Byte 0 modulo 3 picks one of three table version bytes. 0xF5 pairs the table with an FPT memo
  // file and the others with a DBT.
  const std::uint8_t version = versions[data[0] % 3];
  // Little-endian from bytes 1 to 4: 01 00 00 00 gives block 1. A set top bit gives a negative
  // block.
  const std::int32_t block = static_cast<std::int32_t>(data[1] | (data[2] << 8) | (data[3] << 16) |
                                                       (static_cast<std::uint32_t>(data[4]) << 24));
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartMemo();
  const std::string table = (folder / "fuzz.dbf").string();
  qn::TWorkArea scratch;
  // The table is created again for each input, replacing the previous one.
  qn::CreateDbf(scratch, table, {{"NOTES", 'M', 10, 0, 0}});
  {
    std::fstream dbf(table, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites the table's first byte with the chosen version.
    dbf.write(reinterpret_cast<const char*>(&version), 1);
    std::ofstream memo(folder / (version == 0xF5 ? "fuzz.FPT" : "fuzz.DBT"), std::ios::binary | std::ios::trunc);
    // The rest of the input becomes the memo file. Both streams close at the end of this scope,
    // before USE opens the table.
    memo.write(reinterpret_cast<const char*>(data + 5), static_cast<std::streamsize>(size - 5));
  }
  qn::USE(table);
  if (qn::ErrorCode == 0) {
    qn::MemoContains(block, "needle", true);
    // The stream is read when a descriptor was made, or for block 0.
    if (qn::CreateBlobDescriptor(true, block, qn::BlobMode::Read) != 0 || block == 0) {
      std::uint8_t buffer[700];
      qn::SeekBlobStream(0, 2);
      qn::SeekBlobStream(3, 0);
      while (qn::ReadBlobStream(buffer) != 0) {
      }
      qn::DestroyBlobDescriptor();
    }
    // Errors are cleared between steps so each later call still runs.
    qn::ErrorCode = 0;
    qn::ReleaseMemo(block);
    qn::ErrorCode = 0;
    // Writes the whole input as a new memo through a write descriptor.
    qn::CreateBlobDescriptor(false, 0, qn::BlobMode::Write);
    qn::WriteBlobStream(std::span(data, size));
    qn::DestroyBlobDescriptor();
  }
  qn::CloseAll();
  return 0;
}

#pragma once
// The report file: recorded pages of a report, for the preview and for saved reports
// (".MRP"). Our own little-endian format:
//
//   header   "CORRRPT\0" magic (8), version u16, reserved u16 (0),
//            paper width f64, height f64, orientation u8, paper code i32, title string
//   pages    one encoded page after another (see report_file.cpp)
//   index    per page: offset u64, length u32
//   trailer  index offset u64, page count u32, "RIDX"
//
// Strings are a u32 length and UTF-8 bytes; lengths are inches as IEEE doubles. The index
// at the end lets a reader open page n without reading the pages before it, and lets a
// writer stream pages through a replacing file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "report/display_list.h"

namespace os {
class ReplacingFile;
}

namespace report {

// Version 2 added pictures; version 1 files read as they are.
inline constexpr std::uint16_t kReportFileVersion = 2;

// A report file that cannot be read; what() is a message for the user.
class ReportFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes a report file page by page; the file appears whole at Commit or not at all.
class ReportFileWriter {
 public:
  ReportFileWriter(const std::filesystem::path& path, const std::string& title, const PageSetup& setup);
  ~ReportFileWriter();
  void AddPage(const Page& page);
  void Commit();

 private:
  void write(const std::string& bytes);
  std::unique_ptr<os::ReplacingFile> file_;
  std::filesystem::path path_;
  std::string index_;
  std::uint64_t offset_ = 0;
  std::uint32_t pages_ = 0;
};

void WriteReportFile(const std::filesystem::path& path, const Document& document);

// An open report file. The header and index are read and checked on opening; each page is
// read and checked when asked for. Every fault throws ReportFileError.
class ReportFile {
 public:
  explicit ReportFile(const std::filesystem::path& path);
  // The same over bytes in memory.
  static ReportFile FromBytes(std::string bytes);

  const std::string& title() const { return title_; }
  const PageSetup& setup() const { return setup_; }
  int pageCount() const { return static_cast<int>(entries_.size()); }
  Page page(int number) const;  // 1-based
  Document readAll() const;

 private:
  using ReadAt = std::function<std::string(std::uint64_t offset, std::uint64_t length)>;
  ReportFile(ReadAt readAt, std::uint64_t size);
  struct Entry {
    std::uint64_t offset, length;
  };
  ReadAt readAt_;
  std::string title_;
  PageSetup setup_;
  std::vector<Entry> entries_;
};

// The page's bytes as stored in a report file, and back (throws ReportFileError).
std::string EncodePage(const Page& page);
Page DecodePage(std::string_view bytes);

}  // namespace report

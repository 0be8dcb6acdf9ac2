#include "engine/index/mdx_file.h"

#include "engine/index/index_error.h"
#include "engine/storage/runtime.h"

namespace qn::mdx {

namespace {

std::string corrupt(const std::string& where, const std::string& what) {
  return "Corrupted index file " + where + ": " + what;
}

}  // namespace

int MdxFile::open(const std::filesystem::path& path, bool shared) {
  const int rc = file_.open(path, os::Access::ReadWrite, shared ? os::Share::DenyNone : os::Share::Exclusive);
  if (rc != 0) return rc;
  try {
    readHeader();
  } catch (...) {
    file_.close();
    throw;
  }
  return 0;
}

int MdxFile::create(const std::filesystem::path& path, const std::string& baseName) {
  const int rc = file_.create(path, os::Share::DenyNone);
  if (rc != 0) return rc;
  header = NewMdxHeader(baseName);
  headerChanged = true;
  writeHeader();
  return 0;
}

int MdxFile::close() {
  if (!file_.isOpen()) return 0;
  int rc = 0;
  try {
    writeHeader();
  } catch (const EQuenError&) {
    rc = ErrorCode;
  }
  const int closed = file_.close();
  return rc != 0 ? rc : closed;
}

std::uint64_t MdxFile::blocks() const {
  std::uint64_t bytes = 0;
  return file_.size(bytes) == 0 ? bytes / kBlockBytes : 0;
}

void MdxFile::readHeader() {
  std::array<std::uint8_t, kHeaderBytes> bytes{};
  std::size_t got = 0;
  const std::string name = path().string();
  const int rc = file_.readAt(0, bytes, got);
  if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Unable to open index: " + name);
  // A usable file holds the header and at least one page.
  if (got < kHeaderBytes || blocks() < kFirstPageBlock + kPageBytes / kBlockBytes)
    IndexError(kCorruptIndex, "Unable to open index: " + name);
  std::string error;
  auto decoded = DecodeMdxHeader(bytes, blocks(), error);
  if (!decoded) IndexError(kCorruptIndex, corrupt(name, error));
  header = std::move(*decoded);
  headerChanged = false;
}

void MdxFile::rereadHeader() { readHeader(); }

void MdxFile::writeHeader() {
  if (!headerChanged) return;
  const auto bytes = EncodeMdxHeader(header);
  const int rc = file_.writeAt(0, bytes);
  if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Error writing index file: " + path().string());
  headerChanged = false;
}

void MdxFile::readPage(std::uint32_t block, Page& page, const std::string& where) const {
  if (!PageInFile(block, blocks())) IndexError(kCorruptIndex, corrupt(where, "block " + std::to_string(block) + " outside the file"));
  std::size_t got = 0;
  const int rc = file_.readAt(block * kBlockBytes, page, got);
  if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Error reading index file: " + where + " [SeekAndRead]");
  if (got != page.size()) IndexError(kCorruptIndex, corrupt(where, "short page at block " + std::to_string(block)));
}

void MdxFile::writePage(std::uint32_t block, const Page& page, const std::string& where) {
  const int rc = file_.writeAt(block * kBlockBytes, page);
  if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Error writing index file: " + where + " [SeekAndWrite]");
}

std::uint32_t MdxFile::appendPage(const Page& page, const std::string& where) {
  const auto block = static_cast<std::uint32_t>(blocks());
  writePage(block, page, where);
  header.nextBlock = static_cast<std::uint32_t>(blocks());
  headerChanged = true;
  return block;
}

Node MdxFile::readNode(std::uint32_t block, const KeyLayout& layout, const std::string& where) const {
  Page page;
  readPage(block, page, where);
  std::string error;
  auto node = DecodeNode(page, layout, blocks(), error);
  if (!node) IndexError(kCorruptIndex, corrupt(where, error + " at block " + std::to_string(block)));
  return std::move(*node);
}

void MdxFile::writeNode(std::uint32_t block, const Node& node, const KeyLayout& layout, const std::string& where) {
  writePage(block, EncodeNode(node, layout), where);
}

std::uint32_t MdxFile::appendNode(const Node& node, const KeyLayout& layout, const std::string& where) {
  return appendPage(EncodeNode(node, layout), where);
}

TagHeader MdxFile::readTagHeader(std::uint32_t block, const std::string& where) const {
  Page page;
  readPage(block, page, where);
  std::string error;
  auto tag = DecodeTagHeader(page, blocks(), error);
  if (!tag) IndexError(kCorruptIndex, "Invalid dBASE key expression or corrupted index file " + where + ": " + error);
  return std::move(*tag);
}

void MdxFile::writeTagHeader(std::uint32_t block, const TagHeader& tag, const std::string& where) {
  const auto bytes = EncodeTagHeader(tag);
  const int rc = file_.writeAt(block * kBlockBytes, std::span<const std::uint8_t>(bytes));
  if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Error writing index file:  " + where + " [WriteAnchor]");
}

}  // namespace qn::mdx

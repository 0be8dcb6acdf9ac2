/*
 * Builds a table file from nothing and fills it at the engine's storage level. The constructor
 * removes every earlier file of the name, creates the .dbf from the layout's fields and opens it
 * in an area of its own. text, number, date and logical write into the current record through
 * slot, which checks the field's type; append adds a record and clears it, and buildIndex makes
 * the layout's tags. Engine calls select area_ first, and check turns the engine's global
 * ErrorCode into an exception. close, which the destructor also runs, frees the area.
 */
#include "company/table_writer.h"

#include <stdexcept>
#include <utility>

#include "company/table_files.h"
#include "engine/dataset/qn_file_data_set.h"
#include "engine/index/index_build.h"
#include "engine/storage/dates.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/memo_stream.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace company {

TableWriter::TableWriter(const std::filesystem::path& folder, const std::string& fileName, const TableLayout& layout)
    : path_((folder / fileName).string()), layout_(layout) {
  std::filesystem::create_directories(folder);
  // The removal must come first: the engine would otherwise take over an old memo or index file of
  // the name, in any case, as the new table's own.
  if (const TableRemoval removal = RemoveTableFiles(path_); removal.outcome != TableRemoval::Removed)
    throw std::runtime_error("Cannot replace " + removal.file.string());
  // ErrorCode is global, so it is cleared here to make check report only this creation.
  qn::ErrorCode = 0;
  {
    // Our tables hold Windows-1252 text, and their header says so.
    const bool ansi = std::exchange(qn::AnsiTables, true);
    qn::TWorkArea scratch;
    qn::CreateDbf(scratch, path_, layout.FieldDefs());
    qn::AnsiTables = ansi;
  }
  check("create");
  // A memo file named by the engine (".DBT") keeps its case; ours is ".dbt" either way.
  if (layout.hasMemo()) {
    const auto upper = std::filesystem::path(path_).replace_extension(".DBT");
    const auto lower = std::filesystem::path(path_).replace_extension(".dbt");
    if (std::filesystem::exists(upper)) std::filesystem::rename(upper, lower);
  }
  // The caller's selected area is restored afterwards; the open's error code is saved and put back
  // across that Select, so check still sees it.
  const int remembered = qn::SelectedArea();
  qn::Select(0);
  area_ = qn::SelectedArea();
  const bool ansi = qn::AnsiTables;
  qn::AnsiTables = true;
  qn::UseTable(path_, {"", true});
  qn::AnsiTables = ansi;
  const std::uint16_t code = qn::ErrorCode;
  if (code == 0) qn::ClearRecord();
  qn::Select(remembered);
  qn::ErrorCode = code;
  // area_ 0 marks the writer as closed, and every method that writes tests for it.
  if (code != 0) area_ = 0;
  check("open");
}

TableWriter::~TableWriter() {
  try {
    close();
  } catch (const std::exception&) {
    // Reported by close() when called; a destructor has nobody to tell.
  }
}

void TableWriter::close() {
  if (area_ == 0) return;
  const int remembered = qn::SelectedArea();
  qn::Select(area_);
  // Cleared before CloseArea, so a close that throws is not tried again by the destructor.
  area_ = 0;
  qn::CloseArea();
  const std::uint16_t code = qn::ErrorCode;
  qn::Select(remembered);
  qn::ErrorCode = code;
  check("close");
}

void TableWriter::check(const std::string& what) {
  if (qn::ErrorCode == 0) return;
  const std::string text = qn::GetErrorText();
  qn::ErrorCode = 0;
  throw std::runtime_error("Cannot " + what + " " + path_ + ": " + text);
}

std::uint8_t* TableWriter::slot(const std::string& field, char type) {
  if (area_ == 0) throw std::runtime_error(path_ + " is closed");
  qn::Select(area_);
  const int n = qn::FieldNo(field);
  const char actual = n > 0 ? qn::FieldType(n) : ' ';
  // A numeric request also accepts an 'F' field, and a text request also accepts a memo ('M').
  const bool fits = actual == type || (type == 'N' && actual == 'F') || (type == 'C' && actual == 'M');
  if (!fits) throw std::runtime_error(path_ + " has no field " + field + " of type " + type);
  return qn::FieldAddress(n);
}

TableWriter& TableWriter::text(const std::string& field, const std::string& value) {
  std::uint8_t* at = slot(field, 'C');
  const int n = qn::FieldNo(field);
  if (qn::FieldType(n) == 'C') {
    qn::SetSlotString(at, value, static_cast<std::size_t>(qn::FieldLen(n)));
    return *this;
  }
  // A memo field stores a block number: 0 for an empty text, with no memo written, and otherwise
  // the block of a new blob holding the bytes.
  std::int32_t block = 0;
  if (!value.empty()) {
    block = qn::CreateBlobDescriptor(false, 0, qn::BlobMode::Write);
    qn::WriteBlobStream({reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
    qn::DestroyBlobDescriptor();
    check("write a memo of");
  }
  qn::SetSlotInt(slot(field, 'C'), block);
  return *this;
}

TableWriter& TableWriter::number(const std::string& field, double value) {
  std::uint8_t* at = slot(field, 'N');
  // A field with decimals takes a double; any other takes an int32, cut toward zero, so 2.9 is
  // stored as 2.
  if (qn::FieldDec(qn::FieldNo(field)) > 0)
    qn::SetSlotDouble(at, value);
  else
    qn::SetSlotInt(at, static_cast<std::int32_t>(value));
  return *this;
}

TableWriter& TableWriter::date(const std::string& field, int year, int month, int day) {
  qn::SetSlotString(slot(field, 'D'), qn::DateFrom(year, month, day), 10);
  return *this;
}

TableWriter& TableWriter::logical(const std::string& field, bool value) {
  slot(field, 'L')[0] = value ? 1 : 0;
  return *this;
}

void TableWriter::append() {
  if (area_ == 0) throw std::runtime_error(path_ + " is closed");
  qn::Select(area_);
  qn::Append();
  check("append to");
  qn::ClearRecord();
}

void TableWriter::buildIndex() {
  if (area_ == 0) throw std::runtime_error(path_ + " is closed");
  qn::Select(area_);
  std::vector<qn::TTagDef> tags;
  for (const TagLayout& tag : layout_.tags) tags.push_back({tag.name, tag.key, "", false, false});
  // The production-index flag is set only when MakeIndex succeeds; check then reports any error
  // from the build.
  if (qn::MakeIndex(tags, "")) qn::StoreProductionIndexFlag(true);
  check("index");
}

}  // namespace company

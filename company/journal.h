#pragma once
// What a transaction of the company writes, as it is kept in its journal file: the records it
// replaces, appends and deletes, and the files it writes whole. The journal is written and
// synced before any of it is applied, so a writer that dies while applying leaves everything
// needed to finish the work.
//
// Layout of a journal file (little-endian):
//   0   8  magic "CTBJRNL1"
//   8   8  payload length
//   16  n  payload: the operation's name, then the record changes, the files, the renames
//   16+n 16 BLAKE2b-128 of the payload
// A file whose length or checksum does not agree was never finished: nothing of it was
// applied, and it is dropped.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "company/layouts.h"
#include "engine/dataset/typed_value.h"
#include "platform/data/field.h"

namespace company {

// One field's value as the dataset gives it, so that writing it back gives the same value.
using FieldValue = qn::TypedValue;

FieldValue ReadFieldValue(const data::Field& field);
void WriteFieldValue(const FieldValue& value, data::Field& field);

struct RecordChange {
  enum class Kind : std::uint8_t { Replace, Append, Delete };
  Kind kind = Kind::Replace;
  Table layout = Table::Slip;  // the family the table is opened with
  std::string table;           // its name without prefix and extension: "Slip", "ArchiveH"
  // Replace and Delete: the record. Append: the table's record count when the change was
  // decided; the new record lies after it.
  std::int32_t record = 0;
  std::vector<FieldValue> before;  // Replace: the changed fields as they were
  std::vector<FieldValue> after;   // Replace: their new values; Append: every field
  bool operator==(const RecordChange&) const = default;
};

// A file of the company folder written whole ("glentry.txt" beside the company).
struct FileChange {
  std::string path;  // UTF-8 file name
  std::string bytes;
  bool operator==(const FileChange&) const = default;
};

// A file of the company put in place of another by a rename: `from`, made whole beside it,
// becomes `to`.
struct FileRename {
  std::string from, to;  // UTF-8 file names
  bool operator==(const FileRename&) const = default;
};

struct Journal {
  std::string operation;  // "invoice finalize": what the user is told is being completed
  std::vector<RecordChange> records;
  std::vector<FileChange> files;
  std::vector<FileRename> renames;
  bool operator==(const Journal&) const = default;

  std::vector<std::uint8_t> Encode() const;
  // Nothing when the bytes are no finished journal (cut short, damaged or of another kind).
  static std::optional<Journal> Decode(std::span<const std::uint8_t> bytes);
  // What can still be read of a damaged journal, to tell the user what it was doing: its
  // operation and the record changes before the damage. Never applied.
  static Journal Salvage(std::span<const std::uint8_t> bytes);
};

}  // namespace company

/*
 * Opens a DBF table alone in work area 0, reads each record's raw bytes, blanks NUL bytes in its
 * character fields and writes changed records back, returning one line per changed record. The
 * previously selected area is restored and the engine's ErrorCode cleared before the function
 * returns or throws.
 */
#include "company/nul_text.h"

#include <algorithm>
#include <stdexcept>

#include "engine/storage/dbf.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "platform/os/paths.h"

namespace company {

namespace {

// The names of the record's text fields that held a NUL, now blanked.
std::string blankNuls(qn::TWorkArea& area) {
  std::string fields;
  for (const qn::TFieldDesc& field : area.fields) {
    // Only character fields are scanned; numeric and other field bytes are left as stored.
    if (field.type != 'C') continue;
    std::uint8_t* const begin = area.raw + field.offset;
    std::uint8_t* const end = begin + field.width;
    if (std::find(begin, end, 0) == end) continue;
    std::replace(begin, end, std::uint8_t{0}, std::uint8_t{' '});
    fields += (fields.empty() ? "" : ", ") + field.name;
  }
  return fields;
}

}  // namespace

std::vector<std::string> BlankNulText(const std::filesystem::path& dbfPath) {
  const std::filesystem::path path = os::findExisting(dbfPath);
  std::vector<std::string> changed;
  const int remembered = qn::SelectedArea();
  qn::Select(0);
  qn::ErrorCode = 0;
  qn::UseTable(path.string(), {"", true});
  if (qn::ErrorCode == 0) {
    qn::TWorkArea& area = *qn::Area();
    // The walk stops at the first engine error, which is then reported by the throw below.
    for (std::int32_t n = 1; n <= area.recordCount && qn::ErrorCode == 0; ++n) {
      qn::GetDbfRecord(area, n);
      // A leading '*' marks a deleted DBF record, and such records are skipped.
      if (qn::ErrorCode != 0 || area.raw[0] == '*') continue;
      const std::string fields = blankNuls(area);
      if (fields.empty()) continue;
      qn::PutDbfRecord(area, n);
      changed.push_back("record " + std::to_string(n) + " of " + path.filename().string() + " (" + fields + ")");
    }
    // The file is flushed only when a record changed and no error occurred.
    if (qn::ErrorCode == 0 && !changed.empty()) qn::FlushFile(area.file);
  }
  // The code and its text are taken before CloseArea and the reset below can change them.
  const std::uint16_t code = qn::ErrorCode;
  const std::string text = code != 0 ? qn::GetErrorText() : std::string();
  if (qn::Area()) qn::CloseArea();
  qn::Select(remembered);
  qn::ErrorCode = 0;
  if (code != 0) throw std::runtime_error(text);
  return changed;
}

}  // namespace company

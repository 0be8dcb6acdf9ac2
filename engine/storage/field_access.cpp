/*
 * Answers questions about the fields of the current work area's open table (type, width, decimals,
 * name, number, slot address and a display text) and converts its current record between stored
 * and typed form. Each public routine first checks that a table is in use. It then resolves a
 * 1-based field number through the local field helper. That helper reports error 220 and yields
 * nullptr for a number out of range, so callers fall back to a blank or zero answer. Slot
 * addresses are offsets into the area's typed record buffer: the field's offset for a virtual
 * file, its slot otherwise. The production-index flag is one byte of the table's prolog.
 */
#include "engine/storage/field_access.h"

#include "engine/storage/dates.h"
#include "engine/storage/record.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

// The field n of the current area, or nullptr after reporting an invalid number.
const TFieldDesc* field(int n, const char* routine) {
  const TWorkArea& area = *Area();
  // Field numbers are 1-based. With 5 fields, both 0 and 6 fail, and the message names the routine
  // and number, as in [FieldLen(6)].
  if (n < 1 || n > area.fieldCount()) {
    SetError(220, "Invalid field number. [" + std::string(routine) + "(" + std::to_string(n) + ")]");
    return nullptr;
  }
  // The descriptor vector is 0-based, so field 1 sits at index 0.
  return &area.fields[static_cast<std::size_t>(n - 1)];
}

// Where a field's slot lies in the typed record: a virtual file's fields carry it as offset.
std::uint16_t slotOf(const TWorkArea& area, const TFieldDesc& f) { return area.isVirtual ? f.offset : f.slot; }

}  // namespace

char FieldType(int n) {
  if (NoDatabaseInUse("FieldType")) return ' ';
  const TFieldDesc* f = field(n, "FieldType");
  return f ? f->type : ' ';
}

int FieldLen(int n) {
  if (NoDatabaseInUse("FieldLen")) return 0;
  const TFieldDesc* f = field(n, "FieldLen");
  if (!f) return 0;
  if (f->type == 'D') return CenturyOn ? 10 : 8;
  return f->width;
}

int FieldDec(int n) {
  if (NoDatabaseInUse("FieldDec")) return 0;
  const TFieldDesc* f = field(n, "FieldDec");
  return f ? f->decimals : 0;
}

std::uint8_t* FieldAddress(int n) {
  if (NoDatabaseInUse("FieldAddress")) return nullptr;
  TWorkArea& area = *Area();
  // Zero is handled before the range check, which would reject it. It gives the start of the typed
  // buffer.
  if (n == 0) return area.typed;
  const TFieldDesc* f = field(n, "FieldAddress");
  return f ? area.typed + slotOf(area, *f) : nullptr;
}

std::string FieldAsText(int n) {
  if (NoDatabaseInUse("FieldAsText")) return {};
  TWorkArea& area = *Area();
  const TFieldDesc* f = field(n, "FieldAsText");
  if (!f) return {};
  const std::uint8_t* slot = area.typed + slotOf(area, *f);
  switch (f->type) {
    case 'C': case 'D': return SlotString(slot);
    case 'N': case 'F':
      // Numbers are formatted at FieldLen's width. With decimals the slot is read as a double,
      // otherwise as an integer, so width 5 with 2 decimals calls StrFloat(value, 5, 2).
      return f->decimals > 0 ? StrFloat(SlotDouble(slot), FieldLen(n), f->decimals)
                             : StrInt(SlotInt(slot), FieldLen(n));
    case 'L': return slot[0] ? "Y" : "N";
    case 'M': {
      // A memo slot holds a block number: 0 means no memo, a negative one is reported as BLOB, and
      // a positive one as MEMO.
      const std::int32_t block = SlotInt(slot);
      return block == 0 ? "none" : block < 0 ? "BLOB" : "MEMO";
    }
    default: return {};
  }
}

std::string Field(int n) {
  if (NoDatabaseInUse("Field")) return {};
  const TFieldDesc* f = field(n, "Field");
  return f ? f->name : std::string();
}

int FieldNo(const std::string& name) {
  if (NoDatabaseInUse("FieldNo")) return 0;
  // Only trailing blanks are trimmed, then the name is cut to 10 characters and upper-cased, so
  // "clients_name  " is looked up as "CLIENTS_NA". A leading blank stays and prevents a match; no
  // match returns 0.
  std::string wanted = RTrim(name).substr(0, 10);
  for (char& c : wanted)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const auto& fields = Area()->fields;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == wanted) return static_cast<int>(i + 1);
  return 0;
}

int FieldCount() { return NoDatabaseInUse("FieldCount") ? 0 : Area()->fieldCount(); }

// The first byte of the typed record is the deletion flag, and any nonzero value counts as
// deleted.
bool Deleted() { return NoDatabaseInUse("Deleted") ? false : Area()->typed[0] != 0; }

void UnpackCurrentRecord() {
  // A virtual file keeps no stored record, so both conversions are skipped for it without an
  // error.
  if (NoDatabaseInUse("UnpackCurrentRecord") || Area()->isVirtual) return;
  UnpackRecord(*Area(), Area()->typed);
}

void PackCurrentRecord() {
  if (NoDatabaseInUse("PackCurrentRecord") || Area()->isVirtual) return;
  PackRecord(*Area(), Area()->typed);
}

bool ProductionIndexFlag() {
  const TWorkArea* area = Area();
  // Unlike the routines above, this reports no error when no table is open. An area that is
  // missing, virtual or version 2 answers false.
  if (!area || area->isVirtual || area->version() == 2) return false;
  return area->prolog[dbf::kProductionIndexFlag] != 0;
}

void SetProductionIndexFlag(bool on) {
  TWorkArea* area = Area();
  // The same cases leave the prolog untouched without reporting anything.
  if (!area || area->isVirtual || area->version() == 2) return;
  area->prolog[dbf::kProductionIndexFlag] = on ? 1 : 0;
}

}  // namespace qn

/*
 * Typed record calls by field name. Every getter and setter goes through checkedField, which
 * selects the dataset's area, cuts the name to 10 characters, finds the field and checks it
 * against a kind letter. X takes any field, N a number without decimals, R a number with decimals,
 * and any other letter needs that exact type. The setters go through setField: BeginFieldWrite
 * puts the dataset into edit, the slot is written, and EndFieldWrite copies the typed record back
 * into the buffer. Appends, ReplaceRec and the locates act at engine level and then call
 * SyncWithArea.
 */
#include "engine/dataset/qn_c_data_set.h"

#include "engine/dataset/utilities.h"
#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

// Text for the expected kind in the error message. R falls to the default.
const char* expectedKind(char kind) {
  switch (kind) {
    case 'C': return "character";
    case 'D': return "date";
    case 'L': return "logical";
    case 'M': return "memo";
    case 'N': return "numeric, without decimals";
    default: return "numeric, with decimals";
  }
}

bool accepts(char kind, char type, int decimals) {
  // F fields count as numbers too.
  const bool number = type == 'N' || type == 'F';
  switch (kind) {
    case 'X': return true;
    case 'N': return number && decimals == 0;
    case 'R': return number && decimals > 0;
    default: return kind == type;
  }
}

// Every type other than C, D, L and M is shown as numeric with its width and decimals.
std::string actualType(int n) {
  switch (FieldType(n)) {
    case 'C': return "Character";
    case 'D': return "Date";
    case 'L': return "Logical";
    case 'M': return "Memo";
    default: return "Numeric, width: " + std::to_string(FieldLen(n)) + " decimals: " + std::to_string(FieldDec(n));
  }
}

}  // namespace

std::uint8_t* TQnCDataSet::checkedField(const char* method, const std::string& name, char kind) {
  // Raises error 1103 when the dataset has no open area.
  SelectArea(method);
  const std::string cut = name.substr(0, 10);
  const int n = FieldNo(cut);
  if (n == 0) {
    // For example, "Field 'NOWHERE' not in '<table>' [GetLField]".
    SetError(220, FmtLoadEngineStr(kFieldNotIn, {cut, CurrentDbfName()}) + " [" + method + "]");
    return nullptr;
  }
  if (!accepts(kind, FieldType(n), FieldDec(n))) {
    // The field name is passed twice because the message names it twice. The result is, for
    // example, "'GetCField()' expects field 'RATE' to be of type: 'character'.'RATE' actually is:
    // 'Numeric, width: 8 decimals: 2'".
    SetError(220, FmtLoadEngineStr(kFieldTypeExpected, {method, cut, expectedKind(kind), cut, actualType(n)}));
    return nullptr;
  }
  return FieldAddress(n);
}

std::string TQnCDataSet::GetField(const std::string& name) {
  // Any type is accepted, and the text is the field as the engine formats it: "   12.50" for an N
  // 8 2 holding 12.5, and "Y" for a true logical.
  return checkedField("GetField", name, 'X') ? FieldAsText(FieldNo(name.substr(0, 10))) : std::string();
}

std::string TQnCDataSet::GetCField(const std::string& name) {
  const std::uint8_t* slot = checkedField("GetCField", name, 'C');
  return slot ? SlotString(slot) : std::string();
}

bool TQnCDataSet::GetLField(const std::string& name) {
  const std::uint8_t* slot = checkedField("GetLField", name, 'L');
  // Any non-zero byte counts as true.
  return slot && slot[0] != 0;
}

std::string TQnCDataSet::GetDField(const std::string& name) {
  const std::uint8_t* slot = checkedField("GetDField", name, 'D');
  // The date text is cut to 10 characters, e.g. "01/02/2026".
  return slot ? SlotString(slot).substr(0, 10) : std::string();
}

std::int32_t TQnCDataSet::GetLongField(const std::string& name) {
  const std::uint8_t* slot = checkedField("GetLongField", name, 'N');
  return slot ? SlotInt(slot) : 0;
}

double TQnCDataSet::GetRealField(const std::string& name) {
  const std::uint8_t* slot = checkedField("GetRealField", name, 'R');
  return slot ? SlotDouble(slot) : 0;
}

template <typename Write>
void TQnCDataSet::setField(const char* method, const std::string& name, char kind, Write write) {
  // A refused field returns before Edit, so the dataset stays in browse state.
  if (!checkedField(method, name, kind)) return;
  BeginFieldWrite();
  // The area is selected again and the field number found again, and the slot address is taken
  // only after BeginFieldWrite has entered edit and copied the buffer into the typed record. The
  // slot from checkedField is not reused.
  SelectArea(method);
  const int n = FieldNo(name.substr(0, 10));
  write(FieldAddress(n), FieldLen(n));
  EndFieldWrite();
}

void TQnCDataSet::SetCField(const std::string& name, const std::string& value) {
  setField("SetCField", name, 'C', [&](std::uint8_t* slot, int width) {
    // The value is cut and padded to the width: "Copenhagen" in a C 8 field becomes "Copenhag".
    std::string text = value.substr(0, static_cast<std::size_t>(width));
    text.resize(static_cast<std::size_t>(width), ' ');
    SetSlotString(slot, text, static_cast<std::size_t>(width));
  });
}

void TQnCDataSet::SetLField(const std::string& name, bool value) {
  setField("SetLField", name, 'L', [&](std::uint8_t* slot, int) { slot[0] = value ? 1 : 0; });
}

void TQnCDataSet::SetDField(const std::string& name, const std::string& value) {
  // Only the first 10 characters are kept and they are not checked here: "12/31/2026 and more" is
  // stored as "12/31/2026".
  setField("SetDField", name, 'D', [&](std::uint8_t* slot, int) { SetSlotString(slot, value.substr(0, 10), 10); });
}

void TQnCDataSet::SetLongField(const std::string& name, std::int32_t value) {
  setField("SetLongField", name, 'N', [&](std::uint8_t* slot, int) { SetSlotInt(slot, value); });
}

void TQnCDataSet::SetRealField(const std::string& name, double value) {
  // The double is stored unrounded. RecordToBuffer rounds it to the field's decimals when the
  // buffer is filled: 99.999 in an N 8 2 field shows as 100.
  setField("SetRealField", name, 'R', [&](std::uint8_t* slot, int) { SetSlotDouble(slot, value); });
}

void TQnCDataSet::appendWith(const char* method, bool clear) {
  SelectArea(method);
  // AppendBlank clears the typed record first. AppendRec appends it as the setters left it.
  if (clear) qn::ClearRecord();
  qn::Append();
  MarkChanged();
  // The engine has added the record, so the dataset reloads its buffers from the area.
  SyncWithArea();
}

void TQnCDataSet::AppendBlank() { appendWith("AppendBlank", true); }
void TQnCDataSet::AppendRec() { appendWith("AppendRec", false); }

void TQnCDataSet::ReplaceRec() {
  SelectArea("ReplaceRec");
  // Replace writes the typed record to the current engine record. The tests take a record lock
  // first.
  Replace();
  MarkChanged();
  SyncWithArea();
}

void TQnCDataSet::ClearRecord() {
  SelectArea("ClearRecord");
  // Entering edit before the clear lets EndFieldWrite show the cleared record in the edit buffer
  // and mark it modified.
  BeginFieldWrite();
  SelectArea("ClearRecord");
  qn::ClearRecord();
  EndFieldWrite();
}

bool TQnCDataSet::Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
                         data::LocateOptions options) {
  SelectArea("Locate");
  const bool noCase = options & data::loCaseInsensitive;
  const bool partial = options & data::loPartialKey;
  struct Key {
    int field;
    std::string text;
  };
  std::vector<Key> keys;
  std::size_t start = 0;
  // keyFields is split at ';' and each name is trimmed. Value i goes with name i, and a missing
  // value counts as "". An unknown name sets 220 and returns false without moving.
  for (std::size_t i = 0;; ++i) {
    const std::size_t end = keyFields.find(';', start);
    const std::string name = AllTrim(keyFields.substr(start, end - start));
    const int n = FieldNo(name);
    if (n == 0) {
      SetError(220, FmtLoadEngineStr(kFieldNotIn, {name, CurrentDbfName()}) + " [Locate]");
      return false;
    }
    std::string text = LocateSearchText(n, i < keyValues.size() ? keyValues[i] : std::string());
    // With loPartialKey only the right is trimmed, so leading spaces stay part of the prefix.
    text = partial ? RTrim(text) : AllTrim(text);
    keys.push_back({n, noCase ? Upper(text) : text});
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const auto matches = [&](std::int32_t record) {
    for (const Key& key : keys) {
      std::string stored = FieldText(key.field, record);
      // A partial key compares the stored text cut to the key's length, so "Ro" matches "Rome". A
      // full key compares the whole trimmed text, so "A" does not match "A1".
      stored = partial ? stored.substr(0, key.text.size()) : AllTrim(stored);
      if (noCase) stored = Upper(stored);
      if (stored != key.text) return false;
    }
    return true;
  };
  bool found = false;
  const std::int32_t count = RecCount();
  // Records are scanned in number order from 1, whatever index is active. A match that is not
  // visible (for example hidden as deleted) does not stop the scan.
  for (std::int32_t r = 1; r <= count && !found; ++r) {
    if (!matches(r)) continue;
    GO(r);
    found = RecordVisible();
  }
  if (!found) {
    // Not found: the area goes past its last record. SyncWithArea then reads the current record,
    // which steps back from EOF, so the dataset shows the last record.
    GoBottom();
    if (RecCount() > 0) SKIP(1);
  }
  SyncWithArea();
  return found;
}

bool TQnCDataSet::LocateRec(const std::string& fieldSpec, const FieldValue& value) {
  SelectArea("LocateRec");
  const bool found = LocateByValue(fieldSpec, value);
  // The area is selected again before dEOF is read.
  SelectArea("LocateRec");
  // At EOF the dataset moves to its last record instead of syncing.
  if (dEOF())
    Last();
  else
    SyncWithArea();
  return found;
}

}  // namespace qn

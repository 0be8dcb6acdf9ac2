/*
 * Binds the generic dataset to one engine work area. Opening takes a TDbfFieldProps snapshot of
 * the area's fields and builds the field defs and the buffer layout from it. Byte 0 holds the
 * deleted flag, the field slots start at offsets_, the calc fields follow recordDataSize_, and the
 * last 12 bytes from recNoOffset_ hold the record number, the bookmark flag at +4 and the bookmark
 * at +8. RecordToBuffer and BufferToRecord convert between the engine's typed record and a buffer.
 * GetRecord moves the engine through the s_ wrappers, keeping to the while range and skipping
 * hidden deleted records. Every engine call first goes through SelectArea. SyncWithArea reloads
 * the buffers after engine-level changes, or defers that while controls are disabled or an error
 * is pending.
 */
#include "engine/dataset/qn_data_set.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/dataset/blob_stream.h"
#include "engine/dataset/date_field.h"
#include "engine/dataset/field_lines.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/dates.h"
#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"

namespace qn {

using data::BookmarkFlag;
using data::DataSetState;
using data::GetMode;
using data::GetResult;
using data::RecordBuffer;

namespace {

// Passed as the warning's format with no arguments.
constexpr const char* kInvalidDate = "        Invalid date       ";

// The area's after-move notification, set aside for the dataset's own moves.
class SuspendAfterMove {
 public:
  // With keep true the notification stays in place. Otherwise it is moved out and put back by the
  // destructor, so engine moves made in between do not call it.
  explicit SuspendAfterMove(bool keep) : area_(keep ? nullptr : Area()) {
    if (area_) saved_ = std::move(area_->afterMove), area_->afterMove = nullptr;
  }
  ~SuspendAfterMove() {
    if (area_) area_->afterMove = std::move(saved_);
  }
  SuspendAfterMove(const SuspendAfterMove&) = delete;
  SuspendAfterMove& operator=(const SuspendAfterMove&) = delete;

 private:
  TWorkArea* area_;
  std::function<void()> saved_;
};

// The current area holds no record. A shared table never loses records (a pack needs it
// alone), so once its count is above nought the file's size need not be asked again.
bool noRecords() { return Area()->recordCount < 1 && RecCount() == 0; }

// SetKey counts as editing, so the while range does not bind the record being edited.
bool editingState(DataSetState s) {
  return s == DataSetState::Edit || s == DataSetState::Insert || s == DataSetState::SetKey;
}

// Slot bytes in a dataset buffer: C is a length byte plus width (C 6 takes 7), D is a double, N
// and F are a double with decimals and an int32 without, L takes 2, and any other type takes 4.
std::size_t slotSize(char type, int decimals, int width) {
  switch (type) {
    case 'C': return static_cast<std::size_t>(width) + 1;
    case 'D': return 8;
    case 'N': case 'F': return decimals > 0 ? 8 : 4;
    case 'L': return 2;
    default: return 4;
  }
}

// A double rounded to the decimals as a number field stores it.
double roundedTo(double v, int decimals) {
  // Rounds by formatting the value with the field's decimals and parsing it back: 99.999 with 2
  // decimals gives "100.00" and then 100. If the parse fails, v is returned as it was.
  const std::string text = AllTrim(NumberFieldText(v, 255, static_cast<std::uint8_t>(decimals)));
  double back = v;
  std::from_chars(text.data(), text.data() + text.size(), back);
  return back;
}

}  // namespace

// What a number field of the width and decimals can hold: the sign takes a place too.
NumberRange NumberFieldRange(int width, int decimals) {
  // Builds a text of 9s, e.g. "99999.99", and parses it.
  auto nines = [decimals](int wholeDigits) {
    std::string text(static_cast<std::size_t>(std::max(wholeDigits, 0)), '9');
    if (decimals > 0) text += "." + std::string(static_cast<std::size_t>(decimals), '9');
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  };
  // With decimals the point takes one place. Example: width 8 and decimals 2 give whole = 5, so
  // the max is 99999.99 and the min is -9999.99, because the minus sign takes a digit.
  const int whole = decimals > 0 ? width - decimals - 1 : width;
  NumberRange range{-nines(whole - 1), nines(whole)};
  // Without decimals the range is also held to what an int32 can store.
  if (decimals == 0) {  // the slot is a 32-bit integer
    range.max = std::min(range.max, 2147483647.0);
    range.min = std::max(range.min, -2147483648.0);
  }
  return range;
}

std::string DateSlotText(double date) {
  if (date == 0) return BlankDate(DateStyle);
  // The TDateTime's text is trimmed and cut to 10 characters. An invalid result warns and becomes
  // the blank date.
  std::string shown = RTrim(data::DateToStr(date)).substr(0, 10);
  if (ValidDate(shown)) return shown;
  ShowWarningFmt(kInvalidDate, {});
  return BlankDate(DateStyle);
}

// The field map.

TDbfFieldProps::TDbfFieldProps() : record_(Area()->typed) {
  // Snapshot of the current area's fields, with each slot's offset taken from the start of the
  // typed record. It must be built while the table's area is selected.
  for (int n = 1; n <= qn::FieldCount(); ++n) {
    const TFieldDesc& f = Area()->fields[static_cast<std::size_t>(n - 1)];
    fields_.push_back({f.name, f.type, static_cast<std::uint16_t>(qn::FieldLen(n)), f.decimals,
                       static_cast<std::uint16_t>(FieldAddress(n) - record_)});
  }
}

// Case-insensitive and 1-based; 0 means not found.
int TDbfFieldProps::IndexOf(const std::string& name) const {
  const std::string wanted = Upper(name);
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (Upper(fields_[i].name) == wanted) return static_cast<int>(i + 1);
  return 0;
}

// The dataset.

class TQnDataSet::CursorUpdate {
 public:
  // Sets the flag for its scope and restores the old value, so a nested use leaves an outer true
  // in place.
  explicit CursorUpdate(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~CursorUpdate() { flag_ = was_; }
  CursorUpdate(const CursorUpdate&) = delete;
  CursorUpdate& operator=(const CursorUpdate&) = delete;

 private:
  bool& flag_;
  bool was_;
};

TQnDataSet::TQnDataSet(std::string name) : data::DataSet(std::move(name)) {}

TQnDataSet::~TQnDataSet() {
  // Exceptions from Close go to HandleException, so none leave the destructor.
  try {
    Close();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

void TQnDataSet::SetDbfFileName(const std::string& name) {
  // An active memory table is only marked changed; anything else is closed. The table is opened
  // again only if it was active and the new name is not empty.
  const bool wasActive = Active();
  if (IsVirtualFile() && wasActive) {
    MarkChanged();
  } else {
    Close();
  }
  dbfFileName_ = NormalizeDbfFileName(name);
  if (!dbfFileName_.empty() && wasActive) Open();
}

void TQnDataSet::SelectArea(const std::string& methodName) {
  // areaNumber_ 0 means the dataset has no open table.
  if (areaNumber_ == 0) {
    // Report without the halt box, then stop the call.
    const bool check = SetErrorCheck(false);
    SetError(1103, LoadEngineStr(kDatabaseNotOpen) + " [" + Name() + "." + methodName + "]");
    SetErrorCheck(check);
    RaiseEngineError(GetErrorText());
  }
  // HideDeleted and AnsiTables are engine-wide settings, so they are set again from this dataset's
  // properties each time its area is selected.
  if (areaNumber_ != CurrentArea) Select(areaNumber_);
  HideDeleted = HideDeletedRecs;
  AnsiTables = TableLanguage == TQnTableLanguage::tlAnsi;
}

void TQnDataSet::DoBeforeRestore() {
  if (BeforeRestore) BeforeRestore(*this);
}

void TQnDataSet::DoAfterRestore() {
  if (AfterRestore) AfterRestore(*this);
}

bool TQnDataSet::CreateFromDbfFields() {
  AnsiTables = TableLanguage == TQnTableLanguage::tlAnsi;  // the header names the table's code page
  return qn::CreateFromDbfFields(DbfFields, dbfFileName_, Name());
}

// Opening and closing.

void TQnDataSet::openWorkArea() {
  // The map is dropped first, so a failed open leaves none and InternalOpen reports the missing
  // DbfFields.
  fieldMap_.reset();
  const int remembered = SelectedArea();
  Select(areaNumber_);
  // A failed Select reselects the remembered area but keeps the failure's error code, which the
  // reselect could overwrite.
  if (ErrorCode != 0) {
    const std::uint16_t code = ErrorCode;
    Select(remembered);
    ErrorCode = code;
    return;
  }
  AnsiTables = TableLanguage == TQnTableLanguage::tlAnsi;
  if (OpenArea(dbfFileName_)) {
    // The area number is the one the table actually opened in.
    areaNumber_ = static_cast<std::uint8_t>(SelectedArea());
    fieldMap_ = std::make_unique<TDbfFieldProps>();
    AfterOpenArea();
  }
}

void TQnDataSet::InternalOpen() {
  if (dbfFileName_.empty())
    SetError(1103, "DBF file name has not been specified for " + Name());
  else
    openWorkArea();
  // An engine error is raised before the check for a missing field map.
  if (ErrorCode != 0) RaiseEngineError(GetErrorText());
  if (!fieldMap_) throw data::DatabaseError(Name() + ".DbfFields undefined. Set Active to TRUE");
  buildFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields();
  // Date fields without an edit mask get one from the century setting and the short date format.
  // Example: with century on and "dd/mm/yyyy" the mask is "99/99/9999;1; ".
  const std::string year = CenturyOn ? "9999" : "99";
  const bool yearFirst = data::DefaultFormatSettings().shortDateFormat.starts_with("y") ||
                         data::DefaultFormatSettings().shortDateFormat.starts_with("Y");
  for (int i = 0; i < FieldCount(); ++i) {
    data::Field& f = Fields(i);
    if (f.Calculated()) continue;
    if (f.DataType() == data::FieldType::Date && f.EditMask.empty())
      f.EditMask = yearFirst ? year + "/99/99;1; " : "99/99/" + year + ";1; ";
    const int n = fieldMap_->IndexOf(f.FieldName());
    // A float field's Precision becomes the table width when the field is in the map.
    if (auto* number = dynamic_cast<data::FloatField*>(&f)) number->Precision = n ? fieldMap_->FieldLen(n) : number->Precision;
    if (n && (fieldMap_->FieldType(n) == 'N' || fieldMap_->FieldType(n) == 'F')) {
      const NumberRange range = NumberFieldRange(fieldMap_->FieldLen(n), fieldMap_->FieldDec(n));
      f.MinValue = range.min;
      f.MaxValue = range.max;
    }
  }
  // A bookmark is the 4-byte record number.
  BookmarkSize = 4;
  // The record number, the flag and the bookmark sit after the fields and the calc fields, in 12
  // bytes.
  recNoOffset_ = static_cast<std::uint16_t>(recordDataSize_ + CalcFieldsSize());
  bufferSize_ = static_cast<std::uint16_t>(recNoOffset_ + 12);
}

void TQnDataSet::buildFieldDefs() {
  FieldDefs().clear();
  offsets_.assign(static_cast<std::size_t>(fieldMap_->FieldCount()) + 1, 0);
  // Offset 0 is the deleted-flag byte, so the field slots start at 1.
  std::size_t offset = 1;
  for (int n = 1; n <= fieldMap_->FieldCount(); ++n) {
    const std::string& name = fieldMap_->FieldName(n);
    // A blank name gets no field def and keeps offset 0, which RecordToBuffer and BufferToRecord
    // take as "no slot".
    if (AllTrim(name).empty()) continue;
    const char type = fieldMap_->FieldType(n);
    const int decimals = fieldMap_->FieldDec(n);
    // The fourth value is the table's field number n.
    data::FieldDef def{name, data::FieldType::String, 0, n, false};
    switch (type) {
      case 'C': def.size = fieldMap_->FieldLen(n); break;
      case 'D': def.type = data::FieldType::Date; break;
      case 'N': case 'F': def.type = decimals > 0 ? data::FieldType::Float : data::FieldType::Integer; break;
      case 'L': def.type = data::FieldType::Boolean; break;
      // A memory table keeps a memo as a number (N 10.0), so its field is an integer. Otherwise it
      // is a memo.
      default: def.type = IsVirtualFile() ? data::FieldType::Integer : data::FieldType::Memo; break;
    }
    FieldDefs().push_back(def);
    offsets_[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(offset);
    offset += slotSize(type, decimals, fieldMap_->FieldLen(n));
  }
  recordDataSize_ = static_cast<std::uint16_t>(offset);
}

std::unique_ptr<data::Field> TQnDataSet::CreateField(const data::FieldDef& def) {
  // Date fields use TQnDateField for the current date style.
  if (def.type == data::FieldType::Date) return std::make_unique<TQnDateField>(def.name);
  return data::DataSet::CreateField(def);
}

void TQnDataSet::InternalClose() {
  Select(areaNumber_);
  BeforeCloseArea();
  // The table in the dataset's own area is closed. areaNumber_ 0 then makes every later SelectArea
  // fail with 1103.
  USE("");
  areaNumber_ = 0;
  fieldMap_.reset();
}

// Conversions between the engine's typed record and a dataset buffer.

std::uint8_t* TQnDataSet::slot(RecordBuffer buffer, int fieldNo) const {
  return buffer + offsets_[static_cast<std::size_t>(fieldNo)];
}

void TQnDataSet::RecordToBuffer(RecordBuffer buffer) {
  SelectArea("RecordToBuffer");
  // The deleted flag is byte 0 on both sides.
  buffer[0] = *fieldMap_->FieldBuffer(0);
  for (int n = 1; n <= fieldMap_->FieldCount(); ++n) {
    if (offsets_[static_cast<std::size_t>(n)] == 0) continue;
    const std::uint8_t* from = fieldMap_->FieldBuffer(n);
    std::uint8_t* to = slot(buffer, n);
    const int width = fieldMap_->FieldLen(n), decimals = fieldMap_->FieldDec(n);
    switch (fieldMap_->FieldType(n)) {
      case 'C':
        // The length byte is capped at the width, and only that many bytes are copied.
        to[0] = static_cast<std::uint8_t>(std::min<int>(from[0], width));
        std::memcpy(to + 1, from + 1, to[0]);
        break;
      case 'D': {
        double date = 0;
        try {
          // Strict reading: a text that is not a valid date of the current style gives 0. Date 0
          // is the blank date, which GetFieldData reports as null.
          date = DateTextToDateTime(SlotString(from), false);
        } catch (const data::ConvertError&) {
          // A date the user's format cannot read shows as empty.
        }
        SetSlotDouble(to, date);
        break;
      }
      case 'N': case 'F':
        // Decimals are rounded to what the field stores, so the buffer shows the value the file
        // will hold.
        if (decimals > 0)
          SetSlotDouble(to, roundedTo(SlotDouble(from), decimals));
        else
          std::memcpy(to, from, 4);
        break;
      case 'L': to[0] = from[0]; break;
      // Memo block numbers, and memory-table memo numbers, are 4 bytes.
      default: std::memcpy(to, from, 4); break;
    }
  }
}

void TQnDataSet::BufferToRecord(RecordBuffer buffer, int fieldNo) {
  SelectArea("BufferToRecord");
  *fieldMap_->FieldBuffer(0) = buffer[0];
  // fieldNo < 0 copies every field, and a positive fieldNo copies only that field (the break
  // below). With 0 or out of range only the deleted flag is copied.
  for (int n = fieldNo < 0 ? 1 : fieldNo; n >= 1 && n <= fieldMap_->FieldCount(); ++n) {
    if (offsets_[static_cast<std::size_t>(n)] != 0) {
      std::uint8_t* from = slot(buffer, n);
      std::uint8_t* to = fieldMap_->FieldBuffer(n);
      const int width = fieldMap_->FieldLen(n), decimals = fieldMap_->FieldDec(n);
      switch (fieldMap_->FieldType(n)) {
        case 'C':
          to[0] = static_cast<std::uint8_t>(std::min<int>(from[0], width));
          std::memcpy(to + 1, from + 1, to[0]);
          break;
        case 'D': {
          // An invalid date warns and is stored as the blank date. Writing 0 back into the buffer
          // makes the dataset show it as null.
          const std::string text = DateSlotText(SlotDouble(from));
          if (text == BlankDate(DateStyle)) SetSlotDouble(from, 0);  // the buffer shows what is stored
          SetSlotString(to, text, 10);
          break;
        }
        case 'N': case 'F': std::memcpy(to, from, decimals > 0 ? 8 : 4); break;
        case 'L': to[0] = from[0]; break;
        default: std::memcpy(to, from, 4); break;
      }
    }
    if (fieldNo > 0) break;
  }
}

// Field values.

bool TQnDataSet::GetFieldData(const data::Field& field, void* buffer) {
  // Calc state reads from the calc buffer. No buffer means the field is null.
  RecordBuffer record = InCalcState() ? CalcBuffer() : ActiveBuffer();
  if (!record) return false;
  const auto size = static_cast<std::size_t>(field.DataSize());
  if (field.Calculated()) {
    // A calc field is a null-flag byte followed by its data. A flag of 0 means a value is present.
    const std::uint8_t* from = record + recordDataSize_ + field.Offset();
    std::memcpy(buffer, from + 1, size);
    return from[0] == 0;
  }
  // The buffer is zeroed first and at most size - 1 bytes are copied, so a string always ends with
  // a zero.
  std::memset(buffer, 0, size);
  const std::uint8_t* from = slot(record, field.FieldNo());
  switch (field.DataType()) {
    case data::FieldType::String: {
      // Trailing spaces are dropped: "A1    " reads as "A1".
      const std::string text = RTrim(std::string(reinterpret_cast<const char*>(from + 1), from[0]));
      std::memcpy(buffer, text.data(), std::min(text.size(), size - 1));
      return true;
    }
    case data::FieldType::Date: {
      const double date = SlotDouble(from);
      // Date 0 is null. The time part is dropped, so only whole days are returned.
      if (date == 0) return false;
      const double day = std::trunc(date);
      std::memcpy(buffer, &day, 8);
      return true;
    }
    default: std::memcpy(buffer, from, size); return true;
  }
}

void TQnDataSet::SetFieldData(data::Field& field, const void* buffer) {
  if (field.Calculated()) {
    std::uint8_t* to = CalcBuffer() + recordDataSize_ + field.Offset();
    // nullptr sets the calc field's null flag to 1.
    to[0] = buffer == nullptr;
    if (buffer) std::memcpy(to + 1, buffer, static_cast<std::size_t>(field.DataSize()));
    return;
  }
  // In calc state only calc fields may be written.
  if (InCalcState()) throw data::DatabaseError(Name() + ": Dataset not in edit or insert mode");
  // The value is validated before the buffer changes.
  field.Validate(buffer);
  std::uint8_t* to = slot(ActiveBuffer(), field.FieldNo());
  const auto size = static_cast<std::size_t>(field.DataSize());
  if (!buffer) {
    // Null zeroes the slot. A Boolean clears only its value byte.
    std::memset(to, 0, field.DataType() == data::FieldType::Boolean ? 1 : size);
  } else if (field.DataType() == data::FieldType::String) {
    const auto* text = static_cast<const char*>(buffer);
    // The length byte is the text's length up to the field size.
    to[0] = static_cast<std::uint8_t>(strnlen(text, static_cast<std::size_t>(field.Size())));
    std::memcpy(to + 1, text, to[0]);
  } else if (field.DataType() == data::FieldType::Date) {
    double date = 0;
    std::memcpy(&date, buffer, 8);
    // A non-finite date is stored as 0, the blank date, and any other date is cut to whole days.
    date = std::isfinite(date) ? std::trunc(date) : 0;
    std::memcpy(to, &date, 8);
  } else {
    std::memcpy(to, buffer, field.DataType() == data::FieldType::Boolean ? 1 : size);
  }
  // The changed field goes straight into the typed record, so the engine holds the edit before the
  // post.
  BufferToRecord(ActiveBuffer(), field.FieldNo());
  DataEvent(data::DataEvent::FieldChange, &field);
}

void TQnDataSet::ClearCalcFields(RecordBuffer buffer) {
  // Zeroes every calc field's flag and data.
  std::memset(buffer + recordDataSize_, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

// Wrappers of the engine's commands on the dataset's area.

void TQnDataSet::s_ClearRecord() {
  SelectArea("s_ClearRecord");
  ClearRecord();
}

void TQnDataSet::s_Skip(std::int32_t n) {
  SelectArea("s_Skip");
  // An empty table does not move.
  if (noRecords()) return;
  // The after-move notification is kept only while the cursor is being updated.
  SuspendAfterMove suspended(cursorUpdating_);
  SKIP(n);
}

void TQnDataSet::s_Go(std::int32_t n) {
  SelectArea("s_Go");
  // A GO to the current record is skipped, unless the cursor is being updated; then the record is
  // read again. A record outside the while range sends the area to the bottom of the range.
  if (noRecords() || (n == qn::RecNo() && !cursorUpdating_)) return;
  {
    SuspendAfterMove suspended(cursorUpdating_);
    GO(n);
  }
  if (!s_InWhileRange()) s_GoBottomWhile();
}

bool TQnDataSet::s_InWhileRange() {
  SelectArea("s_InWhileRange");
  // A record being edited counts as in range.
  return editingState(State()) || WhileTrue();
}

bool TQnDataSet::s_IsEmpty() {
  SelectArea("s_IsEmpty");
  return noRecords();
}

void TQnDataSet::s_ClearActive() {
  SelectArea("s_ClearActive");
  ClearRecord();
  // The buffers are cleared and the active one refilled from the cleared typed record.
  ClearBuffers();
  RecordToBuffer(ActiveBuffer());
}

std::int32_t TQnDataSet::s_RecNo() {
  SelectArea("s_RecNo");
  return qn::RecNo();
}

std::int32_t TQnDataSet::s_RecCount() {
  SelectArea("s_RecCount");
  return RecCount();
}

bool TQnDataSet::s_dBOF() {
  SelectArea("s_dBOF");
  return dBOF();
}

bool TQnDataSet::s_dEOF() {
  SelectArea("s_dEOF");
  return dEOF();
}

void TQnDataSet::s_GoTopWhile() {
  SelectArea("s_GoTopWhile");
  // An empty table does not move.
  if (RecCount() == 0) return;
  if (!IsWhileOn()) {
    GoTop();
    // GoTop ending at BOF means no record can be shown, so the active buffer is cleared.
    if (dBOF()) s_ClearActive();
    return;
  }
  // The current record is outside the while range and not being edited. The area is parked past
  // the end and the view is cleared.
  if (!(WhileTrue() || editingState(State()))) {
    GoBottom();
    SKIP(1);
    return s_ClearActive();
  }
  // Skips backward until dBOF and remembers each record that is not hidden as deleted. top ends at
  // the last one remembered before BOF, and if none was found the area stays where the walk ended.
  std::int32_t top = 0;
  while (!dBOF()) {
    SKIP(-1);
    if (!Deleted() || !HideDeletedRecs) top = qn::RecNo();
  }
  if (top > 0) GO(top);
}

void TQnDataSet::s_GoBottomWhile() {
  SelectArea("s_GoBottomWhile");
  if (RecCount() == 0) return;
  if (!IsWhileOn()) {
    GoBottom();
    if (dEOF()) s_ClearActive();
    return;
  }
  if (!(WhileTrue() || editingState(State()))) {
    GoBottom();
    SKIP(1);
    return s_ClearActive();
  }
  // Works like s_GoTopWhile's walk, but forward and starting with the current record.
  std::int32_t bottom = 0;
  while (!dEOF()) {
    if (!Deleted() || !HideDeletedRecs) bottom = qn::RecNo();
    SKIP(1);
  }
  if (bottom > 0) GO(bottom);
}

void TQnDataSet::s_UpdateCursorPos(bool byNumber) {
  // The check prevents re-entry: nothing happens during a sync, during a cursor update already
  // running, or when the cursor is closed.
  if (inSync_ || cursorUpdating_ || !IsCursorOpen()) return;
  SelectArea("s_UpdateCursorPos");
  // An empty table has no anchor.
  if (noRecords()) whileAnchor_ = 0;
  if (dEOF() && dBOF()) return;
  CursorPosChanged();
  // By number, the record number held in the dataset's buffer is compared with the engine's, and
  // the area moves only when they differ. Otherwise UpdateCursorPos runs under cursorUpdating_,
  // which keeps the after-move notification and makes s_Go read even the same record again.
  if (byNumber) {
    const int wanted = RecNo();
    if (wanted != qn::RecNo()) s_Go(wanted);
  } else {
    CursorUpdate updating(cursorUpdating_);
    UpdateCursorPos();
  }
  SelectArea("s_UpdateCursorPos");
  // whileAnchor_ keeps the last engine record seen inside the while range, for
  // s_HandleWhileAfterInsert.
  if (WhileTrue()) whileAnchor_ = qn::RecNo();
}

void TQnDataSet::s_HandleWhileAfterInsert() {
  SelectArea("s_HandleWhileAfterInsert");
  // After an insert outside the range, the area goes back to the anchor if the anchor still lies
  // within the count.
  if (!WhileTrue() && whileAnchor_ > 0 && whileAnchor_ <= RecCount()) GO(whileAnchor_);
}

void TQnDataSet::s_HandleWhileAfterPost() {
  SelectArea("s_HandleWhileAfterPost");
  if (WhileTrue()) return;
  // If the posted record has left the range, the record before it is tried, then the record one
  // step forward from there, and last the bottom of the range.
  if (!dBOF()) SKIP(-1);
  if (WhileTrue()) return;
  if (!dEOF()) SKIP(1);
  if (!WhileTrue()) s_GoBottomWhile();
}

// Records into buffers.

std::int32_t TQnDataSet::bufferRecNo(RecordBuffer buffer) const {
  return SlotInt(buffer + recNoOffset_);
}

GetResult TQnDataSet::GetRecord(RecordBuffer buffer, GetMode mode, bool doCheck) {
  SelectArea("GetRecord");
  // A record counts as hidden when its deleted flag is set and HideDeletedRecs is on.
  const auto hidden = [&] { return buffer[0] != 0 && HideDeletedRecs; };
  // A move the engine could not make (a damaged index) leaves the area where it was, at
  // neither end: reported, or a walk to the end would never finish. First and Last report
  // theirs the same way.
  const auto failed = [&] {
    if (ErrorCode == 0) return false;
    if (doCheck) RaiseEngineError(GetErrorText());
    return true;
  };
  if (mode == GetMode::Current) {
    // Current mode: an empty table, or an area at both ends, has no record. At EOF the area steps
    // back to the last record, and SKIP(0) reads the current one again.
    if (s_IsEmpty() || (s_dEOF() && s_dBOF())) return GetResult::Error;
    s_Skip(s_dEOF() ? -1 : 0);
    if (failed()) return GetResult::Error;
    RecordToBuffer(buffer);
    // A hidden record, or one outside the while range, is no current record.
    if (hidden() || !s_InWhileRange()) return GetResult::Error;
  } else {
    // Next and Prior repeat until a record that is not hidden is reached, or until EOF or BOF ends
    // the walk.
    do {
      if (s_IsEmpty()) return mode == GetMode::Next ? GetResult::Eof : GetResult::Bof;
      if (mode == GetMode::Next) {
        // A dataset at both ends, as after opening, starts Next at the top of the while range.
        if (Bof() && Eof())
          s_GoTopWhile();
        else if (!s_dEOF())
          s_Skip(1);
        if (failed()) return GetResult::Error;
        if (s_dEOF()) return GetResult::Eof;
      } else {
        if (!s_dBOF()) s_Skip(-1);
        if (failed()) return GetResult::Error;
        if (s_dBOF()) return GetResult::Bof;
      }
      RecordToBuffer(buffer);
    } while (hidden());
  }
  GetCalcFields(buffer);
  // The record just read lies within the count as it stands: no look at the file's size.
  const std::int32_t count = Area()->recordCount;
  // The number is clamped to 1..count, or to 0 when count is 0. An area past its last record
  // therefore reports the last record's number. It is written both as the record number and as the
  // bookmark.
  const std::int32_t number = std::clamp(s_RecNo(), std::min(1, count), count);
  SetSlotInt(buffer + recNoOffset_, number);
  SetBookmarkFlag(buffer, BookmarkFlag::Current);
  SetSlotInt(buffer + recNoOffset_ + 8, number);
  return GetResult::OK;
}

void TQnDataSet::InternalFirst() {
  // Leaves the area at BOF of the range, so the next GetRecord in Next mode lands on the first
  // record.
  ErrorCode = 0;
  s_GoTopWhile();
  if (ErrorCode != 0) RaiseEngineError(GetErrorText());
  if (!s_dBOF()) s_Skip(-1);
}

void TQnDataSet::InternalLast() {
  ErrorCode = 0;
  s_GoBottomWhile();
  if (ErrorCode != 0) RaiseEngineError(GetErrorText());
  // Leaves the area at EOF, so Prior lands on the last record.
  if (!s_dEOF()) s_Skip(1);
}

void TQnDataSet::InternalInitRecord(RecordBuffer buffer) {
  std::memset(buffer, 0, bufferSize_);
  // The buffer is zeroed and the typed record cleared too, so an insert starts blank on both
  // sides.
  s_ClearRecord();
}

void TQnDataSet::InternalPost() {
  if (State() == DataSetState::Edit) {
    // An edit is written back in place under a lock. An insert clears the deleted flag, copies
    // every field into the typed record and appends it under a lock.
    s_ReplaceWithLock();
    s_HandleWhileAfterPost();
  } else {
    ActiveBuffer()[0] = 0;
    BufferToRecord(ActiveBuffer(), -1);
    s_AppendWithLock();
    s_HandleWhileAfterInsert();
  }
}

void TQnDataSet::Post() {
  // Post in browse state does nothing.
  if (editingState(State())) data::DataSet::Post();
}

std::unique_ptr<data::BlobStream> TQnDataSet::CreateBlobStream(data::Field& field, data::BlobStreamMode mode) {
  // The memo stream is told whether the table is OEM.
  return std::make_unique<TQnBlobStream>(*this, field, mode, TableLanguage == TQnTableLanguage::tlOem);
}

std::unique_ptr<data::ReadHold> TQnDataSet::HoldReads() {
  // The engine's ReadRun is held as long as the returned object lives.
  struct Run : data::ReadHold {
    explicit Run(int area) : run(area) {}
    ReadRun run;
  };
  return std::make_unique<Run>(areaNumber_);
}

void TQnDataSet::DoBeforeCancel() {
  data::DataSet::DoBeforeCancel();
  // A cancelled edit is treated like a post and a cancelled insert like an insert, for the while
  // range.
  if (State() == DataSetState::Edit)
    s_HandleWhileAfterPost();
  else
    s_HandleWhileAfterInsert();
}

void TQnDataSet::DoAfterDelete() {
  // Deleting the last record sends the area to the bottom of the range.
  if (s_IsEmpty()) s_GoBottomWhile();
  data::DataSet::DoAfterDelete();
}

void TQnDataSet::DoAfterScroll() {
  // The area is realigned by number when the dataset has one.
  s_UpdateCursorPos(RecNo() != 0);
  data::DataSet::DoAfterScroll();
}

int TQnDataSet::GetNextRecords() {
  const int n = data::DataSet::GetNextRecords();
  s_UpdateCursorPos(false);
  return n;
}

int TQnDataSet::GetPriorRecords() {
  const int n = data::DataSet::GetPriorRecords();
  s_UpdateCursorPos(false);
  return n;
}

// When the active record moves, its whole buffer goes into the typed record.
void TQnDataSet::ActiveRecordMoved() { BufferToRecord(ActiveBuffer(), -1); }

int TQnDataSet::RecNo() {
  // With controls disabled, or with one buffer or none, the engine's number is returned. Otherwise
  // the number stored in the active buffer is.
  if (ControlsDisabled() || BufferCount() <= 1 || !ActiveBuffer()) return s_RecNo();
  return bufferRecNo(ActiveBuffer());
}

void TQnDataSet::SetRecNo(int n) {
  data::Bookmark bookmark(4);
  SetSlotInt(bookmark.data(), n);
  GotoBookmark(bookmark);
}

// Bookmarks.

void TQnDataSet::InternalGotoBookmark(const std::uint8_t* bookmark) { s_Go(SlotInt(bookmark)); }

// The bookmark is read from recNoOffset_ + 8.
void TQnDataSet::InternalSetToRecord(RecordBuffer buffer) { InternalGotoBookmark(buffer + recNoOffset_ + 8); }

void TQnDataSet::GetBookmarkData(RecordBuffer buffer, std::uint8_t* bookmark) {
  std::memcpy(bookmark, buffer + recNoOffset_ + 8, 4);
}

void TQnDataSet::SetBookmarkData(RecordBuffer buffer, const std::uint8_t* bookmark) {
  std::memcpy(buffer + recNoOffset_ + 8, bookmark, 4);
}

BookmarkFlag TQnDataSet::GetBookmarkFlag(RecordBuffer buffer) {
  return static_cast<BookmarkFlag>(buffer[recNoOffset_ + 4]);
}

void TQnDataSet::SetBookmarkFlag(RecordBuffer buffer, BookmarkFlag flag) {
  buffer[recNoOffset_ + 4] = static_cast<std::uint8_t>(flag);
}

bool TQnDataSet::BookmarkValid(const data::Bookmark& bookmark) {
  if (bookmark.size() != 4) return false;
  const std::int32_t n = SlotInt(bookmark.data());
  // A number outside 1..count is invalid. A valid number moves the area there, and the bookmark
  // fails on an engine error or on a hidden deleted record.
  if (n <= 0 || n > s_RecCount()) return false;
  CursorPosChanged();
  s_Go(n);
  return ErrorCode == 0 && !(Deleted() && HideDeletedRecs);
}

int TQnDataSet::CompareBookmarks(const data::Bookmark& a, const data::Bookmark& b) {
  // Only equal 4-byte bookmarks compare as 0. Everything else gives 1, so there is no ordering.
  return a.size() == 4 && a == b ? 0 : 1;
}

bool TQnDataSet::GetCurrentRecord(std::vector<std::uint8_t>& record) {
  if (!Active() || IsEmpty() || !ActiveBuffer()) return false;
  // Only the deleted flag and the field slots are copied, not the calc fields or the bookmark
  // bytes.
  record.assign(ActiveBuffer(), ActiveBuffer() + recordDataSize_);
  return true;
}

char TQnDataSet::FieldTypeLetter(const data::Field& field) const {
  // A field outside the map, or any field while the dataset is closed, counts as C.
  const int n = fieldMap_ ? fieldMap_->IndexOf(field.FieldName()) : 0;
  return n ? fieldMap_->FieldType(n) : 'C';
}

bool TQnDataSet::IsSequenced() {
  SelectArea("IsSequenced");
  // The order is sequential only when no index is active.
  return !IndexActive();
}

// Deleting, restoring and synchronising.

bool TQnDataSet::RecordDeleted() { return ActiveBuffer() && ActiveBuffer()[0] != 0; }

void TQnDataSet::SetRecordDeleted(bool deleted) {
  // No change does nothing. Deleting goes through Delete, and only when there is a record.
  if (deleted == RecordDeleted()) return;
  if (deleted) {
    if (!IsEmpty()) Delete();
    return;
  }
  // Undeleting while in edit or insert cancels instead.
  if (State() == DataSetState::Edit || State() == DataSetState::Insert) return Cancel();
  CheckActive();
  DataEvent(data::DataEvent::CheckBrowseMode);
  DoBeforeRestore();
  // The engine is moved to the active record before the restore, and the buffers are reloaded
  // afterwards.
  UpdateCursorPos();
  s_RestoreWithLock();
  SetState(DataSetState::Browse);
  Resync(0);
  DoAfterRestore();
}

void TQnDataSet::DataEvent(data::DataEvent event, const data::Field* field) {
  // A deferred sync is carried out when the next DataSetChange arrives.
  if (event == data::DataEvent::DataSetChange && resyncPending_) SyncWithArea();
  data::DataSet::DataEvent(event, field);
}

void TQnDataSet::SyncWithArea() {
  // While controls are disabled or an error is pending, only the active buffer is refilled from
  // the typed record. The full resync waits for the next DataSetChange.
  if (ControlsDisabled() || ErrorCode != 0) {
    RecordToBuffer(ActiveBuffer());
    resyncPending_ = true;
    return;
  }
  resyncPending_ = false;
  SelectArea("SyncWithArea");
  // inSync_ makes s_UpdateCursorPos return during the resync, and the after-move notification is
  // set aside.
  CursorUpdate syncing(inSync_);
  SuspendAfterMove suspended(false);
  if (dEOF() && dBOF()) {
    s_ClearActive();
    Resync(0);
    return;
  }
  // The edit state is dropped by Cancel rather than posted, because the record was written at
  // engine level.
  if (editingState(State()))
    Cancel();
  else
    Resync(0);
  if (s_dEOF() && s_dBOF())
    s_ClearActive();
  else
    UpdateCursorPos();
}

void TQnDataSet::BeginFieldWrite() {
  Edit();
  // The dataset's pending edits go into the typed record before a typed write changes it.
  BufferToRecord(ActiveBuffer(), -1);
}

void TQnDataSet::EndFieldWrite() {
  RecordToBuffer(ActiveBuffer());
  // LayoutChange makes bound controls show the new values, unless controls are disabled.
  if (!ControlsDisabled()) DataEvent(data::DataEvent::LayoutChange);
  SetModified(true);
}

}  // namespace qn

#pragma once
// TQnDataSet: the dataset component over one engine work area.
//
// It keeps no rows of its own: every move, read and write goes to its work area, and its
// record buffers are typed images of the engine's current record. Before every engine call
// it selects its own area and sets the engine's HideDeleted and AnsiTables switches from
// its properties, so several datasets (and direct engine code) can share the engine; code
// that mixes dataset calls with engine commands selects its area again before each command.
//
// Record buffer: deletion flag | field slots | calculated fields | record number (4) |
// bookmark flag (1) | 3 unused | bookmark = record number (4). Slots: C length byte + width
// characters, D TDateTime (0 = empty), N/F with decimals double, without int32, L 2 bytes,
// M int32 memo block number.
//
// A dataset used while closed stops the call with EQuenError "Database is not open" and
// touches no work area. Other engine errors stay in ErrorCode for the caller, except that an
// open that ends with an error raises EQuenError.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/data_set.h"

namespace qn {

enum class TQnTableLanguage : std::uint8_t { tlOem, tlAnsi };

// A memo write the engine refused: its error number and text.
struct MemoRefusal {
  std::uint16_t code = 0;
  std::string text;
};

// The values a number field of the width and decimals holds (a dataset's field refuses others).
struct NumberRange {
  double min = 0, max = 0;
};
NumberRange NumberFieldRange(int width, int decimals);
// The typed record's text of a date given as its day number, as a dataset stores it: the
// blank date for 0, and for a day the current date style cannot show (with a warning).
std::string DateSlotText(double date);

// One field of the work area as the dataset maps it. Offset: place in the typed record.
struct TDTField {
  std::string name;
  char type = ' ';
  std::uint16_t width = 0;  // the engine's reported width (a date's text width)
  std::uint16_t decimals = 0;
  std::uint16_t offset = 0;
};

// The field map of an open dataset: its fields and the typed record they describe (the
// work area's own, borrowed).
class TDbfFieldProps {
 public:
  TDbfFieldProps();  // from the current work area
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const std::string& FieldName(int n) const { return at(n).name; }
  char FieldType(int n) const { return at(n).type; }
  int FieldLen(int n) const { return at(n).width; }
  int FieldDec(int n) const { return at(n).decimals; }
  int FieldOffset(int n) const { return at(n).offset; }
  std::uint8_t* FieldBuffer(int n) const { return record_ + (n == 0 ? 0 : at(n).offset); }
  int IndexOf(const std::string& name) const;  // case-insensitive; 0 when absent

 private:
  const TDTField& at(int n) const { return fields_.at(static_cast<std::size_t>(n - 1)); }
  std::vector<TDTField> fields_;
  std::uint8_t* record_;
};

class TQnDataSet : public data::DataSet {
 public:
  explicit TQnDataSet(std::string name);
  ~TQnDataSet() override;

  std::vector<std::string> DbfFields;  // field definition lines
  const std::string& DbfFileName() const { return dbfFileName_; }
  void SetDbfFileName(const std::string& name);
  bool HideDeletedRecs = false;
  bool ShowProgress = true;
  TQnTableLanguage TableLanguage = TQnTableLanguage::tlOem;
  NotifyEvent BeforeRestore, AfterRestore;

  int AreaNumber() const { return areaNumber_; }
  const TDbfFieldProps* FieldMap() const { return fieldMap_.get(); }

  bool RecordDeleted();
  void SetRecordDeleted(bool deleted);
  // Brings the buffers in line after a change made straight through the engine.
  void SyncWithArea();
  // Edit, with the active buffer copied into the engine's typed record; and back.
  void BeginFieldWrite();
  void EndFieldWrite();
  void RecordToBuffer(data::RecordBuffer buffer);
  // fieldNo: -1 all fields, 0 the deletion flag only, n field n only.
  void BufferToRecord(data::RecordBuffer buffer, int fieldNo);
  bool CreateFromDbfFields();
  bool IsSequenced() override;
  bool GetCurrentRecord(std::vector<std::uint8_t>& record) override;
  // The engine's type letter of a field, looked up in the field map by name; 'C' for a
  // field that is not in the table (a calculated one).
  char FieldTypeLetter(const data::Field& field) const;

  // Engine calls on the dataset's own area.
  void s_ClearRecord();
  void s_Skip(std::int32_t n);
  void s_Go(std::int32_t n);
  bool s_InWhileRange();
  bool s_IsEmpty();
  void s_ClearActive();
  void s_GoTopWhile();
  void s_GoBottomWhile();
  std::int32_t s_RecNo();
  std::int32_t s_RecCount();
  bool s_dBOF();
  bool s_dEOF();
  void s_UpdateCursorPos(bool byNumber);
  void s_HandleWhileAfterInsert();
  void s_HandleWhileAfterPost();

  bool GetFieldData(const data::Field& field, void* buffer) override;
  void SetFieldData(data::Field& field, const void* buffer) override;
  int RecordCount() override { return s_RecCount(); }
  int RecNo() override;
  void SetRecNo(int n) override;
  bool BookmarkValid(const data::Bookmark& bookmark) override;
  int CompareBookmarks(const data::Bookmark& a, const data::Bookmark& b) override;
  void Post() override;
  std::unique_ptr<data::BlobStream> CreateBlobStream(data::Field& field, data::BlobStreamMode mode) override;
  // A read run (qn::ReadRun) on the dataset's area; take it after setting the order.
  std::unique_ptr<data::ReadHold> HoldReads() override;

 protected:
  friend class TQnBlobStream;
  // Selects the area and sets the engine switches; on a closed dataset raises EQuenError.
  virtual void SelectArea(const std::string& methodName);
  virtual void DoBeforeRestore();
  virtual void DoAfterRestore();
  virtual bool IsVirtualFile() { return false; }
  virtual void MarkChanged() {}
  virtual void BeforeCloseArea() {}
  virtual void AfterOpenArea() {}
  virtual bool OpenArea(const std::string& fileName) = 0;
  virtual void s_AppendWithLock() = 0;
  virtual void s_DeleteWithLock() = 0;
  virtual void s_RestoreWithLock() = 0;
  virtual void s_ReplaceWithLock() = 0;
  // Field n's slot in a dataset record buffer.
  std::uint8_t* slot(data::RecordBuffer buffer, int fieldNo) const;
  // A memo stream's write of field n ended, before the dataset enters edit: the slot holds
  // `block` (the new memo, or 0 when cleared), or, with a refusal, the block it held before.
  virtual void MemoWriteEnded(int /*fieldNo*/, std::int32_t /*block*/, const MemoRefusal* /*refusal*/) {}

  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return areaNumber_ != 0; }
  std::size_t GetRecordSize() override { return bufferSize_; }
  data::GetResult GetRecord(data::RecordBuffer buffer, data::GetMode mode, bool doCheck) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalInitRecord(data::RecordBuffer buffer) override;
  void InternalPost() override;
  void InternalDelete() override { s_DeleteWithLock(); }
  void InternalEdit() override { s_Skip(0); }
  void InternalGotoBookmark(const std::uint8_t* bookmark) override;
  void InternalSetToRecord(data::RecordBuffer buffer) override;
  void GetBookmarkData(data::RecordBuffer buffer, std::uint8_t* bookmark) override;
  void SetBookmarkData(data::RecordBuffer buffer, const std::uint8_t* bookmark) override;
  data::BookmarkFlag GetBookmarkFlag(data::RecordBuffer buffer) override;
  void SetBookmarkFlag(data::RecordBuffer buffer, data::BookmarkFlag flag) override;
  void ClearCalcFields(data::RecordBuffer buffer) override;
  std::unique_ptr<data::Field> CreateField(const data::FieldDef& def) override;
  void DataEvent(data::DataEvent event, const data::Field* field = nullptr) override;
  void ActiveRecordMoved() override;
  void DoAfterScroll() override;
  void DoBeforeCancel() override;
  void DoAfterDelete() override;
  int GetNextRecords() override;
  int GetPriorRecords() override;

 private:
  class CursorUpdate;
  void openWorkArea();
  void buildFieldDefs();
  std::int32_t bufferRecNo(data::RecordBuffer buffer) const;

  std::string dbfFileName_;
  std::uint8_t areaNumber_ = 0;
  std::unique_ptr<TDbfFieldProps> fieldMap_;
  std::vector<std::uint16_t> offsets_;  // [n]: slot of field n in a dataset buffer; [0] = 0
  std::uint16_t recordDataSize_ = 0;
  std::uint16_t recNoOffset_ = 0;
  std::uint16_t bufferSize_ = 0;
  std::int32_t whileAnchor_ = 0;
  bool inSync_ = false;
  bool resyncPending_ = false;
  bool cursorUpdating_ = false;
};

// The data link of the grid: remembers one number given to it.
class TQnDataLink : public data::DataLink {
 public:
  virtual void SetValue(std::int32_t value) { value_ = value; }
  std::int32_t Value() const { return value_; }

 private:
  std::int32_t value_ = 0;
};

}  // namespace qn

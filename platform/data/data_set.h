#pragma once
// The dataset model that data-aware controls and table components share, after the
// published contract of the classic GUI framework's dataset:
//
// A DataSet is a cursor over records that a descendant supplies through the virtual
// Internal*/GetRecord operations. The base keeps a ring of record buffers (as many as the
// attached data links ask for, at least one), the active record among them, the state
// (browse, edit, insert, ...), the field objects bound to the buffers, calculated fields,
// the before/after events and the notification of data links. A descendant decides the
// buffer layout: it answers GetRecordSize, fills buffers in GetRecord, and reads and writes
// field values in them (GetFieldData/SetFieldData). Bookmarks are opaque bytes.
//
// Errors of the model raise DatabaseError.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/data/blob_stream.h"
#include "platform/data/field.h"

namespace data {

class DataLink;

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class DataSetState : std::uint8_t { Inactive, Browse, Edit, Insert, SetKey, CalcFields };
enum class GetMode : std::uint8_t { Current, Next, Prior };
enum class GetResult : std::uint8_t { OK, Bof, Eof, Error };
enum class BookmarkFlag : std::uint8_t { Current, Bof, Eof, Inserted };
enum class DataEvent : std::uint8_t {
  FieldChange, RecordChange, DataSetChange, DataSetScroll, LayoutChange, UpdateRecord,
  UpdateState, CheckBrowseMode, ActiveChange
};
enum class DataAction : std::uint8_t { Fail, Abort, Retry };
enum ResyncMode : unsigned { rmExact = 1, rmCenter = 2 };
enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using LocateOptions = unsigned;

using Bookmark = std::vector<std::uint8_t>;  // empty: none
using RecordBuffer = std::uint8_t*;

// Raised by a handler to leave an operation quietly.
class Abort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// What a dataset holds over a run of record reads (see DataSet::HoldReads).
class ReadHold {
 public:
  virtual ~ReadHold() = default;
};

class DataSet {
 public:
  using NotifyEvent = std::function<void(DataSet&)>;
  using ErrorEvent = std::function<DataAction(DataSet&, const std::exception&)>;

  explicit DataSet(std::string name);
  // A descendant closes itself in its own destructor (closing runs its virtuals).
  virtual ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  const std::string& Name() const { return name_; }

  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return state_ != DataSetState::Inactive; }
  void SetActive(bool active);
  DataSetState State() const { return state_; }

  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  int MoveBy(int distance);  // the number of records moved
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return Active() && recordCount_ == 0 && state_ != DataSetState::Insert; }
  virtual int RecordCount() { return -1; }
  // RecNo and RecordCount give positions in the order shown (no index, no hidden records).
  virtual bool IsSequenced() { return true; }
  virtual int RecNo() { return -1; }
  virtual void SetRecNo(int) {}

  void Edit();
  void Insert();
  void Append();
  virtual void Post();
  void Cancel();
  void Delete();
  void Refresh();
  void CheckBrowseMode();
  void UpdateRecord();
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  void Resync(unsigned mode);

  Bookmark GetBookmark();
  void GotoBookmark(const Bookmark& bookmark);
  virtual bool BookmarkValid(const Bookmark&) { return false; }
  virtual int CompareBookmarks(const Bookmark& a, const Bookmark& b);

  std::vector<FieldDef>& FieldDefs() { return fieldDefs_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  Field& Fields(int index) { return *fields_.at(static_cast<std::size_t>(index)); }
  Field* FindField(const std::string& name);
  Field& FieldByName(const std::string& name);  // DatabaseError when absent
  // A persistent field (a data field named like a column, or a calculated one); while
  // closed. The dataset owns it.
  Field& AddField(std::unique_ptr<Field> field);

  // Keeps the descendant's storage steady for a run of record reads while the returned hold
  // lives, so a walk (First, then Next to the end) reads as one piece of work; nullptr when
  // there is nothing to hold. The holder writes nothing and never waits for the user meanwhile.
  // The dataset holds its own page fills (First, Last, Resync, a move of more than one record)
  // without their events.
  virtual std::unique_ptr<ReadHold> HoldReads() { return nullptr; }

  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  virtual bool Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
                      LocateOptions options);
  virtual std::unique_ptr<BlobStream> CreateBlobStream(Field& field, BlobStreamMode mode);

  // Field values of the active record (the calculation buffer while calculating).
  virtual bool GetFieldData(const Field& field, void* buffer) = 0;
  virtual void SetFieldData(Field& field, const void* buffer) = 0;
  RecordBuffer ActiveBuffer() const;
  // The stored data of the active record (no calculated fields); false when there is none.
  virtual bool GetCurrentRecord(std::vector<std::uint8_t>& record);
  RecordBuffer CalcBuffer() const { return calcBuffer_; }
  bool CanModify() { return GetCanModify(); }

  NotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
      BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
      AfterDelete, BeforeScroll, AfterScroll, OnCalcFields, OnNewRecord;
  ErrorEvent OnPostError, OnEditError, OnDeleteError;
  bool AutoCalcFields = true;

 protected:
  // What a descendant supplies.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual std::size_t GetRecordSize() = 0;  // bytes of one record buffer
  virtual GetResult GetRecord(RecordBuffer buffer, GetMode mode, bool doCheck) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalInitRecord(RecordBuffer buffer) = 0;
  virtual void InternalPost() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void InternalGotoBookmark(const std::uint8_t* bookmark) = 0;
  virtual void InternalSetToRecord(RecordBuffer buffer) = 0;
  virtual void GetBookmarkData(RecordBuffer buffer, std::uint8_t* data) = 0;
  virtual void SetBookmarkData(RecordBuffer buffer, const std::uint8_t* data) = 0;
  virtual BookmarkFlag GetBookmarkFlag(RecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(RecordBuffer buffer, BookmarkFlag flag) = 0;
  virtual void ClearCalcFields(RecordBuffer) {}
  virtual bool GetCanModify() { return true; }
  virtual std::unique_ptr<Field> CreateField(const FieldDef& def);
  virtual void DataEvent(data::DataEvent event, const Field* field = nullptr);
  virtual void ActiveRecordMoved() {}  // a data link made another buffer active

  virtual void DoBeforeScroll() { fire(BeforeScroll); }
  virtual void DoAfterScroll() { fire(AfterScroll); }
  virtual void DoBeforeCancel() { fire(BeforeCancel); }
  virtual void DoAfterDelete() { fire(AfterDelete); }

  // The buffer machinery for descendants.
  int BookmarkSize = 0;
  int CalcFieldsSize() const { return calcFieldsSize_; }
  int BufferCount() const { return static_cast<int>(buffers_.size()) - 1; }
  int BufferRecordCount() const { return recordCount_; }  // records held in the buffers
  int ActiveRecord() const { return activeRecord_; }
  RecordBuffer Buffer(int index) const { return buffers_[static_cast<std::size_t>(index)].get(); }
  void SetState(DataSetState state);
  void ClearBuffers();
  void CursorPosChanged() { currentRecord_ = -1; }
  void UpdateCursorPos();
  void GetCalcFields(RecordBuffer buffer);
  void InitRecord(RecordBuffer buffer);
  void CheckActive() const;
  virtual int GetNextRecords();
  virtual int GetPriorRecords();
  // InternalOpen calls these once the field definitions are known.
  void CreateFields();
  void BindFields();
  bool DefaultFields() const { return defaultFields_; }
  bool InCalcState() const { return state_ == DataSetState::CalcFields; }

 private:
  friend class DataLink;
  void openCursor();
  void closeCursor();
  void bindFields();
  void setBufferCount(int count);
  void resyncBuffers(unsigned mode);  // Resync without its event
  void updateBufferCount();
  bool getNextRecord();
  bool getPriorRecord();
  void setCurrentRecord(int index);
  void activateBuffers();
  void moveBuffer(int from, int to);
  void beginInsertAppend();
  void endInsertAppend();
  void checkOperation(void (DataSet::*operation)(), const ErrorEvent& onError);
  void notifyLinks(data::DataEvent event, const Field* field);
  void fire(const NotifyEvent& event) {
    if (event) event(*this);
  }

  std::string name_;
  DataSetState state_ = DataSetState::Inactive;
  std::vector<FieldDef> fieldDefs_;
  std::vector<std::unique_ptr<Field>> fields_;
  bool defaultFields_ = false;
  int calcFieldsSize_ = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;  // BufferCount + 1 (the spare last)
  int recordCount_ = 0;
  int activeRecord_ = 0;
  int currentRecord_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  RecordBuffer calcBuffer_ = nullptr;
  int disableCount_ = 0;
  bool changedWhileDisabled_ = false;
  DataSetState stateWhenDisabled_ = DataSetState::Inactive;
  std::vector<DataLink*> links_;
};

// The connection of a data-aware control to a dataset. A control derives from it and hears
// the dataset's events; BufferCount asks the dataset to hold that many records at once
// (a grid's visible rows).
class DataLink {
 public:
  DataLink() = default;
  virtual ~DataLink();
  DataLink(const DataLink&) = delete;
  DataLink& operator=(const DataLink&) = delete;

  DataSet* Dataset() const { return dataSet_; }
  void SetDataSet(DataSet* dataSet);
  bool Active() const { return dataSet_ && dataSet_->Active(); }
  bool Editing() const;
  bool Edit();  // puts the dataset into edit state; whether it is in edit or insert after
  int BufferCount() const { return bufferCount_; }
  void SetBufferCount(int count);
  int RecordCount() const;        // records held in the dataset's buffers
  int ActiveRecord() const;
  void SetActiveRecord(int index);  // makes another held buffer active (painting a grid row)
  // Reads each held record in turn (its fields answer for it), then makes the active one
  // active again; the dataset's position and the engine are not touched.
  void VisitRecords(const std::function<void(int index)>& visit);
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  virtual void StateChanged() {}  // every change of the dataset's state
  virtual void RecordChanged(const Field*) {}
  virtual void DataSetChanged() {}
  virtual void DataSetScrolled() { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}

 private:
  friend class DataSet;
  void dataEvent(data::DataEvent event, const Field* field);
  DataSet* dataSet_ = nullptr;
  int bufferCount_ = 1;
  bool editing_ = false;
  bool updating_ = false;
};

}  // namespace data

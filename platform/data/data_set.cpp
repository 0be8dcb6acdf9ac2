/*
 * Implements the dataset base on top of a ring of record buffers that the descendant fills through
 * GetRecord. The ring holds BufferCount records plus one spare at its end. getNextRecord and
 * getPriorRecord read into the first free buffer and then rotate buffer pointers, so the window
 * slides without copying record bytes. recordCount_ counts the filled buffers, and activeRecord_
 * is the buffer that field access uses. currentRecord_ remembers which buffer the descendant's
 * cursor sits on (-1 for unknown), so the cursor is moved back only when needed. State changes,
 * moves and edits call the descendant's Internal* operations between the before/after events and
 * notify the attached DataLinks, whose BufferCount requests size the ring.
 */
#include "platform/data/data_set.h"

#include <algorithm>
#include <cstring>

namespace data {

namespace {

bool editing(DataSetState s) { return s == DataSetState::Edit || s == DataSetState::Insert; }

// Only ASCII a-z are folded, so names match case-insensitively byte by byte, and any other byte
// must match exactly.
std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

DataSet::DataSet(std::string name) : name_(std::move(name)) {}

DataSet::~DataSet() {
  // The pointers are nulled directly instead of calling SetDataSet, which would erase entries from
  // links_ while this loop walks it.
  for (DataLink* link : links_) link->dataSet_ = nullptr;
}

// Opening and closing.

void DataSet::SetActive(bool active) {
  // Opening an open dataset or closing a closed one does nothing, so no events fire twice.
  if (active == Active()) return;
  if (active) {
    fire(BeforeOpen);
    try {
      // If the open fails, closeCursor undoes the partly made fields and buffers before
      // rethrowing; the state is still Inactive because SetState was not reached.
      openCursor();
    } catch (...) {
      closeCursor();
      throw;
    }
    SetState(DataSetState::Browse);
    notifyLinks(data::DataEvent::ActiveChange, nullptr);
    fire(AfterOpen);
    if (!IsEmpty()) DoAfterScroll();
  } else {
    fire(BeforeClose);
    // The state drops to Inactive before the cursor closes, so the UpdateState notice already
    // reports a closed dataset.
    SetState(DataSetState::Inactive);
    closeCursor();
    notifyLinks(data::DataEvent::ActiveChange, nullptr);
    fire(AfterClose);
  }
}

void DataSet::openCursor() {
  // True when no data (non-calculated) field exists before opening, that is when only calculated
  // fields or none were added. closeCursor then removes the data fields that the open created.
  defaultFields_ = std::none_of(fields_.begin(), fields_.end(), [](const auto& f) { return !f->Calculated(); });
  InternalOpen();
  buffers_.clear();
  ClearBuffers();
  updateBufferCount();
  // The first read during the fill went through activateBuffers, which cleared bof_; a freshly
  // opened cursor stands at its start, so bof_ is set again.
  bof_ = true;
}

void DataSet::closeCursor() {
  // InternalClose runs only when the descendant reports an open cursor, so cleaning up after a
  // failed InternalOpen is allowed.
  if (IsCursorOpen()) InternalClose();
  buffers_.clear();
  ClearBuffers();
  if (defaultFields_)
    std::erase_if(fields_, [](const auto& f) { return !f->Calculated(); });
  // A fieldNo_ of zero marks a field as not bound to any definition.
  for (auto& f : fields_) f->fieldNo_ = 0;
}

void DataSet::CreateFields() {
  for (const FieldDef& def : fieldDefs_) {
    std::unique_ptr<Field> field = CreateField(def);
    field->dataSet_ = this;
    fields_.push_back(std::move(field));
  }
}

std::unique_ptr<Field> DataSet::CreateField(const FieldDef& def) { return MakeField(def.type, def.name, def.size); }

void DataSet::BindFields() {
  // Calculated fields get consecutive slots of one byte plus their DataSize. For example, fields
  // of 8 and 4 bytes get offsets 0 and 9, and calcFieldsSize_ becomes 14.
  calcFieldsSize_ = 0;
  for (auto& field : fields_) {
    field->dataSet_ = this;
    if (field->Calculated()) {
      field->offset_ = calcFieldsSize_;
      calcFieldsSize_ += 1 + field->DataSize();
      continue;
    }
    // A data field is bound by its case-folded name. A missing name or a different DataType raises
    // DatabaseError; a match takes the definition's fieldNo.
    const std::string wanted = upperAscii(field->FieldName());
    const auto def = std::find_if(fieldDefs_.begin(), fieldDefs_.end(),
                                  [&](const FieldDef& d) { return upperAscii(d.name) == wanted; });
    if (def == fieldDefs_.end()) throw DatabaseError(name_ + ": Field '" + field->FieldName() + "' not found");
    if (def->type != field->DataType())
      throw DatabaseError(name_ + ": Type mismatch for field '" + field->FieldName() + "'");
    field->fieldNo_ = def->fieldNo;
  }
}

Field& DataSet::AddField(std::unique_ptr<Field> field) {
  // Fields change only while closed, because binding and the calculation area are worked out when
  // the dataset opens.
  if (Active()) throw DatabaseError(name_ + ": Cannot perform this operation on an open dataset");
  field->dataSet_ = this;
  fields_.push_back(std::move(field));
  return *fields_.back();
}

Field* DataSet::FindField(const std::string& name) {
  const std::string wanted = upperAscii(name);
  for (auto& f : fields_)
    if (upperAscii(f->FieldName()) == wanted) return f.get();
  return nullptr;
}

Field& DataSet::FieldByName(const std::string& name) {
  Field* field = FindField(name);
  if (!field) throw DatabaseError(name_ + ": Field '" + name + "' not found");
  return *field;
}

void DataSet::CheckActive() const {
  if (!Active()) throw DatabaseError(name_ + ": Cannot perform this operation on a closed dataset");
}

void DataSet::SetState(DataSetState state) {
  // Setting the same state again changes nothing, so modified_ survives. Every real change clears
  // modified_ and tells the links.
  if (state_ == state) return;
  state_ = state;
  modified_ = false;
  DataEvent(data::DataEvent::UpdateState);
}

// The buffer ring.

RecordBuffer DataSet::ActiveBuffer() const {
  // buffers_ is empty while closed, and nullptr is returned then.
  return buffers_.empty() ? nullptr : buffers_[static_cast<std::size_t>(activeRecord_)].get();
}

void DataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  // -1 means the descendant's cursor is not known to sit on any buffer.
  currentRecord_ = -1;
  bof_ = eof_ = true;
}

void DataSet::activateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  currentRecord_ = 0;
  bof_ = eof_ = false;
}

void DataSet::updateBufferCount() {
  // The ring holds as many records as the largest link BufferCount, and at least one.
  int count = 1;
  for (const DataLink* link : links_) count = std::max(count, link->bufferCount_);
  setBufferCount(count);
}

void DataSet::setBufferCount(int count) {
  // An empty ring is always rebuilt, even when the count is unchanged.
  if (!buffers_.empty() && count == BufferCount()) return;
  const std::size_t size = GetRecordSize();
  auto fresh = [size] {
    auto buffer = std::make_unique<std::uint8_t[]>(size);
    std::memset(buffer.get(), 0, size);
    return buffer;
  };
  // Keep the active record inside the new ring.
  const int drop = std::max(0, activeRecord_ - (count - 1));
  std::vector<std::unique_ptr<std::uint8_t[]>> ring;
  // There are count + 1 slots. Held records move over where they exist; every other slot, the
  // spare included, gets a fresh zero-filled buffer of GetRecordSize bytes.
  for (int i = 0; i <= count; ++i) {
    const int from = i + drop;
    ring.push_back(i < count && from < recordCount_ ? std::move(buffers_[static_cast<std::size_t>(from)]) : fresh());
  }
  buffers_ = std::move(ring);
  recordCount_ = std::clamp(recordCount_ - drop, 0, count);
  activeRecord_ -= drop;
  // The pointers have moved, so the cached cursor buffer is forgotten.
  CursorPosChanged();
  if (!IsCursorOpen()) return;
  // A taller window shows the records below the active one, then those above.
  const bool above = recordCount_ > 0 && state_ == DataSetState::Browse;
  const auto hold = HoldReads();
  GetNextRecords();
  if (above) GetPriorRecords();
}

void DataSet::moveBuffer(int from, int to) {
  if (from == to) return;
  // One pointer is rotated. moveBuffer(0,3) turns [A,B,C,D] into [B,C,D,A], and moveBuffer(3,0)
  // turns it into [D,A,B,C].
  auto begin = buffers_.begin();
  if (from < to)
    std::rotate(begin + from, begin + from + 1, begin + to + 1);
  else
    std::rotate(begin + to, begin + from, begin + from + 1);
}

void DataSet::setCurrentRecord(int index) {
  if (currentRecord_ == index) return;
  RecordBuffer buffer = Buffer(index);
  // The buffer's flag picks how to reposition: a read or inserted record by its own bookmark, a
  // Bof placeholder by InternalFirst, an Eof one by InternalLast.
  switch (GetBookmarkFlag(buffer)) {
    case BookmarkFlag::Current:
    case BookmarkFlag::Inserted: InternalSetToRecord(buffer); break;
    case BookmarkFlag::Bof: InternalFirst(); break;
    case BookmarkFlag::Eof: InternalLast(); break;
  }
  currentRecord_ = index;
}

void DataSet::UpdateCursorPos() {
  if (recordCount_ > 0) setCurrentRecord(activeRecord_);
}

bool DataSet::getNextRecord() {
  GetMode mode = GetMode::Next;
  if (recordCount_ > 0) {
    setCurrentRecord(recordCount_ - 1);
    if (state_ == DataSetState::Insert && currentRecord_ == activeRecord_ &&
        GetBookmarkFlag(ActiveBuffer()) == BookmarkFlag::Current)
      mode = GetMode::Current;
  }
  // The read goes into buffer recordCount_, which is the spare when the ring is full. After a
  // failure the counts stay, but the cursor position is no longer known.
  if (GetRecord(Buffer(recordCount_), mode, true) != GetResult::OK) {
    CursorPosChanged();
    return false;
  }
  // A full ring rotates buffer 0 to the end: [A,B,C] with D read into the spare becomes [B,C,D],
  // and A becomes the spare. activeRecord_ keeps its index, so an active last buffer now shows D.
  if (recordCount_ == 0)
    activateBuffers();
  else if (recordCount_ < BufferCount())
    ++recordCount_;
  else
    moveBuffer(0, recordCount_);
  currentRecord_ = recordCount_ - 1;
  return true;
}

bool DataSet::getPriorRecord() {
  if (recordCount_ > 0) setCurrentRecord(0);
  if (GetRecord(Buffer(recordCount_), GetMode::Prior, true) != GetResult::OK) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    activateBuffers();
  } else {
    // The new record goes to the front. With room, it is counted and activeRecord_ rises by one so
    // it keeps naming the same record; with a full ring, the last held record becomes the spare.
    moveBuffer(recordCount_, 0);
    if (recordCount_ < BufferCount()) {
      ++recordCount_;
      ++activeRecord_;
    }
  }
  currentRecord_ = 0;
  return true;
}

int DataSet::GetNextRecords() {
  int n = 0;
  while (recordCount_ < BufferCount() && getNextRecord()) ++n;
  return n;
}

int DataSet::GetPriorRecords() {
  int n = 0;
  while (recordCount_ < BufferCount() && getPriorRecord()) ++n;
  return n;
}

void DataSet::Resync(unsigned mode) {
  resyncBuffers(mode);
  DataEvent(data::DataEvent::DataSetChange);
}

void DataSet::resyncBuffers(unsigned mode) {
  // One buffer is one read (a post's resync): a hold would cost more than it saves.
  const auto hold = BufferCount() > 1 ? HoldReads() : nullptr;
  RecordBuffer spare = Buffer(recordCount_);
  // rmExact requires the current record and raises otherwise. Without it, the code falls back to
  // the next and then the prior record, unchecked, and if all three fail the ring is emptied.
  if (mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(spare, GetMode::Current, true) != GetResult::OK)
      throw DatabaseError(name_ + ": Record not found");
  } else if (GetRecord(spare, GetMode::Current, false) != GetResult::OK &&
             GetRecord(spare, GetMode::Next, false) != GetResult::OK &&
             GetRecord(spare, GetMode::Prior, false) != GetResult::OK) {
    return ClearBuffers();
  }
  // This is how many records to read above. For example, rmCenter with 5 buffers puts 2 above;
  // otherwise the active index is kept.
  int count = (mode & rmCenter) ? (BufferCount() - 1) / 2 : activeRecord_;
  // The found record becomes buffer 0 and active. Each prior read with room raises activeRecord_,
  // so the found record stays active while the ring fills above, then below, then above again if
  // room is left.
  moveBuffer(recordCount_, 0);
  activateBuffers();
  while (count > 0 && getPriorRecord()) --count;
  GetNextRecords();
  GetPriorRecords();
}

// Moves.

void DataSet::First() {
  // CheckBrowseMode first posts or cancels any pending edit.
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    const auto hold = HoldReads();
    InternalFirst();
    getNextRecord();
    GetNextRecords();
  } catch (...) {
    bof_ = true;
    DataEvent(data::DataEvent::DataSetChange);
    throw;
  }
  // bof_ is set after the reads because activateBuffers cleared it.
  bof_ = true;
  DataEvent(data::DataEvent::DataSetChange);
  DoAfterScroll();
}

void DataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    const auto hold = HoldReads();
    // Upward reads with room raise activeRecord_, so the active record ends as the last record at
    // the bottom of the ring.
    InternalLast();
    getPriorRecord();
    GetPriorRecords();
  } catch (...) {
    eof_ = true;
    DataEvent(data::DataEvent::DataSetChange);
    throw;
  }
  eof_ = true;
  DataEvent(data::DataEvent::DataSetChange);
  DoAfterScroll();
}

int DataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  DoBeforeScroll();
  // BeforeScroll has already fired, but a move toward an edge already reached, or of zero, reads
  // nothing and fires no AfterScroll.
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = eof_ = false;
    {
      // One record is one read: a hold would cost more than it saves.
      const auto hold = distance > 1 || distance < -1 ? HoldReads() : nullptr;
      // Steps inside the ring only change the index. At the bottom edge a read slides the window
      // instead. A failed read breaks out before counting, so MoveBy(5) with two records left
      // returns 2 and sets eof_.
      for (; distance > 0; --distance, ++moved) {
        if (activeRecord_ < recordCount_ - 1) {
          ++activeRecord_;
        } else if (!getNextRecord()) {
          eof_ = true;
          break;
        }
      }
      for (; distance < 0; ++distance, --moved) {
        if (activeRecord_ > 0) {
          --activeRecord_;
        } else if (!getPriorRecord()) {
          bof_ = true;
          break;
        }
      }
    }
    DataEvent(data::DataEvent::DataSetScroll);
    DoAfterScroll();
  }
  return moved;
}

// Editing.

void DataSet::InitRecord(RecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, BookmarkFlag::Inserted);
}

void DataSet::Edit() {
  // Edit does nothing while already editing, and on an empty ring it becomes Insert.
  if (editing(state_)) return;
  if (recordCount_ == 0) return Insert();
  CheckBrowseMode();
  if (!GetCanModify()) throw DatabaseError(name_ + ": Cannot modify a read-only dataset");
  fire(BeforeEdit);
  UpdateCursorPos();
  // The cursor is first put back on the active record; OnEditError may ask for InternalEdit to be
  // retried.
  checkOperation(&DataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(DataSetState::Edit);
  DataEvent(data::DataEvent::RecordChange);
  fire(AfterEdit);
}

void DataSet::beginInsertAppend() {
  CheckBrowseMode();
  if (!GetCanModify()) throw DatabaseError(name_ + ": Cannot modify a read-only dataset");
  fire(BeforeInsert);
  DoBeforeScroll();
}

void DataSet::endInsertAppend() {
  SetState(DataSetState::Insert);
  try {
    // If OnNewRecord fails, Browse is restored and the ring is resynced before rethrowing.
    fire(OnNewRecord);
  } catch (...) {
    UpdateCursorPos();
    SetState(DataSetState::Browse);
    Resync(0);
    throw;
  }
  // Values set by OnNewRecord marked the record modified; clearing the flag lets CheckBrowseMode
  // cancel a record the user never touched.
  modified_ = false;
  DataEvent(data::DataEvent::DataSetChange);
  fire(AfterInsert);
  DoAfterScroll();
}

void DataSet::Insert() {
  beginInsertAppend();
  // The bookmark is taken before the shift. Then the free buffer is rotated into the active slot:
  // [A,B,C] with active index 1 becomes [A,new,B,C], and C falls into the spare when the ring was
  // full.
  const Bookmark current = GetBookmark();
  moveBuffer(recordCount_, activeRecord_);
  RecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  // A record inserted into an empty ring is flagged Bof so setCurrentRecord uses InternalFirst.
  // Otherwise it carries the bookmark of the record it was inserted before, when that record has
  // one.
  if (recordCount_ == 0)
    SetBookmarkFlag(buffer, BookmarkFlag::Bof);
  else if (!current.empty())
    SetBookmarkData(buffer, current.data());
  if (recordCount_ < BufferCount()) ++recordCount_;
  InternalInsert();
  endInsertAppend();
}

void DataSet::Append() {
  beginInsertAppend();
  ClearBuffers();
  RecordBuffer buffer = Buffer(0);
  InitRecord(buffer);
  // The Eof flag makes the next getPriorRecord call InternalLast first, so GetPriorRecords fills
  // the records above the new one while it stays active.
  SetBookmarkFlag(buffer, BookmarkFlag::Eof);
  recordCount_ = 1;
  bof_ = false;
  GetPriorRecords();
  InternalInsert();
  endInsertAppend();
}

void DataSet::UpdateRecord() {
  // UpdateRecord only tells the links to write their controls into the fields.
  if (!editing(state_) && state_ != DataSetState::SetKey)
    throw DatabaseError(name_ + ": Dataset not in edit or insert mode");
  DataEvent(data::DataEvent::UpdateRecord);
}

void DataSet::Post() {
  UpdateRecord();
  // SetKey passes UpdateRecord, but nothing is posted here.
  if (!editing(state_)) return;
  DataEvent(data::DataEvent::CheckBrowseMode);
  fire(BeforePost);
  checkOperation(&DataSet::InternalPost, OnPostError);
  SetState(DataSetState::Browse);
  Resync(0);
  fire(AfterPost);
}

void DataSet::Cancel() {
  if (!editing(state_)) return;
  DataEvent(data::DataEvent::CheckBrowseMode);
  DoBeforeCancel();
  // Only cancelling an insert fires scroll events, because the inserted buffer leaves the ring.
  const bool scroll = state_ == DataSetState::Insert;
  if (scroll) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  SetState(DataSetState::Browse);
  Resync(0);
  fire(AfterCancel);
  if (scroll) DoAfterScroll();
}

void DataSet::Delete() {
  CheckActive();
  // Deleting an unposted insert, or in SetKey, is a Cancel.
  if (state_ == DataSetState::Insert || state_ == DataSetState::SetKey) return Cancel();
  if (recordCount_ == 0) throw DatabaseError(name_ + ": Cannot perform this operation on an empty dataset");
  DataEvent(data::DataEvent::CheckBrowseMode);
  fire(BeforeDelete);
  DoBeforeScroll();
  UpdateCursorPos();
  checkOperation(&DataSet::InternalDelete, OnDeleteError);
  SetState(DataSetState::Browse);
  Resync(0);
  DoAfterDelete();
  DoAfterScroll();
}

void DataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
}

void DataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(data::DataEvent::CheckBrowseMode);
  // A pending record is posted if modified and cancelled if not; SetKey goes through Post, which
  // only updates.
  if (editing(state_)) {
    UpdateRecord();
    if (modified_)
      Post();
    else
      Cancel();
  } else if (state_ == DataSetState::SetKey) {
    Post();
  }
}

// Abort and non-std exceptions pass straight through. For any other error a missing handler or
// Fail rethrows it, Abort turns it into Abort, and Retry runs the operation again with no limit.
void DataSet::checkOperation(void (DataSet::*operation)(), const ErrorEvent& onError) {
  for (;;) {
    try {
      (this->*operation)();
      return;
    } catch (const Abort&) {
      throw;
    } catch (const std::exception& e) {
      if (!onError) throw;
      const DataAction action = onError(*this, e);
      if (action == DataAction::Fail) throw;
      if (action == DataAction::Abort) throw Abort();
    }
  }
}

// Bookmarks.

Bookmark DataSet::GetBookmark() {
  // An inserted record (flag Inserted) or a placeholder yields an empty bookmark.
  const bool available = (state_ == DataSetState::Browse || editing(state_)) && !IsEmpty() &&
                         GetBookmarkFlag(ActiveBuffer()) == BookmarkFlag::Current;
  if (!available) return {};
  Bookmark bookmark(static_cast<std::size_t>(BookmarkSize));
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void DataSet::GotoBookmark(const Bookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

int DataSet::CompareBookmarks(const Bookmark& a, const Bookmark& b) {
  // The bytes are ordered lexicographically; a descendant overrides this where that order means
  // nothing.
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

// Calculated fields, events and controls.

void DataSet::GetCalcFields(RecordBuffer buffer) {
  // While the state is CalcFields, DataEvent skips recalculation, so field changes in OnCalcFields
  // do not recurse. The state is restored even on a throw.
  if (calcFieldsSize_ == 0 || !buffer) return;
  const DataSetState saved = state_;
  state_ = DataSetState::CalcFields;
  calcBuffer_ = buffer;
  try {
    ClearCalcFields(buffer);
    fire(OnCalcFields);
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
}

void DataSet::DataEvent(data::DataEvent event, const Field* field) {
  if (event == data::DataEvent::FieldChange && field) {
    if (!field->Calculated()) modified_ = true;
    if (state_ != DataSetState::CalcFields && AutoCalcFields) GetCalcFields(ActiveBuffer());
  }
  notifyLinks(event, field);
  if (event == data::DataEvent::FieldChange && field) const_cast<Field*>(field)->Change();
}

void DataSet::notifyLinks(data::DataEvent event, const Field* field) {
  if (disableCount_ == 0) {
    // The links are copied so a handler may attach or detach links during the loop.
    const std::vector<DataLink*> links = links_;
    for (DataLink* link : links) link->dataEvent(event, field);
  } else if (event == data::DataEvent::LayoutChange || event == data::DataEvent::ActiveChange) {
    changedWhileDisabled_ = true;
  }
}

void DataSet::DisableControls() {
  // Only the outermost call records the state.
  if (disableCount_++ == 0) {
    stateWhenDisabled_ = state_;
    changedWhileDisabled_ = false;
  }
}

void DataSet::EnableControls() {
  // An unbalanced call is ignored and inner calls only count down. Then the code reports a state
  // change, an open/close flip, or a layout or data change for an open dataset.
  if (disableCount_ == 0 || --disableCount_ > 0) return;
  if (stateWhenDisabled_ != state_) DataEvent(data::DataEvent::UpdateState);
  if (changedWhileDisabled_ && (stateWhenDisabled_ == DataSetState::Inactive) != (state_ == DataSetState::Inactive))
    DataEvent(data::DataEvent::ActiveChange);
  else if (state_ != DataSetState::Inactive)
    DataEvent(changedWhileDisabled_ ? data::DataEvent::LayoutChange : data::DataEvent::DataSetChange);
}

bool DataSet::GetCurrentRecord(std::vector<std::uint8_t>&) { return false; }

bool DataSet::Locate(const std::string&, const std::vector<std::string>&, LocateOptions) { return false; }

std::unique_ptr<BlobStream> DataSet::CreateBlobStream(Field& field, BlobStreamMode) {
  throw DatabaseError(name_ + ": Field '" + field.FieldName() + "' has no blob stream");
}

// Data links.

DataLink::~DataLink() { SetDataSet(nullptr); }

void DataLink::SetDataSet(DataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  const bool wasActive = Active();
  // Leaving or joining resizes an open dataset's ring with or without this link's request.
  // editing_ is saved so a later UpdateState can detect a flip.
  if (dataSet_) {
    std::erase(dataSet_->links_, this);
    if (dataSet_->Active()) dataSet_->updateBufferCount();
  }
  dataSet_ = dataSet;
  if (dataSet_) {
    dataSet_->links_.push_back(this);
    if (dataSet_->Active()) dataSet_->updateBufferCount();
  }
  editing_ = dataSet_ && editing(dataSet_->State());
  if (wasActive != Active()) ActiveChanged();
}

bool DataLink::Editing() const { return dataSet_ && editing(dataSet_->State()); }

bool DataLink::Edit() {
  if (dataSet_ && !Editing()) dataSet_->Edit();
  // The result reports the dataset's state after the call: Edit on an empty ring inserts.
  return Editing();
}

void DataLink::SetBufferCount(int count) {
  bufferCount_ = std::max(1, count);
  if (Active()) dataSet_->updateBufferCount();
}

int DataLink::RecordCount() const { return Active() ? dataSet_->recordCount_ : 0; }
int DataLink::ActiveRecord() const { return Active() ? dataSet_->activeRecord_ : 0; }

void DataLink::SetActiveRecord(int index) {
  // An index must lie among the held records, although 0 is allowed on an empty ring.
  if (!Active() || index < 0 || index >= std::max(1, dataSet_->recordCount_)) return;
  dataSet_->activeRecord_ = index;
  dataSet_->ActiveRecordMoved();
}

void DataLink::VisitRecords(const std::function<void(int index)>& visit) {
  if (!Active()) return;
  const int active = dataSet_->activeRecord_;
  try {
    for (int i = 0; i < dataSet_->recordCount_; ++i) {
      dataSet_->activeRecord_ = i;
      visit(i);
    }
  } catch (...) {
    dataSet_->activeRecord_ = active;
    throw;
  }
  dataSet_->activeRecord_ = active;
}

void DataLink::UpdateRecord() {
  // While updating_ is set, RecordChanged is not called, so writing fields from the control does
  // not echo back into it.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void DataLink::dataEvent(data::DataEvent event, const Field* field) {
  switch (event) {
    case data::DataEvent::UpdateState:
      StateChanged();
      if (editing_ != Editing()) {
        editing_ = Editing();
        EditingChanged();
      }
      break;
    case data::DataEvent::ActiveChange: ActiveChanged(); break;
    case data::DataEvent::FieldChange:
    case data::DataEvent::RecordChange:
      if (!updating_) RecordChanged(field);
      break;
    case data::DataEvent::DataSetChange: DataSetChanged(); break;
    case data::DataEvent::DataSetScroll: DataSetScrolled(); break;
    case data::DataEvent::LayoutChange: LayoutChanged(); break;
    case data::DataEvent::UpdateRecord: UpdateRecord(); break;
    case data::DataEvent::CheckBrowseMode: CheckBrowseMode(); break;
  }
}

}  // namespace data

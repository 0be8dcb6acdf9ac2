/*
 * DataSource turns dataset notifications into three std::function events through a private Link, a
 * DataLink that it creates in its constructor and keeps as long as it lives. Every dataset change
 * goes through the Link, which forwards it to whichever handler is set. FieldDataLink is itself a
 * DataLink. It looks up its field by name whenever the link becomes active, the layout changes or
 * the name is set, and then resets the control. Its modified_ flag, set by Modified(), decides
 * whether UpdateData asks the control for its value before a post.
 */
#include "platform/data/data_source.h"

namespace data {

class DataSource::Link : public DataLink {
 public:
  explicit Link(DataSource& source) : source_(source) {}

 protected:
  void ActiveChanged() override {
    stateChanged();
    dataChanged(nullptr);
  }
  void StateChanged() override { stateChanged(); }
  void RecordChanged(const Field* field) override { dataChanged(field); }
  void DataSetChanged() override { dataChanged(nullptr); }
  void UpdateData() override {
    if (source_.OnUpdateData) source_.OnUpdateData(source_);
  }

 private:
  void stateChanged() {
    if (source_.OnStateChange) source_.OnStateChange(source_);
  }
  void dataChanged(const Field* field) {
    // Data events are skipped while the link is not active, so a close reports the state change
    // and nothing else.
    if (source_.OnDataChange && Active()) source_.OnDataChange(source_, field);
  }
  DataSource& source_;
};

// The Link must exist before SetDataSet, because registering with a dataset can already call back
// into it.
DataSource::DataSource(DataSet* dataSet) : link_(std::make_unique<Link>(*this)) { link_->SetDataSet(dataSet); }
DataSource::~DataSource() = default;

DataSet* DataSource::Dataset() const { return link_->Dataset(); }
void DataSource::SetDataSet(DataSet* dataSet) { link_->SetDataSet(dataSet); }
// With no dataset attached, the state reads as Inactive.
DataSetState DataSource::State() const { return link_->Dataset() ? link_->Dataset()->State() : DataSetState::Inactive; }

void FieldDataLink::SetFieldName(const std::string& name) {
  fieldName_ = name;
  findField();
  Reset();
}

// The field is null while the link is inactive or the name is empty, so callers must check
// GetField before using it.
void FieldDataLink::findField() { field_ = Active() && !fieldName_.empty() ? Dataset()->FindField(fieldName_) : nullptr; }

// A missing field means the control cannot modify anything, so Edit returns false without touching
// the dataset's state.
bool FieldDataLink::CanModify() const { return field_ && field_->CanModify(); }

bool FieldDataLink::Edit() {
  if (!CanModify()) return false;
  return DataLink::Edit();
}

void FieldDataLink::Reset() {
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

void FieldDataLink::ActiveChanged() {
  findField();
  if (OnActiveChange) OnActiveChange();
  Reset();
}

void FieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange();
}

void FieldDataLink::RecordChanged(const Field* field) {
  // A null field means the whole record changed. A change to another field leaves the control's
  // text alone.
  if (!field || field == field_) Reset();
}

void FieldDataLink::LayoutChanged() {
  findField();
  Reset();
}

// The control is asked for its value only after Modified. The flag is cleared even when there is
// no handler or no field.
void FieldDataLink::UpdateData() {
  if (!modified_) return;
  if (OnUpdateData && field_) OnUpdateData();
  modified_ = false;
}

}  // namespace data

#pragma once
// What windows and controls hang on a dataset:
//
// DataSource: the window's view of one dataset, with events for its handlers. OnDataChange
// runs when the dataset moves to another record, is refreshed, or a field of the current
// record changes (the field is given then, else nullptr); OnStateChange on every change of
// the dataset's state (opened, closed, edit, insert, browse, ...); OnUpdateData when the
// record is about to be posted.
//
// FieldDataLink: a control's binding to one field of a dataset by name. It finds the field
// when the dataset opens, tells the control when to show the stored value (OnDataChange)
// and when the dataset enters or leaves edit (OnEditingChange), and asks the control for its
// value when the record is written (OnUpdateData, only after Modified). Edit puts the dataset
// into edit state, which takes the record lock: its exception passes to the control.
#include <functional>
#include <memory>
#include <string>

#include "platform/data/data_set.h"

namespace data {

class DataSource {
 public:
  explicit DataSource(DataSet* dataSet = nullptr);
  ~DataSource();
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  DataSet* Dataset() const;
  void SetDataSet(DataSet* dataSet);
  DataSetState State() const;

  std::function<void(DataSource&, const Field* field)> OnDataChange;
  std::function<void(DataSource&)> OnStateChange;
  std::function<void(DataSource&)> OnUpdateData;

 private:
  class Link;
  std::unique_ptr<Link> link_;
};

class FieldDataLink : public DataLink {
 public:
  FieldDataLink() = default;

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);
  Field* GetField() const { return field_; }
  // The field exists and the field and its dataset can be changed.
  bool CanModify() const;
  // Puts the dataset into edit (taking the lock); whether it is in edit or insert after.
  bool Edit();
  // The control's value differs from the stored one: it is written on UpdateRecord.
  void Modified() { modified_ = true; }
  bool IsModified() const { return modified_; }
  // Drops the control's change and shows the stored value again.
  void Reset();

  std::function<void()> OnDataChange, OnEditingChange, OnUpdateData, OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void RecordChanged(const Field* field) override;
  void DataSetChanged() override { Reset(); }
  void LayoutChanged() override;
  void UpdateData() override;

 private:
  void findField();
  std::string fieldName_;
  Field* field_ = nullptr;
  bool modified_ = false;
};

}  // namespace data

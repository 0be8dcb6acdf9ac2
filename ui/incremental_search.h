#pragma once
// IncrementalSearch: a box whose text is sought on the dataset's current tag as the user
// types, each letter narrowing the search (a partial key; in record order, the beginning of
// the given field). Text that finds nothing is shown in red.
#include <QLineEdit>
#include <string>

#include "platform/data/data_set.h"

namespace ui {

class IncrementalSearch : public QLineEdit {
 public:
  explicit IncrementalSearch(QWidget* parent = nullptr);
  // fieldName: the field sought when the dataset has no index order.
  void setDataSet(data::DataSet* dataSet, std::string fieldName = {});
  // Keys of UPPER tags are sought in upper case.
  void setUpperCase(bool upper) { upperCase_ = upper; }
  bool found() const { return found_; }

 private:
  void search();
  data::DataSet* dataSet_ = nullptr;
  std::string fieldName_;
  bool upperCase_ = false;
  bool found_ = true;
};

}  // namespace ui

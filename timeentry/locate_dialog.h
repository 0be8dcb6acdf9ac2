#pragma once
// LocateDialog: finds a record of a dataset by the start of a field's text, any field, case
// ignored. First searches from the current record, Next from the one after it; the dataset
// (and the grid over it) moves to each record found.
#include <QDialog>
#include <memory>
#include <string>

#include "platform/data/data_set.h"

namespace Ui {
class LocateDialog;
}

namespace timeentry {

class LocateDialog : public QDialog {
 public:
  LocateDialog(data::DataSet& table, const std::string& defaultField, QWidget* parent = nullptr);
  ~LocateDialog() override;

 private:
  void find(bool fromCurrent);

  std::unique_ptr<Ui::LocateDialog> form_;
  data::DataSet& table_;
};

}  // namespace timeentry

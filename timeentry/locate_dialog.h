#pragma once
// LocateDialog: finds a record of a dataset by the start of a field's text, case ignored,
// in one of the fields it offers under their captions. First searches from the current
// record, Next from the one after it; the dataset (and the grid over it) moves to each
// record found.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "company/locate.h"
#include "platform/data/data_set.h"

namespace Ui {
class LocateDialog;
}

namespace timeentry {

class LocateDialog : public QDialog {
 public:
  // The first of `fields` is chosen first.
  LocateDialog(data::DataSet& table, const std::vector<company::LocateField>& fields, QWidget* parent = nullptr);
  ~LocateDialog() override;

 private:
  void find(bool fromCurrent);

  std::unique_ptr<Ui::LocateDialog> form_;
  data::DataSet& table_;
};

}  // namespace timeentry

#pragma once
// "Edit Label Information": one queue row at a time, with a navigator to move, insert, delete,
// post and cancel. Closing posts a pending edit.
#include <QDialog>
#include <memory>

#include "platform/data/data_set.h"

namespace Ui {
class TLabelRecordDialog;
}

namespace reports {

class LabelRecordDialog : public QDialog {
  Q_OBJECT

 public:
  LabelRecordDialog(data::DataSet& labels, QWidget* parent = nullptr);
  ~LabelRecordDialog() override;

  void done(int result) override;

 private:
  data::DataSet& labels_;
  std::unique_ptr<Ui::TLabelRecordDialog> ui_;
};

}  // namespace reports

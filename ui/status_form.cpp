/*
 * Builds the designer form into the dialog and copies its label and progress-bar pointers into the
 * public fields that callers use.
 */
#include "ui/status_form.h"

#include "ui_status_form.h"

namespace ui {

TFrmStatus::TFrmStatus(QWidget* parent) : QDialog(parent), form_(std::make_unique<Ui::TFrmStatus>()) {
  form_->setupUi(this);
  Label1 = form_->Label1;
  ProgressBar1 = form_->ProgressBar1;
}

// The destructor is defined here because only this file sees the complete Ui::TFrmStatus, which
// unique_ptr needs in order to delete it.
TFrmStatus::~TFrmStatus() = default;

}  // namespace ui

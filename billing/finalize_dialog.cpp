#include "billing/finalize_dialog.h"

#include <QPushButton>

#include "ui_finalize_dialog.h"

namespace billing {

TFrmFinalize::TFrmFinalize(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TFrmFinalize>()) {
  ui_->setupUi(this);
  // A dialog border without the system buttons: the two buttons are the only answers.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui_->BtnDoNot->setDefault(true);
  connect(ui_->BtnFinalize, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->BtnDoNot, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmFinalize::~TFrmFinalize() = default;

}  // namespace billing

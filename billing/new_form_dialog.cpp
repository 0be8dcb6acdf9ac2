/*
 * Sets up the new-form name dialog. The caption and both labels come from the given family's
 * texts, and the name field is capped at the shared form-name length. name() returns the text as
 * typed.
 */
#include "billing/new_form_dialog.h"

#include "ui_new_form_dialog.h"

namespace billing {

TFrmNewStatement::TFrmNewStatement(const company::FormFamilyTexts& texts, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFrmNewStatement>()) {
  ui_->setupUi(this);
  setWindowTitle(QString::fromUtf8(texts.dialogCaption));
  ui_->Label1->setText(QString::fromUtf8(texts.dialogIntro));
  ui_->Label2->setText(QString::fromUtf8(texts.dialogLabel));
  ui_->Edit1->setMaxLength(company::kMaxFormNameLength);
  ui_->Edit1->setFocus();
}

TFrmNewStatement::~TFrmNewStatement() = default;

std::string TFrmNewStatement::name() const { return ui_->Edit1->text().toStdString(); }

}  // namespace billing

/*
 * Sets up the form-letter window on the shared client-run base in its Letters mode. It builds the
 * designer layout, hands the widgets to the base's setUp, and puts focus in the forms panel's
 * combo.
 */
#include "billing/letters_window.h"

#include "billing/form_files_panel.h"
#include "ui_letters_window.h"

namespace billing {

TFrmPrintForms::TFrmPrintForms(ui::WindowHost& host, QWidget* parent)
    : ClientRunWindow(host, company::billing::ClientRun::Letters, parent), ui_(std::make_unique<Ui::TFrmPrintForms>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  setUp({ui_->GrpBxForms, ui_->GrpBxClient, ui_->GrpBxCycle, ui_->GrpBxOptions, ui_->ClientEdit1, ui_->ClientEdit2,
         ui_->CkBxInactives, ui_->CkBxPastDueOnly, ui_->CkBxAddLabel, ui_->BegCycle, ui_->EndCycle, ui_->BtnPreview,
         ui_->BtnPrint, ui_->BtnToFile, ui_->BtnClose},
        {});
  // The combo is found by object name inside the panel the base owns, so the panel must keep a
  // child named CmBxForms.
  forms().findChild<QWidget*>("CmBxForms")->setFocus();
}

TFrmPrintForms::~TFrmPrintForms() = default;

}  // namespace billing

/*
 * Runs a data conversion from a chosen folder into the open company. Button3 browses for the
 * folder; Button1 checks that the folder holds source data and that the company holds none, and
 * only then calls convert. convert shows a status window whose bar counts the conversion steps,
 * passes ConvertData a callback that advances it, then shows either the refusal or the result
 * window and accepts the dialog.
 */
#include "shell/convert_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressBar>

#include "company/conversion.h"
#include "engine/storage/runtime.h"
#include "shell/conversion_result_window.h"
#include "shell/message_boxes.h"
#include "ui/path_text.h"
#include "ui/qn_msg.h"
#include "ui/status_form.h"
#include "ui_convert_dialog.h"

namespace shell {

TFrmConvert::TFrmConvert(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmConvert>()), host_(host) {
  form_->setupUi(this);
  setObjectName("FrmConvert");
  connect(form_->Button3, &QPushButton::clicked, this, &TFrmConvert::Button3Click);
  connect(form_->Button1, &QPushButton::clicked, this, &TFrmConvert::Button1Click);
  form_->EdFolder->setText(QDir::homePath());
}

TFrmConvert::~TFrmConvert() = default;

void TFrmConvert::Button3Click() {
  QFileDialog dialog(this, QStringLiteral("Select Folder"), form_->EdFolder->text());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    form_->EdFolder->setText(dialog.selectedFiles().front());
}

void TFrmConvert::Button1Click() {
  // Trimmed so surrounding spaces in the box do not become part of the path.
  const std::filesystem::path folder = ui::toPath(form_->EdFolder->text().trimmed());
  if (!company::HasSourceData(folder)) {
    Information(this, company::kNoSourceData);
    form_->EdFolder->setFocus();
    return;
  }
  // CompanyContents returns a message naming the tables that already hold data; any text at all
  // refuses the conversion.
  if (const std::string held = company::CompanyContents(host_.session()); !held.empty()) return Warning(this, held);
  convert(folder);
}

void TFrmConvert::convert(const std::filesystem::path& folder) {
  company::ConversionOutcome outcome;
  try {
    ui::TFrmStatus status(this);
    // Each call shows a step's text, moves the bar on by one and pumps paint events, so the status
    // window repaints while the conversion runs.
    const auto show = [&](const std::string& text) {
      status.Label1->setText(QString::fromStdString(text));
      status.ProgressBar1->setValue(status.ProgressBar1->value() + 1);
      ui::PumpPaintEvents();
    };
    // Before any step runs, the label shows the first step's name and the bar stands at 0 of the
    // step count.
    status.Label1->setText(QString::fromStdString(company::ConversionSteps().front()));
    status.ProgressBar1->setMaximum(static_cast<int>(company::ConversionSteps().size()));
    status.ProgressBar1->setValue(0);
    status.show();
    ui::PumpPaintEvents();
    outcome = company::ConvertData(host_.session(), folder, show);
    // The last status line says whether the conversion is complete.
    show(outcome.complete() ? company::kConversionComplete : company::kConversionIncomplete);
  } catch (const std::exception&) {
    qn::ErrorCode = 0;
    return Warning(this, company::kConversionError);
  }
  // A refusal is shown as a warning in place of the result window; either way the dialog is then
  // accepted.
  if (!outcome.refusal.empty()) {
    Warning(this, outcome.refusal);
  } else {
    QString heading = outcome.complete() ? QStringLiteral("The Conversion is complete.")
                                         : QStringLiteral("The Conversion is not complete: the records marked refused were "
                                                          "not converted and the steps marked FAILED stopped early.");
    // The list file's path is added only when the conversion wrote one.
    if (!outcome.listFile.empty()) heading += "  This list is also in " + ui::fromPath(outcome.listFile) + ".";
    ConversionResultWindow(heading, outcome.Summary(), this).exec();
  }
  accept();
}

}  // namespace shell

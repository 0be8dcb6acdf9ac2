#include "report/report_system.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include "report/preview_form.h"
#include "report/printer_engine.h"
#include "ui/message_box.h"
#include "ui_destination_dialog.h"
#include "ui_status_window.h"

namespace report {

namespace {

TReportSystem::Dialogs qtDialogs(const company::Session& session) {
  TReportSystem::Dialogs d;
  d.destination = [](QWidget* parent, const TReportSystem::Choice& preset,
                     const QString& title) -> std::optional<TReportSystem::Choice> {
    QDialog dialog(parent);
    Ui::TDestinationDialog ui;
    ui.setupUi(&dialog);
    dialog.setWindowTitle(title);
    ui.RdPrinter->setChecked(preset.destination == TReportSystem::Destination::Printer);
    ui.RdPreview->setChecked(preset.destination == TReportSystem::Destination::Preview);
    ui.RdFile->setChecked(preset.destination == TReportSystem::Destination::File);
    ui.EdFileName->setText(preset.fileName);
    ui.SpCopies->setValue(preset.copies);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    TReportSystem::Choice choice;
    choice.destination = ui.RdPreview->isChecked() ? TReportSystem::Destination::Preview
                         : ui.RdFile->isChecked()  ? TReportSystem::Destination::File
                                                   : TReportSystem::Destination::Printer;
    choice.fileName = ui.EdFileName->text().trimmed();
    choice.copies = ui.SpCopies->value();
    return choice;
  };
  d.printer = [](QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  d.preview = [&session](QWidget* parent, const QString& file, const TReportSystem& system) {
    TPreviewForm form(session, parent, file);
    form.TemporaryFolder = QFileInfo(file).absolutePath();  // the preview's folder goes after the viewer
    form.setWindowTitle(system.PreviewTitle);
    form.StartZoom = system.PreviewZoom;
    if (system.PreviewMaximized) form.setWindowState(Qt::WindowMaximized);
    form.exec();
  };
  d.error = [](QWidget* parent, const QString& text) {
    ui::ShowMessage(parent, QMessageBox::Critical, "Report", text);
  };
  return d;
}

}  // namespace

TReportSystem::TReportSystem(const company::Session& session) : dialogs(qtDialogs(session)) {}

void TReportSystem::Abort() {
  aborted_ = true;
  if (running_) running_->Abort();
}

bool TReportSystem::Execute(QWidget* parent) {
  aborted_ = false;
  const auto choice = dialogs.destination(parent, DefaultChoice, SetupTitle);
  if (!choice) return false;

  std::unique_ptr<TReportEngine> engine;
  QTemporaryDir previewFolder;
  QString previewFile;
  switch (choice->destination) {
    case Destination::Printer: {
      auto printer = std::make_unique<TReportPrinter>();
      if (OnSetUpPrinter) OnSetUpPrinter(printer->printer());
      printer->SetCopies(choice->copies);
      if (!dialogs.printer(parent, printer->printer())) return false;
      engine = std::move(printer);
      break;
    }
    case Destination::Preview: {
      auto filer = std::make_unique<TReportFiler>();
      previewFile = previewFolder.filePath("preview.rpt");
      filer->FileName = previewFile;
      engine = std::move(filer);
      break;
    }
    case Destination::File: {
      if (choice->fileName.isEmpty()) return false;
      if (choice->fileName.endsWith(".rtf", Qt::CaseInsensitive)) {
        auto rtf = std::make_unique<TReportRtf>();
        rtf->FileName = choice->fileName;
        engine = std::move(rtf);
      } else if (choice->fileName.endsWith(".pdf", Qt::CaseInsensitive)) {
        auto pdf = std::make_unique<TReportPdf>();
        pdf->FileName = choice->fileName;
        engine = std::move(pdf);
      } else {
        auto filer = std::make_unique<TReportFiler>();
        filer->FileName = choice->fileName;
        engine = std::move(filer);
      }
      break;
    }
  }
  static_cast<ReportDefinition&>(*engine) = *this;
  if (choice->destination != Destination::Printer) engine->StatusFormat = PreviewStatusFormat;

  QDialog status(parent);
  Ui::TStatusWindow statusUi;
  statusUi.setupUi(&status);
  status.setWindowTitle(StatusTitle);
  status.setModal(true);
  QObject::connect(statusUi.Buttons, &QDialogButtonBox::rejected, [this] { Abort(); });
  engine->StatusLabel = statusUi.Label1;
  status.show();

  bool completed = false;
  running_ = engine.get();
  try {
    completed = engine->Execute();
  } catch (const std::exception& error) {
    dialogs.error(parent, QString::fromStdString(error.what()));
  }
  running_ = nullptr;
  aborted_ = engine->Aborted();
  lastStatus_ = statusUi.Label1->text();
  status.hide();
  if (completed && choice->destination == Destination::Preview) dialogs.preview(parent, previewFile, *this);
  return completed;
}

}  // namespace report

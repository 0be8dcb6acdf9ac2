/*
 * Runs a report end to end. It asks for a destination through the callbacks in dialogs, then
 * builds the matching engine: a printer, a temporary report file for preview, or a PDF, RTF or
 * report file. It copies the report definition into that engine and executes it behind a modal
 * status window whose cancel button aborts the run. After a completed run, it shows the preview or
 * says where the file was written.
 */
#include "report/report_system.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include "report/file_destination.h"
#include "report/preview_form.h"
#include "report/printer_engine.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui_destination_dialog.h"
#include "ui_status_window.h"

namespace report {

namespace {

template <class Engine>
std::unique_ptr<TReportEngine> fileEngine(const std::filesystem::path& file) {
  auto engine = std::make_unique<Engine>();
  engine->FileName = ui::fromPath(file);
  return engine;
}

TReportSystem::Dialogs qtDialogs(const company::Session& session) {
  TReportSystem::Dialogs d;
  // The lambdas capture the session by reference, so the session must outlive the dialogs built
  // here.
  d.destination = [&session](QWidget* parent, const TReportSystem::Choice& preset,
                             const QString& title) -> std::optional<TReportSystem::Choice> {
    QDialog dialog(parent);
    Ui::TDestinationDialog ui;
    ui.setupUi(&dialog);
    dialog.setWindowTitle(title);
    // The file's format and full path as the name is typed; OK only for a file that can be written.
    const auto showFile = [&] {
      const FileDestination file = ResolveFileDestination(ui.EdFileName->text(), session.CompanyFolder);
      ui.LblFormat->setText(file.description());
      ui.LblFormat->setEnabled(ui.RdFile->isChecked());
      // OK is disabled only while File is chosen and the typed name does not resolve to a usable
      // file.
      ui.Buttons->button(QDialogButtonBox::Ok)->setEnabled(!ui.RdFile->isChecked() || file.ok());
    };
    QObject::connect(ui.EdFileName, &QLineEdit::textChanged, &dialog, showFile);
    QObject::connect(ui.RdFile, &QRadioButton::toggled, &dialog, showFile);
    QObject::connect(ui.BtnBrowse, &QPushButton::clicked, &dialog, [&] {
      const FileDestination now = ResolveFileDestination(ui.EdFileName->text(), session.CompanyFolder);
      const QString chosen = QFileDialog::getSaveFileName(
          &dialog, "Report File", ui::fromPath(now.path.empty() ? session.CompanyFolder : now.path),
          "PDF document (*.pdf);;Rich Text (*.rtf);;Report file (*.rpt)");
      if (chosen.isEmpty()) return;
      ui.EdFileName->setText(chosen);
      // Picking a file also switches the destination to File.
      ui.RdFile->setChecked(true);
    });
    ui.RdPrinter->setChecked(preset.destination == TReportSystem::Destination::Printer);
    ui.RdPreview->setChecked(preset.destination == TReportSystem::Destination::Preview);
    ui.RdFile->setChecked(preset.destination == TReportSystem::Destination::File);
    ui.EdFileName->setText(preset.fileName);
    ui.SpCopies->setValue(preset.copies);
    // Runs once so that the format label and the OK button match the preset before the dialog
    // opens.
    showFile();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    TReportSystem::Choice choice;
    // Printer is the fallback when neither Preview nor File is checked.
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
  d.information = ui::InformationBox;
  return d;
}

}  // namespace

TReportSystem::TReportSystem(const company::Session& session) : dialogs(qtDialogs(session)), session_(session) {}

void TReportSystem::Abort() {
  aborted_ = true;
  if (running_) running_->Abort();
}

bool TReportSystem::Execute(QWidget* parent) {
  aborted_ = false;
  const auto choice = dialogs.destination(parent, DefaultChoice, SetupTitle);
  if (!choice) return false;

  std::unique_ptr<TReportEngine> engine;
  std::filesystem::path writtenFile;
  // The folder is removed with its contents when Execute returns, which is after the preview has
  // closed.
  QTemporaryDir previewFolder;
  QString previewFile;
  switch (choice->destination) {
    case Destination::Printer: {
      auto printer = std::make_unique<TReportPrinter>();
      // The caller's printer setup and the chosen copies go in before the print dialog, so the
      // dialog opens with them.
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
      const FileDestination file = ResolveFileDestination(choice->fileName, session_.CompanyFolder);
      // An empty resolved path ends the run quietly; a path of unknown format shows its
      // description as the error.
      if (file.path.empty()) return false;
      if (!file.format) {
        dialogs.error(parent, file.description());
        return false;
      }
      writtenFile = file.path;
      // Anything other than PDF or RTF is written as a report file.
      engine = *file.format == FileFormat::Pdf   ? fileEngine<TReportPdf>(file.path)
               : *file.format == FileFormat::Rtf ? fileEngine<TReportRtf>(file.path)
                                                 : fileEngine<TReportFiler>(file.path);
      break;
    }
  }
  // Copies only the ReportDefinition part of this system onto the engine.
  static_cast<ReportDefinition&>(*engine) = *this;
  // The printer engine keeps its own status format.
  if (choice->destination != Destination::Printer) engine->StatusFormat = PreviewStatusFormat;

  QDialog status(parent);
  Ui::TStatusWindow statusUi;
  statusUi.setupUi(&status);
  status.setWindowTitle(StatusTitle);
  status.setModal(true);
  // Cancel calls Abort, which marks the run aborted and passes the request to the running engine.
  QObject::connect(statusUi.Buttons, &QDialogButtonBox::rejected, [this] { Abort(); });
  engine->StatusLabel = statusUi.Label1;
  status.show();

  bool completed = false;
  // running_ points at the engine only while it runs, so an Abort outside a run only sets the
  // flag.
  running_ = engine.get();
  try {
    completed = engine->Execute();
  } catch (const std::exception& error) {
    // Only std::exception is caught; its message is shown and the run counts as not completed.
    dialogs.error(parent, QString::fromStdString(error.what()));
  }
  running_ = nullptr;
  // The engine's own aborted state replaces the flag set by Abort.
  aborted_ = engine->Aborted();
  // The last status text is kept after the window closes.
  lastStatus_ = statusUi.Label1->text();
  status.hide();
  if (completed && choice->destination == Destination::Preview) dialogs.preview(parent, previewFile, *this);
  if (completed && !writtenFile.empty())
    dialogs.information(parent, "The report was written to " + ui::fromPath(writtenFile) + ".");
  return completed;
}

}  // namespace report

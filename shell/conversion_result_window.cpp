/*
 * Shows a conversion's heading and summary in a dialog, with each "; " of the summary turned into
 * a line break and indent, and saves both to a text file on request. The constructor sizes the
 * window to its parent's screen, or else the primary screen; save asks for a file name and writes
 * the heading, a blank line and the summary as UTF-8.
 */
#include "shell/conversion_result_window.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include "platform/os/replacing_file.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/table_text.h"
#include "ui_conversion_result_window.h"

namespace shell {

QString SummaryLines(const std::string& summary) {
  QString lines = ui::fromTable(summary);
  // For example "Clients: 0 records; FAILED: x" becomes two lines, the second indented four
  // spaces.
  lines.replace(QStringLiteral("; "), QStringLiteral("\n    "));
  return lines;
}

ConversionResultWindow::ConversionResultWindow(const QString& heading, const std::string& summary, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::ConversionResultWindow>()) {
  form_->setupUi(this);
  setObjectName("ConversionResultWindow");
  form_->Heading->setText(heading);
  form_->Summary->setPlainText(SummaryLines(summary));
  connect(form_->BtnSave, &QPushButton::clicked, this, &ConversionResultWindow::save);
  // However long the list, the window stays within the screen and the text scrolls.
  const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    // The window starts at no more than four fifths of the available screen each way and may never
    // grow past it, so a long list scrolls inside it.
    const QSize room = screen->availableGeometry().size() * 4 / 5;
    resize(size().boundedTo(room));
    setMaximumSize(screen->availableGeometry().size());
  }
}

ConversionResultWindow::~ConversionResultWindow() = default;

void ConversionResultWindow::save() {
  QFileDialog dialog(this, QStringLiteral("Save As"), {}, QStringLiteral("Text Files (*.txt);;All Files (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.selectFile(QStringLiteral("Conversion.txt"));
  // Cancelling, or choosing no file, writes nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().front();
  const QByteArray text = (form_->Heading->text() + "\n\n" + form_->Summary->toPlainText() + "\n").toUtf8();
  // A nonzero result from replacing the file brings a warning that names the file; the window
  // stays open.
  if (os::replaceFileContents(ui::toPath(file), std::string_view(text.constData(), static_cast<std::size_t>(text.size()))) != 0)
    ui::WarningBox(this, "The list cannot be written to " + file + ".");
}

}  // namespace shell

/*
 * Shows the installed Tutorial table one record at a time, in STEP index order, with the MEMO
 * field rendered as HTML in the rich edit. BtnSearch steps back and ToolButton1 steps forward.
 * placement_ keeps the window's geometry in the settings file under "FrmTutorial": it is restored
 * on show and saved on destruction. When the table is missing or will not open, the constructor
 * reports it and schedules a close. The table then stays inactive, so both navigation methods do
 * nothing.
 */
#include "shell/tutorial_window.h"

#include <QMessageBox>
#include <QTimer>

#include "company/catalogue.h"
#include "company/settings.h"
#include "engine/storage/file_names.h"
#include "ui/message_box.h"
#include "ui/table_text.h"
#include "ui_tutorial_window.h"

namespace shell {

TFrmTutorial::TFrmTutorial(const company::Session& session, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TFrmTutorial>()), placement_(this) {
  ui_->setupUi(this);
  placement_.Entry = QStringLiteral("FrmTutorial");
  placement_.IniFileName = company::SettingsFile(session).FileName();
  connect(ui_->BtnSearch, &QToolButton::clicked, this, &TFrmTutorial::previousStep);
  connect(ui_->ToolButton1, &QToolButton::clicked, this, &TFrmTutorial::nextStep);
  // The existence check comes first, so OpenInstalledTable is never asked to open a file that is
  // not there.
  const bool opened = qn::FileExist((session.InstalledFolder / "Tutorial.dbf").string()) &&
                      company::OpenInstalledTable(session, wwTable1_, "Tutorial.dbf");
  if (!opened) {
    ui::ShowMessage(parent, QMessageBox::Information, QStringLiteral("Information"),
                    QStringLiteral("Unable to open Tutorial.dbf"));
    // Deferred to the event loop, so the close happens after the constructor has returned and the
    // caller has done with the new window.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  wwTable1_.SetIndexName("STEP");
  wwTable1_.First();
  showStep();
}

TFrmTutorial::~TFrmTutorial() {
  // Saved only when the table opened, so a window that closed itself at once leaves the stored
  // placement alone.
  if (wwTable1_.Active()) ui::SavePlacementNoThrow(placement_);
}

void TFrmTutorial::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placement_.RestorePlacement();
}

QString TFrmTutorial::stepText() const { return ui_->wwDBRichEdit1->toPlainText(); }

void TFrmTutorial::previousStep() {
  if (!wwTable1_.Active()) return;
  wwTable1_.Prior();
  showStep();
}

void TFrmTutorial::nextStep() {
  if (!wwTable1_.Active()) return;
  wwTable1_.Next();
  showStep();
}

void TFrmTutorial::showStep() {
  // An empty table clears the text instead of reading a field. Memo bytes are converted from table
  // encoding before being set as HTML.
  ui_->wwDBRichEdit1->setHtml(wwTable1_.IsEmpty() ? QString() : ui::fromTable(wwTable1_.FieldByName("MEMO").AsString()));
}

}  // namespace shell

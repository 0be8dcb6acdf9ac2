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

TutorialWindow::TutorialWindow(const company::Session& session, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TutorialWindow>()), placement_(this) {
  ui_->setupUi(this);
  placement_.Entry = QStringLiteral("FrmTutorial");
  placement_.IniFileName = company::SettingsFile(session).FileName();
  connect(ui_->BtnSearch, &QToolButton::clicked, this, &TutorialWindow::previousStep);
  connect(ui_->ToolButton1, &QToolButton::clicked, this, &TutorialWindow::nextStep);
  const bool opened = qn::FileExist(session.InstalledFolder + "Tutorial.dbf") &&
                      company::OpenInstalledTable(session, wwTable1_, "Tutorial.dbf");
  if (!opened) {
    ui::ShowMessage(parent, QMessageBox::Information, QStringLiteral("Information"),
                    QStringLiteral("Unable to open Tutorial.dbf"));
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  wwTable1_.SetIndexName("STEP");
  wwTable1_.First();
  showStep();
}

TutorialWindow::~TutorialWindow() {
  if (wwTable1_.Active()) ui::SavePlacementNoThrow(placement_);
}

void TutorialWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placement_.RestorePlacement();
}

QString TutorialWindow::stepText() const { return ui_->wwDBRichEdit1->toPlainText(); }

void TutorialWindow::previousStep() {
  if (!wwTable1_.Active()) return;
  wwTable1_.Prior();
  showStep();
}

void TutorialWindow::nextStep() {
  if (!wwTable1_.Active()) return;
  wwTable1_.Next();
  showStep();
}

void TutorialWindow::showStep() {
  ui_->wwDBRichEdit1->setHtml(wwTable1_.IsEmpty() ? QString() : ui::fromTable(wwTable1_.FieldByName("MEMO").AsString()));
}

}  // namespace shell

/*
 * Builds the common frame of a master-record window around one table: a record menu, a navigator
 * toolbar with incremental search, and a row of New, Delete, Save and Cancel buttons. The owner
 * opens the table and then calls start with its tab pages. The data source's callbacks then keep
 * titles, buttons and menus in step with the table's state through updateState. New and Delete
 * first check the host's menu rights. Save goes through saveAllowed before posting. Deletes can be
 * vetoed by a guard run over the Slip table.
 */
#include "timeentry/master_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "company/catalogue.h"
#include "engine/storage/text.h"
#include "timeentry/near_match_window.h"
#include "ui/command_runner.h"
#include "ui/own_shortcuts.h"
#include "ui/db_navigator.h"
#include "ui/field_binding.h"
#include "ui/incremental_search.h"
#include "ui/message_box.h"
#include "ui/table_text.h"
#include "ui/window_placement.h"

namespace timeentry {

namespace {

// The user's word for the records of a kind, singular or plural.
std::string Word(const company::Terminology& t, company::NearMatchKind kind, bool plural) {
  // A kind outside the switch gets an empty word.
  switch (kind) {
    case company::NearMatchKind::Client: return plural ? t.TermClients : t.TermClient;
    case company::NearMatchKind::Project: return plural ? t.TermProjects : t.TermProject;
    case company::NearMatchKind::Staff: return plural ? t.TermTimekeepers : t.TermTimekeeper;
    case company::NearMatchKind::Activity: return plural ? t.TermActivities : t.TermActivity;
  }
  return {};
}

}  // namespace

MasterWindow::MasterWindow(ui::WindowHost& host, const Records& records, QWidget* parent)
    : QWidget(parent),
      host_(host),
      session_(host.session()),
      table_(records.tableName),
      word_(Word(session_.Terms, records.kind, false)),
      plural_(Word(session_.Terms, records.kind, true)),
      records_(records) {
  setObjectName(records.objectName);
  setAttribute(Qt::WA_DeleteOnClose);
  placement_ = new ui::TPOAPlace(this);
  ui::UseSettingsFile(*placement_, session_);

  auto* layout = new QVBoxLayout(this);
  auto* menuBar = new QMenuBar(this);
  layout->setMenuBar(menuBar);
  recordMenu_ = menuBar->addMenu(ui::fromTable(word_));
  MnNew = recordMenu_->addAction(ui::fromTable("New " + word_ + "..."));
  MnDelete = recordMenu_->addAction(ui::fromTable("Delete " + word_ + "..."));
  recordMenu_->addSeparator();
  MnPrevious = recordMenu_->addAction(ui::fromTable("Goto Previous " + word_));
  MnPrevious->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  MnNext = recordMenu_->addAction(ui::fromTable("Goto Next " + word_));
  MnNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  recordMenu_->addSeparator();
  MnList = recordMenu_->addAction(ui::fromTable("List " + plural_ + "..."));
  MnList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  ui::PreferOwnShortcuts(*this);

  auto* toolbar = toolbar_ = new QHBoxLayout;
  navigator_ = new ui::DbNavigator(this);
  // Only the moving buttons stay on the navigator; editing goes through the window's own buttons.
  for (auto button : {ui::DbNavigator::Insert, ui::DbNavigator::Delete, ui::DbNavigator::Post, ui::DbNavigator::Cancel})
    navigator_->button(button)->hide();
  toolbar->addWidget(navigator_);
  BtnSearch = new QToolButton(this);
  BtnSearch->setObjectName("BtnSearch");
  BtnSearch->setText("...");
  BtnSearch->setToolTip(ui::fromTable("List " + plural_));
  toolbar->addWidget(BtnSearch);
  searchLabel_ = new QLabel("Search For:", this);
  toolbar->addWidget(searchLabel_);
  EdName = new ui::IncrementalSearch(this);
  EdName->setObjectName("EdName");
  searchLabel_->setBuddy(EdName);
  toolbar->addWidget(EdName, 1);
  layout->addLayout(toolbar);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    buttons->addWidget(b);
    return b;
  };
  buttons->addStretch();
  BtnNew = button("BtnNew", "&New");
  BtnDelete = button("BtnDelete", "&Delete");
  BtnSave = button("BtnSave", "&Save");
  BtnCancel = button("BtnCancel", "Ca&ncel");
  layout->addLayout(buttons);

  auto runNew = [this] {
    if (host_.checkMenuRights(records_.newKey)) newRecord();
  };
  auto runDelete = [this] {
    // Delete does nothing on an empty table, and rights are checked only when there is a record.
    if (!table_.IsEmpty() && host_.checkMenuRights(records_.deleteKey)) deleteRecord();
  };
  connect(BtnNew, &QPushButton::clicked, this, runNew);
  connect(MnNew, &QAction::triggered, this, runNew);
  connect(BtnDelete, &QPushButton::clicked, this, runDelete);
  connect(MnDelete, &QAction::triggered, this, runDelete);
  connect(BtnSave, &QPushButton::clicked, this, [this] { save(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { table_.Cancel(); });
  connect(MnPrevious, &QAction::triggered, this, [this] { table_.Prior(); });
  connect(MnNext, &QAction::triggered, this, [this] { table_.Next(); });
  connect(BtnSearch, &QToolButton::clicked, this, [this] { listRecords(); });
  connect(MnList, &QAction::triggered, this, [this] { listRecords(); });
  source_.OnStateChange = [this](data::DataSource&) { updateState(); };
  source_.OnDataChange = [this](data::DataSource&, const data::Field*) { updateState(); };
}

MasterWindow::~MasterWindow() {
  if (!openFailed_) ui::SavePlacementNoThrow(*placement_);
}

// Callbacks and the dataset are detached before the child widgets are deleted, so a later table
// change cannot reach a deleted button.
void MasterWindow::dropControls() {
  source_.OnStateChange = nullptr;
  source_.OnDataChange = nullptr;
  source_.SetDataSet(nullptr);
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MasterWindow::start(bool opened, QTabWidget* pages, const std::string& searchField) {
  openFailed_ = !opened;
  session_.FormOpenFailed = openFailed_;
  pages_ = pages;
  // The layout holds the toolbar at index 0 and the button row at index 1, so the pages land
  // between them.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, pages);
  pages->setCurrentIndex(0);
  // On failure nothing is bound to the table, and showEvent closes the window.
  if (openFailed_) return;
  table_.First();
  navigator_->setDataSet(&table_);
  EdName->setDataSet(&table_, searchField);
  EdName->setUpperCase(true);  // every order of the three tables is an UPPER tag
  source_.SetDataSet(&table_);
  updateState();
}

void MasterWindow::addToToolbar(QWidget* label, QWidget* control) {
  toolbar_->addWidget(label);
  toolbar_->addWidget(control);
}

bool MasterWindow::editing() const {
  return source_.State() == data::DataSetState::Edit || source_.State() == data::DataSetState::Insert;
}

void MasterWindow::listRecords() { PickNearMatch(session_, records_.kind, table_, this); }

void MasterWindow::updateState() {
  const bool active = table_.Active(), edit = editing();
  if (active) setWindowTitle(ui::fromTable(word_ + " - " +
                                           qn::RTrim(table_.FieldByName(records_.captionField).AsString())));
  BtnSave->setEnabled(edit);
  BtnCancel->setEnabled(edit);
  // While editing, New, search and moving are disabled and Save and Cancel are enabled; when the
  // table is inactive, all of these are disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{BtnNew, BtnSearch, navigator_, EdName}) w->setEnabled(active && !edit);
  BtnDelete->setEnabled(active && !edit && !table_.IsEmpty());
  setBrowsing(active && !edit);
  MnNew->setEnabled(BtnNew->isEnabled());
  MnList->setEnabled(BtnSearch->isEnabled());
  // Previous and Next follow the Delete button, so an empty table or an edit disables them too.
  for (QAction* a : {MnDelete, MnPrevious, MnNext}) a->setEnabled(BtnDelete->isEnabled());
}

void MasterWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (openFailed_) {
    // The close waits for the event loop, after showing has finished; placement is neither
    // restored here nor saved in the destructor.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  placement_->RestorePlacement();
}

void MasterWindow::closeEvent(QCloseEvent* event) {
  if (!closeQuestion.empty() && editing()) {
    const auto answer =
        ui::ShowMessage(this, QMessageBox::Question, QApplication::applicationDisplayName(),
                        ui::fromTable(closeQuestion), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel, or Yes with a failed save, keeps the window open; No discards the edit. With no
    // closeQuestion there is no prompt.
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save())) return event->ignore();
    if (answer == QMessageBox::No) table_.Cancel();
  }
  event->accept();
}

bool MasterWindow::save() {
  // Not editing counts as saved, so closing and other callers go ahead.
  if (!editing()) return true;
  if (!saveAllowed()) return false;
  return ui::RunCommand([this] { table_.Post(); });
}

bool MasterWindow::slipsAllowDelete(const std::function<std::string(qn::TQnTable& slips)>& guard) {
  // Without a company folder there are no slips to check, so the delete is allowed.
  if (session_.CompanyFolder.empty()) return true;
  qn::TQnTable slips("Slip");
  bool opened = false;
  std::string refusal;
  // If the table cannot be opened, or the command fails, the delete is refused without a message.
  if (!ui::RunCommand([&] {
        opened = company::OpenSlipTable(session_, slips);
        if (opened) refusal = guard(slips);
      }) ||
      !opened)
    return false;
  slips.Close();
  // An empty refusal from the guard allows the delete; any other text is shown and refuses it.
  if (refusal.empty()) return true;
  inform(refusal);
  return false;
}

void MasterWindow::confirmDelete(const std::string& question) {
  if (!confirm(question)) return;
  ui::RunCommand([this] { table_.Delete(); });
}

void MasterWindow::inform(const std::string& text) {
  ui::ShowMessage(this, QMessageBox::Information, QApplication::applicationDisplayName(), ui::fromTable(text));
}

void MasterWindow::warn(const std::string& text) {
  ui::ShowMessage(this, QMessageBox::Warning, QApplication::applicationDisplayName(), ui::fromTable(text));
}

bool MasterWindow::confirm(const std::string& text) {
  return ui::ShowMessage(this, QMessageBox::Question, QApplication::applicationDisplayName(), ui::fromTable(text),
                         QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace timeentry

/*
 * Runs the remote-entry main window. It loads a remote data file into tables_ under a status
 * window, binds the lookup combos and the slip grid to those tables, and renames labels and
 * columns with the file's own terms. The slip form is driven by slipMode_: "" when idle, "Adding"
 * or "Editing" while a slip is open. newSlip and editSlip set the mode, saveSlip checks and stores
 * the slip, and cancelSlip clears the form and the mode; buttons, controls and the grid are
 * enabled from the mode. Client, activity, rate source, rate list, hours and total update each
 * other. Closing settles an open slip, saves the file and writes the settings and grid layout.
 */
#include "fieldclock/remote_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <filesystem>

#include "company/helpers.h"
#include "company/settings.h"
#include "company/slip_rules.h"
#include "fieldclock/remote_list_window.h"
#include "fieldclock/ui_remote_window.h"
#include "ui/command_runner.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/status_form.h"
#include "ui/table_text.h"

namespace fieldclock {
namespace {

using company::RemoteSection;

// The file loaded at start when no file is named on the command line; written at close.
const company::PathSetting kLastOpenFile{"Settings", "Last Open File", ""};
// 0: none stored yet; the window then shows kDefaultRows slips.
const company::IntSetting kDetailHeight{"Settings", "DetailHeight", 0};
// True when the slip list was showing at close. The constructor sets BtnDetail to the opposite
// caption so that its single toggleDetail call lands on the stored state.
const company::BoolSetting kDetailShowing{"Settings", "DetailShowing", true};
// The window's height while the slip list is hidden; resizeEvent never stores it.
constexpr int kHiddenHeight = 345;
constexpr int kDefaultRows = 8;  // slips in sight at the first start
// Asked by both closeEvent and settleUnsaved when a slip is open on the form.
const char* const kSaveSlipQuestion = "Do you want to save changes to this Time Slip?";

// The folder is made when missing; one that cannot be made shows as a failed write.
ini::IniFile remoteConfig() {
  std::error_code ignored;
  std::filesystem::create_directories(company::SettingsFolder(), ignored);
  return ini::IniFile(company::SettingsFolder() / "Remote.cfg");
}
// The slip grid's column layout, restored on the first show and saved at close.
std::filesystem::path gridLayoutFile() { return company::SettingsFolder() / "GridSlips.res"; }

// Shorthand for turning table text into a QString, used throughout the window.
QString q(const std::string& text) { return ui::fromTable(text); }

// The columns fit their titles and their usual values in the grid's font; a code's column
// widens further to the file's longest code (fitCodeColumns).
struct SlipColumn {
  // The VSlips field the column shows; also used to find the column in the delegate and in
  // fitCodeColumns.
  const char* field;
  const char* title;
  int chars;  // a text's usual length
};
// The grid's initial column order. The client, activity, project and timekeeper titles are
// replaced by the file's terms in applyTerminologyCaptions.
constexpr SlipColumn kSlipColumns[] = {
    {"SL_DATEBEG", "Date", 0},     {"SL_CLIENT", "Client", 8},    {"SL_ACT", "Activity", 8},
    {"SL_HOURS", "Hours", 0},      {"SL_RATE", "Rate", 0},        {"SL_TOTAL", "Total", 0},
    {"SL_PROJECT", "Project", 8},  {"SL_STATUS", "Status", 0},    {"SL_TAXABLE", "Taxable", 0},
    {"SL_EXPAMT", "Expense", 0},   {"SL_EMPLOY", "Timekeeper", 4}, {"NOTE", "Note", 30}};

// The slips list shows money, "Yes"/"No" and status names instead of the stored values.
class SlipCells : public QStyledItemDelegate {
 public:
  // The grid is the delegate's parent, so the grid owns it.
  SlipCells(ui::DbGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

 protected:
  // Only the displayed text changes; the model keeps the stored value. The column is found through
  // the model's current columns by index.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto columns = grid_->model()->columns();
    // Columns past the known list are drawn unchanged.
    if (index.column() >= static_cast<int>(columns.size())) return;
    const std::string& field = columns[static_cast<std::size_t>(index.column())].field;
    if (field == "SL_TAXABLE")
      option->text = option->text.trimmed() == "Y" ? "Yes" : "No";
    else if (field == "SL_STATUS") {
      // Text that is not a number converts to 0 before the name is looked up.
      const int status = option->text.trimmed().toInt();
      option->text = ui::fromTable(company::SlipStatusText(status, company::StatusNames::Window));
      // The status name is text, so it is left-aligned.
      option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
  }

 private:
  // Not owned; used only to read the model's columns.
  ui::DbGrid* grid_;
};

}  // namespace

// Index 0 is the program, so arguments 1 to 7 are joined with one blank each. This rebuilds a path
// with blanks that was split unquoted, e.g. {"fc", "C:\My", "Data.tim"} gives "C:\My Data.tim". An
// eighth argument is dropped; only the program gives an empty path.
std::filesystem::path FileArgument(const QStringList& arguments) {
  QString path;
  for (int i = 1; i < arguments.size() && i <= 7; ++i) path += (i > 1 ? " " : "") + arguments[i];
  return ui::toPath(path.trimmed());
}

// Builds the controls, grid columns, lookups and signal links first. Settings and the file load
// come last, because loadFile's reloadLookups needs the lookups and grid already bound.
TFrmRemote::TFrmRemote(const std::filesystem::path& fileArgument, RemoteDialogs dialogs, QWidget* parent)
    : QMainWindow(parent), form_(std::make_unique<Ui::TFrmRemote>()), dialogs_(std::move(dialogs)) {
  form_->setupUi(this);
  Ui::TFrmRemote& f = *form_;
  // The index of this list is what fixedAmount, RateSourcePosition and slip.rateSource compare, so
  // the order must agree with those company values.
  f.CmBxRateSource->addItems({"Timekeeper Rates", "Client Rates", "Activity Rates", "Fixed Amount"});
  // Each status keeps its code as item data; findData and currentData look statuses up by code.
  for (const company::CodeItem& status : company::SlipWindowStatusItems())
    f.CmBxStatus->addItem(ui::fromTable(status.text), status.code);
  f.EdTotalTime->setValidator(
      new QRegularExpressionValidator(QRegularExpression(R"(\d{0,4}:?\.?\d{0,2})"), f.EdTotalTime));
  f.DBDate->setDisplayFormat(QString::fromStdString(data::DefaultFormatSettings().shortDateFormat));
  // Its lowest date stands for none: the box shows blank while no slip is on the form.
  f.DBDate->setMinimumDate(QDate(1899, 12, 30));
  f.DBDate->setSpecialValueText(" ");
  // Caps the note at the NOTE field's size by cutting the text past it. For example, with a size
  // of 60, a 75-character paste loses its last 15 characters. The removal fires textChanged again,
  // but the length check then returns at once.
  connect(f.Memo1, &QPlainTextEdit::textChanged, this, [this] {
    QPlainTextEdit* memo = form_->Memo1;
    const int width = tables_.VSlips.FieldByName("NOTE").Size();
    if (memo->toPlainText().size() <= width) return;
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(width);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    memo->setTextCursor(cursor);
  });
  // The name boxes show a long name whole.
  for (QLineEdit* name : {f.EdClient, f.EdActivity, f.EdProject, f.EdTimekeeper})
    name->setMinimumWidth(name->fontMetrics().averageCharWidth() * 50);
  // The grid shows VSlips and follows its current record, which LoadSlip and Delete act on.
  f.QnGridSlips->setDataSet(&tables_.VSlips);
  std::vector<ui::GridColumn> columns;
  for (const auto& [field, title, chars] : kSlipColumns) {
    ui::GridColumn& column = columns.emplace_back();
    column.field = field;
    column.title = title;
    column.chars = chars;
    // "Yes" is what the delegate shows, and is wider than the stored "Y".
    if (column.field == "SL_TAXABLE") column.sample = "Yes";
    // The sample is the longest status name counted in characters, since the delegate shows names
    // in place of codes.
    if (column.field == "SL_STATUS")  // the status's name, not its number
      for (const company::CodeItem& status : company::SlipWindowStatusItems())
        if (column.sample.size() < static_cast<qsizetype>(status.text.size())) column.sample = q(status.text);
  }
  f.QnGridSlips->setColumns(std::move(columns));
  f.QnGridSlips->view()->setItemDelegate(new SlipCells(f.QnGridSlips));
  // The grid is read-only; a slip is changed only through the form, reached by Edit or a
  // double-click.
  f.QnGridSlips->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Each lookup keys on its code field and lists a code column and a name column.
  f.DBLupClient->setList(&tables_.VClients, "NUMBER", {{"NUMBER", "ID", 28 * 6}, {"NAME", "Name", 60 * 6}});
  f.DBLupActivity->setList(&tables_.VActivities, "ACTIVITY",
                           {{"ACTIVITY", "Code", 28 * 6}, {"DESC", "Description", 60 * 6}});
  f.DBLupProject->setList(&tables_.VProjects, "PJ_CODE", {{"PJ_CODE", "Code", 28 * 6}, {"PJ_DESC", "Description", 60 * 6}});
  f.DBLupTimekeeper->setList(&tables_.VTimekeepers, "EMPNUMBER",
                             {{"EMPNUMBER", "ID", 28 * 6}, {"EMPNAME", "Name", 60 * 6}});
  // When a lookup table's current record moves, the name boxes are refreshed. These lambdas
  // capture this, so the destructor clears them.
  for (qn::TQnVFile* t : {&tables_.VClients, &tables_.VActivities, &tables_.VProjects, &tables_.VTimekeepers})
    t->AfterScroll = [this](data::DataSet&) { refreshNames(); };

  connect(f.OpenRemoteData1, &QAction::triggered, this, &TFrmRemote::openFile);
  connect(f.Save1, &QAction::triggered, this, [this] { saveAs(false); });
  connect(f.SaveAs1, &QAction::triggered, this, [this] { saveAs(true); });
  connect(f.Exit1, &QAction::triggered, this, &QWidget::close);
  connect(f.EditClients1, &QAction::triggered, this, [this] { editList(RemoteSection::Clients); });
  connect(f.EditActivities1, &QAction::triggered, this, [this] { editList(RemoteSection::Activities); });
  connect(f.EditProjects1, &QAction::triggered, this, [this] { editList(RemoteSection::Projects); });
  connect(f.ResetTimeEntries1, &QAction::triggered, this, &TFrmRemote::resetTimeEntries);
  connect(f.BtnDetail, &QPushButton::clicked, this, &TFrmRemote::toggleDetail);
  connect(f.BtnNew, &QPushButton::clicked, this, &TFrmRemote::newSlip);
  connect(f.BtnSave, &QPushButton::clicked, this, &TFrmRemote::saveSlip);
  connect(f.BtnCancel, &QPushButton::clicked, this, &TFrmRemote::cancelSlip);
  connect(f.BtnEdit, &QPushButton::clicked, this, &TFrmRemote::editSlip);
  connect(f.QnGridSlips->view(), &QAbstractItemView::doubleClicked, this, &TFrmRemote::editSlip);
  connect(f.BtnDelete, &QPushButton::clicked, this, &TFrmRemote::deleteSlip);
  connect(f.DBLupClient, &QComboBox::activated, this, &TFrmRemote::clientChosen);
  connect(f.DBLupActivity, &QComboBox::activated, this, &TFrmRemote::activityChosen);
  connect(f.DBLupProject, &QComboBox::activated, this, &TFrmRemote::refreshNames);
  // After a timekeeper change on an open slip whose rate source is at RateSourcePosition(2), the
  // rate list is rebuilt.
  connect(f.DBLupTimekeeper, &QComboBox::activated, this, [this] {
    refreshNames();
    if (!slipMode_.empty() && form_->CmBxRateSource->currentIndex() == company::RateSourcePosition(2))
      rateSourceChanged();
  });
  connect(f.CmBxRateSource, &QComboBox::activated, this, &TFrmRemote::rateSourceChanged);
  connect(f.CmBxRates, &QComboBox::activated, this, &TFrmRemote::rateChosen);
  // Typing in the rate or hours box recomputes the total, but only while a slip is open.
  // cancelSlip clears the mode before clearing these boxes.
  for (QLineEdit* box : {f.EdHourlyRate, f.EdTotalTime}) connect(box, &QLineEdit::textChanged, this, [this] {
      if (!slipMode_.empty()) calculateTotal();
    });
  // On leaving the box, the rate is rewritten as money text and matched against the rate list.
  connect(f.EdHourlyRate, &QLineEdit::editingFinished, this, [this] {
    if (slipMode_.empty()) return;
    const std::string rate = company::MoneyText(company::TypedAmount(ui::toTable(form_->EdHourlyRate->text())));
    form_->EdHourlyRate->setText(q(rate));
    selectRateInList(rate);
  });
  // Reformatted as money text on leaving the box, with no slip-mode check.
  connect(f.EdBillingTotal, &QLineEdit::editingFinished, this, [this] {
    form_->EdBillingTotal->setText(
        q(company::MoneyText(company::TypedAmount(ui::toTable(form_->EdBillingTotal->text())))));
  });
  // On leaving the box, the hours text is normalised through ConvertHoursText.
  connect(f.EdTotalTime, &QLineEdit::editingFinished, this, [this] {
    if (!slipMode_.empty())
      form_->EdTotalTime->setText(q(company::ConvertHoursText(ui::toTable(form_->EdTotalTime->text()))));
  });
  // Both money boxes go through eventFilter, which shows a bare number on focus.
  f.EdHourlyRate->installEventFilter(this);
  f.EdBillingTotal->installEventFilter(this);

  // A command-line file wins over the last open file.
  if (!fileArgument.empty()) remoteFileName_ = fileArgument;
  const ini::IniFile config = remoteConfig();
  if (remoteFileName_.empty()) remoteFileName_ = company::Read(config, kLastOpenFile);
  detailHeight_ = company::Read(config, kDetailHeight);
  f.BtnDetail->setText(company::Read(config, kDetailShowing) ? "Show Slips" : "Hide Slips");
  toggleDetail();

  // A missing file is reported and forgotten. The window then starts with no file, and closing
  // does not try to save one.
  if (!remoteFileName_.empty() && !std::filesystem::exists(remoteFileName_)) {
    say(QMessageBox::Information, "Unable to locate " + os::pathText(remoteFileName_) +
                                      "\n\r\n\rTo open a different remote data file, select Open from the File Menu.");
    remoteFileName_.clear();
  }
  if (!remoteFileName_.empty()) loadFile();
}

TFrmRemote::~TFrmRemote() {
  // The controls go before the tables they show.
  delete centralWidget();
  // Once the form's widgets are deleted, a table scroll must not reach refreshNames.
  for (qn::TQnVFile* t : {&tables_.VClients, &tables_.VActivities, &tables_.VProjects, &tables_.VTimekeepers})
    t->AfterScroll = nullptr;
}

// dialogs_.message, when set, answers in place of the message box.
QMessageBox::StandardButton TFrmRemote::say(QMessageBox::Icon icon, const std::string& text,
                                            QMessageBox::StandardButtons buttons) {
  if (dialogs_.message) return dialogs_.message(icon, q(text), buttons);
  return ui::ShowMessage(this, icon, "Field Clock", q(text), buttons);
}

// True when a file is open; otherwise explains how to open one and returns false.
bool TFrmRemote::fileOpen() {
  if (!remoteFileName_.empty()) return true;
  say(QMessageBox::Information,
      "A Field Clock Entry data file has not been opened.  You must first open a data file before selecting this "
      "option.  Select Open from the File Menu to open a data file.");
  return false;
}

// The status window is local. OnSection adds one step per section on a 0 to 5 bar and is cleared
// afterwards, so later loads or saves never touch the destroyed status window. Failures are shown;
// the result is returned either way.
company::RemoteFileResult TFrmRemote::withStatus(const char* caption,
                                                const std::function<company::RemoteFileResult()>& work) {
  ui::TFrmStatus status(this);
  status.Label1->setText(caption);
  status.ProgressBar1->setRange(0, 5);
  status.ProgressBar1->setValue(0);
  status.show();
  tables_.OnSection = [&status](RemoteSection) { status.ProgressBar1->setValue(status.ProgressBar1->value() + 1); };
  const company::RemoteFileResult result = work();
  tables_.OnSection = nullptr;
  if (!result.ok()) say(QMessageBox::Warning, result.message + "\n\n" + result.detail);
  return result;
}

void TFrmRemote::loadFile() {
  // The result is not checked here. A failed load is read later through tables_.LoadFailed() by
  // showEvent, closeEvent and others.
  withStatus("Loading Remote Data...", [this] { return tables_.Load(remoteFileName_); });
  setWindowTitle("Field CLOCK - " + ui::fromPath(remoteFileName_));
  reloadLookups();
  applyTerminologyCaptions();
  // At most 15 values are named. For 20 values, 15 lines are listed followed by "... and 5 more".
  if (const std::vector<std::string>& overlong = tables_.Overlong(); !overlong.empty()) {
    constexpr std::size_t kNamed = 15;
    std::string text =
        "These values of the file are longer than Field Clock can hold.  They are shown shortened, and "
        "saving the file will shorten them in it:\n";
    for (std::size_t i = 0; i < overlong.size() && i < kNamed; ++i) text += "\n" + overlong[i];
    if (overlong.size() > kNamed) text += "\n... and " + std::to_string(overlong.size() - kNamed) + " more";
    say(QMessageBox::Warning, text);
  }
}

// False when the write failed; withStatus has already shown why.
bool TFrmRemote::saveFile() {
  return withStatus("Saving Remote Data...", [this] { return tables_.Save(remoteFileName_); }).ok();
}

// Run after a load, a list edit and a reset: each can change the lookup lists and the slips table.
void TFrmRemote::reloadLookups() {
  Ui::TFrmRemote& f = *form_;
  for (ui::DbLookupCombo* lookup : {f.DBLupClient, f.DBLupActivity, f.DBLupProject, f.DBLupTimekeeper})
    lookup->reloadList();
  // Money fields show the user's money format; the tables make new fields at each load.
  for (const char* name : {"SL_RATE", "SL_TOTAL", "SL_EXPAMT"}) tables_.VSlips.FieldByName(name).Money = true;
  // After the lookups reload, because code widths are measured from the combos' lists.
  fitCodeColumns();
  refreshNames();
}

// The terms come from the file's heading. The grid columns are copied, retitled by field and set
// back.
void TFrmRemote::applyTerminologyCaptions() {
  const company::Terminology& t = tables_.Heading.Terms;
  Ui::TFrmRemote& f = *form_;
  f.LblClient->setText(q(t.TermClient + ":"));
  f.LblActivity->setText(q(t.TermActivity + ":"));
  f.LblProject->setText(q(t.TermProject + ":"));
  f.LblTimekeeper->setText(q(t.TermTimekeeper + ":"));
  f.EditClients1->setText(q("Edit " + t.TermClients + "..."));
  f.EditActivities1->setText(q("Edit " + t.TermActivities + "..."));
  f.EditProjects1->setText(q("Edit " + t.TermProjects + "..."));
  std::vector<ui::GridColumn> columns = f.QnGridSlips->columns();
  for (ui::GridColumn& c : columns) {
    if (c.field == "SL_CLIENT") c.title = q(t.TermClient);
    if (c.field == "SL_ACT") c.title = q(t.TermActivity);
    if (c.field == "SL_PROJECT") c.title = q(t.TermProject);
    if (c.field == "SL_EMPLOY") c.title = q(t.TermTimekeeper);
  }
  f.QnGridSlips->setColumns(columns);
  refreshNames();
}

// A box shows "No <term> Selected", e.g. "No Client Selected", when its lookup has no key or its
// table is empty. Otherwise it shows the trimmed name from the table's current record.
void TFrmRemote::refreshNames() {
  const company::Terminology& t = tables_.Heading.Terms;
  Ui::TFrmRemote& f = *form_;
  const auto show = [](QLineEdit* box, ui::DbLookupCombo* lookup, qn::TQnVFile& table, const char* field,
                       const std::string& word) {
    box->setText(lookup->key().empty() || table.IsEmpty() ? q("No " + word + " Selected")
                                                           : q(company::Trim(table.GetCField(field))));
  };
  show(f.EdClient, f.DBLupClient, tables_.VClients, "NAME", t.TermClient);
  show(f.EdActivity, f.DBLupActivity, tables_.VActivities, "DESC", t.TermActivity);
  show(f.EdProject, f.DBLupProject, tables_.VProjects, "PJ_DESC", t.TermProject);
  show(f.EdTimekeeper, f.DBLupTimekeeper, tables_.VTimekeepers, "EMPNAME", t.TermTimekeeper);
}

// Runs its work once, on the first show, guarded by shown_.
void TFrmRemote::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  if (tables_.LoadFailed()) {
    // The close is posted to the event loop rather than done inside the show. closeEvent then
    // skips saving and settings because the load failed.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  if (std::filesystem::exists(gridLayoutFile())) {
    std::string error;
    form_->QnGridSlips->restoreLayout(gridLayoutFile(), error);  // a bad layout keeps the built-in one
    applyTerminologyCaptions();  // the layout holds the titles of the file it was saved with
  }
  fitCodeColumns();  // measured again in the window's own font, and over a restored layout
  // Puts the form in its idle state: controls disabled, boxes blank, date blank.
  cancelSlip();
}

void TFrmRemote::closeEvent(QCloseEvent* event) {
  // The slip question is asked only when a file is loaded and a slip is open.
  if (!remoteFileName_.empty() && !tables_.LoadFailed() && !slipMode_.empty()) {
    if (say(QMessageBox::Question, kSaveSlipQuestion, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
      saveSlip();
      if (!slipMode_.empty()) return event->ignore();  // refused: the slip stays on screen to be completed
    } else {
      // Answering No drops the slip and then carries on closing.
      cancelSlip();
    }
  }
  if (!tables_.LoadFailed()) {
    // The file first: the name the settings keep is the one the entries were saved under.
    if (!remoteFileName_.empty() && !saveFile() && !saveElsewhere()) return event->ignore();
    // Settings write errors are reported but do not stop the close.
    try {
      ini::IniFile config = remoteConfig();
      company::Write(config, kLastOpenFile, remoteFileName_);
      company::Write(config, kDetailHeight, detailHeight_);
      company::Write(config, kDetailShowing, !form_->Bevel3->isHidden());
    } catch (const std::exception& e) {
      say(QMessageBox::Warning, std::string("The settings could not be written. ") + e.what());
    }
    std::string error;
    // A layout that cannot be saved is ignored.
    form_->QnGridSlips->saveLayout(gridLayoutFile(), error);
  }
  event->accept();
}

// After a failed save at close: the entries are kept while the user may save them under
// another name; true when the window may close.
bool TFrmRemote::saveElsewhere() {
  // Loops while a Save As picked a new name but the write failed. For example: Yes, pick "b.tim",
  // the write fails, and the question comes again. Yes followed by cancelling the dialog leaves
  // the name unchanged and returns false, so the window stays open.
  for (;;) {
    const auto answer = say(QMessageBox::Warning,
                            "The remote data was not saved.  Do you want to save it under another name?\n\n"
                            "No closes Field Clock without saving the entries; Cancel keeps it open.",
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::No) return true;
    if (answer != QMessageBox::Yes) return false;
    const std::filesystem::path before = remoteFileName_;
    if (saveAs(true)) return true;
    // saveAs keeps the newly chosen name even when its write failed, so an unchanged name means
    // the dialog was cancelled.
    if (remoteFileName_ == before) return false;  // no other name chosen
  }
}

// The height is stored only while the list is showing and the load succeeded, so kHiddenHeight is
// never remembered as the list's height.
void TFrmRemote::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!tables_.LoadFailed() && !form_->Bevel3->isHidden()) detailHeight_ = height();
}

// Installed only on EdHourlyRate and EdBillingTotal, so the cast holds. The event still goes on to
// the base handler.
bool TFrmRemote::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    auto* box = static_cast<QLineEdit*>(watched);
    box->setText(QString::fromStdString(company::CleanNumberText(ui::toTable(box->text()))));
    // Deferred to the event loop so the selection is made after the focus event is handled.
    QTimer::singleShot(0, box, &QLineEdit::selectAll);
  }
  return QMainWindow::eventFilter(watched, event);
}

// The caption "Show Slips" means the list is hidden now, so pressing the button shows it.
void TFrmRemote::toggleDetail() {
  Ui::TFrmRemote& f = *form_;
  const bool hide = f.BtnDetail->text() != "Show Slips";
  const int shownHeight = detailHeight_;  // before the list's least height resizes the window
  f.Bevel3->setVisible(!hide);
  // The form keeps its natural height: below it the list, or without the list an empty gap,
  // takes what the window has more.
  f.outer->setStretch(f.outer->indexOf(f.formGap), hide ? 1 : 0);
  // The least height without the list, before the window takes its new height.
  f.outer->activate();
  layout()->activate();
  f.BtnDetail->setText(hide ? "Show Slips" : "Hide Slips");
  // Hidden gives 345. Shown uses the stored height, or, when none is stored (0), the height for 8
  // rows from heightForRows.
  resize(width(), hide ? kHiddenHeight : shownHeight > 0 ? shownHeight : heightForRows(kDefaultRows));
}

// The view's height is header + rows × row height + scroll bar + both frames. For example, 24 +
// 8×20 + 16 + 2×1 = 202. The window's size hint minus the view's own size hint leaves the rest of
// the window, and that is added to it.
int TFrmRemote::heightForRows(int rows) const {
  const QTableView* view = form_->QnGridSlips->view();
  const int shown = view->horizontalHeader()->sizeHint().height() + rows * view->verticalHeader()->defaultSectionSize() +
                    view->horizontalScrollBar()->sizeHint().height() + 2 * view->frameWidth();
  return sizeHint().height() - view->sizeHint().height() + shown;
}

// Measures the first column of each lookup's list and only widens; a wider current width is kept.
void TFrmRemote::fitCodeColumns() {
  // A code is never cut: its column widens to the longest one the file's list holds, not
  // only to those of the slips in sight.
  constexpr int kPadding = 16;
  Ui::TFrmRemote& f = *form_;
  const std::pair<const char*, const QComboBox*> lists[] = {
      {"SL_CLIENT", f.DBLupClient}, {"SL_ACT", f.DBLupActivity}, {"SL_PROJECT", f.DBLupProject},
      {"SL_EMPLOY", f.DBLupTimekeeper}};
  QTableView* view = f.QnGridSlips->view();
  const QFontMetrics metrics = view->fontMetrics();
  const std::vector<ui::GridColumn>& columns = f.QnGridSlips->model()->columns();
  // Columns are matched by field name, so the order of a restored layout does not matter.
  for (std::size_t i = 0; i < columns.size(); ++i)
    for (const auto& [field, list] : lists) {
      if (columns[i].field != field) continue;
      int needed = 0;
      for (int row = 0; row < list->model()->rowCount(); ++row)
        needed = std::max(needed, metrics.horizontalAdvance(list->model()->index(row, 0).data().toString().trimmed()));
      const int column = static_cast<int>(i);
      view->setColumnWidth(column, std::max(view->columnWidth(column), needed + kPadding));
    }
}

// The dialog starts in the current file's folder.
void TFrmRemote::openFile() {
  const QString start = ui::fromPath(remoteFileName_.parent_path());
  const QString chosen = dialogs_.chooseFile
                             ? dialogs_.chooseFile(false, start)
                             : QFileDialog::getOpenFileName(this, "Select Remote Data File", start,
                                                            "Field Clock Input Data File (*.tim)");
  // Nothing happens on a cancelled dialog, or when the user keeps the current file.
  if (chosen.isEmpty() || !settleUnsaved()) return;
  // The open slip belongs to the old file and is dropped before the tables are reloaded.
  cancelSlip();
  remoteFileName_ = ui::toPath(chosen);
  loadFile();
}

// Another file empties the tables: what was entered since the last save is saved first or
// let go, as the user answers. False: stay on this file (cancelled, or the save failed).
bool TFrmRemote::settleUnsaved() {
  // True without asking when no file is open, the load failed, or nothing is open or unsaved.
  if (remoteFileName_.empty() || tables_.LoadFailed() || (slipMode_.empty() && !tables_.Unsaved())) return true;
  // With a slip open the question is about the slip; else about the file's other changes.
  const std::string question = !slipMode_.empty()
                                   ? std::string(kSaveSlipQuestion)
                                   : "Do you want to save the changes to " + os::pathText(remoteFileName_) + "?";
  const auto answer = say(QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return false;
  // No lets the changes go and allows the switch.
  if (answer != QMessageBox::Yes) return true;
  if (!slipMode_.empty()) {
    saveSlip();
    if (!slipMode_.empty()) return false;  // the slip's checks refused it
  }
  return saveFile();
}

// With choose false, the file is saved under its current name. A chosen name replaces
// remoteFileName_ and the title even if the write then fails.
bool TFrmRemote::saveAs(bool choose) {
  if (!fileOpen()) return false;
  if (choose) {
    const QString chosen = dialogs_.chooseFile ? dialogs_.chooseFile(true, ui::fromPath(remoteFileName_))
                                               : QFileDialog::getSaveFileName(this, "Save Remote Data File As",
                                                                              ui::fromPath(remoteFileName_),
                                                                              "Field Clock Input Data File (*.tim)");
    if (chosen.isEmpty()) return false;
    remoteFileName_ = ui::toPath(ui::withDefaultExtension(chosen, ".tim"));
  }
  const bool saved = saveFile();
  setWindowTitle("Field CLOCK - " + ui::fromPath(remoteFileName_));
  return saved;
}

// The list window edits the same tables modally; the lookups are reloaded afterwards because their
// lists may have changed.
void TFrmRemote::editList(RemoteSection section) {
  if (!fileOpen()) return;
  TFrmRemoteList window(tables_, section, this);
  window.exec();
  reloadLookups();
}

// The window is disabled during the reset. An error is shown, and the lookups and grid reload
// either way.
void TFrmRemote::resetTimeEntries() {
  if (say(QMessageBox::Question,
          "This option will delete all time entries in the working file.  This option will"
          " normally be performed after the field clock entries have been transferred"
          " and merged into the Central Billing Computer.\r\n\nClick Yes to clear all time entries.",
          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  const ui::WaitCursor wait;
  setEnabled(false);
  try {
    tables_.ResetTimeEntries();
  } catch (const std::exception& e) {
    say(QMessageBox::Warning, e.what());
  }
  reloadLookups();
  setEnabled(true);
}

// The slip form.

// The entry a slip of a status other than the three brings, gone with the slip.
void TFrmRemote::removeOtherStatus() {
  const int offered = static_cast<int>(company::SlipWindowStatusItems().size());
  while (form_->CmBxStatus->count() > offered) form_->CmBxStatus->removeItem(offered);
}

// True when the rate source is at the fixed-amount position.
bool TFrmRemote::fixedAmount() const { return form_->CmBxRateSource->currentIndex() == company::kFixedAmountPosition; }

void TFrmRemote::enableSlipControls(bool enable) {
  Ui::TFrmRemote& f = *form_;
  for (QWidget* w : std::initializer_list<QWidget*>{f.DBLupClient, f.DBLupActivity, f.DBLupProject,
                                                    f.DBLupTimekeeper, f.CmBxRateSource, f.CmBxRates,
                                                    f.EdHourlyRate, f.EdTotalTime, f.EdBillingTotal, f.CmBxStatus,
                                                    f.DBDate, f.CkBxTaxable, f.Memo1})
    w->setEnabled(enable);
}

// The grid is disabled while a slip is open, so the current slip record cannot move under it.
void TFrmRemote::updateSlipButtons() {
  Ui::TFrmRemote& f = *form_;
  const bool idle = slipMode_.empty();
  f.BtnNew->setEnabled(idle);
  f.BtnEdit->setEnabled(idle);
  f.BtnDelete->setEnabled(idle);
  f.BtnSave->setEnabled(!idle);
  f.BtnCancel->setEnabled(!idle);
  f.QnGridSlips->setEnabled(idle);
}

// The mode is set before rateSourceChanged and activityExit, because rateSourceChanged returns at
// once while idle. The new slip's date comes from lastSlipDate_.
void TFrmRemote::newSlip() {
  if (!fileOpen()) return;
  enableSlipControls(true);
  slipMode_ = "Adding";
  showSlip(company::NewSlip(tables_, lastSlipDate_));
  updateSlipButtons();
  rateSourceChanged();
  activityExit();
  form_->DBLupClient->setFocus();
}

// Lookups and note are set only when editing. A new slip keeps the lookup choices already on the
// form, and the note box cancelSlip cleared.
void TFrmRemote::showSlip(const company::RemoteSlipForm& slip) {
  Ui::TFrmRemote& f = *form_;
  if (slipMode_ == "Editing") {
    f.DBLupClient->setKey(slip.client);
    f.DBLupActivity->setKey(slip.activity);
    f.DBLupProject->setKey(slip.project);
    f.DBLupTimekeeper->setKey(slip.timekeeper);
    f.Memo1->setPlainText(q(slip.note));
  }
  f.CmBxRateSource->setCurrentIndex(slip.rateSource);
  f.EdHourlyRate->setText(q(slip.rate));
  f.EdTotalTime->setText(q(slip.hours));
  f.EdBillingTotal->setText(q(slip.total));
  removeOtherStatus();
  // An unknown code is added as "Status N" so it is kept on save. removeOtherStatus leaves at most
  // one such item.
  if (f.CmBxStatus->findData(slip.status) < 0)
    f.CmBxStatus->addItem(QString("Status %1").arg(slip.status), slip.status);  // kept as it was stored
  f.CmBxStatus->setCurrentIndex(f.CmBxStatus->findData(slip.status));
  // The date is stored as days from 1899-12-30, and the fraction is dropped. For example, 1.0
  // shows as 1899-12-31, and 0 shows as the minimum date, which is blank.
  f.DBDate->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(slip.date)));
  f.CkBxTaxable->setChecked(slip.taxable);
}

// The reverse of showSlip: reads every control into a slip, including lookup keys and note in both
// modes.
company::RemoteSlipForm TFrmRemote::slipOnForm() {
  Ui::TFrmRemote& f = *form_;
  company::RemoteSlipForm slip;
  slip.client = f.DBLupClient->key();
  slip.activity = f.DBLupActivity->key();
  slip.project = f.DBLupProject->key();
  slip.timekeeper = f.DBLupTimekeeper->key();
  slip.rateSource = f.CmBxRateSource->currentIndex();
  slip.rate = ui::toTable(f.EdHourlyRate->text());
  slip.hours = ui::toTable(f.EdTotalTime->text());
  slip.total = ui::toTable(f.EdBillingTotal->text());
  // The status code is taken from the item data, not the shown name.
  slip.status = f.CmBxStatus->currentData().toInt();
  // Gives whole days only; the blank minimum date gives 0.
  slip.date = static_cast<data::TDateTime>(QDate(1899, 12, 30).daysTo(f.DBDate->date()));
  slip.taxable = f.CkBxTaxable->isChecked();
  slip.note = ui::toTable(f.Memo1->toPlainText());
  return slip;
}

// lastSlipDate_ is taken before the checks, so even a refused slip sets the next new slip's date.
void TFrmRemote::saveSlip() {
  Ui::TFrmRemote& f = *form_;
  company::RemoteSlipForm slip = slipOnForm();
  lastSlipDate_ = slip.date;
  const company::SlipProblem problem = company::CheckSlip(tables_, slip);
  if (problem.field != company::SlipProblem::None) {
    say(QMessageBox::Information, problem.message);
    // Indexed by problem.field to move focus to the control at fault; the slip stays on the form.
    QWidget* const focus[] = {nullptr,           f.DBLupClient,  f.DBLupActivity, f.DBLupProject,
                              f.DBLupTimekeeper, f.EdHourlyRate, f.EdTotalTime,   f.EdBillingTotal};
    focus[problem.field]->setFocus();
    return;
  }
  try {
    // Adds or updates according to the mode; if it throws, the slip stays open to be retried or
    // cancelled.
    company::StoreSlip(tables_, slip, slipMode_ == "Adding");
  } catch (const std::exception& e) {
    say(QMessageBox::Warning, e.what());
    return;
  }
  cancelSlip();
  f.BtnNew->setFocus();
}

// Ignored while a slip is open. The slip loaded is VSlips' current record.
void TFrmRemote::editSlip() {
  if (!slipMode_.empty()) return;
  if (tables_.VSlips.IsEmpty()) {
    say(QMessageBox::Information,
        "There are no slips to edit.  Select the New Slip button to create a new Time/Expense slip entry.");
    return;
  }
  enableSlipControls(true);
  slipMode_ = "Editing";
  updateSlipButtons();
  const company::RemoteSlipForm slip = company::LoadSlip(tables_);
  showSlip(slip);
  selectRateInList(slip.rate);
  refreshNames();
  form_->DBLupClient->setFocus();
}

// Deletes the grid's current slip at once; the button is disabled while a slip is open.
void TFrmRemote::deleteSlip() {
  if (tables_.VSlips.IsEmpty()) {
    say(QMessageBox::Information, "There are no slips to delete.");
    return;
  }
  try {
    tables_.VSlips.Delete();
  } catch (const std::exception& e) {
    say(QMessageBox::Warning, e.what());
  }
}

// The mode is cleared first so that clearing the rate and hours boxes does not recompute a total.
// Lookup keys are kept.
void TFrmRemote::cancelSlip() {
  Ui::TFrmRemote& f = *form_;
  slipMode_.clear();
  updateSlipButtons();
  enableSlipControls(false);
  f.CmBxRates->clear();
  f.EdHourlyRate->clear();
  f.CmBxRateSource->setCurrentIndex(-1);
  f.EdTotalTime->clear();
  f.EdBillingTotal->clear();
  f.CmBxStatus->setCurrentIndex(-1);
  removeOtherStatus();
  f.DBDate->setDate(f.DBDate->minimumDate());
  f.Memo1->clear();
}

// While idle only the names refresh. On an open slip, the project is reset, and taxable and rate
// source follow the client's record.
void TFrmRemote::clientChosen() {
  if (slipMode_.empty()) return refreshNames();
  Ui::TFrmRemote& f = *form_;
  f.DBLupProject->setKey("");
  refreshNames();
  f.CkBxTaxable->setChecked(company::SlipTaxable(tables_));
  f.CmBxRateSource->setCurrentIndex(company::RateSourcePosition(tables_.VClients.GetLongField("B_RATESRC")));
  // For a fixed amount, the rate shows as zero money and the total as the fixed amount.
  if (fixedAmount()) {
    f.EdHourlyRate->setText(q(company::MoneyText({})));
    f.EdBillingTotal->setText(q(company::FixedAmountText(tables_)));
  }
  rateSourceChanged();
}

void TFrmRemote::activityChosen() {
  refreshNames();
  if (!slipMode_.empty()) activityExit();
}

// Sets the activity's taxable state and fixed total, and rebuilds rates for RateSourcePosition(3).
// Then, with an activity chosen, applies its default status and hours and recomputes the total.
void TFrmRemote::activityExit() {
  Ui::TFrmRemote& f = *form_;
  f.CkBxTaxable->setChecked(company::SlipTaxable(tables_));
  if (fixedAmount()) f.EdBillingTotal->setText(q(company::FixedAmountText(tables_)));
  if (f.CmBxRateSource->currentIndex() == company::RateSourcePosition(3)) rateSourceChanged();
  if (tables_.VActivities.IsEmpty() || f.DBLupActivity->key().empty()) return;
  // A default status missing from the list leaves the status unchanged.
  if (const int status = f.CmBxStatus->findData(tables_.VActivities.GetLongField("DEFSTAT")); status >= 0)
    f.CmBxStatus->setCurrentIndex(status);
  f.EdTotalTime->setText(q(company::RemoteNumberText(tables_.VActivities.GetRealField("DEFHOURS"))));
  calculateTotal();
}

// Refills the rates. Then it either sets the fixed total or selects a rate: the first entry by
// default. For RateSourcePosition(1), the client's 1-based B_RATEDEF picks the entry, e.g. 2 gives
// the second. An empty client table or an out-of-range position selects none and keeps the rate.
void TFrmRemote::rateSourceChanged() {
  if (slipMode_.empty()) return;
  Ui::TFrmRemote& f = *form_;
  fillRatesList();
  if (fixedAmount()) {
    f.EdBillingTotal->setText(q(company::FixedAmountText(tables_)));
  } else {
    int position = 0;
    if (f.CmBxRateSource->currentIndex() == company::RateSourcePosition(1))
      position = tables_.VClients.IsEmpty() ? -1 : tables_.VClients.GetLongField("B_RATEDEF") - 1;
    if (position >= 0 && position < f.CmBxRates->count()) {
      f.CmBxRates->setCurrentIndex(position);
      rateChosen();
    }
  }
  calculateTotal();
}

// The chosen entry's rate is parsed by EntryRate and shown as money text.
void TFrmRemote::rateChosen() {
  if (slipMode_.empty()) return;
  form_->EdHourlyRate->setText(q(company::MoneyText(company::EntryRate(ui::toTable(form_->CmBxRates->currentText())))));
}

// The list starts with nothing selected. A fixed amount enables only the total box; any other
// source enables the rate boxes.
void TFrmRemote::fillRatesList() {
  Ui::TFrmRemote& f = *form_;
  f.CmBxRates->clear();
  for (const std::string& entry : company::RateEntries(tables_, f.CmBxRateSource->currentIndex()))
    f.CmBxRates->addItem(q(entry));
  f.CmBxRates->setCurrentIndex(-1);
  const bool fixed = fixedAmount();
  f.CmBxRates->setEnabled(!fixed);
  f.EdHourlyRate->setEnabled(!fixed);
  f.EdBillingTotal->setEnabled(fixed);
}

// When SelectRate's position is past the combo's items, the last of entries is added so the
// position can be selected.
void TFrmRemote::selectRateInList(const std::string& rateText) {
  Ui::TFrmRemote& f = *form_;
  std::vector<std::string> entries;
  for (int i = 0; i < f.CmBxRates->count(); ++i) entries.push_back(ui::toTable(f.CmBxRates->itemText(i)));
  const int at = company::SelectRate(entries, rateText);
  if (at >= f.CmBxRates->count()) f.CmBxRates->addItem(q(entries.back()));
  f.CmBxRates->setCurrentIndex(at);
}

// A fixed amount keeps its total; otherwise the total is computed from the hours and rate text and
// shown as money.
void TFrmRemote::calculateTotal() {
  if (fixedAmount()) return;
  form_->EdBillingTotal->setText(q(company::MoneyText(company::SlipTotal(ui::toTable(form_->EdTotalTime->text()),
                                                                           ui::toTable(form_->EdHourlyRate->text())))));
}

}  // namespace fieldclock

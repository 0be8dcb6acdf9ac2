/*
 * Runs the retrieval wizard. Page 1 names the file, and Next stages it through
 * company::RemoteRetrieval. Pages 2 to 5 hold one grid per staged section, where the Merge column
 * is ticked. Finish merges the ticked records and writes the outcome into Memo3. The grids show
 * the retrieval's staged tables directly, and both clicks on the Merge column and the select
 * buttons change the ticks in those tables, so the dialog itself keeps only the step, the merged
 * flag and the grid pointers. Questions, warnings and the file dialog all go through the
 * replaceable dialogs members.
 */
#include "timeentry/remote_retrieve_wizard.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "company/remote_retrieval.h"
#include "company/rights_query.h"
#include "company/settings.h"
#include "company/slip_rules.h"
#include "ui/command_runner.h"
#include "ui/db_grid.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/qn_msg.h"
#include "ui/settings_writes.h"
#include "ui/status_form.h"
#include "ui/status_windows.h"
#include "ui/table_text.h"
#include "ui_remote_retrieve_wizard.h"

namespace timeentry {
namespace {

using company::RemoteSection;
using company::kStagedSections;

// Gives each staged section its slot in the four-entry arrays of grid hosts, grids and rights
// notes. A section that is not clients, activities or projects takes slot 3.
int indexOf(RemoteSection section) {
  switch (section) {
    case RemoteSection::Clients: return 0;
    case RemoteSection::Activities: return 1;
    case RemoteSection::Projects: return 2;
    default: return 3;
  }
}

// The words the review grids show for the staged status codes.
QString remoteStatusText(const QString& code) {
  // A code with no word of its own, such as an empty one, is shown unchanged.
  return code == "C"                           ? "Modified"
         : code == "N"                         ? "New"
         : code == company::kMergedBeforeStatus ? "Merged Before"
                                                : code;
}
QString slipStatusText(int status) {
  return ui::fromTable(company::SlipStatusText(status, company::StatusNames::Window));
}

// The longest of the words a column shows for its codes, which it must show whole.
QString longest(const QStringList& words) {
  // The list must not be empty, because the result of max_element is dereferenced; both callers
  // pass three words.
  return *std::max_element(words.begin(), words.end(),
                           [](const QString& a, const QString& b) { return a.size() < b.size(); });
}

// Merge and Status always come first, so column 0 is the tick that cellClicked reacts to. For
// clients the eleven named fields fill columns 2 to 12, which puts B_RATE1 at column 13; the five
// rate descriptions follow the five rates.
std::vector<ui::GridColumn> columnsOf(RemoteSection section) {
  std::vector<std::pair<std::string, QString>> named = {{"SELECTED", "Merge"}, {"REMOTESTAT", "Status"}};
  // Adds five columns named field + n + suffix, with n put into the title. For example, ("B_RATE",
  // "Rate Description %1", "D") gives B_RATE1D "Rate Description 1" through B_RATE5D.
  const auto numbered = [&](const std::string& field, const QString& title, const std::string& suffix = "") {
    for (int n = 1; n <= 5; ++n) named.push_back({field + std::to_string(n) + suffix, title.arg(n)});
  };
  switch (section) {
    case RemoteSection::Clients:
      named.insert(named.end(), {{"NUMBER", "ID"}, {"NAME", "Name"}, {"SADD", "Address"}, {"SADD2", "Address 2"},
                                 {"SCITY", "City"}, {"SSTATE", "State"}, {"SZIP", "Zip"}, {"CONTACT", "Contact"},
                                 {"TITLE", "Title"}, {"EMAIL", "E-Mail"}, {"TAXABLE", "Taxable"}});
      numbered("B_RATE", "Rate %1");
      numbered("B_RATE", "Rate Description %1", "D");
      break;
    case RemoteSection::Activities:
      named.insert(named.end(), {{"ACTIVITY", "ID"}, {"DESC", "Description"}, {"TAXABLE", "Taxable"},
                                 {"FLATAMOUNT", "Fixed Amount"}});
      numbered("ACTRATE", "Rate %1");
      numbered("ACTRATED", "Rate Description %1");
      break;
    case RemoteSection::Projects:
      named.insert(named.end(), {{"PJ_CODE", "ID"}, {"PJ_DESC", "Description"}, {"PJ_CLIENT", "Client ID"}});
      break;
    default:
      named.insert(named.end(), {{"SL_ACT", "Activity ID"}, {"SL_TOTAL", "Total"}, {"SL_HOURS", "Hours"},
                                 {"SL_DATEBEG", "Date"}, {"SL_CLIENT", "Client ID"}, {"SL_RATE", "Rate"},
                                 {"SL_EMPLOY", "Timekeeper"}, {"SL_STATUS", "Slip Status"},
                                 {"SL_PROJECT", "Project ID"}, {"SL_TAXABLE", "Taxable"}});
  }
  std::vector<ui::GridColumn> columns;
  for (auto& [field, title] : named) {
    ui::GridColumn c;
    c.field = field;
    c.title = title;
    c.readOnly = true;  // only the Merge tick changes, by a click
    c.width = field == "SELECTED" ? 50 : 0;
    // The sample is the longest word the delegate may paint in place of a code, so the column fits
    // that word and not just the short code stored in the data.
    if (field == "REMOTESTAT")
      c.sample = longest({remoteStatusText("C"), remoteStatusText("N"), remoteStatusText(company::kMergedBeforeStatus)});
    if (field == "SL_STATUS") c.sample = longest({slipStatusText(0), slipStatusText(1), slipStatusText(2)});
    columns.push_back(std::move(c));
  }
  return columns;
}

// The review grids' cells: logical fields as check boxes, the status codes in words.
class StagedCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Columns are recognised by their header title, so "Status" and "Slip Status" here must match
  // the titles set in columnsOf. Boolean fields lose their text and get a check box, ticked when
  // the text equals the default true text.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString title = index.model()->headerData(index.column(), Qt::Horizontal).toString();
    const QString text = option->text.trimmed();
    // The model is taken to be a DatasetTableModel. When field() returns null, the cell is handled
    // by its title alone.
    const data::Field* field = static_cast<const ui::DatasetTableModel*>(index.model())->field(index.column());
    if (field && field->DataType() == data::FieldType::Boolean) {
      option->features |= QStyleOptionViewItem::HasCheckIndicator;
      option->checkState = text == ui::fromTable(data::DefaultFormatSettings().trueText) ? Qt::Checked : Qt::Unchecked;
      option->text.clear();
    } else if (title == "Status") {
      option->text = remoteStatusText(text);
    } else if (title == "Slip Status") {
      // Slip Status text that is not a number is left as it is.
      bool number = false;
      const int status = text.toInt(&number);
      option->text = number ? slipStatusText(status) : text;
    }
  }
};

}  // namespace

TFrmRetrieveTim::TFrmRetrieveTim(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::TFrmRetrieveTim>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  company::Session& session = host_.session();
  // The flag is cleared first so that it reflects only this wizard's tables; showEvent and the
  // reading of the last file name both depend on it.
  session.FormOpenFailed = false;
  // Rights are checked by passing each key to MayUseRightsKey on this session. The lambda holds a
  // reference to the session, so the retrieval must not outlive it.
  retrieval_ = std::make_unique<company::RemoteRetrieval>(
      session, [&session](const std::string& key) { return company::MayUseRightsKey(session, key); });
  if (!retrieval_->OpenTables()) session.FormOpenFailed = true;

  // Default dialogs; tests replace these members after construction.
  dialogs.openFile = [](QWidget* owner, const QString& start) {
    return QFileDialog::getOpenFileName(owner, "Select Remote Data File to Retrieve", start,
                                        "Field Clock Input Data File (*.tim)");
  };
  dialogs.confirm = [](QWidget* owner, const QString& text, QMessageBox::StandardButton defaultAnswer) {
    return ui::ShowMessage(owner, QMessageBox::Question, "Confirm", text, QMessageBox::Yes | QMessageBox::No,
                           defaultAnswer) == QMessageBox::Yes;
  };
  dialogs.warning = [](QWidget* owner, const QString& text) {
    ui::ShowMessage(owner, QMessageBox::Warning, "Warning", text);
  };

  // Listed in indexOf's slot order, so hosts[indexOf(s)] is the host for section s.
  QWidget* hosts[] = {ui_->GridHost2, ui_->GridHost3, ui_->GridHost4, ui_->GridHost5};
  for (RemoteSection s : kStagedSections) {
    auto* grid = new ui::DbGrid(hosts[indexOf(s)]);
    hosts[indexOf(s)]->layout()->addWidget(grid);
    // Each grid shows the retrieval's staged table for its section, which the retrieval keeps.
    grid->setDataSet(&retrieval_->Table(s));
    grid->setColumns(columnsOf(s));
    grid->view()->setItemDelegate(new StagedCellDelegate(grid->view()));
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The dialog filters this view's keys; see eventFilter.
    grid->view()->installEventFilter(this);
    // Each click is passed on with its section and column; only column 0 toggles a tick.
    connect(grid->view(), &QTableView::clicked, this, [this, s](const QModelIndex& index) {
      cellClicked(s, index.column());
    });
    grids_[indexOf(s)] = grid;
    // The note is set once, from the retrieval's refusal text for the section.
    rightsNote(s)->setText(ui::fromTable(retrieval_->RefusalNote(s)));
  }
  const auto selectButtons = [this](QPushButton* all, QPushButton* none, RemoteSection s) {
    connect(all, &QPushButton::clicked, this, [this, s] { selectAll(s, true); });
    connect(none, &QPushButton::clicked, this, [this, s] { selectAll(s, false); });
  };
  selectButtons(ui_->BtnSelectAllClients, ui_->BtnSelectNoClients, RemoteSection::Clients);
  selectButtons(ui_->BtnSelectAllActivities, ui_->BtnSelectNoActivities, RemoteSection::Activities);
  selectButtons(ui_->BtnSelectAllProjects, ui_->BtnSelectNoProjects, RemoteSection::Projects);
  selectButtons(ui_->BtnSelectAllSlips, ui_->BtnSelectNoSlips, RemoteSection::Slips);

  connect(ui_->BtnNext, &QPushButton::clicked, this, &TFrmRetrieveTim::BtnNextClick);
  connect(ui_->BtnBack, &QPushButton::clicked, this, &TFrmRetrieveTim::BtnBackClick);
  connect(ui_->BtnBrowse, &QPushButton::clicked, this, &TFrmRetrieveTim::BtnBrowseClick);
  connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Every edit of the path re-checks whether Next may be enabled on page 1.
  connect(ui_->ExportFile, &QLineEdit::textChanged, this, [this] { setButtons(); });

  // The last retrieved file is proposed only when the tables opened; otherwise the field stays
  // empty and the wizard closes when shown.
  if (!session.FormOpenFailed) {
    const ini::IniFile config = company::ConfigFile(session);
    ui_->ExportFile->setText(ui::fromPath(company::Read(config, company::cfg_keys::LastRemoteFileRetrieved)));
  }
  // The progress widgets stay hidden until merge shows them.
  ui_->Label1->hide();
  ui_->LblStatus->hide();
  ui_->ProgressBar1->hide();
  showStep();
}

TFrmRetrieveTim::~TFrmRetrieveTim() = default;

ui::DbGrid& TFrmRetrieveTim::Grid(RemoteSection section) const { return *grids_[indexOf(section)]; }

QLabel* TFrmRetrieveTim::rightsNote(RemoteSection section) const {
  QLabel* notes[] = {ui_->RightsNote2, ui_->RightsNote3, ui_->RightsNote4, ui_->RightsNote5};
  return notes[indexOf(section)];
}

void TFrmRetrieveTim::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The reject is queued on a zero timer, so it runs from the event loop after the dialog has
  // appeared. This closes a wizard whose tables failed to open.
  if (host_.session().FormOpenFailed) QTimer::singleShot(0, this, &QDialog::reject);
}

// No staged row can be inserted or deleted from a grid.
bool TFrmRetrieveTim::eventFilter(QObject* watched, QEvent* event) {
  // Insert and Ctrl+Delete are swallowed on every grid view; Delete without Ctrl, and every other
  // key, passes on.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Insert || (key->key() == Qt::Key_Delete && key->modifiers() & Qt::ControlModifier))
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmRetrieveTim::setButtons() {
  ui_->BtnBack->setEnabled(!merged_);
  // On page 1, Next needs an existing regular file. After the merge, Back and Next both stay off.
  ui_->BtnNext->setEnabled(!merged_ && (step_ != 1 || QFileInfo(ui_->ExportFile->text()).isFile()));
  ui_->BtnNext->setText(step_ == 6 || ui_->BtnNext->text() == "&Finish" ? "&Finish" : "&Next  >");
}

void TFrmRetrieveTim::showStep() {
  // Steps count from 1 and the notebook's pages from 0.
  ui_->Notebook1->setCurrentIndex(step_ - 1);
  setButtons();
}

void TFrmRetrieveTim::BtnBackClick() {
  if (step_ > 1) --step_;
  showStep();
}

void TFrmRetrieveTim::BtnBrowseClick() {
  const QString chosen = dialogs.openFile(this, ui_->ExportFile->text());
  if (!chosen.isEmpty()) ui_->ExportFile->setText(chosen);
  setButtons();
}

void TFrmRetrieveTim::BtnNextClick() {
  // Finish is recognised by the button's caption, not by the step, and runs the merge instead of
  // moving on.
  if (ui_->BtnNext->text() == "&Finish") {
    merge();
    return;
  }
  // Leaving page 1 stages the file, and a false return from load keeps the wizard on page 1. Steps
  // stop at 6.
  if (step_ == 1 && !load()) return;
  if (step_ < 6) ++step_;
  showStep();
}

// Stages the file; false when the user would rather not go on with another company's file.
// Slips merged before are ticked only when the user says so: Enter says No.
bool TFrmRetrieveTim::load() {
  const QString path = ui_->ExportFile->text();
  company::RemoteFileResult result;
  {
    // The status window exists only inside this block. Its bar starts at 1 of 6, and each section
    // read moves it one step.
    ui::TFrmStatus status(this);
    status.setWindowTitle("Status");
    status.Label1->setText("Reading Remote Data...");
    status.ProgressBar1->setMaximum(6);
    status.ProgressBar1->setValue(1);
    status.show();
    status.raise();
    // OnSection holds the status window by reference, so it is cleared before the block ends and
    // the window is destroyed.
    retrieval_->OnSection = [&status](RemoteSection) {
      status.ProgressBar1->setValue(status.ProgressBar1->value() + 1);
      ui::PumpPaintEvents();
    };
    result = retrieval_->Load(ui::toPath(path));
    retrieval_->OnSection = nullptr;
  }
  // Called after each Load, because the staged fields are made anew each time.
  markMoney();
  // Both questions are read before the result is judged, so even a failed load uses the company
  // question to decide whether to go on.
  const std::string question = retrieval_->CompanyQuestion();
  const std::string again = retrieval_->MergedBeforeQuestion();
  if (!result.ok()) {
    // The error is the last word: no question follows it, and each takes its careful answer.
    dialogs.warning(this, ui::fromTable(result.message + "\n\n" + result.detail));
    // After a failed read, the wizard goes on with what was staged only when there is no company
    // question. For another company's file that also failed to read, the wizard stays on page 1
    // with only the warning.
    return question.empty();
  }
  // For another company's file, Enter answers Yes and the wizard goes on; No keeps it on page 1.
  if (!question.empty() && !dialogs.confirm(this, ui::fromTable(question), QMessageBox::Yes)) return false;
  // Slips merged before stay unticked unless the user answers Yes; Enter answers No.
  if (!again.empty() && dialogs.confirm(this, ui::fromTable(again), QMessageBox::No)) retrieval_->TickMergedBefore();
  return true;
}

void TFrmRetrieveTim::markMoney() {
  // The staging makes its fields anew at each load.
  for (int n = 1; n <= 5; ++n) {
    retrieval_->VClients.FieldByName("B_RATE" + std::to_string(n)).Money = true;
    retrieval_->VActivities.FieldByName("ACTRATE" + std::to_string(n)).Money = true;
  }
  retrieval_->VActivities.FieldByName("FLATAMOUNT").Money = true;
  for (const char* name : {"SL_TOTAL", "SL_RATE"}) retrieval_->VSlips.FieldByName(name).Money = true;
}

void TFrmRetrieveTim::merge() {
  company::Session& session = host_.session();
  ui_->Label1->show();
  ui_->LblStatus->show();
  ui_->ProgressBar1->show();
  ui_->ProgressBar1->setValue(0);
  // All three buttons are disabled during the merge. The wait cursor sits in an optional so it can
  // be dropped before the summary and the delete question.
  for (QPushButton* b : {ui_->BtnBack, ui_->BtnNext, ui_->BtnCancel}) b->setEnabled(false);
  std::optional<ui::WaitCursor> wait(std::in_place);
  ui::PumpPaintEvents();
  // Each callback sets both the maximum and the value; for example, done 3 of total 10 shows the
  // bar at 30%.
  const company::MergeOutcome outcome = retrieval_->Merge([this](int done, int total) {
    ui_->ProgressBar1->setMaximum(total);
    ui_->ProgressBar1->setValue(done);
    ui::PumpPaintEvents();
  });
  // The file's name is stored as the last one retrieved whatever the outcome, and a failed write
  // does not throw out of merge.
  ui::WriteSettingsNoThrow([&] {
    ini::IniFile config = company::ConfigFile(session);
    company::Write(config, company::cfg_keys::LastRemoteFileRetrieved, ui::toPath(ui_->ExportFile->text()));
  });
  // Waits 300 ms while messages are processed, then hides the progress widgets.
  ui::DelayWithMessages(300);
  ui_->Label1->hide();
  ui_->LblStatus->hide();
  ui_->ProgressBar1->hide();
  wait.reset();
  // merged_ makes setButtons disable Back and Next, and makes cellClicked ignore further clicks.
  // Only Cancel is enabled again, now as Close.
  merged_ = true;
  setButtons();
  ui_->BtnCancel->setEnabled(true);
  ui_->BtnCancel->setText("&Close");

  QString summary;
  // Appends a heading and one indented line per record; an empty list adds nothing.
  const auto lines = [&summary](const char* heading, const std::vector<std::string>& records) {
    if (records.empty()) return;
    summary += QString("\n\n") + heading;
    for (const std::string& r : records) summary += "\n  " + ui::fromTable(r);
  };
  // Complete needs both a complete merge and a file read to the end. A damaged file whose staged
  // records all merged still counts as incomplete.
  const bool complete = outcome.complete() && !retrieval_->LoadFailed();
  if (complete)
    summary = "The process is complete.  The selected records have been merged into the Central System.";
  else if (!outcome.problem.empty())
    summary = ui::fromTable(outcome.problem);
  else
    summary = retrieval_->LoadFailed()
                  ? "The process is complete, but the remote data file could not be read completely."
                  : "The process is complete, but some of the selected records could not be merged.";
  // Counts the slips left out as merged before: 1 gives "1 slip was", 3 gives "3 slips were".
  if (const int left = outcome.leftOutMergedBefore; left > 0)
    summary += "\n\n" + (left == 1 ? QString("1 slip was") : QString("%1 slips were").arg(left)) +
               " left out: merged into this company before.";
  lines("Merged:", outcome.merged);
  lines("Not merged:", outcome.notMerged);
  if (!complete) summary += "\n\nThe remote data file was kept so that nothing in it is lost.";
  ui_->Memo3->setPlainText(summary);

  // Deletion is offered only after a complete retrieval, with Enter answering Yes. A failed
  // removal is ignored and the file stays.
  if (!complete) return;
  const QString path = ui_->ExportFile->text();
  if (dialogs.confirm(this, "Process complete.  Do you want to delete " + path + "?", QMessageBox::Yes)) {
    std::error_code ignored;
    std::filesystem::remove(ui::toPath(path), ignored);
  }
}

void TFrmRetrieveTim::cellClicked(RemoteSection section, int column) {
  // Only column 0, the Merge tick, reacts, and only before the merge. Toggle acts on the section's
  // staged table.
  if (column != 0 || merged_) return;
  retrieval_->Toggle(section);
}

void TFrmRetrieveTim::selectAll(RemoteSection section, bool on) {
  // The grid is disabled while TickAll goes through the section's records, then enabled again.
  Grid(section).setEnabled(false);
  retrieval_->TickAll(section, on);
  Grid(section).setEnabled(true);
}

}  // namespace timeentry

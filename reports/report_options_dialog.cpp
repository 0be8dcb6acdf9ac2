/*
 * Builds the options dialog for one named report and turns its widgets into a report run. The
 * constructor builds every option group and opens the report tables, adding the invoice or payment
 * tables when the report's entry asks for them. It fills in defaults only if the tables opened,
 * then shows just the groups the entry lists and retitles them in the company's words. Each output
 * button clears the preview file, gathers the options and dispatches the report to a spooling
 * engine. It then runs the report in the status window and, only when that window is accepted,
 * previews it, prints it or writes it as RTF. The dialogs member holds replaceable callbacks for
 * each window a run opens.
 */
#include "reports/report_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "company/helpers.h"
#include "report/preview_form.h"
#include "reports/print_mod_status.h"
#include "reports/report_dispatch.h"
#include "reports/report_output.h"
#include "reports/report_run.h"
#include "ui/command_runner.h"
#include "ui/db_lookup_combo.h"
#include "ui/window_placement.h"
#include "ui/field_binding.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/status_windows.h"
#include "ui/table_text.h"

namespace reports {

using company::reports::DatePreset;
using company::reports::kDatePresetNames;

namespace {

QString dateText(data::TDateTime date) { return ui::fromTable(data::DateToStr(date)); }

// A picker's date; nothing when it is empty or holds no date.
std::optional<data::TDateTime> dateOf(const QLineEdit& picker) {
  // Text made only of spaces counts as empty.
  const std::string text = company::Trim(ui::toTable(picker.text()));
  if (text.empty()) return std::nullopt;
  // Text that does not parse gives no date instead of letting the conversion error escape.
  try {
    return data::StrToDate(text);
  } catch (const data::ConvertError&) {
    return std::nullopt;
  }
}

QListWidget* checkList(QWidget* parent, const char* name, const QStringList& items) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  for (const QString& text : items) {
    auto* item = new QListWidgetItem(text, list);
    // Items can be checked but not selected, and every item starts checked.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  // The height fits every row exactly: rows of 18 px with two items give 36, plus both frame
  // widths, plus 2, so no scroll bar appears.
  list->setFixedHeight(list->sizeHintForRow(0) * static_cast<int>(items.size()) + 2 * list->frameWidth() + 2);
  return list;
}

// The row must be in range, because the item pointer is used without a check.
bool checked(const QListWidget& list, int row) { return list.item(row)->checkState() == Qt::Checked; }

template <class Widget>
Widget* named(Widget* widget, const char* name) {
  // Returns the same pointer, so a widget can be created, named and placed in one expression.
  widget->setObjectName(name);
  return widget;
}

}  // namespace

TFrmRptOptions::TFrmRptOptions(const company::Session& session, std::string selectedReportName, QWidget* owner)
    : QDialog(owner), session_(session), selectedReportName_(std::move(selectedReportName)),
      tables_(std::make_unique<company::reports::ReportTables>()) {
  setObjectName("FrmRptOptions");
  // today is a replaceable clock, and every date default and the run's date come from it.
  today = [] { return company::CurrentDate(); };
  // build must come first, because setDefaults, ArrangeOptionGroups and applyTerms all use the
  // widgets it creates.
  build();
  const ReportEntry* entry = FindReport(selectedReportName_, session_.Terms);
  // The && chain stops at the first table that fails to open and leaves opened_ false. With no
  // matching entry, only the base tables open.
  ui::RunCommand([&] {
    opened_ = tables_->Open(session_) && (!entry || !entry->invoices || tables_->OpenInvoices(session_)) &&
              (!entry || !entry->payments || tables_->OpenPayments(session_));
  });
  setWindowTitle(ui::fromTable(selectedReportName_) + " Options");
  // The dialog is as wide as its options need, and at least as its caption, the report's name.
  layout()->addItem(new QSpacerItem(ui::CaptionWidth(windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
  // If opening failed, the lookups get no table lists and no default keys.
  if (opened_) setDefaults();
  ArrangeOptionGroups();
  // Replaces build's titles for the client, cycle, activity, project and timekeeper groups with
  // the company's words; the date, status and subtitle titles stay as built.
  applyTerms();

  // Each dialogs callback can be replaced before a button is clicked; these are the defaults.
  dialogs.printer = [](QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  // An empty string means the user cancelled, and runTo then produces no output.
  dialogs.saveFile = [](QWidget* parent, const QString& initial) {
    QFileDialog dialog(parent, "Save Report To File", initial, "Rich Text File (*.rtf)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("rtf");
    dialog.selectFile(initial);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
  // Captures this to reach session_, so the dialog must outlive any call.
  dialogs.preview = [this](QWidget* parent, const QString& file) {
    report::TPreviewForm viewer(session_, parent, file);
    viewer.exec();
  };
  dialogs.askYes = [](QWidget* parent, const QString& question) {
    return ui::ShowMessage(parent, QMessageBox::Information, "Information", question,
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // Returns false when nothing opened the file, and offerFile reports that case.
  dialogs.openFile = [](const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
  dialogs.information = [](QWidget* parent, const QString& text) {
    ui::ShowMessage(parent, QMessageBox::Information, "Information", text);
  };
  dialogs.error = [](QWidget* parent, const QString& text) {
    ui::ShowMessage(parent, QMessageBox::Critical, "Error", text);
  };
}

TFrmRptOptions::~TFrmRptOptions() = default;

void TFrmRptOptions::build() {
  auto* layout = new QVBoxLayout(this);
  // Each box is added to the main layout as it is created, so creation order is the order shown.
  const auto group = [&](const char* name, const QString& title) {
    auto* box = named(new QGroupBox(title, this), name);
    layout->addWidget(box);
    return box;
  };
  // Fills a row with two lookups and a "to" label between them; both lookups stretch equally. The
  // grid is returned so the caller can add a second row.
  const auto range = [&](QGroupBox* box, ui::DbLookupCombo*& from, const char* fromName, ui::DbLookupCombo*& to,
                         const char* toName) {
    auto* grid = new QGridLayout(box);
    from = named(new ui::DbLookupCombo(box), fromName);
    to = named(new ui::DbLookupCombo(box), toName);
    grid->addWidget(from, 0, 0);
    grid->addWidget(new QLabel("to", box), 0, 1);
    grid->addWidget(to, 0, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return grid;
  };

  GrpBxClient = group("GrpBxClient", "Client Range");
  range(GrpBxClient, ClientEdit1, "ClientEdit1", ClientEdit2, "ClientEdit2")
      ->addWidget(CkBxInactives = named(new QCheckBox("Include Inactives", GrpBxClient), "CkBxInactives"), 1, 0);

  GrpBxCycle = group("GrpBxCycle", "Client Cycle");
  auto* cycles = new QHBoxLayout(GrpBxCycle);
  BegCycle = named(new QComboBox(GrpBxCycle), "BegCycle");
  EndCycle = named(new QComboBox(GrpBxCycle), "EndCycle");
  // Cycles run from 1 to 10 at index cycle - 1, which setDefaults and CurrentOptions rely on.
  for (int n = 1; n <= 10; ++n) {
    BegCycle->addItem(QString::number(n));
    EndCycle->addItem(QString::number(n));
  }
  cycles->addWidget(BegCycle);
  cycles->addWidget(new QLabel("to", GrpBxCycle));
  cycles->addWidget(EndCycle);
  cycles->addStretch();

  GrpBxActivity = group("GrpBxActivity", "Activity Range:");
  QGridLayout* activity = range(GrpBxActivity, ActivityEdit1, "ActivityEdit1", ActivityEdit2, "ActivityEdit2");
  activity->addWidget(LblActivity = named(new QLabel("Activity", GrpBxActivity), "LblActivity"), 1, 0);
  // Row 0 is Billable and row 1 is Expense; CurrentOptions reads them by index.
  activity->addWidget(CkListBxActTypes = checkList(GrpBxActivity, "CkListBxActTypes", {"Billable", "Expense"}), 2, 0);

  GrpBxProject = group("GrpBxProject", "Project Range:");
  range(GrpBxProject, ProjectEdit1, "ProjectEdit1", ProjectEdit2, "ProjectEdit2")
      ->addWidget(CkBxIncludeUnassigned =
                      named(new QCheckBox("Include Unassigned", GrpBxProject), "CkBxIncludeUnassigned"),
                  1, 0);

  GrpBxTimekeeper = group("GrpBxTimekeeper", "Timekeeper Range:");
  range(GrpBxTimekeeper, StaffEdit1, "StaffEdit1", StaffEdit2, "StaffEdit2");

  GrpBxDate = group("GrpBxDate", "Date Range:");
  auto* dates = new QHBoxLayout(GrpBxDate);
  CmBxDateRange = named(new QComboBox(GrpBxDate), "CmBxDateRange");
  // The item order must follow the DatePreset values, because preset() casts the current index.
  for (std::string_view name : kDatePresetNames) CmBxDateRange->addItem(QString::fromUtf8(name.data(), name.size()));
  DateSelect1 = named(new QLineEdit(GrpBxDate), "DateSelect1");
  DateSelect2 = named(new QLineEdit(GrpBxDate), "DateSelect2");
  for (QLineEdit* picker : {DateSelect1, DateSelect2})
    picker->setPlaceholderText(ui::fromTable(data::DefaultFormatSettings().shortDateFormat));
  dates->addWidget(CmBxDateRange);
  dates->addWidget(DateSelect1);
  dates->addWidget(new QLabel("to", GrpBxDate));
  dates->addWidget(DateSelect2);

  // Rows are pending, on hold, ready to bill and billed, in that order; CurrentOptions maps row i
  // to IncludeStatus[i].
  GrpBxSlips = group("GrpBxSlips", "Time Entries to Include by Status:");
  (new QVBoxLayout(GrpBxSlips))
      ->addWidget(CkListBxSlips = checkList(GrpBxSlips, "CkListBxSlips",
                                            {"Pending Time Entries", "On Hold Time Entries",
                                             "Ready-to-Bill Time Entries", "Billed Time Entries"}));

  GrpBxSubtitle = group("GrpBxSubtitle", "Report Subtitle");
  (new QVBoxLayout(GrpBxSubtitle))->addWidget(EdSubtitle = named(new QLineEdit(GrpBxSubtitle), "EdSubtitle"));

  LblStatus = named(new QLabel("There are no report options for this report.", this), "LblStatus");
  LblStatus->setAlignment(Qt::AlignCenter);
  LblStatus->hide();
  layout->addWidget(LblStatus);

  auto* buttons = new QHBoxLayout;
  BtnPreview = named(new QPushButton("Preview...", this), "BtnPreview");
  BtnPrint = named(new QPushButton("&Print...", this), "BtnPrint");
  BtnToFile = named(new QPushButton("To File...", this), "BtnToFile");
  BtnClose = named(new QPushButton("&Close", this), "BtnClose");
  for (QPushButton* button : {BtnPreview, BtnPrint, BtnToFile, BtnClose}) {
    // With no auto-default button, Enter in a field presses none of them.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  // A fixed size makes the dialog follow its layout's size hint, so hiding groups shrinks it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(BtnPreview, &QPushButton::clicked, this, [this] { BtnPrintClick(Output::Preview); });
  connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(Output::Print); });
  connect(BtnToFile, &QPushButton::clicked, this, [this] { BtnPrintClick(Output::ToFile); });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
  // activated fires only on a user's choice, not on setCurrentIndex, so DateSelect1Change's switch
  // to Custom does not loop back here.
  connect(CmBxDateRange, &QComboBox::activated, this, &TFrmRptOptions::CmBxDateRangeCloseUp);
  // Only typing emits textEdited, so the setText calls made by presets do not switch the preset to
  // Custom.
  for (QLineEdit* picker : {DateSelect1, DateSelect2})
    connect(picker, &QLineEdit::textEdited, this, &TFrmRptOptions::DateSelect1Change);
}

void TFrmRptOptions::setDefaults() {
  company::reports::ReportTables& t = *tables_;
  // DefaultOptions reads the open tables, which is why this runs only after they opened.
  const company::reports::ReportOptions defaults = company::reports::DefaultOptions(t);
  ClientEdit1->setList(&t.Client, "NUMBER", {{"NUMBER", "ID"}, {"NAME", "Name"}});
  ClientEdit2->setList(&t.Client, "NUMBER", {{"NUMBER", "ID"}, {"NAME", "Name"}});
  ActivityEdit1->setList(&t.Activity, "ACTIVITY", {{"ACTIVITY", "Code"}, {"DESC", "Description"}});
  ActivityEdit2->setList(&t.Activity, "ACTIVITY", {{"ACTIVITY", "Code"}, {"DESC", "Description"}});
  ProjectEdit1->setList(&t.Project, "PJ_CODE", {{"PJ_CODE", "Code"}, {"PJ_DESC", "Description"}});
  ProjectEdit2->setList(&t.Project, "PJ_CODE", {{"PJ_CODE", "Code"}, {"PJ_DESC", "Description"}});
  StaffEdit1->setList(&t.Staff, "EMPNUMBER", {{"EMPNUMBER", "ID"}, {"EMPNAME", "Name"}, {"SSN", "SSN"}});
  StaffEdit2->setList(&t.Staff, "EMPNUMBER", {{"EMPNUMBER", "ID"}, {"EMPNAME", "Name"}, {"SSN", "SSN"}});
  ClientEdit1->setKey(defaults.ClientFrom);
  ClientEdit2->setKey(defaults.ClientTo);
  ActivityEdit1->setKey(defaults.ActivityFrom);
  ActivityEdit2->setKey(defaults.ActivityTo);
  ProjectEdit1->setKey(defaults.ProjectFrom);
  ProjectEdit2->setKey(defaults.ProjectTo);
  StaffEdit1->setKey(defaults.StaffFrom);
  StaffEdit2->setKey(defaults.StaffTo);
  // Cycles are 1-based, so a default of 1 selects index 0.
  BegCycle->setCurrentIndex(defaults.CycleFrom - 1);
  EndCycle->setCurrentIndex(defaults.CycleTo - 1);
  CkBxInactives->setChecked(defaults.IncludeInactives);
  CkBxIncludeUnassigned->setChecked(defaults.IncludeUnassigned);
  // With the All preset both pickers are left empty; no date text is set here.
  CmBxDateRange->setCurrentIndex(static_cast<int>(DatePreset::All));
}

void TFrmRptOptions::ArrangeOptionGroups() {
  const unsigned groups = OptionGroupsFor(selectedReportName_, session_.Terms);
  const std::pair<QGroupBox*, unsigned> shown[] = {
      {GrpBxClient, ClientRangeGroup},     {GrpBxCycle, CycleGroup},          {GrpBxActivity, ActivityRangeGroup},
      {GrpBxProject, ProjectRangeGroup},   {GrpBxTimekeeper, TimekeeperRangeGroup}, {GrpBxDate, DateRangeGroup},
      {GrpBxSlips, SlipStatusGroup},       {GrpBxSubtitle, SubtitleGroup},
  };
  // A group shows when its flag is in the mask; for example, 129 (client range plus subtitle)
  // shows two boxes.
  for (const auto& [box, flag] : shown) box->setVisible((groups & flag) != 0);
  // A mask of 0, as for the Time Entry Worksheet, hides every group and shows the no-options
  // label.
  LblStatus->setVisible(groups == 0);
  const ReportEntry* entry = FindReport(selectedReportName_, session_.Terms);
  // This subtitle has no " through ", so UpdateSubtitleDates keeps it when dates change.
  if (entry && entry->agingSubtitle) EdSubtitle->setText("Aging as of " + dateText(today()));
  // Refits the fixed-size dialog after the visibility changes.
  adjustSize();
}

void TFrmRptOptions::applyTerms() {
  const company::Terminology& terms = session_.Terms;
  const auto word = [](const std::string& w) { return ui::fromTable(w); };
  GrpBxClient->setTitle(word(terms.TermClient) + " Range:");
  for (ui::DbLookupCombo* lookup : {ClientEdit1, ClientEdit2}) lookup->setToolTip(word(terms.TermClient) + " Lookup");
  GrpBxCycle->setTitle(word(terms.TermClient) + " Cycle:");
  CkBxInactives->setToolTip("Check to include inactive " + word(terms.TermClients));
  GrpBxActivity->setTitle(word(terms.TermActivity) + " Range:");
  for (ui::DbLookupCombo* lookup : {ActivityEdit1, ActivityEdit2})
    lookup->setToolTip(word(terms.TermActivity) + " Lookup");
  LblActivity->setText(word(terms.TermActivity));
  GrpBxProject->setTitle(word(terms.TermProject) + " Range:");
  for (ui::DbLookupCombo* lookup : {ProjectEdit1, ProjectEdit2}) lookup->setToolTip("Select " + word(terms.TermProject));
  GrpBxTimekeeper->setTitle(word(terms.TermTimekeeper) + " Range:");
  for (ui::DbLookupCombo* lookup : {StaffEdit1, StaffEdit2})
    lookup->setToolTip("Select " + word(terms.TermTimekeeper));
}

DatePreset TFrmRptOptions::preset() const { return static_cast<DatePreset>(CmBxDateRange->currentIndex()); }

void TFrmRptOptions::CmBxDateRangeCloseUp() {
  // When PresetRange gives no range, All clears the pickers and any other preset keeps or fills
  // the user's dates.
  const auto range = company::reports::PresetRange(preset(), today());
  // No picker signal fires while the pickers are filled here.
  const QSignalBlocker block1(DateSelect1), block2(DateSelect2);
  if (range) {
    DateSelect1->setText(dateText(range->first));
    DateSelect2->setText(dateText(range->second));
  } else if (preset() == DatePreset::All) {
    DateSelect1->clear();
    DateSelect2->clear();
  } else {  // the user's own range: an empty picker starts at today
    for (QLineEdit* picker : {DateSelect1, DateSelect2})
      picker->setText(dateText(dateOf(*picker).value_or(std::floor(today()))));
  }
  UpdateSubtitleDates();
}

void TFrmRptOptions::DateSelect1Change() {
  CmBxDateRange->setCurrentIndex(static_cast<int>(DatePreset::Custom));
  UpdateSubtitleDates();
}

void TFrmRptOptions::UpdateSubtitleDates() {
  // A subtitle the user typed stays.
  if (!EdSubtitle->text().isEmpty() && !EdSubtitle->text().contains(" through ")) return;
  // Otherwise the subtitle is the two picker texts joined by " through ", which marks it as
  // generated so later changes can replace it.
  if (preset() == DatePreset::All)
    EdSubtitle->clear();
  else
    EdSubtitle->setText(DateSelect1->text() + " through " + DateSelect2->text());
}

company::reports::ReportOptions TFrmRptOptions::CurrentOptions(data::TDateTime now) const {
  company::reports::ReportOptions o;
  o.ClientFrom = ClientEdit1->key();
  o.ClientTo = ClientEdit2->key();
  // Turns the combo index back into a 1-based cycle.
  o.CycleFrom = BegCycle->currentIndex() + 1;
  o.CycleTo = EndCycle->currentIndex() + 1;
  o.IncludeInactives = CkBxInactives->isChecked();
  o.ActivityFrom = ActivityEdit1->key();
  o.ActivityTo = ActivityEdit2->key();
  o.IncludeBillable = checked(*CkListBxActTypes, 0);
  o.IncludeExpense = checked(*CkListBxActTypes, 1);
  o.ProjectFrom = ProjectEdit1->key();
  o.ProjectTo = ProjectEdit2->key();
  o.IncludeUnassigned = CkBxIncludeUnassigned->isChecked();
  o.StaffFrom = StaffEdit1->key();
  o.StaffTo = StaffEdit2->key();
  for (int i = 0; i < 4; ++i) o.IncludeStatus[static_cast<std::size_t>(i)] = checked(*CkListBxSlips, i);
  // Dates are whole days: now is floored before it fills any missing picker.
  now = std::floor(now);
  if (preset() == DatePreset::All) {
    // For All, AllDatesRange decides the span and the picker texts are ignored.
    std::tie(o.StartDate, o.EndDate) = company::reports::AllDatesRange(now);
  } else {
    // An empty or unreadable picker falls back to today, so a half-filled custom range still runs.
    o.StartDate = dateOf(*DateSelect1).value_or(now);
    o.EndDate = dateOf(*DateSelect2).value_or(now);
  }
  o.Subtitle = ui::toTable(EdSubtitle->text());
  return o;
}

void TFrmRptOptions::BtnPrintClick(Output output) {
  // Removing the preview file before and after the run leaves no earlier pages to reuse and no
  // file behind, even when runTo returns early.
  const QString reportFile = report::TPreviewForm::PreviewFileName(session_);
  QFile::remove(reportFile);
  runTo(output);
  QFile::remove(reportFile);
}

void TFrmRptOptions::runTo(Output output) {
  // One clock reading feeds both the options and run.today, so the two agree.
  const data::TDateTime now = today();
  QString target;
  if (output == Output::Print) {
    // The printer is created once and kept, so the print dialog's choices carry over to the next
    // Print.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Cancelling the print dialog, or the save dialog below, returns before anything runs.
    if (!dialogs.printer(this, *printer_)) return;
  } else if (output == Output::ToFile) {
    target = dialogs.saveFile(this, ui::fromPath(session_.CompanyFolder / "Report.rtf"));
    if (target.isEmpty()) return;
  }
  const QString reportFile = report::TPreviewForm::PreviewFileName(session_);
  // Options are read once here, so later edits in the dialog do not affect this run.
  ReportRun run(session_, *tables_, CurrentOptions(now));
  run.SelectedReportName = selectedReportName_;
  run.today = std::floor(now);
  ReportSpooler engine(ui::toPath(reportFile));
  engine.Title = "Morvane";
  engine.StatusFormat = output == Output::Print ? "Printing Page %p" : "Printing page %p";
  // Only file output gets explicit margins; preview and print use the default Margins.
  engine.margins = output == Output::ToFile ? report::Margins{0.25, 0.5, 0.25, 0.5} : report::Margins{};
  if (output == Output::Print) engine.Printer = printer_.get();
  // Dispatch must come before the status window, which executes whatever handlers it set.
  DispatchReport(run, engine);
  TFrmPrintModStatus status(engine, this);
  // Anything but Accepted, whether a cancel, a failed run or a closed window, ends here with no
  // output.
  if (status.exec() != QDialog::Accepted) return;
  // Errors from previewing, printing or writing are shown in the error dialog instead of leaving
  // the button's slot.
  try {
    switch (output) {
      case Output::Preview: dialogs.preview(this, reportFile); break;
      case Output::Print: PrintReport(ui::toPath(reportFile), *printer_); break;
      case Output::ToFile:
        // The RTF is written from the spooled file, and the user is then offered to open it.
        WriteReportRtf(ui::toPath(reportFile), ui::toPath(target));
        offerFile(target);
        break;
    }
  } catch (const std::exception& error) {
    dialogs.error(this, QString::fromStdString(error.what()));
  }
}

void TFrmRptOptions::offerFile(const QString& file) {
  // Waits about 300 ms while still handling messages before the question appears.
  ui::DelayWithMessages(300);
  if (!dialogs.askYes(this, "A report file has been created - (" + file + ").  Do you wish to load file now?")) return;
  // A false return from openFile, meaning nothing opened the file, gets an information message
  // instead.
  if (!dialogs.openFile(file))
    dialogs.information(this, "A windows default application has not been defined for this document type.");
}

}  // namespace reports

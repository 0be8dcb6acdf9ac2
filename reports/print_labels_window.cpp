/*
 * A dialog over the label queue. It opens the queue and setup tables, shows the queue in a grid
 * whose Print column toggles on one click, and edits paper, sheet geometry, envelope offsets and
 * fonts. form() reads every widget into a LabelForm and showForm() writes one back. Each list or
 * orientation change reads the form, lets a helper rewrite it, and shows it again, while shell_
 * keeps the sheet geometry between changes. Printing posts any pending grid edit, reads the marked
 * rows through a second handle on the queue, and builds a label or envelope run from the visible
 * tab. It then executes the run and saves the settings.
 */
#include "reports/print_labels_window.h"

#include <QApplication>
#include <QFontDialog>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>
#include <tuple>

#include "company/catalogue.h"
#include "company/settings.h"
#include "report/report_system.h"
#include "reports/label_record_dialog.h"
#include "reports/label_runs.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/message_box.h"
#include "ui/settings_writes.h"
#include "ui/table_text.h"
#include "ui_print_labels_window.h"

namespace reports {

namespace {

// The INCLUDE column is put first in the grid; a click in it toggles the row's mark.
constexpr int kPrintColumn = 0;

// Repaints and timers while the queue is walked, but no user input: no command starts inside another.
void LetMessagesThrough() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

QString Text(const std::string& s) { return QString::fromStdString(s); }
std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

TFrmPrintLabels::TFrmPrintLabels(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::TFrmPrintLabels>()) {
  ui_->setupUi(this);
  // Removal goes ahead only on Yes; No and Cancel both leave the queue as it is.
  dialogs.confirm = [](QWidget* p, const QString& text) {
    return ui::ShowMessage(p, QMessageBox::Question, "Confirm", text,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  };
  dialogs.chooseFont = [](QWidget* p, const company::FontChoice& font) -> std::optional<company::FontChoice> {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, QFont(Text(font.name), font.size), p, "Font");
    if (!ok) return std::nullopt;
    // A font given in pixels has no point size: the size stays.
    return company::FontChoice{Text(chosen.family()), chosen.pointSize() > 0 ? chosen.pointSize() : font.size};
  };
  dialogs.editRecord = [this](QWidget* p) { LabelRecordDialog(labels_, p).exec(); };

  for (const company::PaperChoice& paper : company::PaperChoices()) ui_->PaperSize->addItem(Text(paper.item));
  for (const std::string& type : LabelTypes()) ui_->CmBxLabelType->addItem(Text(type));
  // Keys on these two lists are filtered, and leaving any of the ten edits checks its number.
  for (QWidget* list : {static_cast<QWidget*>(ui_->PaperSize), static_cast<QWidget*>(ui_->CmBxLabelType)})
    list->installEventFilter(this);
  for (QLineEdit* edit : {ui_->LeftM, ui_->TopM, ui_->SpaceH, ui_->SpaceV, ui_->Columns, ui_->Rows, ui_->DelFromLeft,
                          ui_->DelFromTop, ui_->ReturnFromLeft, ui_->ReturnFromTop})
    edit->installEventFilter(this);

  connect(ui_->BtnSelectAll, &QPushButton::clicked, this, [this] { BtnSelectAllClick(true); });
  connect(ui_->BtnUnMarkAll, &QPushButton::clicked, this, [this] { BtnSelectAllClick(false); });
  connect(ui_->BtnRemoveAll, &QPushButton::clicked, this, &TFrmPrintLabels::BtnRemoveAllClick);
  connect(ui_->BtnEdit, &QPushButton::clicked, this, [this] { dialogs.editRecord(this); });
  connect(ui_->wwDBGrid1->view(), &QAbstractItemView::doubleClicked, this, [this] { dialogs.editRecord(this); });
  connect(ui_->wwDBGrid1->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.column() == kPrintColumn) toggleMark(index.row());
  });
  // activated fires only on a user's choice, so the setCurrentIndex calls in showForm do not rerun
  // these handlers.
  connect(ui_->CmBxLabelType, &QComboBox::activated, this, &TFrmPrintLabels::CmBxLabelTypeCloseUp);
  connect(ui_->PaperSize, &QComboBox::activated, this, &TFrmPrintLabels::PaperSizeCloseUp);
  connect(ui_->RdTall, &QRadioButton::clicked, this, [this] { RdTallClick(false); });
  connect(ui_->RdWide, &QRadioButton::clicked, this, [this] { RdTallClick(true); });
  connect(ui_->Button9, &QPushButton::clicked, this, [this] { chooseFont(&company::LabelForm::labelFont); });
  connect(ui_->Button7, &QPushButton::clicked, this, [this] { chooseFont(&company::LabelForm::deliveryFont); });
  connect(ui_->Button8, &QPushButton::clicked, this, [this] { chooseFont(&company::LabelForm::returnFont); });
  connect(ui_->BtnPrint, &QPushButton::clicked, this, &TFrmPrintLabels::BtnPrintClick);
  connect(ui_->Button6, &QPushButton::clicked, this, &QDialog::accept);

  company::Session& session = host_.session();
  // The flag is cleared first so that an earlier window's failure does not carry over.
  session.FormOpenFailed = false;
  // Either opener reports its own failure; the window then does nothing.
  opened_ = company::OpenLabelsTable(session, labels_) && company::OpenSetupTable(session, setup_);
  if (!opened_) {
    session.FormOpenFailed = true;
    // On failure, the grid and the settings stay unset, and showEvent closes the window.
    return;
  }
  // The queue shows in ID order.
  labels_.SetIndexName("NUMBER");
  // As wide as the queued values need, the address on one line.
  std::vector<ui::GridColumn> columns;
  for (const auto& [field, title, chars] : {std::tuple{"INCLUDE", "Print", 0}, std::tuple{"NUMBER", "ID", 10},
                                            std::tuple{"NAME", "Name", 24}, std::tuple{"CONTACT", "Contact", 16},
                                            std::tuple{"ADDRESS", "Address", 0}}) {
    ui::GridColumn& column = columns.emplace_back();
    column.field = field;
    column.title = title;
    column.chars = chars;
  }
  columns[kPrintColumn].width = 40;
  columns[kPrintColumn].checkBox = columns[kPrintColumn].readOnly = true;  // one click toggles it
  columns.back().memoText = true;
  // Measuring walks labels_, leaving it at Eof or at the 500th row, so the table is moved back to
  // its first row before the grid takes it.
  fitQueueColumns(columns);
  labels_.First();
  ui_->wwDBGrid1->setDataSet(&labels_);
  ui_->wwDBGrid1->setColumns(std::move(columns));
  // The label box of a custom size until a sheet type is chosen (a custom size never sets it).
  shell_.LabelWidth = 3.375;
  shell_.LabelHeight = 2.5;
  LoadLabelSettings();
  UpdateQueueButtons();
}

TFrmPrintLabels::~TFrmPrintLabels() = default;

void TFrmPrintLabels::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The reject is posted, so it runs after the show has finished.
  if (!opened_) QTimer::singleShot(0, this, &QDialog::reject);
}

// Each column's longest queued value, so that all show whole, not only those of the rows in
// sight at the opening. A queue is short; a long one is measured by its first rows.
void TFrmPrintLabels::fitQueueColumns(std::vector<ui::GridColumn>& columns) {
  // At most 500 rows are measured.
  constexpr int kMostRows = 500;
  const QFontMetrics metrics = ui_->wwDBGrid1->view()->fontMetrics();
  int rows = 0;
  for (labels_.First(); !labels_.Eof() && rows < kMostRows; labels_.Next(), ++rows)
    for (ui::GridColumn& column : columns) {
      if (column.checkBox) continue;
      const data::Field& field = labels_.FieldByName(column.field);
      const QString text = column.memoText ? ui::MemoOnOneLine(field) : ui::fromTable(field.GetText());
      // The widest text seen, by horizontal advance, becomes the column's sample.
      if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(column.sample)) column.sample = text;
    }
}

company::LabelForm TFrmPrintLabels::form() const {
  // Fonts are not held by any widget, so they come from fonts_. Every numeric edit is passed on as
  // its text, whether or not it reads as a number.
  company::LabelForm f = fonts_;
  f.paperSize = Text(ui_->PaperSize->currentText());
  f.width = ui::toTable(ui_->Width->text());
  f.height = ui::toTable(ui_->Height->text());
  f.tall = ui_->RdTall->isChecked();
  f.wide = ui_->RdWide->isChecked();
  f.labelType = Text(ui_->CmBxLabelType->currentText());
  f.marginLeft = ui::toTable(ui_->LeftM->text());
  f.marginTop = ui::toTable(ui_->TopM->text());
  f.spacingH = ui::toTable(ui_->SpaceH->text());
  f.spacingV = ui::toTable(ui_->SpaceV->text());
  f.columns = ui::toTable(ui_->Columns->text());
  f.rows = ui::toTable(ui_->Rows->text());
  f.dontPrintReturn = ui_->CkBxDontPrint->isChecked();
  f.delFromLeft = ui::toTable(ui_->DelFromLeft->text());
  f.delFromTop = ui::toTable(ui_->DelFromTop->text());
  f.returnFromLeft = ui::toTable(ui_->ReturnFromLeft->text());
  f.returnFromTop = ui::toTable(ui_->ReturnFromTop->text());
  return f;
}

void TFrmPrintLabels::showForm(const company::LabelForm& f) {
  fonts_.labelFont = f.labelFont;
  fonts_.deliveryFont = f.deliveryFont;
  fonts_.returnFont = f.returnFont;
  // A stored name the lists do not hold shows their first item.
  ui_->PaperSize->setCurrentIndex(std::max(0, ui_->PaperSize->findText(Text(f.paperSize))));
  ui_->CmBxLabelType->setCurrentIndex(std::max(0, ui_->CmBxLabelType->findText(Text(f.labelType))));
  ui_->Width->setText(ui::fromTable(f.width));
  ui_->Height->setText(ui::fromTable(f.height));
  ui_->RdTall->setChecked(f.tall);
  ui_->RdWide->setChecked(f.wide);
  // RdTallClick needs the orientation shown before a click, which the buttons no longer hold once
  // clicked.
  wideShown_ = f.wide;
  ui_->LeftM->setText(ui::fromTable(f.marginLeft));
  ui_->TopM->setText(ui::fromTable(f.marginTop));
  ui_->SpaceH->setText(ui::fromTable(f.spacingH));
  ui_->SpaceV->setText(ui::fromTable(f.spacingV));
  ui_->Columns->setText(ui::fromTable(f.columns));
  ui_->Rows->setText(ui::fromTable(f.rows));
  ui_->CkBxDontPrint->setChecked(f.dontPrintReturn);
  ui_->DelFromLeft->setText(ui::fromTable(f.delFromLeft));
  ui_->DelFromTop->setText(ui::fromTable(f.delFromTop));
  ui_->ReturnFromLeft->setText(ui::fromTable(f.returnFromLeft));
  ui_->ReturnFromTop->setText(ui::fromTable(f.returnFromTop));
}

void TFrmPrintLabels::LoadLabelSettings() {
  company::LabelForm f = company::ReadLabelForm(company::SettingsFile(host_.session()));
  const std::vector<std::string> types = LabelTypes();
  // A stored type that is not offered falls back to the default sheet.
  if (std::find(types.begin(), types.end(), f.labelType) == types.end()) f.labelType = report::kDefaultLabelSheet;
  // A custom size keeps the six stored values; a sheet type writes its own.
  if (f.labelType != company::kCustomLabelSize) ApplyLabelType(f, shell_, f.labelType);
  showForm(f);
}

void TFrmPrintLabels::SaveLabelSettings() {
  const company::LabelForm f = form();
  ui::WriteSettingsNoThrow([&] {
    ini::IniFile settings = company::SettingsFile(host_.session());
    company::WriteLabelForm(settings, f);
  });
}

void TFrmPrintLabels::UpdateQueueButtons() {
  // Mark, unmark and remove are enabled only while the queue has rows.
  const bool rows = !labels_.IsEmpty();
  for (QPushButton* button : {ui_->BtnSelectAll, ui_->BtnUnMarkAll, ui_->BtnRemoveAll}) button->setEnabled(rows);
}

void TFrmPrintLabels::toggleMark(int row) {
  // The clicked row is made current first, so that Edit and Post change that row.
  ui_->wwDBGrid1->model()->setCurrentRow(row);
  if (labels_.IsEmpty()) return;
  ui::RunCommand([this] {
    labels_.Edit();
    data::Field& include = labels_.FieldByName("INCLUDE");
    include.SetAsBoolean(!include.AsBoolean());
    labels_.Post();
  });
}

void TFrmPrintLabels::BtnSelectAllClick(bool include) {
  ui::RunCommand([&] { company::MarkAllRows(labels_, include, LetMessagesThrough); }, true);
}

void TFrmPrintLabels::BtnRemoveAllClick() {
  if (dialogs.confirm(this, "This option will delete all records from the label queue.  Continue?") !=
      QMessageBox::Yes)
    return;
  ui::RunCommand([&] { company::RemoveAllRows(labels_, LetMessagesThrough); }, true);
}

void TFrmPrintLabels::CmBxLabelTypeCloseUp() {
  company::LabelForm f = form();
  // For a sheet type, the form and shell_ take its geometry. For the custom size, the edits show
  // whatever geometry shell_ holds: the last sheet's, or the edits last copied in by a run.
  ApplyLabelType(f, shell_, f.labelType);
  showForm(f);
}

void TFrmPrintLabels::PaperSizeCloseUp() {
  company::LabelForm f = form();
  // ChoosePaper rewrites the form's paper fields for the chosen item; showForm then shows them.
  company::ChoosePaper(f, f.paperSize);
  showForm(f);
}

void TFrmPrintLabels::RdTallClick(bool wide) {
  company::LabelForm f = form();
  // The buttons have moved already: the swap goes from the orientation shown before.
  f.wide = wideShown_;
  f.tall = !wideShown_;
  company::SetWide(f, wide);
  showForm(f);
}

void TFrmPrintLabels::chooseFont(company::FontChoice company::LabelForm::*font) {
  // A cancelled dialog returns nothing, and the font stays.
  if (const auto chosen = dialogs.chooseFont(this, fonts_.*font)) fonts_.*font = *chosen;
}

bool TFrmPrintLabels::checkNumber(QLineEdit* edit) {
  const std::string text = ui::toTable(edit->text());
  // Columns and Rows must read as whole counts above zero; the other edits take any text
  // ReadNumber accepts.
  const bool count = edit == ui_->Columns || edit == ui_->Rows;
  const std::optional<int> whole = company::ReadCount(text);
  if (count ? whole && *whole > 0 : company::ReadNumber(text).has_value()) return true;
  // checking_ stays set while the warning is up, so the focus the message box takes does not check
  // the edit again.
  checking_ = true;
  dialogs.warning(this, "Invalid Value.  Please enter a numerical value.");
  edit->clear();
  checking_ = false;
  // Back to the edit once the focus has finished moving away.
  QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
  return false;
}

bool TFrmPrintLabels::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->CmBxLabelType || watched == ui_->PaperSize) {
    auto* list = static_cast<QComboBox*>(watched);
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // On the type list, Escape or Ctrl+Z opens the list, and the key goes no further.
      if (list == ui_->CmBxLabelType &&
          (key->key() == Qt::Key_Escape || (key->key() == Qt::Key_Z && key->modifiers() & Qt::ControlModifier))) {
        list->showPopup();
        return true;
      }
      // A choice is made only through the opened list and its close-up.
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) return true;
    }
    return false;
  }
  // Only the ten edits reach this point, because the two lists always return above.
  if (event->type() == QEvent::FocusOut && !checking_) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // A box or a window switch takes the focus for a moment: the edit is not left.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      checkNumber(static_cast<QLineEdit*>(watched));
  }
  return false;
}

void TFrmPrintLabels::BtnPrintClick() {
  if (!opened_) return;
  // Any pending grid edit is posted first, so the rows read through temp include it. A failed post
  // stops the print.
  if (!ui::RunCommand([this] {
        if (labels_.State() == data::DataSetState::Edit || labels_.State() == data::DataSetState::Insert)
          labels_.Post();
      }))
    return;
  const company::LabelForm f = form();
  // The visible tab decides between envelopes and labels; offsets are checked only for envelopes.
  const bool envelopes = ui_->PageControl1->currentWidget() == ui_->TabEnvelopes;
  std::optional<company::EnvelopeOffsets> offsets;
  if (envelopes && !(offsets = company::EnvelopeOffsetsOfForm(f))) {
    dialogs.warning(this, "Invalid Value in Envelope settings.");
    return;
  }
  qn::TQnTable temp("TblLabelsTemp");
  if (!company::OpenLabelsTable(host_.session(), temp)) return;
  std::vector<company::QueueRow> rows;
  if (!ui::RunCommand([&] { rows = company::MarkedRows(temp); })) return;
  // With nothing marked there is no run, and the settings are not saved.
  if (rows.empty()) {
    dialogs.information(this, "No queued label is marked to print.");
    return;
  }

  labels_.DisableControls();
  // Grid controls come back on at every return from here on, whether the run fails or finishes.
  struct Resume {
    qn::TQnTable& labels;
    ~Resume() { labels.EnableControls(); }
  } resume{labels_};
  report::TReportSystem system(host_.session());
  system.dialogs.information = dialogs.information;
  system.Title = "Vevi & Rizidar";
  // The paper goes onto the run before the run is set up.
  ApplyPaperSize(system, f);
  if (!ui::RunCommand([&] {
        if (envelopes)
          SetUpEnvelopeRun(system, f, *offsets, std::move(rows), company::ReturnAddressLines(setup_));
        else
          SetUpLabelRun(system, shell_, f, std::move(rows));
      }))
    return;
  // The optional hook sees the fully built run just before it executes.
  if (dialogs.prepareRun) dialogs.prepareRun(system);
  system.Execute(this);
  // Settings are saved only after a run has executed; every earlier return leaves them unsaved.
  SaveLabelSettings();
}

}  // namespace reports

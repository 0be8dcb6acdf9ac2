/*
 * A modal list for picking a client, project, timekeeper or activity, with a grid and a search box
 * bound to the list's own table. The constructor opens the table of the kind and fills the sort
 * box from the kind's list description; if the open fails, only Cancel works. On show it restores
 * the saved placement, picks the sort matching the caller's index and moves to the caller's
 * record. PickNearMatch runs the list and, on OK, moves the caller's table to the chosen record by
 * bookmark.
 */
#include "timeentry/near_match_window.h"

#include <QShowEvent>
#include <algorithm>
#include <QTableView>

#include "company/catalogue.h"
#include "engine/storage/text.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/table_text.h"
#include "ui/window_placement.h"
#include "ui_near_match_window.h"

namespace timeentry {

namespace {

// Opens the table for the kind; a value outside the four kinds gives false.
bool OpenListTable(const company::Session& session, company::NearMatchKind kind, qn::TQnTable& table) {
  switch (kind) {
    case company::NearMatchKind::Client:
      return company::OpenClientTable(session, table);
    case company::NearMatchKind::Project:
      return company::OpenProjectTable(session, table);
    case company::NearMatchKind::Staff:
      return company::OpenStaffTable(session, table);
    case company::NearMatchKind::Activity:
      return company::OpenActivityTable(session, table);
  }
  return false;
}

}  // namespace

NearMatchWindow::NearMatchWindow(company::Session& session, company::NearMatchKind kind, QWidget* parent)
    : QDialog(parent),
      form_(std::make_unique<Ui::NearMatchWindow>()),
      list_(company::NearMatchListOf(kind, session.Terms)),
      table_(list_.entry.substr(3)) {
  form_->setupUi(this);
  setObjectName(ui::fromTable(list_.entry));
  setSizeGripEnabled(true);
  placement_ = std::make_unique<ui::TPOAPlace>(this);
  ui::UseSettingsFile(*placement_, session);
  connect(form_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(form_->UpDown1Up, &QToolButton::clicked, this, [this] { UpDown1Click(false); });
  connect(form_->UpDown1Down, &QToolButton::clicked, this, [this] { UpDown1Click(true); });
  connect(form_->DBGrid1->view(), &QTableView::doubleClicked, this, &NearMatchWindow::DBGrid1DblClick);

  // FormOpenFailed is cleared before the open and set after it, so it reports only this list's
  // open.
  session.FormOpenFailed = false;
  ui::RunCommand([&] { opened_ = OpenListTable(session, kind, table_); });
  session.FormOpenFailed = !opened_;
  setWindowTitle(ui::fromTable(list_.caption));
  // The sort box is filled even when the open failed.
  for (const company::NearMatchSort& sort : list_.sorts) form_->CmBxSort->addItem(ui::fromTable(sort.text));
  if (!opened_) {
    // An empty list the user can only cancel.
    form_->BtnOk->setEnabled(false);
    return;
  }
  form_->EdSearch->setDataSet(&table_);
  form_->DBGrid1->setDataSet(&table_);
  connect(form_->CmBxSort, &QComboBox::activated, this, &NearMatchWindow::CmBxSortChange);
}

NearMatchWindow::~NearMatchWindow() {
  // The placement is saved only for a list that opened.
  if (opened_) ui::SavePlacementNoThrow(*placement_);
  // The controls go before the table they are bound to.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void NearMatchWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only shows the program asks for restore the placement and reposition; a show sent by the
  // window system leaves the list as the user left it.
  if (!opened_ || event->spontaneous()) return;
  placement_->RestorePlacement();
  // The sort entry follows the caller's index name, or an empty name when there is no caller.
  const int entry = list_.SortEntryForTag(link_ ? link_->IndexName() : std::string());
  form_->CmBxSort->setCurrentIndex(entry);
  CmBxSortChange(entry);
  if (link_ && link_->Active() && !link_->IsEmpty()) {
    try {
      table_.GotoBookmark(link_->GetBookmark());
    } catch (const std::exception&) {
      // The caller's record is not in the list (deleted meanwhile): the list stays on its first.
    }
  }
}

void NearMatchWindow::CmBxSortChange(int entry) {
  // Entries outside the sort list are ignored.
  if (entry < 0 || entry >= static_cast<int>(list_.sorts.size())) return;
  // The grid is unbound while the index changes and its columns are rebuilt, then bound again.
  form_->DBGrid1->setDataSet(nullptr);
  const company::NearMatchSort& sort = list_.sorts[static_cast<std::size_t>(entry)];
  table_.SetIndexName(sort.tag);
  form_->EdSearch->setUpperCase(sort.upperCase);
  std::vector<ui::GridColumn> columns;
  const QFontMetrics metrics = form_->DBGrid1->view()->fontMetrics();
  for (const company::NearMatchColumn& column : list_.ColumnsSortedBy(entry)) {
    ui::GridColumn shown;
    shown.field = column.field;
    shown.title = ui::fromTable(column.title);
    shown.readOnly = true;
    // As wide as its title or 30 characters of its field, whichever is more.
    const int characters = std::min(table_.FieldByName(column.field).Size(), 30);
    shown.width = std::max(metrics.horizontalAdvance(shown.title), characters * metrics.averageCharWidth()) + 16;
    columns.push_back(std::move(shown));
  }
  form_->DBGrid1->setDataSet(&table_);
  form_->DBGrid1->setColumns(std::move(columns));
}

void NearMatchWindow::UpDown1Click(bool down) {
  if (down)
    table_.Next();
  else
    table_.Prior();
  // The search box shows the current record's value of the field named like the index; when no
  // field has that name, the box is left alone.
  if (data::Field* field = table_.FindField(table_.IndexName()))
    form_->EdSearch->setText(ui::fromTable(qn::RTrim(field->AsString())));
}

void NearMatchWindow::DBGrid1DblClick() {
  // A double click on an empty list does nothing.
  if (!table_.IsEmpty()) accept();
}

bool PickNearMatch(company::Session& session, company::NearMatchKind kind, qn::TQnTable& caller, QWidget* parent) {
  NearMatchWindow list(session, kind, parent);
  list.setLink(&caller);
  // True only when the user accepted a record and the caller's table could move to it.
  if (list.exec() != QDialog::Accepted || list.table().IsEmpty()) return false;
  try {
    caller.GotoBookmark(list.table().GetBookmark());
  } catch (const std::exception&) {
    return false;  // the caller's range or filter hides the record: it stays where it was
  }
  return true;
}

}  // namespace timeentry

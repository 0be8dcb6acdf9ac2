/*
 * Shared helpers for dialogs that edit one table. pending() decides whether the table holds an
 * unposted edit or insert, and posting, cancelling and releasing act only then. OpenDialogTable
 * and PostPending turn a thrown std::exception into a warning box and a false result, so nothing
 * escapes to the caller. TableDialog owns the table and an optional placement, which is restored
 * in showEvent and saved in the destructor before the table is released.
 */
#include "shell/dialog_tables.h"

#include <QWidget>

#include "company/settings.h"
#include "engine/storage/runtime.h"
#include "shell/message_boxes.h"
#include "ui/window_placement.h"

namespace shell {

namespace {

bool pending(qn::TQnTable& table) {
  // An inactive table counts as having nothing pending, so Post or Cancel is never called on a
  // closed table.
  return table.Active() && (table.State() == data::DataSetState::Edit || table.State() == data::DataSetState::Insert);
}

}  // namespace

bool OpenDialogTable(QWidget* dialog, const TableOpener& open, const company::Session& session, qn::TQnTable& table) {
  try {
    return open(session, table);
  } catch (const std::exception& error) {
    qn::ErrorCode = 0;
    Warning(dialog, error.what());
    return false;
  }
}

bool PostPending(QWidget* dialog, qn::TQnTable& table) {
  // With nothing to post the result is success, so Ok closes a dialog whose record was never
  // edited.
  if (!pending(table)) return true;
  try {
    table.Post();
    return true;
  } catch (const std::exception& error) {
    qn::ErrorCode = 0;
    Warning(dialog, error.what());
    return false;
  }
}

TableDialog::TableDialog(const char* objectName, const char* tableName, const company::Session& session, bool placed,
                         QWidget* parent)
    : QDialog(parent), table_(tableName) {
  setObjectName(objectName);  // the form's setup keeps it
  if (placed) placement_ = MakePlacement(this, session);
}

TableDialog::~TableDialog() {
  if (placement_) ui::SavePlacementNoThrow(*placement_);
  ReleaseTable(this, table_);
}

void TableDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (placement_) placement_->RestorePlacement();
}

void CancelPending(qn::TQnTable& table) {
  if (pending(table)) table.Cancel();
}

std::unique_ptr<ui::TPOAPlace> MakePlacement(QWidget* dialog, const company::Session& session) {
  auto placement = std::make_unique<ui::TPOAPlace>(dialog);
  placement->IniFileName = company::SettingsFile(session).FileName();
  return placement;
}

void ReleaseTable(QWidget* dialog, qn::TQnTable& table) {
  CancelPending(table);
  table.Close();
  // Direct children are deleted here while table_ still exists; left to QObject's destructor, they
  // would be deleted only after the table_ member had been destroyed.
  qDeleteAll(dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

int ColumnWidth(const QWidget* dialog, int characters) {
  // For example, an average character width of 7 and 10 characters give 7 * 10 + 12 = 82 pixels.
  return dialog->fontMetrics().averageCharWidth() * characters + 12;
}

QStringList SecurityLevels() {
  QStringList levels;
  for (int level = 1; level <= 9; ++level) levels << QString::number(level);
  return levels;
}

}  // namespace shell

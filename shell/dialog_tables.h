#pragma once
// What the security and preference dialogs do alike: with the table they edit, open it
// through its catalogue opener (a failure has shown its message; the dialog shows empty),
// post a pending change on OK (a refused post is shown and the dialog stays), cancel it
// otherwise; their placement; the security levels offered.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace ui {
class TPOAPlace;
}

namespace shell {

// A dialog over one table: the table goes with the dialog (ReleaseTable), and a placed
// dialog restores its placement when shown and saves it when destroyed.
class TableDialog : public QDialog {
 public:
  qn::TQnTable& table() { return table_; }

 protected:
  TableDialog(const char* objectName, const char* tableName, const company::Session& session, bool placed,
              QWidget* parent);
  ~TableDialog() override;
  void showEvent(QShowEvent* event) override;

  qn::TQnTable table_;

 private:
  std::unique_ptr<ui::TPOAPlace> placement_;
};

using TableOpener = std::function<bool(const company::Session&, qn::TQnTable&)>;

// True when the table is open.
bool OpenDialogTable(QWidget* dialog, const TableOpener& open, const company::Session& session, qn::TQnTable& table);
// Posts a pending edit or insert; false (the error shown) when the post was refused.
bool PostPending(QWidget* dialog, qn::TQnTable& table);
// Cancels a pending edit or insert.
void CancelPending(qn::TQnTable& table);
// At the dialog's destruction: cancels what is pending and closes the table, then deletes
// the controls linked to it before the table goes with the dialog's members.
void ReleaseTable(QWidget* dialog, qn::TQnTable& table);

// The window's placement under its object name in the user's settings file; the dialog
// restores it when shown and saves it when destroyed.
std::unique_ptr<ui::TPOAPlace> MakePlacement(QWidget* dialog, const company::Session& session);

// The pixels of a grid column `characters` wide in the dialog's font.
int ColumnWidth(const QWidget* dialog, int characters);

// "1" to "9": the levels the dialogs offer (a stored 10 is shown as it is).
QStringList SecurityLevels();

}  // namespace shell

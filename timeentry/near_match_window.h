#pragma once
// NearMatchWindow: the modal pick list of clients, projects or timekeepers. It shows every
// record of the caller's table through its own component on the same file, so moving in
// the list does not move the caller; the caller moves only when the user picks with OK.
//
// PickNearMatch runs the whole exchange; callers need nothing else.
#include <QDialog>
#include <memory>

#include "company/near_match.h"
#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace Ui {
class NearMatchWindow;
}
namespace ui {
class TPOAPlace;
}

namespace timeentry {

class NearMatchWindow : public QDialog {
 public:
  NearMatchWindow(company::Session& session, company::NearMatchKind kind, QWidget* parent = nullptr);
  ~NearMatchWindow() override;

  // The caller's table (DSLink): the list opens in its order, on its record.
  void setLink(qn::TQnTable* caller) { link_ = caller; }
  // False when the list's table failed to open (the catalogue has said why).
  bool opened() const { return opened_; }
  qn::TQnTable& table() { return table_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CmBxSortChange(int entry);
  void UpDown1Click(bool down);
  void DBGrid1DblClick();

  std::unique_ptr<Ui::NearMatchWindow> form_;
  std::unique_ptr<ui::TPOAPlace> placement_;
  company::NearMatchList list_;
  qn::TQnTable table_;
  qn::TQnTable* link_ = nullptr;
  bool opened_ = false;
};

// Shows the list over `caller` and, on OK, moves `caller` to the picked record. True when
// the user picked one.
bool PickNearMatch(company::Session& session, company::NearMatchKind kind, qn::TQnTable& caller,
                   QWidget* parent = nullptr);

}  // namespace timeentry

#pragma once
// TFrmLogin: the login at every start. Lists the timekeepers of the main window's Staff
// table (on tag "EMPNUMBER"), offers the last login, and on Ok logs the chosen one in
// (company/login.h); a user without a password chooses one first. Accepted means logged
// in, with the user's record left in edit; rejected means the program closes.
#include <QDialog>
#include <memory>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace Ui {
class TFrmLogin;
}

namespace shell {

class TFrmLogin : public QDialog {
 public:
  TFrmLogin(company::Session& session, qn::TQnTable& staff, QWidget* parent = nullptr);
  ~TFrmLogin() override;

 private:
  void FormCreate();
  void BtnOkClick();
  // Asks the logged-in user without a password for one until it is stored; false when
  // the user gave up.
  bool ChooseFirstPassword();

  std::unique_ptr<Ui::TFrmLogin> form_;
  company::Session& session_;
  qn::TQnTable& staff_;
};

}  // namespace shell

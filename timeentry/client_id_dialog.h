#pragma once
// The dialog that asks for a client ID: the ID of a new client, or the new ID of a client
// whose ID changes. For a change it shows the current ID and what the change does, and OK
// keeps it open (with a box) while the typed ID is in use or empty.
#include <QDialog>
#include <memory>
#include <string>

#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "timeentry/client_boxes.h"

namespace Ui {
class ClientIdDialog;
}

namespace timeentry {

class ClientIdDialog : public QDialog {
 public:
  enum class Purpose { NewClient, ChangeId };
  // For ChangeId, `clients` is the open Client table the new ID is checked in.
  ClientIdDialog(Purpose purpose, const company::Terminology& terms, const ClientBoxes& boxes,
                 qn::TQnTable* clients = nullptr, QWidget* parent = nullptr);
  ~ClientIdDialog() override;

  void setCurrentId(const std::string& id);
  std::string clientId() const;  // Windows-1252

 private:
  void okClicked();

  std::unique_ptr<Ui::ClientIdDialog> form_;
  Purpose purpose_;
  const ClientBoxes& boxes_;
  qn::TQnTable* clients_;
  std::string currentId_;  // the ID being changed
};

}  // namespace timeentry

#pragma once
// The form files of one family as the invoice, statement and letter windows keep them: the
// list of forms (a drop-down for invoices and statements, a sorted list box for letters) and
// the buttons to edit the selected form's layout, create a new form as its copy and delete
// it. The window embeds the panel and tells it how to open a form in the designer with the
// window's data connected.
//
// In the invoice family, Ctrl+Shift+Alt+U in the window unlocks the system forms for editing
// until the window closes; only a user at the highest level may do so.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "company/form_files.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace billing {

class FormFilesPanel : public QWidget {
 public:
  // Opens the form in the designer and returns when the designer is closed.
  using DesignerOpener = std::function<void(const company::FormFile&)>;

  FormFilesPanel(company::FormFamily family, const company::Session& session, QWidget* parent = nullptr);

  void setDesignerOpener(DesignerOpener opener) { openDesigner_ = std::move(opener); }

  // Lists the family's forms again and selects `name`, else the first.
  void listForms(const std::string& name = {});
  std::optional<company::FormFile> selectedForm() const;
  bool systemFormEditUnlocked() const { return unlocked_; }

  // The buttons' commands. editLayout opens the selected form, or the one named.
  void editLayout(const std::string& name = {});
  void createForm();
  void deleteForm();

 private:
  void select(int index);
  void warn(const QString& text);

  company::FormFiles files_;
  const company::Session& session_;
  std::vector<company::FormFile> listed_;
  QComboBox* combo_ = nullptr;      // invoices and statements
  QListWidget* letters_ = nullptr;  // letters
  DesignerOpener openDesigner_;
  bool unlocked_ = false;
};

}  // namespace billing

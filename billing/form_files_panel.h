#pragma once
// The form files of one family as the invoice, statement and letter windows keep them: the
// list of forms (a drop-down for invoices and statements, a sorted list box for letters) and
// the buttons to edit the selected form's layout in the designer, create a new form as its
// copy and delete it. The window embeds the panel and gives it its data module: the data the
// designer shows while a form is edited.
//
// In the invoice family, Ctrl+Shift+Alt+U in the window unlocks the system forms for editing
// until the window closes; only a user at the highest level may do so.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "company/form_files.h"
#include "report/designer/form_designer.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace billing {

class FormFilesPanel : public QWidget {
 public:
  // Opens the window's tables for the designer; nullopt when they cannot be opened (the
  // window has said why) and the form is not opened.
  using DataModule = std::function<std::optional<report::designer::DesignerData>()>;

  FormFilesPanel(company::FormFamily family, const company::Session& session, QWidget* parent = nullptr);

  void setDataModule(DataModule module) { dataModule_ = std::move(module); }

  // Lists the family's forms again and selects `name`, else the first.
  void listForms(const std::string& name = {});
  std::optional<company::FormFile> selectedForm() const;
  bool systemFormEditUnlocked() const { return unlocked_; }

  // The buttons' commands. editLayout opens the selected form, or the one named, in the
  // designer and returns when the designer is closed.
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
  DataModule dataModule_;
  bool unlocked_ = false;
};

}  // namespace billing

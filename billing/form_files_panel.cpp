/*
 * Shows the forms of one family in a single list widget, a drop-down or a list box, both named
 * "CmBxForms", with edit, new and delete buttons that all act on selectedForm(). listed_ holds the
 * FormFile records in the same order as the widget's items, so the widget's current index points
 * straight into it, and each command that changes files calls listForms to rebuild both.
 * editLayout asks the data module for the designer's data before it builds a FormDesigner, and
 * shows any failure to open the form as a warning. createForm copies the selected form under the
 * typed name and then opens the copy in the designer.
 */
#include "billing/form_files_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "billing/new_form_dialog.h"
#include "company/file_copy.h"
#include "report/forms/form_file.h"
#include "ui/command_runner.h"
#include "ui/path_text.h"

namespace billing {
namespace fs = std::filesystem;
namespace {

// Form names and the family's texts are UTF-8 std::strings; every widget text goes through this.
QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// session_ is a reference, so the Session must outlive the panel; files_ only gets the installed
// folder.
FormFilesPanel::FormFilesPanel(company::FormFamily family, const company::Session& session, QWidget* parent)
    : QWidget(parent), files_(family, session.InstalledFolder), session_(session) {
  const company::FormFamilyTexts& texts = files_.texts();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Exactly one of letters_ and combo_ is created and the other stays null, which is why every
  // method tests which one exists.
  if (family == company::FormFamily::Letter) {
    letters_ = new QListWidget(this);
    letters_->setObjectName("CmBxForms");
    // A double click on a letter does the same as the edit button; the drop-down has no such
    // shortcut.
    connect(letters_, &QListWidget::itemDoubleClicked, this, [this] { editLayout(); });
    layout->addWidget(letters_);
  } else {
    combo_ = new QComboBox(this);
    combo_->setObjectName("CmBxForms");
    layout->addWidget(combo_);
  }
  auto* buttons = new QHBoxLayout;
  // The lambda takes `buttons` by reference and is used only inside the constructor; the object
  // names let windows and tests find the buttons with findChild.
  const auto addButton = [&](const char* name, const char* caption, std::function<void()> command) {
    auto* button = new QPushButton(text(caption), this);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, std::move(command));
    buttons->addWidget(button);
  };
  addButton("BtnEditLayout", texts.editButton, [this] { editLayout(); });
  addButton("Button2", texts.newButton, [this] { createForm(); });
  addButton("Button1", texts.deleteButton, [this] { deleteForm(); });
  layout->addLayout(buttons);

  // WindowShortcut context makes the keys work anywhere in the panel's window, not only while the
  // panel has focus.
  if (texts.unlockable) {
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_U), this);
    key->setContext(Qt::WindowShortcut);
    // Once unlocked the flag stays true and the level is not checked again; a refused try leaves
    // it false.
    connect(key, &QShortcut::activated, this,
            [this] { unlocked_ = unlocked_ || company::MayUnlockSystemForms(session_); });
  }
  // Listing with the default empty name leaves the first form selected.
  listForms();
}

void FormFilesPanel::listForms(const std::string& name) {
  // listed_ is replaced before the widget is refilled, so that indices in both stay in step.
  listed_ = files_.list();
  if (combo_) combo_->clear();
  if (letters_) letters_->clear();
  for (const company::FormFile& file : listed_) {
    if (combo_) combo_->addItem(text(file.name));
    if (letters_) letters_->addItem(text(file.name));
  }
  // The test shows that an unknown name, like an empty one, ends on the first form.
  select(company::FormFiles::indexOf(listed_, name));
}

void FormFilesPanel::select(int index) {
  if (combo_) combo_->setCurrentIndex(index);
  if (letters_) letters_->setCurrentRow(index);
}

std::optional<company::FormFile> FormFilesPanel::selectedForm() const {
  // Both currentIndex and currentRow give -1 when nothing is current; the range check turns that
  // into nullopt, as it does for any index into an empty list.
  const int index = combo_ ? combo_->currentIndex() : letters_->currentRow();
  if (index < 0 || index >= static_cast<int>(listed_.size())) return std::nullopt;
  return listed_[static_cast<std::size_t>(index)];
}

void FormFilesPanel::editLayout(const std::string& name) {
  // A named form is selected in the widget first, so the user sees which form the designer opened.
  if (!name.empty()) select(company::FormFiles::indexOf(listed_, name));
  // A freshly filled QListWidget can have no current row, while a QComboBox makes its first item
  // current; so letters fall back to the first item here.
  if (letters_ && letters_->currentRow() < 0 && !listed_.empty()) select(0);
  const std::optional<company::FormFile> form = selectedForm();
  if (!form) return;
  const company::FormFamilyTexts& texts = files_.texts();
  // unlocked_ is passed in, so an invoice window unlocked by the shortcut can open its system
  // forms.
  if (files_.refusesEditing(form->name, unlocked_))
    return warn(
        QStringLiteral("The selected form is a default system form and cannot be edited.  To design your own ") +
        text(texts.systemWarning));
  // The error code is dropped: a path that can't be checked is reported like a missing file, as
  // the path followed by the family's missing suffix.
  std::error_code ignored;
  if (!fs::is_regular_file(form->path, ignored)) return warn(ui::fromPath(form->path) + text(texts.missingSuffix));
  std::unique_ptr<report::designer::FormDesigner> designer;
  QString failure;
  {
    // The wait cursor is scoped so it is gone before any warning appears and before the designer
    // runs.
    const ui::WaitCursor wait;  // while the form opens
    // With no module set the designer gets an empty DesignerData; a module that gives nullopt ends
    // here without a box, since the window has already told the user why.
    std::optional<report::designer::DesignerData> module =
        dataModule_ ? dataModule_() : report::designer::DesignerData{};
    if (!module) return;
    // Only FormFileError is caught; its message is shown once the wait cursor is restored.
    try {
      designer = std::make_unique<report::designer::FormDesigner>(form->path, std::move(*module), this);
    } catch (const report::forms::FormFileError& error) {
      failure = QString::fromUtf8(error.what());
    }
  }
  if (!designer) return warn(failure);
  // exec blocks until the user closes the designer.
  designer->exec();
}

void FormFilesPanel::createForm() {
  // The new form is a copy of the selection, so with an empty list nothing happens and no dialog
  // appears.
  const std::optional<company::FormFile> source = selectedForm();
  if (!source) return;
  const company::FormFamilyTexts& texts = files_.texts();
  std::string name;
  {
    // The dialog is scoped so it is destroyed before any validation box or copying.
    TFrmNewStatement dialog(texts, this);
    if (dialog.exec() != QDialog::Accepted) return;
    name = dialog.name();
  }
  // The name is checked as typed; the tests show blanks around it are kept in the file name.
  if (!company::IsValidFormName(name)) return warn(text(texts.errorText));
  // The prompt shows the existing file's own name from fileFor, so typing "MINE" asks about
  // "Mine"; any answer but Yes cancels.
  if (files_.exists(name) &&
      QMessageBox::question(this, QApplication::applicationDisplayName(),
                            QStringLiteral("A form named %1 already exists.  Do you want to replace it?")
                                .arg(text(files_.fileFor(name).name)),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  company::FormFile created;
  try {
    // copyAs returns the FormFile it wrote; with a matching name that is the existing file,
    // replaced, not a second file.
    created = files_.copyAs(*source, name);
  } catch (const company::FileCopyError&) {
    return warn(text(texts.errorText));
  }
  // The list is rebuilt and the copy opened by name, so the designer always shows the new form.
  listForms(created.name);
  editLayout(created.name);
}

void FormFilesPanel::deleteForm() {
  const std::optional<company::FormFile> form = selectedForm();
  if (!form) return;
  if (QMessageBox::question(this, QApplication::applicationDisplayName(),
                            text(files_.texts().deletePrompt) + text(form->name) + QStringLiteral("?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // After listForms, a file that could not be removed is still listed, which is the user's only
  // sign of the failure.
  std::error_code ignored;  // a failed delete shows in the list
  fs::remove(form->path, ignored);
  listForms();
}

// Every warning is titled with the application's display name.
void FormFilesPanel::warn(const QString& message) {
  QMessageBox::warning(this, QApplication::applicationDisplayName(), message);
}

}  // namespace billing

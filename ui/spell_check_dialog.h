#pragma once
// Spell checking of a note editor, word by word, in the dialog word processors use.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace Ui {
class SpellCheckDialog;
}

namespace ui {

// Checks the editor's text from the start with the process's shared checker: each misspelt
// word is selected in the editor and shown in the dialog titled `title`. Changes go through
// the editor's cursor, so a rich text keeps its formatting, the change can be undone and the
// document is marked modified. Returns false when the user cancelled (or no dictionary could
// be loaded, which is shown to the user); true at the end of the text. When nothing is
// misspelt no dialog shows; there is no completion message (that is the caller's).
bool CheckSpelling(QWidget* parent, QPlainTextEdit* editor, const QString& title);
bool CheckSpelling(QWidget* parent, QTextEdit* editor, const QString& title);

// The dialog for one misspelt word at a time: "Not in Dictionary:" with the word in its
// paragraph, "Change to:", "Suggestions:" and the buttons Ignore Once, Ignore All, Add to
// Dictionary, Change, Change All and Cancel.
class SpellCheckDialog : public QDialog {
 public:
  enum Action { IgnoreOnce, IgnoreAll, AddToDictionary, Change, ChangeAll, Cancel };

  explicit SpellCheckDialog(QWidget* parent = nullptr);
  ~SpellCheckDialog() override;

  // Shows the word `length` characters long at `start` of `paragraph` and waits for the
  // user's choice; closing the dialog is Cancel.
  Action ask(const QString& paragraph, int start, int length, const QStringList& suggestions);
  // The text for Change and Change All.
  QString replacement() const;

 private:
  void finish(Action action);
  void updateButtons();

  std::unique_ptr<Ui::SpellCheckDialog> form_;
  QString word_;
  Action action_ = Cancel;
};

}  // namespace ui

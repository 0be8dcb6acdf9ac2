/*
 * CheckEditor walks the editor's blocks with NextWord and asks the shared checker about each word.
 * For each misspelt word it selects the word in the editor and runs the modal SpellCheckDialog,
 * whose ask returns the button pressed. Change All answers are kept in a map, so later copies of
 * the same word are replaced without asking. Every replacement goes through ReplaceSelection on
 * the editor's own cursor. The dialog is created at the first misspelt word and reused for the
 * rest.
 */
#include "ui/spell_check_dialog.h"

#include <QHash>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>

#include "ui/message_box.h"
#include "ui/spell_checker.h"
#include "ui_spell_check_dialog.h"

namespace ui {

SpellCheckDialog::SpellCheckDialog(QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::SpellCheckDialog>()) {
  form_->setupUi(this);
  connect(form_->BtnIgnoreOnce, &QPushButton::clicked, this, [this] { finish(IgnoreOnce); });
  connect(form_->BtnIgnoreAll, &QPushButton::clicked, this, [this] { finish(IgnoreAll); });
  connect(form_->BtnAdd, &QPushButton::clicked, this, [this] { finish(AddToDictionary); });
  connect(form_->BtnChange, &QPushButton::clicked, this, [this] { finish(Change); });
  connect(form_->BtnChangeAll, &QPushButton::clicked, this, [this] { finish(ChangeAll); });
  connect(form_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Choosing a suggestion copies it into Change to, and that text change in turn runs
  // updateButtons.
  connect(form_->Suggestions, &QListWidget::currentTextChanged, form_->ChangeTo, &QLineEdit::setText);
  connect(form_->Suggestions, &QListWidget::itemDoubleClicked, this, [this] { finish(Change); });
  connect(form_->ChangeTo, &QLineEdit::textChanged, this, &SpellCheckDialog::updateButtons);
}

SpellCheckDialog::~SpellCheckDialog() = default;

SpellCheckDialog::Action SpellCheckDialog::ask(const QString& paragraph, int start, int length,
                                               const QStringList& suggestions) {
  word_ = paragraph.mid(start, length);
  // Positions in the shown document match positions in `paragraph`, because HTML escaping changes
  // only the markup, not the displayed text. That lets the cursor be set at `start`.
  form_->NotInDictionary->setHtml(QStringLiteral("%1<b><font color=\"red\">%2</font></b>%3")
                                      .arg(paragraph.left(start).toHtmlEscaped(), word_.toHtmlEscaped(),
                                           paragraph.mid(start + length).toHtmlEscaped()));
  QTextCursor atWord(form_->NotInDictionary->document());
  atWord.setPosition(start);
  form_->NotInDictionary->setTextCursor(atWord);
  form_->NotInDictionary->ensureCursorVisible();

  form_->Suggestions->clear();
  form_->Suggestions->addItems(suggestions);
  if (suggestions.isEmpty()) {
    // The placeholder cannot be selected. Change to holds the word itself, so Change stays
    // disabled until the user edits it.
    form_->Suggestions->addItem(QStringLiteral("(no suggestions)"));
    form_->Suggestions->item(0)->setFlags(Qt::NoItemFlags);
    form_->Suggestions->setEnabled(false);
    form_->ChangeTo->setText(word_);
  } else {
    form_->Suggestions->setEnabled(true);
    form_->Suggestions->setCurrentRow(0);  // puts the best suggestion into Change to
  }
  updateButtons();
  if (suggestions.isEmpty()) {
    form_->ChangeTo->setFocus();  // ready for the user's own correction
    form_->ChangeTo->selectAll();
  } else {
    form_->Suggestions->setFocus();
  }
  // Reset before each exec, so a dialog closed by Escape or the window's close button reports
  // Cancel.
  action_ = Cancel;
  exec();
  return action_;
}

QString SpellCheckDialog::replacement() const { return form_->ChangeTo->text(); }

void SpellCheckDialog::finish(Action action) {
  action_ = action;
  accept();
}

void SpellCheckDialog::updateButtons() {
  // Empty text or the unchanged word (e.g. "teh" left as "teh") disables both Change buttons.
  const bool changed = !replacement().isEmpty() && replacement() != word_;
  form_->BtnChange->setEnabled(changed);
  form_->BtnChangeAll->setEnabled(changed);
  // Enter takes the correction; while there is none it passes the word by.
  form_->BtnChange->setDefault(changed);
  form_->BtnIgnoreOnce->setDefault(!changed);
}

namespace {

// Puts `text` over the selected word in the word's own character format.
void ReplaceSelection(QTextCursor& cursor, const QString& text) {
  // QTextCursor::charFormat gives the format of the character before the position, so
  // selectionStart()+1 reads the first selected character. A bold "clent" stays bold as "client".
  // Inserting replaces the selection, and the edit block makes it a single undo step.
  QTextCursor first(cursor.document());
  first.setPosition(cursor.selectionStart() + 1);
  const QTextCharFormat format = first.charFormat();
  cursor.beginEditBlock();
  cursor.insertText(text, format);
  cursor.endEditBlock();
}

template <class Editor>
bool CheckEditor(QWidget* parent, Editor* editor, const QString& title) {
  SpellChecker* checker = nullptr;
  try {
    checker = &SharedSpellChecker();
  } catch (const SpellingError& e) {
    ui::ShowMessage(parent, QMessageBox::Warning, title, QString::fromStdString(e.what()));
    return false;
  }
  std::unique_ptr<SpellCheckDialog> dialog;  // made at the first misspelt word
  QHash<QString, QString> changeAll;
  QTextBlock block = editor->document()->begin();
  // Where the search resumes inside the current block; it is reset to 0 for each new block.
  int offset = 0;
  while (block.isValid()) {
    const QString paragraph = block.text();
    const std::optional<WordSpan> span = NextWord(paragraph, offset);
    if (!span) {
      block = block.next();
      offset = 0;
      continue;
    }
    const QString word = paragraph.mid(span->start, span->length);
    offset = span->start + span->length;
    // The offset is already past the word, so the next turn searches on from there.
    if (checker->isCorrect(word)) continue;

    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(block.position() + span->start);
    cursor.setPosition(block.position() + offset, QTextCursor::KeepAnchor);
    // An empty value means no Change All entry exists; an entry is never empty, because Change All
    // is disabled for empty text.
    QString replacement = changeAll.value(word);
    if (replacement.isEmpty()) {
      // Only asked words are selected and scrolled to; words replaced through Change All are
      // changed silently.
      editor->setTextCursor(cursor);
      editor->ensureCursorVisible();
      if (!dialog) {
        dialog = std::make_unique<SpellCheckDialog>(parent);
        dialog->setWindowTitle(title);
      }
      switch (dialog->ask(paragraph, span->start, span->length, checker->suggestions(word))) {
        case SpellCheckDialog::Cancel:
          return false;
        case SpellCheckDialog::IgnoreOnce:
          continue;
        case SpellCheckDialog::IgnoreAll:
          checker->ignoreAll(word);
          continue;
        case SpellCheckDialog::AddToDictionary:
          // A failed save still leaves the word learned in memory for this run, as the message
          // says.
          if (!checker->addWord(word))
            ui::ShowMessage(dialog.get(), QMessageBox::Warning, title,
                            QStringLiteral("\"%1\" could not be saved in your dictionary; it is accepted until "
                                           "the program ends.")
                                .arg(word));
          continue;
        case SpellCheckDialog::ChangeAll:
          changeAll.insert(word, dialog->replacement());
          // Change All also replaces this occurrence, like Change.
          [[fallthrough]];
        case SpellCheckDialog::Change:
          replacement = dialog->replacement();
      }
    }
    ReplaceSelection(cursor, replacement);
    editor->setTextCursor(cursor);
    // Resumes past the replacement, whose length may differ from the word's: "thier" replaced by
    // "our" resumes three characters after its start. The paragraph is read again at the next
    // turn, so it sees the edit.
    offset = span->start + int(replacement.size());
  }
  // Reached only at the end of the document, with every misspelt word answered.
  return true;
}

}  // namespace

bool CheckSpelling(QWidget* parent, QPlainTextEdit* editor, const QString& title) {
  return CheckEditor(parent, editor, title);
}

bool CheckSpelling(QWidget* parent, QTextEdit* editor, const QString& title) {
  return CheckEditor(parent, editor, title);
}

}  // namespace ui

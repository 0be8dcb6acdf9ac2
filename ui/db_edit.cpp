/*
 * Binds three text controls to a field through a FieldBinding, which is built with two callbacks:
 * one shows a field's value and one writes the control's text into a field. Edits report
 * binding_.change(), and Return or leaving the control calls binding_.commit(). Changes in the
 * binding's state switch read-only on and off. DbDateEdit takes an input mask from the field's
 * edit mask. DbMemo turns CR LF into line breaks and back, and keeps the stored byte count within
 * company::kLongestMemo.
 */
#include "ui/db_edit.h"

#include <QApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <algorithm>

#include "company/layouts.h"
#include "platform/os/codepage.h"
#include "ui/memo_limit.h"
#include "ui/rtf_text.h"
#include "ui/table_text.h"

namespace ui {

namespace {

// A memo's bytes a character takes as stored: a line end is CR LF.
std::size_t memoCharacterBytes(QChar c) { return c == '\n' || c == QChar::ParagraphSeparator ? 2 : 1; }

// Adds up memoCharacterBytes for each character, so "ab\ncd" counts as 6 bytes: the line break
// counts 2 because it is stored as CR LF.
std::size_t memoBytes(const QString& text) {
  std::size_t bytes = 0;
  for (const QChar c : text) bytes += memoCharacterBytes(c);
  return bytes;
}

}  // namespace

// The first callback gets a null field when nothing is bound, so showField must handle null.
DbEdit::DbEdit(QWidget* parent)
    : QLineEdit(parent),
      binding_([this](data::Field* f) { showField(f); }, [this](data::Field& f) { storeField(f); }) {
  connect(this, &QLineEdit::textEdited, this, [this] { edited(); });
  connect(this, &QLineEdit::returnPressed, this, [this] { binding_.commit(); });
  binding_.onStateChange = [this] { setReadOnly(!binding_.editable()); };
}

void DbEdit::bind(data::DataSet* dataSet, const std::string& fieldName) {
  binding_.bind(dataSet, fieldName);
  setReadOnly(!binding_.editable());
}

void DbEdit::showField(data::Field* field) {
  const bool string = field && field->DataType() == data::FieldType::String;
  // Only string fields are held to their width, and a Size of 0 still allows 1 character. Other
  // fields get 32767.
  setMaxLength(string ? std::max(field->Size(), 1) : 32767);
  setAlignment(field && field->IsNumber() ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  // With focus the edit text is shown, and without it the display text. This is why focus in and
  // focus out show the field again.
  setText(field ? fromTable(hasFocus() ? field->EditText() : field->GetText()) : QString());
}

void DbEdit::storeField(data::Field& field) { field.SetText(toTableExactly(text())); }

void DbEdit::edited() {
  if (upperCase_) {
    const int at = cursorPosition();
    // The case change goes through the table code page and back, so letters are upper-cased as the
    // table holds them. setText moves the cursor to the end, so its place is saved and set back.
    setText(fromTable(os::upper1252(toTable(text()))));
    setCursorPosition(at);
  }
  binding_.change();
}

void DbEdit::focusInEvent(QFocusEvent* event) {
  // Numbers are edited without their display decoration.
  if (field() && field()->IsNumber() && !binding_.modified()) showField(field());
  QLineEdit::focusInEvent(event);
}

void DbEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The commit comes before the field is shown again, so a number is redrawn in its display format
  // from the stored value.
  binding_.commit();
  if (field() && field()->IsNumber()) showField(field());
}

void DbDateEdit::showField(data::Field* field) {
  // The mask is built only once, the first time a field is shown with no mask set.
  if (field && inputMask().isEmpty()) {
    // The field's mask says where the digits go; any of them may be left out.
    QString mask = QString::fromStdString(field->EditMask.substr(0, field->EditMask.find(';')));
    // In a Qt mask '9' requires a digit and '0' allows one to be left out.
    mask.replace('9', '0');
    setInputMask(mask);
  }
  DbEdit::showField(field);
}

void DbDateEdit::storeField(data::Field& field) {
  // A text with no digit holds only the mask's separators, so it is taken as emptied and the field
  // is cleared.
  if (!text().contains(QRegularExpression("[0-9]")))
    field.Clear();
  else
    DbEdit::storeField(field);
}

DbMemo::DbMemo(QWidget* parent)
    : QPlainTextEdit(parent),
      binding_([this](data::Field* f) { showField(f); },
               [this](data::Field& f) { f.SetAsString(toTableExactly(toPlainText().replace('\n', "\r\n"))); }) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // showing_ is set while the control changes its own text, so showing a field or trimming it is
    // not taken as an edit.
    if (showing_) return;
    keepWithinLimit();
    binding_.change();
  });
  binding_.onStateChange = [this] { setReadOnly(cut_ || !binding_.editable()); };
}

void DbMemo::showField(data::Field* field) {
  showing_ = true;
  const std::string stored = field ? field->AsString() : std::string();
  // An oversized memo is shown only up to the limit, with a note above it, and stays read-only so
  // the cut text can never be committed.
  cut_ = stored.size() > company::kLongestMemo;
  QString text = fromTable(cut_ ? stored.substr(0, company::kLongestMemo) : stored);
  text.replace("\r\n", "\n");
  setPlainText(cut_ ? MemoCutNote() + "\n\n" + text : text);
  setReadOnly(cut_ || !binding_.editable());
  showing_ = false;
}

// What was just typed or pasted (before the cursor) is taken back as far as the memo, as
// stored with CR LF line ends, passes the limit.
void DbMemo::keepWithinLimit() {
  const std::size_t bytes = memoBytes(toPlainText());
  if (bytes <= company::kLongestMemo) return;
  // For example, with a limit of 100 and 103 bytes, over is 3 and 3 characters before the cursor
  // are removed. A removed line break frees 2 bytes, so at least 3 bytes go.
  const auto over = static_cast<qsizetype>(bytes - company::kLongestMemo);
  QTextCursor cursor = textCursor();
  const int end = cursor.position();
  cursor.setPosition(std::max(0, end - static_cast<int>(over)), QTextCursor::KeepAnchor);
  showing_ = true;
  cursor.removeSelectedText();
  showing_ = false;
  QApplication::beep();
}

void DbMemo::insertFromMimeData(const QMimeData* source) {
  QTextCursor cursor = textCursor();
  // Lone CR and CR LF become '\n' so the byte count matches the on-screen text.
  const QString text = source->text().replace("\r\n", "\n").replace('\r', '\n');
  const QString fitting =
      FittingStart(text, MemoRoom(memoBytes(toPlainText()) - memoBytes(cursor.selectedText())), memoCharacterBytes);
  if (fitting.size() < text.size()) QApplication::beep();
  cursor.insertText(fitting);
  setTextCursor(cursor);
  ensureCursorVisible();
}

void DbMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // Leaving the memo commits it. The memo has no Return commit, because Return starts a new line.
  binding_.commit();
}

}  // namespace ui

#include "ui/notes_edit.h"

#include <QApplication>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <algorithm>

#include "company/layouts.h"
#include "ui/memo_limit.h"
#include "ui/rtf_text.h"

namespace ui {

namespace {

// Rich text is read only from HTML up to this many times the room left: the RTF of a
// fragment is far smaller than its HTML, and reading a huge HTML costs time of its own.
constexpr std::size_t kHtmlPerRtfByte = 4;

}  // namespace

std::size_t NotesEdit::storedBytes() const { return DocumentToRtf(*document()).size(); }

void NotesEdit::insertFromMimeData(const QMimeData* source) {
  QTextCursor cursor = textCursor();
  const std::size_t used = storedBytes();
  // What the paste replaces frees at least a byte a character.
  const std::size_t room = MemoRoom(used - std::min(used, static_cast<std::size_t>(cursor.selectedText().size())));
  if (acceptRichText() && source->hasHtml()) {
    const QString html = source->html();
    if (static_cast<std::size_t>(html.size()) <= kHtmlPerRtfByte * room) {
      QTextDocument pasted;
      pasted.setHtml(html);
      if (DocumentToRtf(pasted).size() <= room) {
        cursor.insertFragment(QTextDocumentFragment(&pasted));
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
      }
    }
  }
  const QString text = source->text().replace("\r\n", "\n").replace('\r', '\n');
  const QString fitting = FittingStart(text, room, RtfBytesOfTextAt(cursor));
  const int before = document()->characterCount();
  cursor.insertText(fitting);
  setTextCursor(cursor);
  ensureCursorVisible();
  if (!takeBackPastTheLimit(before) && fitting.size() < text.size()) QApplication::beep();
}

void NotesEdit::keyPressEvent(QKeyEvent* event) {
  const int before = document()->characterCount();
  QTextEdit::keyPressEvent(event);
  takeBackPastTheLimit(before);
}

void NotesEdit::inputMethodEvent(QInputMethodEvent* event) {
  const int before = document()->characterCount();
  QTextEdit::inputMethodEvent(event);
  takeBackPastTheLimit(before);
}

// What was just typed or pasted (before the cursor) is taken back as far as it took the note
// past the limit: a paste's measure leaves out what its first run adds to the font table.
bool NotesEdit::takeBackPastTheLimit(int charactersBefore) {
  bool cut = false;
  for (int added = document()->characterCount() - charactersBefore; added > 0;) {
    const std::size_t bytes = storedBytes();
    if (bytes <= company::kLongestMemo) break;
    const int over = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(added), bytes - company::kLongestMemo));
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::max(0, cursor.position() - over), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
    added -= over;
    cut = true;
  }
  if (cut) QApplication::beep();
  return cut;
}

}  // namespace ui

#pragma once
// NotesEdit: the editor of a rich-text note, stored as RTF (rtf_text.h) of at most
// company::kLongestMemo bytes. Typing stops at the limit. A paste is measured before it goes
// in: rich when the whole of it fits, otherwise its plain text cut to the room left (with a
// beep), so a long clipboard never reaches the document. Formatting alone can still take a
// note past it: storedBytes() tells, and whoever stores the note refuses it then.
#include <QTextEdit>
#include <cstddef>

namespace ui {

class NotesEdit : public QTextEdit {
 public:
  explicit NotesEdit(QWidget* parent = nullptr) : QTextEdit(parent) {}
  // The note's size as DocumentToRtf stores it.
  std::size_t storedBytes() const;

 protected:
  void insertFromMimeData(const QMimeData* source) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  bool takeBackPastTheLimit(int charactersBefore);
};

}  // namespace ui

/*
 * Helpers that keep a memo within its limit in stored bytes.
 */
#include "ui/memo_limit.h"

#include "company/layouts.h"

namespace ui {

QString FittingStart(QStringView text, std::size_t room, const std::function<std::size_t(QChar)>& bytesOf) {
  qsizetype end = 0;
  // Stops at the first character that would go past room; e.g. room 5 at two bytes a character
  // keeps two characters.
  for (std::size_t used = 0; end < text.size(); ++end) {
    used += bytesOf(text[end]);
    if (used > room) break;
  }
  // A cut right after a high surrogate drops that half too, so no lone surrogate is returned.
  if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate()) --end;
  return text.left(end).toString();
}

// Zero once the memo has reached or passed the limit, never a wrapped-around size.
std::size_t MemoRoom(std::size_t used) { return used < company::kLongestMemo ? company::kLongestMemo - used : 0; }

QString NoteTooLongText(std::size_t bytes) {
  return QString("The note is too long: a note may hold %1 bytes and this one takes %2.  It was not stored.")
      .arg(company::kLongestMemo)
      .arg(bytes);
}

}  // namespace ui

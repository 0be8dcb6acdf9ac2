#pragma once
// What the memo controls share to keep a memo within company::kLongestMemo bytes as stored:
// the part of a pasted text that fits, found before anything goes into the document (a long
// clipboard laid out whole froze the window for minutes), and the message for a note that
// has grown past the limit all the same.
#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>

namespace ui {

// The longest beginning of `text` whose characters, each counted as `bytesOf` says, take at
// most `room` bytes; a surrogate pair is never split.
QString FittingStart(QStringView text, std::size_t room, const std::function<std::size_t(QChar)>& bytesOf);

// The room a memo of `used` bytes has left.
std::size_t MemoRoom(std::size_t used);

// "The note is too long: ..." for a note that takes `bytes`.
QString NoteTooLongText(std::size_t bytes);

}  // namespace ui

#pragma once
// RTF as our reports and rich-text memos write it and as memos made by RichEdit (or any
// word processor) are read: the escaping of text, the font and colour tables, and the
// RichEdit subset into and out of a QTextDocument (paragraphs with their alignment; runs
// with font, size, bold, italic, underline and colour; tabs, line breaks, \'hh and \u
// characters). Other destinations (pictures, style sheets, document information, fields'
// instructions) are skipped; unknown control words are ignored.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QTextCursor;
class QTextDocument;

namespace ui {

// RTF text for any Unicode text: \, { and } escaped, TAB as \tab, characters of Windows-1252
// beyond ASCII as \'hh, all others as \uN?.
std::string RtfEscape(const QString& text);

// What each character of a text inserted as plain text at `cursor` adds to DocumentToRtf's
// output: a paragraph mark with the close and opening of the runs it parts, in the cursor's
// formats; any other character at least one byte.
std::function<std::size_t(QChar)> RtfBytesOfTextAt(const QTextCursor& cursor);

// The font and colour tables of a document being written: indexes handed out in first-use
// order, colour 0 being "auto" (black is written as auto).
class RtfTables {
 public:
  int font(const std::string& family);
  int color(std::uint32_t rgb);
  // "{\rtf1\ansi\ansicpg1252\deff0\uc1" and both tables; the caller adds the body and "}".
  std::string header() const;

 private:
  std::vector<std::string> fonts_;
  std::vector<std::uint32_t> colors_;
};

// True when the memo's bytes are an RTF document ("{\rtf" after leading blanks).
bool IsRtf(std::string_view bytes);
// The document as RTF (in ASCII, characters escaped as RtfEscape does).
std::string DocumentToRtf(const QTextDocument& document);
// Fills the document from a memo: RTF is read as rich text, anything else is taken as plain
// Windows-1252 text. A damaged RTF (unbalanced groups, cut-off escapes) gives what could be
// read, never a failure. A memo longer than company::kLongestMemo (a converted or foreign
// table) is never laid out whole: its first kLongestMemo bytes are shown as plain text under
// MemoCutNote(); false then, and the control must not store what it shows. Font sizes are
// shown within kSmallestShownPoints to kLargestShownPoints (the nearest of them); a note edited
// and saved keeps the sizes it showed.
inline constexpr int kSmallestShownPoints = 6, kLargestShownPoints = 72;
bool MemoToDocument(std::string_view bytes, QTextDocument& document);
// The line over a memo shown cut.
QString MemoCutNote();

}  // namespace ui

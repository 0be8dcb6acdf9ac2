/*
 * Splits memo text into lines, and reads a memo of the current area to split it. SplitMemoLines
 * walks the text once, filling one line and pushing it at each return or when it is full. The SET
 * WRAP globals, read at its start, choose between hard cuts at 254 characters and word wrap.
 * GetMemo reads at most what the line limit can hold and splits it. MemoContains joins soft-ended
 * lines back into paragraphs before searching.
 */
#include "engine/storage/memo_lines.h"

#include <algorithm>

#include "engine/storage/memo_file.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"

namespace qn {
namespace {

constexpr char kLineFeed = 10;

}  // namespace

bool MemoWordWrap = false;
std::size_t MemoWrapWidth = 78;

std::vector<MemoLine> SplitMemoLines(const std::string& text, std::size_t limit) {
  const bool wrap = MemoWordWrap;
  // MemoWrapWidth 6 gives lines of 7; the clamp keeps the width in 1..254.
  const std::size_t width = wrap ? std::clamp<std::size_t>(MemoWrapWidth + 1, 1, kMemoLineWidth) : kMemoLineWidth;
  const auto isReturn = [](char c) { return c == kHardReturn || c == kSoftReturn; };
  std::vector<MemoLine> lines;
  MemoLine line;
  // Text that ends in a return pushes no empty trailing line, because this flag is set again
  // there.
  bool ended = true;           // the last line has its end: nothing is pending
  bool dropBlanks = false;     // blanks right after a word-wrap cut are dropped
  const auto emit = [&](char end) {
    line.end = end;
    lines.push_back(std::move(line));
    line = {};
  };
  for (std::size_t i = 0; i < text.size() && lines.size() < limit; ++i) {
    char c = text[i];
    if (isReturn(c)) {
      std::size_t next = i + 1;
      // The line feed after a return is consumed with it, so "\r\n" counts as one end.
      if (next < text.size() && text[next] == kLineFeed) ++next;
      // With word wrap a single return inside a paragraph flows on as a blank; a return
      // followed by another return ends the line, and so does a return on an empty line.
      if (wrap && !line.text.empty() && next < text.size() && !isReturn(text[next])) {
        c = ' ';
        // The blank then goes through the rest of the loop like any other character.
        i = next - 1;
      } else {
        emit(c);
        ended = true;
        dropBlanks = false;
        i = next - 1;
        continue;
      }
    }
    if (dropBlanks && c == ' ') continue;
    dropBlanks = false;
    // The cut waits for one more character, so exactly 254 characters followed by a return keep
    // their hard end.
    if (line.text.size() == width) {
      std::string rest;
      // With word wrap, the text after the last blank moves on. For "aaaa bb" at width 7, a
      // further 'b' leaves "aaaa " and carries "bb". Without wrap, nothing moves.
      if (const auto blank = wrap ? line.text.rfind(' ') : std::string::npos; blank != std::string::npos) {
        rest = line.text.substr(blank + 1);
        line.text.erase(blank + 1);
      }
      emit(kSoftReturn);
      // The cut line reached the limit; the carried text is dropped.
      if (lines.size() == limit) break;
      line.text = std::move(rest);
      if (wrap && line.text.empty() && c == ' ') {
        dropBlanks = true;
        continue;
      }
    }
    line.text += c;
    ended = false;
  }
  if (!ended && lines.size() < limit) lines.push_back(std::move(line));
  return lines;
}

std::vector<MemoLine> GetMemo(std::int32_t block) {
  TMemoDescriptor* memo = CurrentMemo("GetMemo");
  MemoExtent extent;
  // Block 0, or no current memo, gives no lines.
  if (!memo || !FindMemo(*memo, block, RecordContext("GetMemo"), extent)) return {};
  // Never more than the line limit can hold.
  std::string text(static_cast<std::size_t>(
                       std::min<std::uint64_t>(extent.length, kMemoLineLimit * (kMemoLineWidth + 2))),
                   '\0');
  std::size_t got = 0;
  // Reads from the memo's start; `got` may come back shorter than the buffer.
  if (int error = ReadMemoBytes(*memo, *Area(), extent, 0,
                                std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()), got)) {
    MemoError(*memo, static_cast<std::uint16_t>(error), RecordContext("GetMemo"));
    return {};
  }
  text.resize(got);
  return SplitMemoLines(text);
}

bool MemoContains(std::int32_t block, const std::string& value, bool upperCase) {
  const auto holds = [&](const std::string& text) {
    return (upperCase ? Upper(text) : text).find(value) != std::string::npos;
  };
  std::string paragraph;
  // No separator is added when joining, and a hard end closes the paragraph, so "here" and "at" on
  // either side of a return never meet.
  for (const MemoLine& line : GetMemo(block)) {
    paragraph += line.text;
    if (line.end == kSoftReturn) continue;
    if (holds(paragraph)) return true;
    paragraph.clear();
  }
  // Something is left here only when the last kept line ended soft, as when the limit cut the
  // text.
  return !paragraph.empty() && holds(paragraph);
}

}  // namespace qn

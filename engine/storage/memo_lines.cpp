#include "engine/storage/memo_lines.h"

#include "engine/storage/memo_file.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"

namespace qn {
namespace {

constexpr char kLineFeed = 10;

}  // namespace

std::vector<MemoLine> SplitMemoLines(const std::string& text, std::size_t limit) {
  std::vector<MemoLine> lines;
  MemoLine line;
  bool ended = true;  // the last line has its end: nothing is pending
  for (std::size_t i = 0; i < text.size() && lines.size() < limit; ++i) {
    const char c = text[i];
    if (c == kHardReturn || c == kSoftReturn) {
      line.end = c;
      lines.push_back(std::move(line));
      line = {};
      ended = true;
      if (i + 1 < text.size() && text[i + 1] == kLineFeed) ++i;
      continue;
    }
    if (line.text.size() == kMemoLineWidth) {
      line.end = kSoftReturn;
      lines.push_back(std::move(line));
      line = {};
      if (lines.size() == limit) break;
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
  if (!memo || !FindMemo(*memo, block, RecordContext("GetMemo"), extent)) return {};
  // Never more than the line limit can hold.
  std::string text(static_cast<std::size_t>(
                       std::min<std::uint64_t>(extent.length, kMemoLineLimit * (kMemoLineWidth + 2))),
                   '\0');
  std::size_t got = 0;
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
  for (const MemoLine& line : GetMemo(block)) {
    paragraph += line.text;
    if (line.end == kSoftReturn) continue;
    if (holds(paragraph)) return true;
    paragraph.clear();
  }
  return !paragraph.empty() && holds(paragraph);
}

}  // namespace qn

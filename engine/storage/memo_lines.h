#pragma once
// A memo read as lines of text, and the memo search of Locate over them (the memo hook
// Contains).
//
// A line holds at most 254 characters. A return (13) or a soft return (141), each with the
// line feed after it, ends a line; a line that fills up ends soft at the width and the text
// goes on in the next line, so no character is lost and joining the lines that end soft
// gives the text back. Lines are as stored (through the read filter, no OEM translation).
#include <cstdint>
#include <string>
#include <vector>

namespace qn {

constexpr std::size_t kMemoLineWidth = 254;
constexpr std::size_t kMemoLineLimit = 1024;  // lines read of one memo
constexpr char kHardReturn = 13;
constexpr char kSoftReturn = static_cast<char>(141);

struct MemoLine {
  std::string text;
  char end = kHardReturn;
};

// SET WRAP and SET MEMOWIDTH: with word wrap on, lines are at most MemoWrapWidth + 1
// characters, cut after their last blank (the blanks after the cut are dropped), and a
// single return inside a paragraph becomes a blank; only a return followed by another
// return ends a line. Off by default.
extern bool MemoWordWrap;
extern std::size_t MemoWrapWidth;

// Splits memo text into lines, at most `limit` of them.
std::vector<MemoLine> SplitMemoLines(const std::string& text, std::size_t limit = kMemoLineLimit);
// The lines of the memo at `block` of the current area; no lines for block 0. Errors (1003
// for a block outside the file, 215, 1019) go through SetError.
std::vector<MemoLine> GetMemo(std::int32_t block);
// The memo at `block` of the current area holds `value` (upper-casing the memo first when
// `upperCase`). The lines that end soft are searched as one, so text that a full line broke
// is found.
bool MemoContains(std::int32_t block, const std::string& value, bool upperCase);

}  // namespace qn

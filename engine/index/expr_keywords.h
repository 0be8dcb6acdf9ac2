#pragma once
// The keyword table of the expression lexer: every built-in function under its name and
// its abbreviations of four letters or more, and the dotted words .F. .T. .NOT. .OR. .AND.
// Each entry also carries the working-pool bytes that the function's result may need.
#include <cstdint>
#include <string_view>

namespace qn::expr {

struct Keyword {
  std::string_view name;
  std::int32_t code;
  std::uint16_t poolBytes;
};

// The entry of an upper-case word (whole name), or the end entry with code kUnknown.
const Keyword& FindKeyword(std::string_view word);

}  // namespace qn::expr

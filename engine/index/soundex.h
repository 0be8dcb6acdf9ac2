#pragma once
// SOUNDEX codes as dBase IV index keys store them.
#include <string>
#include <string_view>

namespace qn {

// A 4-character code: the first character as it stands, then up to three digits of the
// following letters; letters with the code of the one before are skipped, and a vowel, H,
// W or Y between two letters of one code lets the second count again.
std::string Soundex(std::string_view text);

}  // namespace qn

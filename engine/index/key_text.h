#pragma once
// Small byte and text routines under the key encodings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qn {

// Only a-z are changed: names and keywords of expressions, never table text.
std::string UpperAscii(std::string_view s);
// Decimal text of n with "0" prefixed until it is `width` long.
std::string ZeroPad(long long n, int width);
void ReverseBytes(std::uint8_t* buf, std::size_t n);
// Exchanges the first n1 bytes with the following n2 bytes.
void RotateBytes(std::uint8_t* buf, std::size_t n1, std::size_t n2);

}  // namespace qn

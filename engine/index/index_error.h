#pragma once
// The index layer's error routine. Every index failure goes through IndexError: it sets the
// engine's error state and then raises EQuenError, so a failure always ends the operation
// at once; the hooks the storage layer calls catch it at their boundary.
#include <cstdint>
#include <string>

namespace qn {

// Sets ErrorCode and ErrorDetail (the detail stays for the caller) and raises EQuenError with
// the error's text and detail; with ErrorCheck on the engine's error handler runs first.
[[noreturn]] void IndexError(std::uint16_t code, const std::string& text);

constexpr std::uint16_t kCorruptIndex = 222;
constexpr std::uint16_t kIndexInternal = 254;

}  // namespace qn

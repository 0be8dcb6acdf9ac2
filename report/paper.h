#pragma once
// Paper sizes by Windows paper code, as the report settings and printers name them.
#include <optional>

namespace report {

struct PaperSize {
  double width, height;  // inches, portrait
};

// The size of a known paper code (1 Letter, 5 Legal, 9 A4, 20 Envelope #10, ...).
std::optional<PaperSize> PaperSizeOfCode(int code);

}  // namespace report

/*
 * Maps a paper code to its portrait width and height in inches. Metric sizes are given as
 * millimetres times 1/25.4, and any code not listed gives no size.
 */
#include "report/paper.h"

namespace report {

std::optional<PaperSize> PaperSizeOfCode(int code) {
  // Inches per millimetre, so 210 * mm is 210 / 25.4, about 8.27 inches.
  constexpr double mm = 1 / 25.4;
  switch (code) {
    case 1: return PaperSize{8.5, 11};
    case 3: return PaperSize{11, 17};
    case 5: return PaperSize{8.5, 14};
    case 7: return PaperSize{7.25, 10.5};
    case 8: return PaperSize{297 * mm, 420 * mm};
    case 9: return PaperSize{210 * mm, 297 * mm};
    case 11: return PaperSize{148 * mm, 210 * mm};
    case 20: return PaperSize{4.125, 9.5};
    case 27: return PaperSize{110 * mm, 220 * mm};
    case 28: return PaperSize{162 * mm, 229 * mm};
    case 37: return PaperSize{3.875, 7.5};
    default: return std::nullopt;
  }
}

}  // namespace report

#pragma once
// A report in the shape of a slip listing, for the tests and the benchmark: a header with a
// centred title and column titles under bottom rules, rows in tab stops of each
// justification (every fifth row shaded and boxed), a rule under every group, two fonts,
// bold and colour, and a footer "Page n of n".
#include <QString>

#include "report/engine.h"

namespace report::testing {

// Row `i` (0-based): "Client <i>" left, "Status <i mod 3>" centred, amount right.
QString SampleClient(int row);
QString SampleAmount(int row);
inline constexpr double kAmountRight = 7.5;  // right edge of the amount column, inches

// Sets the events of `engine` to draw `rows` rows.
void SetUpSampleReport(ReportDefinition& engine, int rows);

}  // namespace report::testing

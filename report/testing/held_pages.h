#pragma once
// What a run keeps in memory, for the tests: the pages of a run held whole, to compare an
// engine's output with, and a watch on how many drawn pages a run still holds.
#include <cstddef>

#include "report/engine.h"

namespace report::testing {

// The pages of a run of `definition`, every page kept in memory.
Document RecordPages(const ReportDefinition& definition);

// Wraps the header event of `definition` so that at the start of each page `mostHeld` rises to
// the number of the run's pages that still hold their items (the page just begun included).
void WatchHeldPages(ReportDefinition& definition, std::size_t& mostHeld);

}  // namespace report::testing

#pragma once
// Field definition lines: a table structure as text, one field a line, "name, type, width,
// decimals" (e.g. "b_rate1, N, 7, 2"). Type X marks a dataset field that is not in the table.
#include <string>
#include <vector>

#include "engine/storage/work_area.h"

namespace qn {

// Reads one line; false for an X line. A memory table (virtual) keeps a memo as N 10.0.
// `owner` names the component in the correction warning.
bool ParseDbfFieldLine(const std::string& line, TFieldDef& def, bool isVirtual, const std::string& owner);
// Makes the definition valid and warns with what changed.
void CorrectFieldDef(TFieldDef& def, const std::string& owner);
// Every line has exactly three commas.
bool WellFormedFieldLines(const std::vector<std::string>& lines);
// Creates (or replaces) the DBF and its memo file from the lines; true when the engine
// reported no error. Warns about an empty list.
bool CreateFromDbfFields(const std::vector<std::string>& lines, const std::string& fileName, const std::string& owner);
// The lines of the table open in the current area.
std::vector<std::string> FieldLinesFromArea(const std::string& owner);
// A table file name as a component keeps it: trimmed, ".DBF" added when it has no extension
// (a name ending in "." stays as it is).
std::string NormalizeDbfFileName(const std::string& name);

}  // namespace qn

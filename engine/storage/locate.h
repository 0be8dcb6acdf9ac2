#pragma once
// LOCATE and CONTINUE over the current work area, record by record in record-number order,
// comparing a field's stored text with a text made from the value; and raw access to single
// fields of any record straight in the file (Peek, Poke).
#include <cstdint>
#include <string>
#include <vector>

namespace qn {

// FieldNames: one name or several separated by ";", each with its own value. Several names
// are tried one after the other: the first that finds a record wins.
bool Locate(const std::string& fieldNames, const std::vector<std::string>& values, bool noCase, bool exact);
void Continue();
// '<field> [NOCASE] [EXACT] [CONTAINED]' -> field number, 0 on failure.
int ParseLocateField(std::string spec);
void LocateScan(std::int32_t from, int field);
std::string FieldText(int field, std::int32_t record);

std::string Peek(int field, std::int32_t record);
void Poke(const std::string& data, int field, std::int32_t record);

}  // namespace qn

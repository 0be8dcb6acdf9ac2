#pragma once
// LOCATE and CONTINUE over the current work area, record by record in record-number order,
// comparing a field's stored text with a text made from the value; and raw access to single
// fields of any record straight in the file (Peek, Poke).
#include <cstdint>
#include <string>
#include <variant>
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
// The text Locate compares a field's stored text with, made from a value text by the
// field's type (C and M as they stand, translated to OEM on an OEM table).
std::string LocateSearchText(int field, const std::string& value);

// A value of the field's own type: text for C, M and D (a date in the current style), a
// number for N and F (double with decimals, 32-bit integer without; either is taken), a
// flag for L.
using FieldValue = std::variant<std::string, double, std::int32_t, bool>;
// LOCATE '<field> [NOCASE] [EXACT] [CONTAINED]' with a typed value, from record 1, passing
// over hidden records; true when found, else the area ends at EOF.
bool LocateByValue(const std::string& fieldSpec, const FieldValue& value);

std::string Peek(int field, std::int32_t record);
void Poke(const std::string& data, int field, std::int32_t record);

}  // namespace qn

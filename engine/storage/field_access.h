#pragma once
// Field access on the current work area. Each first checks that a table is open (215) and
// answers the value in brackets when none is: FieldType [" "], FieldLen [0], FieldDec [0],
// FieldAddress [nullptr], Field [""], FieldCount [0], Deleted [false].
#include <cstdint>
#include <string>

namespace qn {

char FieldType(int n);
int FieldLen(int n);  // a D field's text width: 10 with CenturyOn, else 8
int FieldDec(int n);
std::uint8_t* FieldAddress(int n);  // 0: the deletion flag
std::string FieldAsText(int n);
std::string Field(int n);
int FieldNo(const std::string& name);
int FieldCount();
bool Deleted();
void UnpackCurrentRecord();
void PackCurrentRecord();
bool ProductionIndexFlag();
void SetProductionIndexFlag(bool on);

}  // namespace qn

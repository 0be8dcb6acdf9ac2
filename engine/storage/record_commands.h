#pragma once
// The record commands of the current work area: blank, append, replace, delete, recall.
// On a shared table Append needs the append lock and the others a lock on their record.
namespace qn {

void ClearRecord();
void Append();
void Replace();
void DeleteRec();
void RecallRec();

}  // namespace qn

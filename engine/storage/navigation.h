#pragma once
// Moves in the current work area, kept in step with an open index order through the index
// hooks, honouring HideDeleted and the area's FILTER and WHILE conditions.
#include <cstdint>

namespace qn {

void GO(std::int32_t n);
void SKIP(std::int32_t n = 1);
void GoTop();
void GoBottom();
void GoEOFRecord();
void Dbf4RawGo(std::int32_t n);
void RawGoNotify(std::int32_t n);
bool dEOF();
bool dBOF();
std::int32_t RecCount();
std::int32_t RecNo();
std::uint16_t RecSize();
void RefreshRecCount();
void SetBOF();
void SetEOF();

}  // namespace qn

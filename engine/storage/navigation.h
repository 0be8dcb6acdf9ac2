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

// Counts the current area in as an index reader once for a run of moves (a walk, a report,
// a page of a grid), so the moves inside skip counting themselves in and out. Writers of
// other processes wait for the run to end, and a writer that waits holds new runs back:
// keep a run to one piece of work, never across the user's idle time, and write nothing
// inside it (not even through another area or table: this process's own writer, or another
// process's, could wait for the run). Natural order or an exclusive table needs no count; the
// run then does nothing, and so does a run inside another run of the same area.
class ReadRun {
 public:
  ReadRun();
  // The run of area `area` (a dataset's AreaNumber()); 0 (a closed dataset) runs nothing.
  explicit ReadRun(int area);
  ~ReadRun();
  ReadRun(const ReadRun&) = delete;
  ReadRun& operator=(const ReadRun&) = delete;

 private:
  int area_ = 0;  // 0: not counted
};

}  // namespace qn

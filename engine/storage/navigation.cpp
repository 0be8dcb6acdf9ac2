#include "engine/storage/navigation.h"

#include "engine/storage/dbf.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

// Opens and closes the index read bracket around a move when an order is open.
class ReadBracket {
 public:
  explicit ReadBracket(bool ordered) : ordered_(ordered) {
    if (ordered_ && IndexHooks.ReadSemaphore) IndexHooks.ReadSemaphore(true, false);
  }
  ~ReadBracket() {
    if (ordered_ && IndexHooks.ReadSemaphore) IndexHooks.ReadSemaphore(false, false);
  }
  ReadBracket(const ReadBracket&) = delete;
  ReadBracket& operator=(const ReadBracket&) = delete;

 private:
  bool ordered_;
};

// Reads and unpacks record n of the current area; false after a read error. A virtual
// file's record arrives already typed: its raw and typed record are one buffer.
bool load(TWorkArea& area, std::int32_t n) {
  GetDbfRecord(area, n);
  if (ErrorCode != 0) return false;
  if (!area.isVirtual) UnpackRecord(area, area.typed);
  return true;
}

bool keyBof(const TWorkArea& area, bool ordered) {
  return ordered && IndexHooks.KeyBof ? IndexHooks.KeyBof() : area.bof;
}

}  // namespace

void GoEOFRecord() {
  TWorkArea& area = *Area();
  ClearRecord();
  area.recNo = area.recordCount + 1;
  area.eof = area.bof = true;
}

void RefreshRecCount() {
  TWorkArea* area = Area();
  if (area && area->shared()) CountRecordsFromFile(*area);
}

std::int32_t RecCount() {
  if (!Area()) return 0;
  // Inside a read run others' appends wait for its end, as their keys do: the count taken
  // when it began holds, with this process's own appends.
  if (!Area()->inReadRun) RefreshRecCount();
  return Area()->recordCount;
}

std::int32_t RecNo() { return Area() ? Area()->recNo : 0; }
std::uint16_t RecSize() { return Area() ? Area()->recordLength : 0; }

bool dEOF() {
  TWorkArea* area = Area();
  if (!area) return true;
  // In key order the tag answers; others' appends reach it through the index's update
  // counter, which the next move reads, so no look at the file size per step.
  if (IndexActive() && IndexHooks.KeyEof) return IndexHooks.KeyEof();
  RefreshRecCount();
  if (area->recNo > area->recordCount) area->eof = true;
  return area->eof;
}

bool dBOF() {
  TWorkArea* area = Area();
  if (!area) return true;
  if (IndexActive() && IndexHooks.KeyBof) return IndexHooks.KeyBof();
  return area->bof;
}

void SetBOF() {
  Area()->bof = true;
  if (IndexActive()) CallHook(IndexHooks.SetKeyBof);
}

void SetEOF() {
  Area()->eof = true;
  if (IndexActive()) CallHook(IndexHooks.SetKeyEof);
}

void Dbf4RawGo(std::int32_t n) {
  ErrorCode = 0;
  TWorkArea& area = *Area();
  if (n > area.recordCount) {
    area.recNo = area.recordCount + 1;
    area.eof = true;
    ClearRecord();
    return;
  }
  if (n < 1) return SetError(212, "Invalid record number = " + std::to_string(n) + " [Dbf4RawGo]");
  const bool check = SetErrorCheck(false);
  const bool ok = load(area, n);
  SetErrorCheck(check);
  if (!ok) SetError(ErrorCode, " [Dbf4RawGo]");
}

void RawGoNotify(std::int32_t n) {
  Dbf4RawGo(n);
  AfterMove();
}

void GO(std::int32_t n) {
  if (NoDatabaseInUse("GO")) return;
  TWorkArea& area = *Area();
  ErrorCode = 0;
  if (n > area.recordCount) RefreshRecCount();
  const std::string outOfRange = "Invalid record number = " + std::to_string(n) + " " + DatabaseInMessage(area) + " [GO]";
  if (area.recordCount < 1) {
    area.bof = area.eof = true;
    ClearRecord();
    return SetError(212, outOfRange);
  }
  area.bof = area.eof = false;
  if (n < 1 || n > area.recordCount) {
    area.recNo = area.recordCount + 1;
    area.eof = true;
    return SetError(212, outOfRange);
  }
  const bool check = SetErrorCheck(false);
  const bool ok = load(area, n);
  SetErrorCheck(check);
  if (ok && IndexActive()) CallHook(IndexHooks.PlaceLater);
  if (ErrorCode != 0 && ErrorCheck) ErrorHandler();
  AfterMove();
}

void SKIP(std::int32_t n) {
  if (NoDatabaseInUse("SKIP")) return;
  TWorkArea& area = *Area();
  ErrorCode = 0;
  if (n == 0) {
    if (area.recordCount < 1 || area.eof) {
      ClearRecord();
    } else if (!load(area, area.recNo)) {
      return;
    }
    return AfterMove();
  }
  if (n > 0 && area.eof && area.recordCount >= 1)
    return SetError(212, DatabaseInMessage(area) + " is past EOF." + " [SKIP]");
  if (area.recordCount < 1) {
    area.bof = area.eof = true;
    return SetError(212, DatabaseInMessage(area) + " is empty." + " [SKIP]");
  }
  if (n < 0 && dBOF()) return;

  area.bof = area.eof = false;
  const bool ordered = IndexActive();
  std::int32_t cur = area.recNo;
  std::int32_t last = area.recordCount + 1;
  std::int32_t counted = 0;
  bool atEnd = false, whileOk = true;
  {
    ReadBracket bracket(ordered);
    do {
      if (n < 0) {
        if (RecordVisible()) last = area.recNo;
        if (ordered) {
          const std::int32_t prior = IndexHooks.PriorKey();
          if (ErrorCode != 0) return;  // the index failed: keep its error
          atEnd = prior == cur;
          cur = prior;
        } else if (cur <= 1) {
          atEnd = true;
        } else {
          --cur;
        }
        if (!load(area, cur)) return;
        if (RecordVisible()) --counted;
      } else {
        if (ordered) {
          const std::int32_t next = IndexHooks.NextKey();
          if (ErrorCode != 0) return;
          atEnd = next == cur;
          cur = next;
        } else {
          RefreshRecCount();
          ++cur;
        }
        if (cur > area.recordCount) atEnd = true, cur = area.recordCount;
        if (!load(area, cur)) return;
        if (RecordVisible()) ++counted;
      }
      if (IsWhileOn()) whileOk = WhileTrue();
    } while (counted != n && !atEnd && whileOk);

    if (atEnd && n > 0) {
      area.recNo = area.recordCount + 1;
      area.eof = true;
      ClearRecord();
      if (ordered) CallHook(IndexHooks.Sync);
    } else if (atEnd) {
      GoTop();
      SetBOF();
      if (area.eof) ClearRecord();
    } else if (!whileOk && n > 0) {
      SetEOF();
    } else if (!whileOk) {
      if (last == area.recordCount + 1) {
        area.recNo = area.recordCount + 1;
        area.bof = true;
        ClearRecord();
      } else {
        if (!load(area, last)) return;
        area.bof = true;
      }
      if (ordered) {
        CallHook(IndexHooks.Sync);
        CallHook(IndexHooks.SetKeyBof);
      }
    }
  }
  AfterMove();
}

namespace {

// Loads the first (top) or last record or key, then walks inward past hidden records; the
// empty record beyond the end when nothing is visible.
void goEnd(bool top) {
  if (NoDatabaseInUse(top ? "GoTop" : "GoBottom")) return;
  TWorkArea& area = *Area();
  ErrorCode = 0;
  // Others' appends count at both ends: the index names their records too.
  RefreshRecCount();
  if (area.recordCount < 1) return;
  const bool ordered = IndexActive();
  {
    ReadBracket bracket(ordered);
    std::int32_t r = top ? 1 : area.recordCount;
    if (ordered) r = top ? IndexHooks.TopKey() : IndexHooks.BottomKey();
    if (ErrorCode != 0) return;  // the index failed: keep its error
    if (r == area.recordCount + 1) {
      GoEOFRecord();
    } else {
      if (!load(area, r)) return;
      while (!RecordVisible() && !area.eof && ErrorCode == 0) {
        const std::int32_t before = r;
        if (ordered)
          r = top ? IndexHooks.NextKey() : IndexHooks.PriorKey();
        else
          r += top ? 1 : -1;
        if (ErrorCode != 0) return;
        const bool keyEnd = top && IndexHooks.KeyEof && IndexHooks.KeyEof();
        if (r < 1 || r > area.recordCount || (ordered && (r == before || keyEnd))) {
          GoEOFRecord();
          if (ordered) CallHook(IndexHooks.Sync);
          if (!top) {
            SetBOF();
            SetEOF();
          }
          break;
        }
        if (!load(area, r)) return;
        if (!top && keyBof(area, ordered)) break;
      }
    }
  }
  AfterMove();
}

}  // namespace

ReadRun::ReadRun() : ReadRun(CurrentArea) {}

ReadRun::ReadRun(int area) {
  if (area < 1 || area > kAreaCount || !WorkAreas[area] || WorkAreas[area]->inReadRun) return;
  const std::uint8_t current = CurrentArea;
  CurrentArea = static_cast<std::uint8_t>(area);
  if (IndexActive() && IndexHooks.ReadSemaphore) {
    IndexHooks.ReadSemaphore(true, true);
    area_ = area;
    Area()->inReadRun = true;
    // Counted in, no other process writes until the run ends: the count stays, and a small
    // table's records may be read in pieces.
    if (ErrorCode == 0) {
      RefreshRecCount();
      HoldRecords(*Area());
    }
  }
  CurrentArea = current;
}

ReadRun::~ReadRun() {
  if (area_ == 0) return;
  // Closed inside the run: the close logged the count out with the index.
  TWorkArea* area = WorkAreas[area_].get();
  if (!area || !area->inReadRun) return;
  const std::uint8_t current = CurrentArea;
  CurrentArea = static_cast<std::uint8_t>(area_);
  area->inReadRun = false;
  ReleaseRecords(*area);
  IndexHooks.ReadSemaphore(false, true);
  CurrentArea = current;
}

void GoTop() { goEnd(true); }
void GoBottom() { goEnd(false); }

}  // namespace qn

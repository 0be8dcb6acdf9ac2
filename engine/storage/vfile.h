#pragma once
// Virtual files: in-memory tables that live in a work area. USE with "LINKED LIST" or
// "VIRTUAL FILE" opens one on the caller's typed record; the work-area commands (GO, SKIP,
// Append, Replace, DeleteRec, RecallRec, CloseArea) then work on it unchanged, reaching
// the record list through VFileDispatch.
//
// The routines below act on the current area and first check that it holds a virtual
// file (215 without a table, 1100 for a DBF table). Errors go to the engine's error
// state and leave the records unchanged.
#include <vector>

#include "engine/storage/vfile_list.h"
#include "engine/storage/work_area.h"

namespace qn {

// Installs VFileDispatch as the work-area layer's VFileHook (start-up of this layer).
void StartVirtualFiles();

// Performs the operation the work-area layer put in area.vfileOp (and vfileTarget).
void VFileDispatch(TWorkArea& area);

// Sets the field table. Each field's offset is its slot in the caller's typed record.
// Names are trimmed, upper-cased and cut to 10; D, L and M get their fixed widths and a
// memo field is kept as N 10.0 (its slot holds the block number).
void AddStru(const std::vector<TFieldDef>& fields);

// The key maker of the sorted modes (keys are cut to 100 characters).
void Set_VFileKey_To(KeyMaker keyMaker);

// Sets the append mode; a file of two or more records cannot be switched to a sorted
// mode it is not already in (use SortVFile).
void Set_VFileMode_To(LStatusType mode);

// Removes the current record; the next one (or the new last one) becomes current.
void SnipRec();

// Orders the records by the key maker, hidden ones included, and leaves the file in that
// sorted mode at its top.
void SortVFile(LStatusType mode);

}  // namespace qn

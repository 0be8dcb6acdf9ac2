#pragma once
// TQnLLDataSet (published as TQnVFile): a memory table. Its structure comes from DbfFields,
// its records live in an engine virtual file kept in an append mode (queue, stack,
// insertion, or sorted by a key), and it can be filled from the DBF named DbfFileName when
// it opens and written back there when it closes (only after a change).
//
// Copies between the DBF and the memory table go field by field, matched by name: what
// fits is copied, anything else stays blank. A record whose append lock is refused while
// writing is reported and the table stays modified, so nothing is lost silently.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dataset/qn_c_data_set.h"
#include "engine/storage/vfile_list.h"
#include "engine/storage/work_area.h"

namespace qn {

class TQnLLDataSet : public TQnCDataSet {
 public:
  using TQnCDataSet::TQnCDataSet;
  ~TQnLLDataSet() override;

  bool PopulateFromDisk = false;
  bool SaveToDisk = false;
  // The key of the sorted modes, made with the table's area current and the record in its
  // typed record (the first 100 characters count); unset: the first field's text.
  KeyMaker KeyMakerAddress;

  LStatusType AppendMode() const { return appendMode_; }
  void SetAppendMode(LStatusType mode);  // an open table is re-sorted at once
  bool TableModified() const { return modified_; }

  // Replaces the DBF with the records (deleted ones skipped with HideDeletedRecs).
  void WriteToDisk();
  // Appends the records of the DBF; false when it does not exist.
  bool ReadFromDisk();

 protected:
  bool IsVirtualFile() override { return true; }
  void MarkChanged() override { modified_ = true; }
  bool OpenArea(const std::string& fileName) override;
  void AfterOpenArea() override;
  void BeforeCloseArea() override;
  // The plain engine commands: a memory table needs no locks.
  void s_AppendWithLock() override;
  void s_DeleteWithLock() override;
  void s_RestoreWithLock() override;
  void s_ReplaceWithLock() override;
  bool GetCanModify() override { return true; }

 private:
  void changing(const char* name, void (*operation)());
  KeyMaker keyMaker();
  // Opens the DBF in a free area under an alias of its own; its area number, 0 on failure.
  int openDisk();

  bool modified_ = false;
  std::vector<std::uint8_t> record_;
  LStatusType appendMode_ = LStatusType::FIFO;
};

using TQnVFile = TQnLLDataSet;

}  // namespace qn

#pragma once
// TQnFileDataSet and its published form TQnDbf: the dataset component for one DBF table on
// disk with its memo file and production MDX index.
//
// Open: a missing table is created from DbfFields (CreateIfNotFound); the table opens
// through the structured USE with an alias unique to this instance (two components of one
// name open the table side by side); then the index is used, built or rebuilt as
// CreateIndex and IndexList say. An index is only built while nobody else holds the table:
// the builder takes the build turn (a lock on the table) and then the table alone, waiting
// AloneWait for those who opened just before to step back; a damaged index on a table
// others keep is left alone and the table opens without it, with a warning. Whoever opens
// while another program builds waits for the build (with a status window) and then opens
// with the new index. An index an interrupted update left unfinished is rebuilt with a
// warning.
//
// Writes (append, replace, delete, restore) take the engine's lock, do the write and unlock.
// A refused lock calls the slot's lock-failed event, which may ask for a retry; a lock that
// stays refused raises EQuenError "Lock failed [<word>]" and nothing is written: a post
// stays in edit with the user's values and its after-post handlers do not run.
//
// Memos: a memo stream writes the new text to free blocks and never touches the stored
// memo. After a post the memos the record no longer points to are given back; a cancel gives
// back the memos written during the edit, so the stored memo stays as it was. A memo write
// that was refused makes the post raise with nothing written (the record keeps the user's
// other values and stays in edit) until the memo is written again or the edit cancelled.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/qn_c_data_set.h"
#include "engine/index/index_build.h"

namespace qn {

extern std::chrono::milliseconds AloneWait;  // one second

enum class TCreateIndexType : std::uint8_t { ciNotFound, ciAlways, ciVerifyHeader, ciNever };

class TQnFileDataSet : public TQnCDataSet {
 public:
  using TQnLockFailedEvent = std::function<void(TQnFileDataSet& sender, bool& retry)>;

  using TQnCDataSet::TQnCDataSet;

  TCreateIndexType CreateIndex = TCreateIndexType::ciNotFound;
  bool CreateIfNotFound = true;
  bool AutoFixRecCount = false;
  // Two lines per tag: "NAME,D,U,KEY" (descending and unique "T" or "F") and the FOR text.
  std::vector<std::string> IndexList;
  std::function<void(const std::string& name)> OnAfterMakeIndex;
  std::function<void(const std::string& name, bool& canMake)> OnBeforeMakeIndex;
  TQnLockFailedEvent OnRLockFailedOnPost, OnALockFailedOnInsert, OnRLockFailedOnDelete, OnRLockFailedOnRestore;

  bool Exclusive() const { return exclusive_; }
  // Reopens an active table when the value changes.
  void SetExclusive(bool exclusive);

  // Seeks a key in the controlling tag (a prefix of a character key). Found: the dataset
  // shows the record; not found: it shows its last record. An index that cannot answer (it
  // names a record the table does not have) raises EQuenError.
  bool Find(const std::string& key);
  // The same with exact key comparison.
  bool FindExact(const std::string& key);
  // With an index order the key values are sought in the controlling tag (KeyFields is not
  // used); otherwise the typed-record Locate.
  bool Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
              data::LocateOptions options) override;

  // The tag definitions of IndexList, ended by one with an empty name.
  std::vector<TTagDef> TagDefs() const;

  // Raises EQuenError with the engine's refusal when a memo write of the edit under way was
  // refused: the buffer then still holds the memo as it was, not the text the caller wrote.
  void CheckMemoWrites() const;

 protected:
  bool OpenArea(const std::string& fileName) override;
  void s_AppendWithLock() override;
  void s_DeleteWithLock() override;
  void s_RestoreWithLock() override;
  void s_ReplaceWithLock() override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalPost() override;
  void InternalCancel() override;
  void MemoWriteEnded(int fieldNo, std::int32_t block, const MemoRefusal* refusal) override;
  // After a post's record is written, before the memos it no longer names go back: a table
  // puts the record on disk here, so that after a power cut no record names a block that
  // was given back.
  virtual void RecordWritten() {}

 private:
  enum class Build { Built, NotBuilt, OtherBuilds, OthersHoldTheTable };
  // False when another program builds the index: the caller closes, waits and opens again.
  bool indexStep();
  Build buildIndex(const std::string& mdxFile);
  void waitForIndexBuild(const std::string& fileName);
  void lockedWrite(const char* slotName, bool (*lock)(), void (*operation)(), const TQnLockFailedEvent& event,
                   const char* word);
  bool seek(const std::string& key, bool exact);
  std::vector<std::int32_t> recordMemos();

  bool exclusive_ = false;
  std::vector<std::int32_t> storedMemos_;  // the memos of the record as stored, at edit start
  std::vector<std::int32_t> freshMemos_;   // memos written during this edit
  std::map<int, MemoRefusal> refusedMemos_;  // by field: writes the engine refused
  bool memoPending_ = false;  // a memo stream changed the buffer before the edit began
  void endMemoEdit();
};

class TQnDbf : public TQnFileDataSet {
 public:
  using TQnFileDataSet::TQnFileDataSet;
  ~TQnDbf() override { Close(); }
};

// Sets the production-index flag (DBF header byte 28) of the current table, in memory and
// in the file.
void StoreProductionIndexFlag(bool on);
// Clears the production-index flag of a table file that is not open here (before its
// index is made anew). Raises EQuenError when the file cannot be written or is no table.
void ClearProductionIndexFlag(const std::string& dbfPath);
// The open area's alias for a component: its name trimmed of blanks, with a number added
// when another open area already uses it.
std::string UniqueAlias(const std::string& componentName);

}  // namespace qn

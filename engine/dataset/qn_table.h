#pragma once
// TQnTable: the table component the windows use for one company table, on TQnDbf.
//
// What a window may rely on:
// - Open by folder and file name, shared unless Exclusive was set first; an exclusive open
//   fails (EQuenError) while anybody else, in this process or another, has the table open.
// - IndexName selects the order by tag name (empty: record order). Keys of expression tags
//   are given as the expression's value: upper case for UPPER tags, yyyymmdd for DTOS.
// - FindKey, or SetKey + field writes + GotoKey: exact search on the current tag; found:
//   positioned on the first match; not found: false and not moved.
//   Key searches take no record lock.
// - SetRange on the current tag (a character bound is compared with as many leading key
//   characters as it has; EQuenError without an index order), a master-detail link on the
//   current tag, and filters by expression or callback: records outside are skipped by every
//   move. A range is entered by a seek and walks stop at its end, so its cost follows the
//   records it holds. RecordCount counts the visible records under a range or filter.
// - KeyOf builds the current tag's key text from field values, as SetRange and FindKey take it.
// - Locate searches field by field (any field, case and prefix options) whatever the order.
// - Edit takes the record lock (EQuenError when another component, window or process holds
//   it) and holds it until Post succeeds or Cancel. Every post and delete is written and
//   synced to disk before it returns; a refused write raises and leaves the dataset in edit,
//   still holding the lock.
// - AddIndex on a table that is not otherwise open; Pack (exclusive) rewrites the table
//   without deleted records and rebuilds every tag, keeping every kept record's memo.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/dataset/qn_file_data_set.h"
#include "engine/dataset/typed_value.h"

namespace qn {

struct TExprRec;
struct TWorkArea;

class TQnTable : public TQnDbf {
 public:
  using FilterCallback = std::function<bool(TQnTable& table)>;

  explicit TQnTable(std::string name);
  ~TQnTable() override;

  void SetTable(const std::string& folder, const std::string& fileName);

  // Another component of this program on the same table whose record locks this one may
  // share: an edit of a record it holds goes on under its lock instead of failing (the
  // login holds the user's own Staff record for the whole session, and that user's windows
  // edit it). The holder's lock stays when this edit ends.
  const TQnTable* LockHolder = nullptr;

  const std::string& IndexName() const { return indexName_; }
  void SetIndexName(const std::string& tag);

  bool FindKey(const std::string& key);
  // Puts the table on the first visible record whose key is at or after `key` on the current
  // tag (a character key compared over the key's length). None: false, and the table at its
  // end (Eof).
  bool FindNearest(const std::string& key);
  // SetKey starts a key: the field writes that follow build it; GotoKey seeks it.
  void SetKey();
  bool GotoKey();

  // The current tag's key for these field values (name, value as text; fields not named
  // are blank), e.g. the client and status of STR(SL_STATUS) parts.
  std::string KeyOf(const std::vector<std::pair<std::string, std::string>>& fieldValues);

  void SetRange(const std::string& start, const std::string& end);
  void CancelRange();
  // The table follows the master's current values of the fields (";" between names) on
  // its current tag; nullptr ends the link.
  void SetMasterSource(data::DataSet* master, const std::string& masterFields);
  void SetFilter(const std::string& expression);
  void SetFilterCallback(FilterCallback accept);

  // Writes straight through the engine, for a caller that decided every value under its own
  // locks (a transaction's apply): no edit, no dataset buffers brought in line. Values are
  // named by field and given as the dataset gives them (an empty memo text clears the memo).
  // Tags and memos follow as for a post, and the record is on disk as a post's is; inside a
  // WriteRun the table's header waits for the run's end. The dataset's buffers stay as they
  // were while the engine's record moves: position the dataset (First, SetRecNo, a seek)
  // before reading through it again. A value its field cannot hold, or a write the engine
  // refuses, raises EQuenError with nothing written.
  enum class Write : std::uint8_t { Written, Gone, Locked };
  // Record n with `values` put into it, under this table's lock on it or its LockHolder's (one
  // taken for the write when neither holds it). Gone: no record n, or a deleted one; Locked:
  // another user holds it. Nothing is written unless Written.
  Write ReplaceRecord(std::int32_t n, const std::vector<TypedValue>& values);
  // A new record of `values`, the other fields blank, under the append lock; inside a
  // WriteRun the lock stays until the run ends. Returns its number; 0, nothing written, when
  // another user holds the lock.
  std::int32_t AppendRecord(const std::vector<TypedValue>& values);

  // While one lives, the writes to a table this program holds exclusively leave its header,
  // end mark and index to Finish (or to the first write or close after it ends) instead of
  // bringing them to disk each time: nobody else can read the file meanwhile.
  class HeldWrites {
   public:
    explicit HeldWrites(TQnTable& table);  // EQuenError unless the table is open exclusively
    ~HeldWrites() { table_.writesHeld_ = false; }
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;
    // Brings the table to disk as a post does, and raises as a post does.
    void Finish();

   private:
    TQnTable& table_;
  };

  void AddIndex(const std::string& tagName, const std::string& keyExpr);
  void Pack();

  int RecordCount() override;
  bool Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
              data::LocateOptions options) override;

 protected:
  void AfterOpenArea() override;
  void BeforeCloseArea() override;
  void InternalEdit() override;
  void RecordWritten() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalFirst() override;
  void InternalLast() override;

 private:
  class MasterLink;
  struct Range {
    std::string start, end;
  };
  void applyOrder();
  void installFilter();
  void refreshView();
  void followMaster();
  bool visible();
  bool inRange();
  void enterRange(bool top);
  void backToKeyStart();
  std::string keyOfRecord();
  void saveToDisk();
  int fieldNumber(const std::string& name);
  // Puts the values into the engine's record; the memos written go to `fresh`.
  void putValues(const std::vector<TypedValue>& values, std::vector<std::int32_t>& fresh);
  // Writes the record put together (Replace or Append) and puts it on disk, then gives back
  // the memos it no longer names of `stored` and `fresh`; on a refusal the fresh ones.
  void store(void (*write)(), const std::vector<std::int32_t>& stored, const std::vector<std::int32_t>& fresh,
             bool unlock);
  const TWorkArea* holderArea() const;
  bool shareHoldersLock();
  void freeExpressions();

  std::string indexName_;
  std::unique_ptr<Range> range_;
  std::string filterText_;
  FilterCallback filterCallback_;
  std::unique_ptr<MasterLink> masterLink_;
  std::string masterFields_;
  TExprRec* keyExpr_ = nullptr;     // the current tag's key, for ranges and GotoKey
  TExprRec* filterExpr_ = nullptr;
  data::Bookmark keyStart_;         // where SetKey was called
  std::unordered_map<std::string, int> fieldNumbers_;  // by the names ReplaceRecord was given
  bool writesHeld_ = false;
};

}  // namespace qn

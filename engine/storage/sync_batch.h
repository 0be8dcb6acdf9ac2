#pragma once
// A batch of writes that need one sync per file instead of one per post. While a SyncBatch
// lives, the engine's flushes of tables, memo files and indexes only note the file; Finish
// syncs each noted file once. A caller uses it where a journal already holds every change the
// batch makes, so a crash before Finish loses nothing the journal cannot write again.
#include <filesystem>
#include <set>

namespace qn {

class SyncBatch {
 public:
  SyncBatch();
  ~SyncBatch();  // a batch not finished syncs nothing: its caller's journal stays
  SyncBatch(const SyncBatch&) = delete;
  SyncBatch& operator=(const SyncBatch&) = delete;

  // Syncs every noted file; 0, or the DOS error of the first file that could not be synced.
  int Finish();

  // True, noting the file, while a batch is open: the flush is left to the batch.
  static bool Defer(const std::filesystem::path& file);
  // True while a batch is open.
  static bool Open();

 private:
  std::set<std::filesystem::path> files_;
  SyncBatch* outer_;
};

}  // namespace qn

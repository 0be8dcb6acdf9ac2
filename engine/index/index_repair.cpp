// Recovery from a process that died inside its bracket of a shared index: a writer killed
// half way through its keys leaves the file marked unfinished, any holder a count in the
// semaphore file and pages the others' caches do not know. The next process that enters a
// read or the write bracket and sees it takes the write bracket, so the others wait, and
// re-reads the file; one left unfinished it rebuilds in place. Nobody reads the torn tags.
#include <exception>

#include "engine/index/index_area.h"
#include "engine/index/index_error.h"
#include "engine/index/mdx_index.h"
#include "engine/index/semaphore.h"
#include "engine/storage/navigation.h"

namespace qn {

namespace {

RepairWindow& repairWindow() {
  static RepairWindow shown;
  return shown;
}

// Runs `step` unless an earlier one failed; the first failure is kept.
template <typename F>
void keepFirst(std::exception_ptr& failure, F step) {
  if (failure) return;
  try {
    step();
  } catch (const EQuenError&) {
    failure = std::current_exception();
  }
}

}  // namespace

void SetRepairWindow(RepairWindow show) { repairWindow() = std::move(show); }

namespace mdx {

std::shared_ptr<void> ShowRepairWindow(const std::string& table) {
  return repairWindow() ? repairWindow()("Repairing the index of " + table) : nullptr;
}

namespace {

void repair(IndexState& state) {
  const auto window = ShowRepairWindow(Area()->fileName);
  state.semaphore->repairing(true);
  struct Done {
    Semaphore& semaphore;
    ~Done() { semaphore.repairing(false); }
  } done{*state.semaphore};
  state.semaphore->markWriting();
  state.file.beginRepair();
  try {
    RebuildOpenTags(state);
  } catch (const EQuenError&) {
    state.file.endUpdate(false);
    throw;
  }
  state.file.endUpdate(true);
}

// The kernel drops a killed writer's locks file by file, so its bracket may be free while
// its update lock still stands for a moment. Inside the write bracket no live process can
// be updating: an update lock held by another is a dying writer's, waited for here.
void awaitDyingWriter(MdxFile& file) {
  Retry(RegionLockWait, [&] { return !file.file().lockedByOthers(MdxFile::kUpdateLock, 1); });
}

// Inside the write bracket: re-reads the file and repairs it when it was left unfinished.
void reread(IndexState& state) {
  state.file.rereadHeader();
  if (state.file.header.updating) awaitDyingWriter(state.file);
  // Without tags (an open that has not read them yet) there is nothing to rebuild.
  if (state.file.unfinished() && !state.tags.empty())
    repair(state);
  else
    ReadTagHeaders(state);
}

// The write bracket around a re-read; `failure` keeps the first error, and the bracket is
// balanced whatever happens.
void rereadUnderWriteBracket(IndexState& state, std::exception_ptr& failure) {
  Semaphore& semaphore = *state.semaphore;
  bool entered = false;
  keepFirst(failure, [&] {
    entered = true;  // a refused lockWrite keeps its depth too
    semaphore.lockWrite();
  });
  keepFirst(failure, [&] {
    semaphore.deadHolderFound();  // it is being dealt with
    reread(state);
  });
  if (!entered) return;
  try {
    semaphore.unlockWrite();
  } catch (const EQuenError&) {
    if (!failure) failure = std::current_exception();
  }
}

}  // namespace

void RefreshForWrite(IndexState& state) {
  Semaphore& semaphore = *state.semaphore;
  const bool dead = semaphore.deadHolderFound();
  const bool othersWrote = semaphore.changed() || dead;
  state.file.asLastSeen(!othersWrote);
  if (!othersWrote) return;
  reread(state);
  RefreshRecCount();  // the records of the others' new keys
}

void RepairInRead(IndexState& state) {
  Semaphore& semaphore = *state.semaphore;
  // The read steps out for the write bracket and enters again: two readers that both met
  // the dead writer's work would otherwise each wait for the other's read.
  const Semaphore::HeldRead held = semaphore.suspendRead();
  std::exception_ptr failure;
  rereadUnderWriteBracket(state, failure);
  try {
    semaphore.resumeRead(held);
  } catch (const EQuenError&) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

void EnterRead(IndexState& state, bool run) {
  Semaphore& semaphore = *state.semaphore;
  semaphore.incRead(run);
  // Inside a read no writer is at work, so a mark in the file is a dead writer's.
  const bool othersReading = semaphore.othersReadingFound();
  if (semaphore.deadHolderFound() || (othersReading && state.file.markedOnDisk())) RepairInRead(state);
}

void BeginKeyUpdate(IndexState& state) {
  if (state.semaphore) state.semaphore->markWriting();
  try {
    state.file.beginUpdate();
  } catch (const EQuenError&) {
    // A mark, or an update lock, met inside the write bracket: a writer died in its update
    // before anyone noticed. Once its lock is gone the file is repaired, and this write goes on.
    if (!state.semaphore || state.tags.empty()) throw;
    ErrorCode = 0;
    TakeErrorDetail();
    awaitDyingWriter(state.file);
    reread(state);
    state.file.beginUpdate();
  }
}

void RepairShared(IndexState& state) {
  std::exception_ptr failure;
  rereadUnderWriteBracket(state, failure);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace mdx

}  // namespace qn

#pragma once
// The one way a new slip gets its number, shared by every writer of slips (the slip window,
// the automatic-billing run, the merge of remote data).
//
// The slip window's save is one transaction (StageNewSlip): the counter and the slip with its
// notes are written together. The runs take numbers one at a time as follows.
//
// The number is taken inside the lock of the Track record: lock (waiting a bounded time, with
// a status window once a second has passed), read NEXTSLIP, write NEXTSLIP + 1, post (synced
// to disk), unlock. A number is handed out only after the counter's post succeeded, so no two
// slips ever share one and NEXTSLIP advances by exactly one per number; the number of a
// refused slip goes back only while the counter still holds the number after it. A holder
// that dies frees the lock with its process, so the others go on at once.
#include <chrono>
#include <cstdint>
#include <optional>

#include "company/session.h"
#include "company/transaction.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/data_set.h"

namespace company {

// How long a writer waits for the counters record before it gives up.
extern std::chrono::milliseconds SlipCounterWait;  // ten seconds

// Shown when the save of a new slip is refused because the counter stayed locked.
inline constexpr const char* kSlipCounterBusyText =
    "The slip could not be saved: the next slip number is held by another user. Please try again in a moment.";

// Why a slip of a run (automatic billing, the merge of remote data) was not saved when the
// counter stayed locked.
inline constexpr const char* kNoSlipNumber = "no slip number could be reserved (the counter record stayed locked)";

// The next number from the open Track table (positioned on its record); nullopt when the
// record stayed locked for SlipCounterWait, with the counter unchanged. Throws EQuenError
// when the Track table has no record or the counter's post fails (the counter unchanged).
std::optional<std::int64_t> TakeNextSlipNumber(qn::TQnTable& track);

// Posts `slip`, a new slip with every other field set, under the next number from `track`.
// False, with nothing posted and no number taken, when the counter stayed locked. A post
// that is refused throws; the number it took goes back to the counter when nobody has taken
// one since, so refused saves do not use numbers up.
bool PostNewSlip(qn::TQnTable& track, data::DataSet& slip);

// Stages `slip`, a new slip in insert with every other field set, in `transaction` under the
// next number from `track`: the counter record is locked for the transaction (waiting up to
// SlipCounterWait, with a status window once a second has passed) and read afresh, and the
// slip's append and NEXTSLIP raised past its number are written together or not at all.
// The number, or nothing when the counter stayed locked (nothing staged, the slip still in
// insert). Throws TransactionRefused when the slip cannot be staged (a refused memo write).
std::optional<std::int64_t> StageNewSlip(Transaction& transaction, qn::TQnTable& track, qn::TQnTable& slip);

// Saves a slip of the slip window with its notes as one transaction: one that has a number
// (in edit) keeps it; a new one (SL_NUMBER 0, in insert) is numbered by StageNewSlip with
// the company's Track table. Afterwards `slip` shows the slip as saved. False when Track
// could not be opened (the opener said why) or the counter stayed locked, with nothing
// saved and `slip` still in its edit: the caller then refuses the save with
// kSlipCounterBusyText. Throws TransactionRefused (nothing saved, `slip` still in its edit)
// or TransactionIncomplete (completed by the next open of the tables), and NumberMismatch
// when the saved slip's number finds another slip.
bool PostSlip(const Session& session, qn::TQnTable& slip);

// Makes an open Slip table wait for the append lock (held by another writer only for the
// instant of its append) for up to SlipCounterWait instead of refusing the post at once.
// Every writer of new slips calls it after opening the table.
void WaitForSlipAppends(qn::TQnFileDataSet& slips);

}  // namespace company

#include "company/slip_number.h"

#include <memory>

#include "company/catalogue.h"
#include "company/number_search.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/runtime.h"
#include "platform/data/field.h"

namespace company {

std::chrono::milliseconds SlipCounterWait{10000};

namespace {

constexpr int kPollMs = 20;
constexpr auto kQuietWait = std::chrono::seconds(1);  // no status window before this

// Takes the counter record's lock (Edit reads it afresh), waiting up to SlipCounterWait with a
// status window once a second has passed; false when it stayed locked.
bool lockCounter(qn::TQnTable& track) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::unique_ptr<qn::ProgressWindow> window;
  for (;;) {
    track.First();
    try {
      track.Edit();
      return true;
    } catch (const qn::EQuenError&) {
      qn::ErrorCode = 0;
    }
    const auto waited = Clock::now() - start;
    if (waited >= SlipCounterWait) return false;
    if (!window && waited >= kQuietWait) window = qn::ShowProgress("Waiting for the next slip number...");
    qn::Delay(kPollMs);
    if (window) window->Step();
  }
}

// Stores `next` in the locked counter record.
void storeCounter(qn::TQnTable& track, std::int64_t next) {
  qn::ErrorCode = 0;
  try {
    track.FieldByName("NEXTSLIP").SetAsFloat(static_cast<double>(next));
    track.Post();
  } catch (...) {
    track.Cancel();
    throw;
  }
  if (qn::ErrorCode != 0) {
    track.Cancel();
    throw qn::EQuenError("The next slip number could not be written: " + qn::ErrorDetail);
  }
}

// After the refused post of the slip that took `number`: the counter goes back to it when it
// still holds number + 1, that is when nobody has taken a number since. Otherwise, or when
// the counter cannot be had, the number stays unused. The refusal's error is kept.
void giveBack(qn::TQnTable& track, std::int64_t number) {
  const std::uint16_t code = qn::ErrorCode;
  const std::string detail = qn::ErrorDetail;
  try {
    if (lockCounter(track)) {
      if (static_cast<std::int64_t>(track.FieldByName("NEXTSLIP").AsFloat()) == number + 1)
        storeCounter(track, number);
      else
        track.Cancel();
    }
  } catch (const std::exception&) {
  }
  qn::ErrorCode = code;
  qn::ErrorDetail = detail;
}

// Puts `slip` back into insert with the values of the slip `journal` was to append.
void restoreInsert(qn::TQnTable& slip, const Journal& journal) {
  for (const RecordChange& change : journal.records)
    if (change.kind == RecordChange::Kind::Append) {
      slip.Append();
      for (const FieldValue& value : change.after)
        if (value.field != "SL_NUMBER") WriteFieldValue(value, slip.FieldByName(value.field));
    }
}

}  // namespace

std::optional<std::int64_t> TakeNextSlipNumber(qn::TQnTable& track) {
  if (track.IsEmpty()) throw qn::EQuenError("The company's Track table holds no counter record.");
  if (!lockCounter(track)) return std::nullopt;
  const auto number = static_cast<std::int64_t>(track.FieldByName("NEXTSLIP").AsFloat());
  storeCounter(track, number + 1);
  return number;
}

bool PostNewSlip(qn::TQnTable& track, data::DataSet& slip) {
  const std::optional<std::int64_t> number = TakeNextSlipNumber(track);
  if (!number) return false;
  try {
    slip.FieldByName("SL_NUMBER").SetAsFloat(static_cast<double>(*number));
    slip.Post();
  } catch (...) {
    // Still editing: the post itself was refused and stored nothing. Past that point the
    // slip stands with its number.
    if (slip.State() != data::DataSetState::Browse) giveBack(track, *number);
    throw;
  }
  return true;
}

void WaitForSlipAppends(qn::TQnFileDataSet& slips) {
  using Clock = std::chrono::steady_clock;
  // Refusals come a millisecond apart while one post waits; a longer gap starts a new wait.
  struct Wait {
    Clock::time_point last, deadline;
  };
  slips.OnALockFailedOnInsert = [wait = std::make_shared<Wait>()](qn::TQnFileDataSet&, bool& retry) {
    const Clock::time_point now = Clock::now();
    if (now - wait->last > std::chrono::milliseconds(100)) wait->deadline = now + SlipCounterWait;
    wait->last = now;
    retry = now < wait->deadline;
    if (retry) qn::Delay(1);
  };
}

std::optional<std::int64_t> StageNewSlip(Transaction& transaction, qn::TQnTable& track, qn::TQnTable& slip) {
  track.First();
  if (track.Eof()) throw TransactionRefused("The company's Track table holds no counter record.");
  const int waitMs = static_cast<int>(SlipCounterWait.count());
  if (!transaction.Lock(track, "Waiting for the next slip number...", waitMs)) return std::nullopt;
  track.Edit();  // the counter as it stands now that it is locked
  const auto number = static_cast<std::int64_t>(track.FieldByName("NEXTSLIP").AsFloat());
  track.FieldByName("NEXTSLIP").SetAsFloat(static_cast<double>(number + 1));
  slip.FieldByName("SL_NUMBER").SetAsFloat(static_cast<double>(number));
  try {
    transaction.StageAppend(slip);
  } catch (...) {
    track.Cancel();
    slip.FieldByName("SL_NUMBER").SetAsFloat(0);
    throw;
  }
  transaction.StageEdit(track);
  return number;
}

bool PostSlip(const Session& session, qn::TQnTable& slip) {
  auto number = static_cast<std::int64_t>(slip.FieldByName("SL_NUMBER").AsFloat());
  const bool added = number == 0;
  qn::TQnTable track("TblTrack");  // outlives the transaction, which locks its record
  Transaction transaction(session, "slip save");
  if (!added) {
    transaction.StageEdit(slip);
  } else {
    if (!OpenTrackTable(session, track)) return false;
    const std::optional<std::int64_t> taken = StageNewSlip(transaction, track, slip);
    if (!taken) return false;
    number = *taken;
  }
  try {
    transaction.Commit();
  } catch (const TransactionRefused&) {
    // Nothing was saved: the new slip is back in insert as the user left it, to be saved again.
    if (added) restoreInsert(slip, transaction.Changes());
    throw;
  }
  // The table shows the slip as saved, on the order it had.
  const std::string tag = slip.IndexName();
  slip.SetIndexName("SL_NUMBER");
  try {
    FindNumber(slip, "SL_NUMBER", number, "slip");
  } catch (const NumberMismatch& mismatch) {
    throw NumberMismatch("The slip was saved.  " + std::string(mismatch.what()));
  }
  const std::int32_t record = slip.RecNo();
  if (tag != "SL_NUMBER") {
    slip.SetIndexName(tag);
    slip.SetRecNo(record);
  }
  return true;
}

}  // namespace company

#include "company/slip_number.h"

#include <memory>

#include "company/catalogue.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/runtime.h"
#include "platform/data/field.h"

namespace company {

std::chrono::milliseconds SlipCounterWait{10000};

namespace {
constexpr int kPollMs = 20;
constexpr auto kQuietWait = std::chrono::seconds(1);  // no status window before this
}  // namespace

std::optional<std::int64_t> TakeNextSlipNumber(qn::TQnTable& track) {
  if (track.IsEmpty()) throw qn::EQuenError("The company's Track table holds no counter record.");
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::unique_ptr<qn::ProgressWindow> window;
  for (;;) {
    track.First();
    try {
      track.Edit();  // takes the lock and reads the record afresh
      break;
    } catch (const qn::EQuenError&) {
      qn::ErrorCode = 0;
    }
    const auto waited = Clock::now() - start;
    if (waited >= SlipCounterWait) return std::nullopt;
    if (!window && waited >= kQuietWait) window = qn::ShowProgress("Waiting for the next slip number...");
    qn::Delay(kPollMs);
    if (window) window->Step();
  }
  data::Field& next = track.FieldByName("NEXTSLIP");
  const auto number = static_cast<std::int64_t>(next.AsFloat());
  qn::ErrorCode = 0;
  try {
    next.SetAsFloat(static_cast<double>(number + 1));
    track.Post();
  } catch (...) {
    track.Cancel();
    throw;
  }
  if (qn::ErrorCode != 0) {
    track.Cancel();
    throw qn::EQuenError("The next slip number could not be written: " + qn::ErrorDetail);
  }
  return number;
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

bool NumberNewSlip(const Session& session, data::DataSet& slip) {
  data::Field& number = slip.FieldByName("SL_NUMBER");
  if (number.AsFloat() != 0) return true;
  qn::TQnTable track("TblTrack");
  if (!OpenTrackTable(session, track)) return false;
  const std::optional<std::int64_t> next = TakeNextSlipNumber(track);
  track.Close();
  if (!next) return false;
  number.SetAsFloat(static_cast<double>(*next));
  return true;
}

}  // namespace company

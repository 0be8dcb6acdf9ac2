#include "company/slip_number.h"

#include <chrono>

#include "engine/dataset/utilities.h"

namespace company {
namespace {

constexpr int kStep = 50;  // ms between tries

// Runs `attempt` until it succeeds or about `waitMs` have passed (by the clock: the
// installed delay may return early); the last failure passes on.
template <typename Attempt>
void Waiting(int waitMs, Attempt attempt) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    try {
      attempt();
      return;
    } catch (const std::exception&) {
      if (std::chrono::steady_clock::now() >= end) throw;
    }
    qn::Delay(kStep);
  }
}

}  // namespace

std::optional<double> TakeSlipNumber(qn::TQnTable& track, int waitMs) {
  double number = 0;
  try {
    Waiting(waitMs, [&] {
      try {
        track.First();
        track.Edit();
        number = track.FieldByName("NEXTSLIP").AsFloat();
        track.FieldByName("NEXTSLIP").SetAsFloat(number + 1);
        track.Post();
      } catch (...) {
        if (track.State() == data::DataSetState::Edit) track.Cancel();
        throw;
      }
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return number;
}

void PostWaiting(qn::TQnTable& slips, int waitMs) {
  Waiting(waitMs, [&] { slips.Post(); });
}

}  // namespace company

/*
 * Reads, validates and raises the next slip and invoice numbers held in the first record of the
 * Track table. StoreCounters edits that record, compares the typed numbers with the values read
 * under the lock, and writes only the ones that grow. It then builds a warning for each number
 * that was lower.
 */
#include "company/counters.h"

#include <stdexcept>

#include "company/helpers.h"

namespace company {

namespace {

// LF CR CR separates the lines of the warning, as the callers and tests expect.
constexpr const char* kBreak = "\n\r\r";

}  // namespace

Counters ReadCounters(qn::TQnTable& track) {
  if (!track.Active()) return {};
  track.First();
  if (track.Eof()) return {};
  return {static_cast<long>(track.FieldByName("NEXTSLIP").AsFloat()),
          static_cast<long>(track.FieldByName("NEXTINV").AsFloat())};
}

std::optional<long> ParseCounter(std::string_view text) {
  const std::string digits = Trim(text);
  // At most eight digits, so the largest value, 99999999, always fits in a long.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string NotACounter(std::string_view text) { return "'" + std::string(text) + "' is not a valid integer value."; }

std::string StoreCounters(qn::TQnTable& track, const Counters& typed) {
  if (!track.Active()) throw std::runtime_error("The next slip and invoice numbers cannot be read.");
  track.First();
  if (track.Eof()) throw std::runtime_error("The next slip and invoice numbers cannot be read.");
  // The comparison below uses the values read after Edit, not the values an earlier ReadCounters
  // returned.
  track.Edit();  // locks the record and reads it as stored now
  const Counters stored = {static_cast<long>(track.FieldByName("NEXTSLIP").AsFloat()),
                           static_cast<long>(track.FieldByName("NEXTINV").AsFloat())};
  try {
    if (typed.nextSlip > stored.nextSlip) track.FieldByName("NEXTSLIP").SetAsFloat(static_cast<double>(typed.nextSlip));
    if (typed.nextInvoice > stored.nextInvoice)
      track.FieldByName("NEXTINV").SetAsFloat(static_cast<double>(typed.nextInvoice));
    // The record is posted only when at least one number grew. Otherwise Cancel ends the edit, so
    // no lock is left either way.
    if (typed.nextSlip > stored.nextSlip || typed.nextInvoice > stored.nextInvoice)
      track.Post();
    else
      track.Cancel();
  } catch (...) {
    // Any failure while setting or posting drops the pending changes and the lock before the
    // exception is passed on.
    track.Cancel();
    throw;
  }

  std::string message;
  // An equal number produces no warning. For example, stored {100,200} with typed {99,200} warns
  // only about the slip.
  if (typed.nextSlip < stored.nextSlip)
    message = std::string("Warning!  ") + kBreak +
              "The next slip number can only be increased from the current setting. Resetting to existing." + kBreak;
  if (typed.nextInvoice < stored.nextInvoice)
    message += "The next invoice number can only be increased from the current setting. Resetting to existing.";
  return message;
}

}  // namespace company

/*
 * Builds repeatable slip records and describes one slip table three ways: as engine fields, as SQL
 * and as eleven index tags. makeSlip takes each field from different bits of one hash of the slip
 * number. appendSlips writes slips 1..n into the current work area's table in field order. That
 * table must already be open with the slipFields layout.
 */
#include "bench/slip_data.h"

#include <array>

#include "engine/storage/field_access.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"

namespace bench {

namespace {

constexpr std::array<const char*, 12> kFirms = {"ACME", "BAXTER", "CORDOVA", "DELANO", "ELLIS", "FARRAGUT",
                                                "GRANVILLE", "HOLLIS", "IVERSON", "JUNIPER", "KESSLER", "LOMBARD"};
constexpr std::array<const char*, 6> kActivities = {"CONSULT", "RESEARCH", "TRAVEL", "DRAFTING", "MEETING", "COPIES"};
constexpr std::array<const char*, 5> kEmployees = {"000", "AB", "CD", "EF", "GH"};

// Alternates xor-shifts and multiplies so that neighbouring slip numbers get unrelated bits; it is
// pure, so slip n comes out the same on every run.
std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Pads with spaces or cuts to exactly `width`, so each string fits the fixed width of its
// character field.
std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

}  // namespace

Slip makeSlip(std::int32_t n) {
  const std::uint32_t h = mix(static_cast<std::uint32_t>(n));
  Slip s;
  // Firm names repeat across slips, so the client tags see many duplicate key prefixes.
  s.client = padded(std::string(kFirms[h % kFirms.size()]) + " & PARTNERS " + std::to_string(h % 5000), 40);
  s.number = n;
  s.activity = padded(kActivities[(h >> 8) % kActivities.size()], 20);
  s.rateSource = static_cast<std::int32_t>(1 + (h >> 12) % 4);
  // The day runs from 0 to 3649, ten years from 2017. The month is the day of the year divided by
  // 31, which gives 0..11, plus one. The day of the month stops at 28, so every date is valid. For
  // example, day 400 gives 2018, month 2, day 9: "20180209".
  const int day = static_cast<int>((h >> 4) % 3650);
  const int year = 2017 + day / 365, month = 1 + (day % 365) / 31 % 12, dom = 1 + day % 28;
  char date[9];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, dom);
  s.date = date;
  s.timeBegin = padded("09:00", 12);
  s.timeEnd = padded("10:30", 12);
  // Hours run from 0.00 to 7.99 and the rate from 75 to 274; the total is their product.
  s.hours = static_cast<double>((h >> 3) % 800) / 100.0;
  s.rate = 75.0 + static_cast<double>((h >> 7) % 200);
  s.total = s.hours * s.rate;
  s.employee = padded(kEmployees[(h >> 20) % kEmployees.size()], 20);
  // About one slip in three gets status 9 and an invoice number below 100 000; every other slip
  // gets invoice -1.
  s.status = (h >> 24) % 3 == 0 ? 9 : 2;
  s.project = padded("P" + std::to_string((h >> 9) % 300), 20);
  s.invoice = s.status == 9 ? static_cast<std::int32_t>(h % 100000) : -1;
  return s;
}

const std::vector<qn::TFieldDef>& slipFields() {
  static const std::vector<qn::TFieldDef> fields = {
      {"SL_CLIENT", 'C', 40, 0},  {"SL_NUMBER", 'F', 10, 0}, {"SL_ACT", 'C', 20, 0},
      {"SL_RATESRC", 'N', 1, 0},  {"SL_DATEBEG", 'D', 8, 0}, {"SL_TIMEBEG", 'C', 12, 0},
      {"SL_TIMEEND", 'C', 12, 0}, {"SL_HOURS", 'F', 10, 2},  {"SL_RATE", 'F', 10, 2},
      {"SL_TOTAL", 'F', 12, 2},   {"SL_EMPLOY", 'C', 20, 0}, {"SL_STATUS", 'N', 2, 0},
      {"SL_PROJECT", 'C', 20, 0}, {"SL_INVOICE", 'F', 10, 0}};
  return fields;
}

const char* slipTableSql() {
  return "CREATE TABLE slip (sl_client TEXT, sl_number INTEGER, sl_act TEXT, sl_ratesrc INTEGER,"
         " sl_datebeg TEXT, sl_timebeg TEXT, sl_timeend TEXT, sl_hours REAL, sl_rate REAL, sl_total REAL,"
         " sl_employ TEXT, sl_status INTEGER, sl_project TEXT, sl_invoice INTEGER)";
}

const std::vector<SlipTag>& slipTags() {
  // Each tag's dBase key and SQL columns name the same fields in the same order.
  static const std::vector<SlipTag> tags = {
      {"SL_CLIENT", "SL_CLIENT", "sl_client"},
      {"SL_INVOICE", "SL_INVOICE", "sl_invoice"},
      {"SL_NUMBER", "SL_NUMBER", "sl_number"},
      {"SL_CPRJACT", "SL_CLIENT+SL_PROJECT+SL_ACT", "sl_client, sl_project, sl_act"},
      {"SL_CPROJ", "SL_CLIENT+SL_PROJECT", "sl_client, sl_project"},
      {"SL_CACT", "SL_CLIENT+SL_ACT", "sl_client, sl_act"},
      {"SL_ACTONLY", "SL_ACT", "sl_act"},
      {"SL_CDATE", "SL_CLIENT+DTOS(SL_DATEBEG)", "sl_client, sl_datebeg"},
      {"SL_CSTATUS", "SL_CLIENT+STR(SL_STATUS)", "sl_client, sl_status"},
      {"SL_EMPLOY", "SL_EMPLOY", "sl_employ"},
      {"SL_CPROJDT", "SL_CLIENT+SL_PROJECT+DTOS(SL_DATEBEG)", "sl_client, sl_project, sl_datebeg"},
  };
  return tags;
}

void appendSlips(std::int64_t n) {
  for (std::int32_t i = 1; i <= n; ++i) {
    const Slip s = makeSlip(i);
    // Clearing first keeps values of the previous slip out of this record; the slot numbers 1 to
    // 14 follow slipFields' order.
    qn::ClearRecord();
    qn::SetSlotString(qn::FieldAddress(1), s.client, 40);
    qn::SetSlotInt(qn::FieldAddress(2), s.number);
    qn::SetSlotString(qn::FieldAddress(3), s.activity, 20);
    qn::SetSlotInt(qn::FieldAddress(4), s.rateSource);
    // Reorders "YYYYMMDD" into "MM/DD/YYYY" text for the date field, so "20180209" becomes
    // "02/09/2018".
    qn::SetSlotString(qn::FieldAddress(5), s.date.substr(4, 2) + "/" + s.date.substr(6, 2) + "/" + s.date.substr(0, 4), 10);
    qn::SetSlotString(qn::FieldAddress(6), s.timeBegin, 12);
    qn::SetSlotString(qn::FieldAddress(7), s.timeEnd, 12);
    qn::SetSlotDouble(qn::FieldAddress(8), s.hours);
    qn::SetSlotDouble(qn::FieldAddress(9), s.rate);
    qn::SetSlotDouble(qn::FieldAddress(10), s.total);
    qn::SetSlotString(qn::FieldAddress(11), s.employee, 20);
    qn::SetSlotInt(qn::FieldAddress(12), s.status);
    qn::SetSlotString(qn::FieldAddress(13), s.project, 20);
    qn::SetSlotInt(qn::FieldAddress(14), s.invoice);
    qn::Append();
  }
}

}  // namespace bench

#pragma once
// Generated slip records of realistic shape, the same for the engine and for SQLite.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/work_area.h"

namespace bench {

struct Slip {
  std::string client;   // 40 characters, upper case
  std::int32_t number;
  std::string activity;
  std::int32_t rateSource;
  std::string date;     // "YYYYMMDD"
  std::string timeBegin, timeEnd;
  double hours, rate, total;
  std::string employee;
  std::int32_t status;
  std::string project;
  std::int32_t invoice;
};

// Deterministic: slip n is always the same.
Slip makeSlip(std::int32_t n);

// Appends slips 1..n to the table of the current work area (slipFields() layout).
void appendSlips(std::int64_t n);

// The slip table's fields in engine terms, and the SQL of the same table.
const std::vector<qn::TFieldDef>& slipFields();
const char* slipTableSql();

// The slip table's eleven tags, and the same indexes in SQL.
struct SlipTag {
  const char* name;
  const char* key;      // dBase key expression
  const char* columns;  // SQL index columns
};
const std::vector<SlipTag>& slipTags();

}  // namespace bench

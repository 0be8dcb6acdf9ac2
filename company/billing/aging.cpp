#include "company/billing/aging.h"

#include <cmath>

namespace company::billing {

AgingColumn AgingColumnOf(data::TDateTime due, data::TDateTime today) {
  // Whole days: a time of day on either date does not move an invoice to the next column.
  const double days = std::floor(today) - std::floor(due);
  if (days > 90) return AgingColumn::Over90;
  if (days > 60) return AgingColumn::Over60;
  if (days > 30) return AgingColumn::Over30;
  return AgingColumn::Current;
}

void AgingSums::add(data::TDateTime due, data::Currency unpaid) {
  if (unpaid == data::Currency()) return;
  sums_[static_cast<std::size_t>(AgingColumnOf(due, today_))] += unpaid;
}

data::Currency AgingSums::total() const { return column(AgingColumn::Current) + pastDue(); }

data::Currency AgingSums::pastDue() const {
  return column(AgingColumn::Over30) + column(AgingColumn::Over60) + column(AgingColumn::Over90);
}

}  // namespace company::billing

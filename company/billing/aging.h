#pragma once
// Receivables aging: an open invoice falls in one of four columns by how many whole days
// past its due date it is on the day of the run. The client window's snapshot, the
// statements, the form letters and the aged receivables report all age through here.
#include <array>
#include <cstdint>

#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace company::billing {

enum class AgingColumn { Current, Over30, Over60, Over90 };

// Current up to 30 days past due (and anything not yet due), then 31 to 60, 61 to 90, over 90.
AgingColumn AgingColumnOf(data::TDateTime due, data::TDateTime today);

// One client's open invoices summed by column. Invoices with nothing unpaid are left out.
class AgingSums {
 public:
  explicit AgingSums(data::TDateTime today) : today_(today) {}
  void add(data::TDateTime due, data::Currency unpaid);
  data::Currency column(AgingColumn column) const { return sums_[static_cast<std::size_t>(column)]; }
  data::Currency total() const;
  // Everything beyond the current column.
  data::Currency pastDue() const;

 private:
  data::TDateTime today_;
  std::array<data::Currency, 4> sums_{};
};

}  // namespace company::billing

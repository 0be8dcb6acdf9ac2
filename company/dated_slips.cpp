#include "company/dated_slips.h"

#include <cmath>

#include "company/helpers.h"

namespace company {

void VisitSlipsDated(qn::TQnTable& slips, data::TDateTime from, data::TDateTime to,
                     const std::function<void()>& visit) {
  const data::TDateTime first = std::ceil(from), last = std::floor(to);
  if (first > last) return;
  slips.SetIndexName("SL_CDATE");
  data::Field& client = slips.FieldByName("SL_CLIENT");
  data::Field& date = slips.FieldByName("SL_DATEBEG");
  const std::size_t clientWidth = static_cast<std::size_t>(client.Size());
  const std::string firstDay = DateToYyyymmdd(first);
  // Dates key as digits (a blank one as blanks): this follows every date of a client.
  const std::string aboveAnyDate = "\xFF";

  slips.First();
  while (!slips.Eof()) {
    // A read run for each client's slips: they stand together in the tag but far apart in
    // the file, and a run over the whole walk would keep the pieces of all it read, up to
    // the run's budget.
    const auto run = slips.HoldReads();
    const std::string code = client.AsString();
    // The client's part of the key as the tag stores it (code page and width).
    const std::string key = slips.KeyOf({{"SL_CLIENT", code}}).substr(0, clientWidth);
    slips.FindNearest(key + firstDay);
    for (; !slips.Eof() && client.AsString() == code; slips.Next()) {
      const data::TDateTime day = date.AsDateTime();
      if (day > last) break;
      if (day >= first) visit();
    }
    if (!slips.Eof() && client.AsString() == code) slips.FindNearest(key + aboveAnyDate);
  }
}

}  // namespace company

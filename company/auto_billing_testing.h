#pragma once
// Test support of automatic billings: the slots of a company's clients set by hand.
#include <gtest/gtest.h>

#include <string>

#include "company/auto_billing.h"
#include "engine/dataset/qn_table.h"

namespace company {

// Every slot of every client emptied; `clients` is in the NUMBER order.
inline void ClearEverySlot(qn::TQnTable& clients) {
  for (clients.First(); !clients.Eof(); clients.Next()) {
    clients.Edit();
    for (int n = 1; n <= kAutoBillingSlots; ++n) ClearAutoBillingSlot(clients, n);
    clients.Post();
  }
}

// Slot n of client `id`, for timekeeper "JB" and project "P" + n.
inline void SetSlot(qn::TQnTable& clients, const std::string& id, int n, const std::string& activity, int cycle,
                    double hours, double rate, double total) {
  ASSERT_TRUE(clients.FindKey(id)) << id;
  clients.Edit();
  const std::string s = std::to_string(n);
  clients.FieldByName("D_ACT" + s).SetAsString(activity);
  clients.FieldByName("D_CYCLE" + s).SetAsInteger(cycle);
  clients.FieldByName("D_HOURS" + s).SetAsFloat(hours);
  clients.FieldByName("D_RATE" + s).SetAsFloat(rate);
  clients.FieldByName("D_TOTAL" + s).SetAsFloat(total);
  clients.FieldByName("D_EMPLOY" + s).SetAsString("JB");
  clients.FieldByName("D_PROJECT" + s).SetAsString("P" + s);
  clients.Post();
}

}  // namespace company

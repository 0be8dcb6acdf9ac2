#pragma once
// The label queue (the company's Labels table): one row per client waiting for a mailing
// label or an envelope. Every writer (the client window, the invoice, statement and letter
// runs) queues a client the same way.
#include <functional>
#include <string>

#include "engine/dataset/qn_table.h"
#include "platform/data/data_set.h"

namespace company {

// The client's address as the queue stores it: SADD (also when empty), SADD2 when not
// empty, then SCITY + ", " + SSTATE + "  " + SZIP; lines joined by a line feed alone.
std::string LabelAddress(data::DataSet& client);

// Queues the client's current record unless its ID has a row already (an existing row keeps
// its address, contact and INCLUDE mark). `labels` is open; its order is left on NUMBER.
// Returns the queue row's NAME; `added`, when given, tells whether the row is new. `post`
// stores the new row (a transaction stages it instead of posting).
std::string QueueClientLabel(qn::TQnTable& labels, data::DataSet& client, bool* added = nullptr,
                             const std::function<void(qn::TQnTable&)>& post = {});

}  // namespace company

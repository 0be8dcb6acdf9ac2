/*
 * Builds a client's mailing address and queues that client in the Labels table at most once per
 * trimmed NUMBER, using the table's NUMBER index for the lookup.
 */
#include "company/label_queue.h"

#include "company/helpers.h"
#include "platform/data/field.h"

namespace company {

std::string LabelAddress(data::DataSet& client) {
  const auto field = [&client](const char* name) { return Trim(client.FieldByName(name).AsString()); };
  std::string address = field("SADD");
  // SADD2 joins only when its trimmed text is not empty; SADD always starts the address, so an
  // empty SADD leaves a leading line feed.
  if (const std::string second = field("SADD2"); !second.empty()) address += "\n" + second;
  return address + "\n" + field("SCITY") + ", " + field("SSTATE") + "  " + field("SZIP");
}

std::string QueueClientLabel(qn::TQnTable& labels, data::DataSet& client, bool* added,
                             const std::function<void(qn::TQnTable&)>& post) {
  const std::string id = Trim(client.FieldByName("NUMBER").AsString());
  // Setting an order moves to its first row: a run that queues many clients sets it once.
  if (labels.IndexName() != "NUMBER") labels.SetIndexName("NUMBER");
  // A found row is left as it is, and only its trimmed NAME is returned.
  const bool held = labels.FindKey(id);
  if (added) *added = !held;
  if (!held) {
    labels.Append();
    labels.FieldByName("NUMBER").SetAsString(id);
    labels.FieldByName("CONTACT").SetAsString(Trim(client.FieldByName("CONTACT").AsString()));
    labels.FieldByName("NAME").SetAsString(Trim(client.FieldByName("NAME").AsString()));
    labels.FieldByName("ADDRESS").SetAsString(LabelAddress(client));
    labels.FieldByName("INCLUDE").SetAsBoolean(true);
    // The name is read back from the new row before `post` stores or stages it.
    const std::string name = Trim(labels.FieldByName("NAME").AsString());
    post ? post(labels) : labels.Post();
    return name;
  }
  return Trim(labels.FieldByName("NAME").AsString());
}

}  // namespace company

/*
 * Applies the client-list rules: checking a candidate client ID, refusing or carrying out a client
 * delete, and rewriting a client's ID in every table that names it. References() is the one list
 * of those tables, each with its opener, index tag and key field. RangeOnClient narrows any of
 * these tables to one ID. NamesClient uses that range to test for a reference, and ChangeClientId
 * uses it to gather records. ChangeClientId works in two phases. It first locks and bookmarks
 * every matching record in all tables, and only then writes table by table, keeping each
 * ChangeStep's progress so a failure can be put back in reverse.
 */
#include "company/client_rules.h"

#include <exception>
#include <memory>
#include <vector>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "engine/storage/locks.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace company {
namespace {

// Its error text, from qn::ErrorText, is matched against the start of a failed write's exception
// text in ChangeClientId.
constexpr std::uint16_t kReadersOutlasted = 1202;  // the engine's time-out waiting for readers

using Opener = bool (*)(const Session&, qn::TQnTable&);

// A table whose records name a client, and the tag that finds them by client.
struct ClientReference {
  // Used both in the component name ("Tbl" + table + suffix) and in the messages shown to the
  // user.
  const char* table;
  // Catalogue opener, always called through OpenLive so deleted records stay hidden.
  Opener open;
  // RangeOnClient puts the table on this tag; the key is then built from `field`, so the two are
  // kept apart even though every entry gives them the same text.
  const char* tag;
  const char* field;
};

// Every record that names a client, in the order an ID change rewrites them.
const std::vector<ClientReference>& References() {
  // ChangeClientId writes in this order and puts back in reverse. ClientDeleteRefusal and
  // DeleteClient pick entries by position (1 Project, 2 Slip, 3 Invoice, 4 PaymentH, 7 Fund), so
  // reordering the list changes those too.
  static const std::vector<ClientReference> references = {
      {"Client", OpenClientTable, "NUMBER", "NUMBER"},
      {"Project", OpenProjectTable, "PJ_CLIENT", "PJ_CLIENT"},
      {"Slip", OpenSlipTable, "SL_CLIENT", "SL_CLIENT"},
      {"Invoice", OpenInvoiceTable, "INV_CLIENT", "INV_CLIENT"},
      {"PaymentH", OpenPaymentHTable, "PMT_CLIENT", "PMT_CLIENT"},
      {"ArchiveH", OpenArchiveHTable, "INV_CLIENT", "INV_CLIENT"},
      {"ArchiveD", OpenArchiveDTable, "SL_CLIENT", "SL_CLIENT"},
      {"Fund", OpenFundTable, "CLIENT", "CLIENT"},
      {"Labels", OpenLabelsTable, "NUMBER", "NUMBER"},
  };
  return references;
}

// Deleted records name nobody.
bool OpenLive(const Session& session, Opener open, qn::TQnTable& table) {
  // Set before the opener runs, so every later scan, range and key search skips records marked
  // deleted; a deleted slip, for example, does not keep its client from being deleted.
  table.HideDeletedRecs = true;
  return open(session, table);
}

// Puts the table on the reference's tag and limits it to the records keyed like `id`.
void RangeOnClient(qn::TQnTable& table, const ClientReference& ref, const std::string& id) {
  table.SetIndexName(ref.tag);
  const std::string key = table.KeyOf({{ref.field, id}});
  // The same key at both ends admits only records whose tag key equals id's key; a tag that
  // ignores case, like NUMBER, can still admit a differently cased field, so callers compare the
  // field text themselves.
  table.SetRange(key, key);
}

// True when some live record of `ref` holds exactly `id`. `opened` lets the caller tell a table
// that names nobody from one that failed to open, since both return false.
bool NamesClient(const Session& session, const ClientReference& ref, const std::string& id, bool& opened) {
  qn::TQnTable table(std::string("Tbl") + ref.table + "Shadow");
  opened = OpenLive(session, ref.open, table);
  if (!opened) return false;
  RangeOnClient(table, ref, id);
  // The held object lives until return, so it covers the whole scan including the early return
  // inside it.
  const auto run = table.HoldReads();
  for (table.First(); !table.Eof(); table.Next())
    if (table.FieldByName(ref.field).AsString() == id) return true;
  return false;
}

// One table of an ID change: the records it changes (bookmarks) and how far the writes got.
struct ChangeStep {
  const ClientReference* ref = nullptr;
  // Each step owns its table component, which keeps its record locks until ReleaseLocks. It is
  // held by pointer so the vector can grow without moving an open table.
  std::unique_ptr<qn::TQnTable> table;
  // Bookmarks of the locked records, in range order.
  std::vector<data::Bookmark> records;
  // The records [0, written) already hold the new ID; the put-back restores exactly these, last
  // first.
  std::size_t written = 0;
};

// Selects each open step's work area and drops its locks; a step whose table did not open is
// skipped.
void ReleaseLocks(std::vector<ChangeStep>& steps) {
  for (ChangeStep& step : steps)
    if (step.table->Active()) {
      qn::Select(step.table->AreaNumber());
      qn::Unlock();
    }
}

// Serves both the forward write and the put-back. On any failure the edit is cancelled, so the
// table leaves edit mode before the exception reaches the caller.
void WriteId(ChangeStep& step, const data::Bookmark& record, const std::string& id) {
  qn::TQnTable& table = *step.table;
  table.GotoBookmark(record);
  table.Edit();
  try {
    table.FieldByName(step.ref->field).SetAsString(id);
    table.Post();
  } catch (...) {
    table.Cancel();
    throw;
  }
}

}  // namespace

// Trims first, so "   " is Empty. A hit on NUMBER leaves the table on that client. When that
// client is `renaming` itself (both trimmed, compared exactly), the ID counts as Free: "Acme" for
// "ACME" passes, while "baker" renaming "ACME" finds BAKER and is InUse.
ClientIdStatus CheckClientId(qn::TQnTable& clients, const std::string& id, const std::string& renaming) {
  const std::string trimmed = Trim(id);
  if (trimmed.empty()) return ClientIdStatus::Empty;
  clients.SetIndexName("NUMBER");
  if (!clients.FindKey(clients.KeyOf({{"NUMBER", trimmed}}))) return ClientIdStatus::Free;
  const bool itself = !renaming.empty() && Trim(clients.FieldByName("NUMBER").AsString()) == Trim(renaming);
  return itself ? ClientIdStatus::Free : ClientIdStatus::InUse;
}

// Checks in a fixed order and returns the first refusal: the last-client rule, then slips,
// invoices, payments and funds.
std::string ClientDeleteRefusal(const Session& session, const std::string& id) {
  const Terminology& t = session.Terms;
  const std::string kept = "This " + t.TermClient + " cannot be deleted.  ";
  {
    // This block scope closes the client table before the reference tables are opened.
    qn::TQnTable clients("TblClientShadow");
    if (!OpenLive(session, OpenClientTable, clients)) return kept + "The Client table could not be opened.";
    clients.First();
    clients.Next();
    // First then Next reaching Eof means at most one live record is on file.
    if (clients.Eof())
      return "The last " + t.TermClient + " on file cannot be deleted.  Please add a new " + t.TermClient +
             " before deleting this one.";
  }
  struct Guard {
    const ClientReference& ref;
    const char* what;
  };
  const std::vector<ClientReference>& refs = References();
  // Positions in References(): 2 Slip, 3 Invoice, 4 PaymentH, 7 Fund. Projects, archives and
  // labels do not block a delete.
  for (const Guard& guard : {Guard{refs[2], "Time Slips"}, Guard{refs[3], "Invoices"}, Guard{refs[4], "Payments"},
                             Guard{refs[7], "Funds"}}) {
    bool opened = false;
    if (NamesClient(session, guard.ref, id, opened)) return kept + guard.what + " exist for this " + t.TermClient + ".";
    // A table that cannot be opened refuses the delete rather than letting it pass unchecked.
    if (!opened) return kept + "The " + guard.ref.table + " table could not be opened.";
  }
  return {};
}

void DeleteClient(const Session& session, qn::TQnTable& clients) {
  // Read before Delete, while the cursor still stands on the client.
  const std::string id = clients.FieldByName("NUMBER").AsString();
  clients.Delete();
  qn::TQnTable projects("TblProject");
  if (!OpenLive(session, OpenProjectTable, projects)) return;
  RangeOnClient(projects, References()[1], id);
  projects.First();
  // The cursor advances only past a kept record, relying on Delete to leave it on the following
  // one; calling Next after a delete as well would skip a record.
  while (!projects.Eof()) {
    if (projects.FieldByName("PJ_CLIENT").AsString() == id)
      projects.Delete();
    else
      projects.Next();
  }
}

// Validates the new ID, locks and bookmarks every matching record in all tables, then writes.
// Returns "" on success.
std::string ChangeClientId(const Session& session, const std::string& oldId, const std::string& typedId) {
  const std::string notChanged = "The " + session.Terms.TermClient + " ID was not changed: ";
  const std::string newId = Trim(typedId);
  {
    qn::TQnTable clients("TblClientShadow");
    if (!OpenClientTable(session, clients)) return notChanged + "the Client table could not be opened.";
    // oldId is passed as `renaming`, so a case-only change of the client's own ID is Free.
    switch (CheckClientId(clients, newId, oldId)) {
      case ClientIdStatus::Empty: return notChanged + "the new ID is empty.";
      // Unlike the other refusals, this one does not carry the notChanged prefix.
      case ClientIdStatus::InUse: return "The selected new ID is already in use.  Please select a unique ID.";
      case ClientIdStatus::Free: break;
    }
  }

  // Every record first, each locked; nothing is written until all are had.
  std::vector<ChangeStep> steps;
  for (const ClientReference& ref : References()) {
    ChangeStep& step = steps.emplace_back();
    step.ref = &ref;
    step.table = std::make_unique<qn::TQnTable>(std::string("Tbl") + ref.table + "Change");
    if (!OpenLive(session, ref.open, *step.table)) {
      // The vector already holds this failed step; ReleaseLocks skips it because its table is
      // inactive.
      ReleaseLocks(steps);
      return notChanged + "the " + ref.table + " table could not be opened.";
    }
    RangeOnClient(*step.table, ref, oldId);
    for (step.table->First(); !step.table->Eof(); step.table->Next()) {
      // Exact comparison again, so a range hit with a different field text is neither locked nor
      // changed.
      if (step.table->FieldByName(ref.field).AsString() != oldId) continue;
      // Read before locking so the refusal can name the record; slip 3 held elsewhere gives
      // "record 3 of the Slip table".
      const std::int32_t recNo = step.table->s_RecNo();
      // One record that cannot be locked stops the whole change before any write, after every lock
      // taken so far is released.
      if (!qn::RLock()) {
        ReleaseLocks(steps);
        return notChanged + "record " + std::to_string(recNo) + " of the " + ref.table +
               " table is in use by another user or window.";
      }
      step.records.push_back(step.table->GetBookmark());
    }
    // From here on the bookmarks, not the range, lead the writes.
    step.table->CancelRange();
  }

  // A post gives back its table's locks, so a later record of the same table can be taken
  // by somebody else in between: such a failure puts back every record already written.
  const ChangeStep* writing = nullptr;
  try {
    // `written` advances only after a successful WriteId, so on a throw it counts exactly that
    // step's records holding newId.
    for (ChangeStep& step : steps)
      for (writing = &step; step.written < step.records.size(); ++step.written)
        WriteId(step, step.records[step.written], newId);
  } catch (const std::exception& error) {
    // A reader that holds the table past the wait is no stale file: the engine's advice to
    // delete it would mislead.
    const std::string reason = std::string_view(error.what()).starts_with(qn::ErrorText(kReadersOutlasted))
                                   ? "the " + std::string(writing->ref->table) +
                                         " table is in use by another user.  Please try again later."
                                   : error.what();
    // Set when a put-back write itself fails; the remaining records are still put back.
    std::string lost;
    // Put-back runs over the steps last to first.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
      for (std::size_t n = step->written; n-- > 0;) try {
          WriteId(*step, step->records[n], oldId);
        } catch (const std::exception&) {
          lost = " Some records of the " + std::string(step->ref->table) + " table keep the new ID.";
        }
    ReleaseLocks(steps);
    return notChanged + reason + lost;
  }
  return {};
}

}  // namespace company

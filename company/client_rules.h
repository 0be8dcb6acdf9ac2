#pragma once
// The rules of the client list that the client window applies: which ID a new or renamed
// client may take, when a client may be deleted, and the change of a client's ID across the
// company. Messages use the session's terminology and are the texts the window shows.
#include <array>
#include <string>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company {

// The billing terms the client card offers. A new client, added there or merged from a
// remote data file, gets the first, so the card shows it chosen.
inline constexpr std::array<const char*, 4> kClientTerms = {"Due On Receipt", "Net 10", "Net 15", "Net 30"};

enum class ClientIdStatus { Free, Empty, InUse };

// Whether `id` (blanks around it aside) may name a new client, or client `renaming` anew: a
// change of case only is free for the client itself. `clients` is an open Client table; it
// is put on its NUMBER tag, which ignores case, and when the ID is in use it stands on that
// client.
ClientIdStatus CheckClientId(qn::TQnTable& clients, const std::string& id, const std::string& renaming = {});

// The text that refuses deleting client `id`, or empty when it may be deleted. The last
// client on file is kept, and so is one that any slip, invoice, payment or fund names:
// deleting it would orphan them.
std::string ClientDeleteRefusal(const Session& session, const std::string& id);

// Deletes the client `clients` stands on, then its projects. Raises the table component's
// error when the client record is locked; nothing is deleted then.
void DeleteClient(const Session& session, qn::TQnTable& clients);

// Gives client `oldId` the ID `newId` (blanks around it cut; a change of its case alone is
// allowed) in every record that names it: the client, its projects, slips, invoices,
// payments, archived invoices and their lines, funds and label-queue rows. All or nothing:
// every record to change is locked first, and when one is held elsewhere (or a table cannot
// be opened) nothing changes; a write that fails part-way puts back what was written.
// Returns empty on success, else the message saying why not.
std::string ChangeClientId(const Session& session, const std::string& oldId, const std::string& newId);

}  // namespace company

#pragma once
// The user's words for clients, activities, projects and timekeepers: kept in the session,
// stored in "Corrindel.cfg", and put in place of the default words in fixed texts (menu
// descriptions, report names).
#include <string>
#include <string_view>

#include "company/session.h"

namespace company {

// The session's words from, and to, "Corrindel.cfg" (settings.h: ReadTerminology).
void LoadTerminology(Session& session);
void SaveTerminology(const Session& session);

// The words typed in the terminology dialog taken over: each trimmed and cut to 20
// characters (an empty one stays empty), then saved. True when any differs from before,
// which the caller announces as effective after a restart.
bool AcceptTerminology(Session& session, const Terminology& typed);
inline constexpr const char* kTerminologyRestart =
    "The changes you have made will not be effective until the program is restarted.";

// `text` with each default word ("Client", "Clients", ... "Timekeepers", in that order)
// replaced by the user's word where it differs; as the singular goes first, a plural in the
// text becomes the user's singular + "s".
std::string SubstituteTerms(std::string_view text, const Terminology& terms);

}  // namespace company

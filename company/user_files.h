#pragma once
// The files of the logged-in user in the company folder (the report file, the per-user work
// tables) carry the user's ID in their names. One rule says which IDs can be part of a file
// name: the timekeeper window and the conversion refuse the others, and no file is ever named
// after one of them.
#include <optional>
#include <string>
#include <string_view>

#include "company/session.h"

namespace company {

// True when `id` can be part of a file name: no "..", no path separator and none of the
// characters a file name cannot hold (control characters, : * ? " < > |).
bool IsFileNameId(std::string_view id);

// The logged-in user's ID as a part of a file name, in the file names' UTF-8 (the ID itself is
// table text); nullopt when it is empty, longer than a timekeeper ID or not IsFileNameId, and
// then it names no file.
std::optional<std::string> UserFileId(const Session& session);
// The user's report file: CompanyFolder / ("Rpt" + the checked user ID + ".rpt").
std::optional<std::filesystem::path> UserReportFile(const Session& session);
// Why the logged-in user has no files of their own, naming the ID (table text); empty when
// UserFileId has one. Where a user's file is needed and there is none, this is the message.
std::string UserFileIdProblem(const Session& session);

}  // namespace company

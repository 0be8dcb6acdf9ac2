/*
 * Decides whether the logged-in user's ID may be part of a file name and builds that user's report
 * path from it. UserFileId is the one check the other two functions rely on. UserReportFile adds
 * the company folder, and UserFileIdProblem explains a refusal. All checks run on the raw table
 * bytes, and only an accepted ID is converted from 1252 to UTF-8.
 */
#include "company/user_files.h"

#include <algorithm>

#include "platform/os/codepage.h"

namespace company {

namespace {

// Counted in bytes of the table text, before the UTF-8 conversion, which can lengthen an ID such
// as "M\xDCLLER".
constexpr std::size_t kLongestUserId = 20;  // Staff's EMPNUMBER

}  // namespace

bool IsFileNameId(std::string_view id) {
  // Any "..", not only a whole "..", is refused, so "a..b" names no file.
  if (id.find("..") != std::string_view::npos) return false;
  for (const char c : id)
    if (static_cast<unsigned char>(c) < 32 || c == 127 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
      return false;
  return true;
}

std::optional<std::string> UserFileId(const Session& session) {
  const std::string& id = session.CurrentUserID;
  // For example, "ID-LONGER-THAN-20-BYTES" has 23 bytes and is refused, while "J.SMITH" passes.
  if (id.empty() || id.size() > kLongestUserId || !IsFileNameId(id)) return std::nullopt;
  return os::utf8From1252(id);
}

std::optional<std::filesystem::path> UserReportFile(const Session& session) {
  const std::optional<std::string> id = UserFileId(session);
  if (!id || session.CompanyFolder.empty()) return std::nullopt;
  // For example, "J.SMITH" gives CompanyFolder / "RptJ.SMITH.rpt". An empty company folder yields
  // nullopt rather than a relative path.
  return session.CompanyFolder / ("Rpt" + *id + ".rpt");
}

std::string UserFileIdProblem(const Session& session) {
  if (UserFileId(session)) return {};
  std::string shown = session.CurrentUserID;
  // Control characters become '?' so that the message stays printable: "x\ny" is shown as "x?y".
  std::replace_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }, '?');
  return "The user ID \"" + shown + "\" cannot be part of a file name, so this user's report and work files cannot be "
         "made.  A user ID that names files has 1 to " + std::to_string(kLongestUserId) +
         " characters and holds no \"..\", no control character and none of / \\ : * ? \" < > |.";
}

}  // namespace company

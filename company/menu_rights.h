#pragma once
// The rights check behind every guarded command: the installation's Menu table gives each
// rights key the lowest security level allowed to run it.
//
// The check fails closed: a key the table lacks or gives a blank, zero or negative level, an
// empty table, one that is not open or cannot be read all use the level the shipped template gives the key (DefaultMenuRights),
// and a key the template does not know either needs the administrator's level 9.
#include <functional>
#include <string>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company {

inline constexpr int kAdministratorLevel = 9;
inline constexpr const char* kInsufficientRights =
    "The user you are logged in as does not have sufficient rights to access this option.";

// The lowest level allowed for `key`. `menu` is the Menu table on tag "Key", or nullptr.
int RequiredLevel(qn::TQnTable* menu, const std::string& key);

// True when the logged-in user's level reaches the key's; otherwise `refuse` is called with
// kInsufficientRights and the result is false.
bool CheckMenuRights(qn::TQnTable* menu, const Session& session, const std::string& key,
                     const std::function<void(const std::string&)>& refuse);

}  // namespace company

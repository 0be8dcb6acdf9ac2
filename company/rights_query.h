#pragma once
// The rights check asked without a word: whether the logged-in user may use a rights key,
// for windows that must know beforehand (to show a record as one the user cannot take)
// rather than refuse a command. Levels as the menu's own check gives them (menu_rights.h).
#include <string>

#include "company/session.h"

namespace company {

bool MayUseRightsKey(const Session& session, const std::string& key);

}  // namespace company

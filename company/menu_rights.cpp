/*
 * Finds the security level a rights key needs and compares it with the session user's level.
 * RequiredLevel reads the Menu table and falls back to the shipped template when the table is
 * absent, closed or unreadable, or when it holds no positive level for the key. CheckMenuRights
 * reports a refusal through the caller's callback.
 */
#include "company/menu_rights.h"

#include <exception>

#include "company/templates.h"
#include "engine/storage/runtime.h"

namespace company {

namespace {

int templateLevel(const std::string& key) {
  for (const MenuRight& right : DefaultMenuRights())
    if (right.key == key) return right.level;
  return kAdministratorLevel;
}

}  // namespace

int RequiredLevel(qn::TQnTable* menu, const std::string& key) {
  if (!menu || !menu->Active()) return templateLevel(key);
  try {
    if (menu->IndexName() != "Key") menu->SetIndexName("Key");
    // A blank, zero or negative level would open the key to everyone: that row is damaged.
    if (menu->FindKey(key))
      if (const int level = menu->FieldByName("MENU_ACCES").AsInteger(); level > 0) return level;
  } catch (const std::exception&) {
    // The failed read's engine error is cleared so later calls do not see it.
    qn::ErrorCode = 0;
  }
  return templateLevel(key);
}

bool CheckMenuRights(qn::TQnTable* menu, const Session& session, const std::string& key,
                     const std::function<void(const std::string&)>& refuse) {
  if (RequiredLevel(menu, key) <= session.CurrentUserLevel) return true;
  refuse(kInsufficientRights);
  return false;
}

}  // namespace company

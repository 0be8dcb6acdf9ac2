/*
 * Looks up the key's required level in the Menu table (null if it won't open) and compares the
 * user's level with it.
 */
#include "company/rights_query.h"

#include "company/catalogue.h"
#include "company/menu_rights.h"

namespace company {

bool MayUseRightsKey(const Session& session, const std::string& key) {
  qn::TQnTable menu("TblMenuQuery");
  const bool open = OpenMenuTable(session, menu);
  return RequiredLevel(open ? &menu : nullptr, key) <= session.CurrentUserLevel;
}

}  // namespace company

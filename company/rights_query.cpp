#include "company/rights_query.h"

#include "company/catalogue.h"
#include "engine/dataset/qn_table.h"

namespace company {

bool MayUseRightsKey(const Session& session, const std::string& key) {
  qn::TQnTable menu("TblMenuQuery");
  if (!OpenMenuTable(session, menu)) return false;
  menu.SetIndexName("Key");
  return !menu.FindKey(key) || menu.FieldByName("MENU_ACCES").AsInteger() <= session.CurrentUserLevel;
}

}  // namespace company

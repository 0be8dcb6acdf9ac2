// The quiet rights check against the installed folder's Menu table.
#include "company/rights_query.h"

#include <algorithm>

#include "company/sample_company_testing.h"

namespace company {
namespace {

using RightsQueryTest = SampleCompanyFixture;

TEST_F(RightsQueryTest, TheQuietRightsCheckComparesTheKeysLevelWithTheUsers) {
  const auto& rights = DefaultMenuRights();
  // Any default right above level 1 serves, since a user one level below it must be refused.
  const auto guarded = std::find_if(rights.begin(), rights.end(), [](const MenuRight& r) { return r.level > 1; });
  ASSERT_NE(guarded, rights.end());
  session.CurrentUserLevel = guarded->level - 1;
  EXPECT_FALSE(MayUseRightsKey(session, guarded->key));
  EXPECT_FALSE(MayUseRightsKey(session, "ZZ9")) << "a key nobody knows needs the administrator";
  session.CurrentUserLevel = guarded->level;
  EXPECT_TRUE(MayUseRightsKey(session, guarded->key));
  // Level 9 passes even the unknown key, so the level an unknown key needs is at most 9.
  session.CurrentUserLevel = 9;
  EXPECT_TRUE(MayUseRightsKey(session, "ZZ9"));
  // The quiet check may refuse, but it must leave no warning behind, even for the unknown key.
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace company

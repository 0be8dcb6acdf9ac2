/*
 * Keeps paths away from the Windows-1252 table converter: the compile-time checks require that a
 * path type cannot be passed to fromTable, and the test round-trips a folder whose name has
 * accented letters and a euro sign.
 */
#include "ui/path_text.h"

#include <gtest/gtest.h>

#include "company/session.h"
#include "ui/table_text.h"

namespace ui {
namespace {

// A path never passes for table text: the Windows-1252 converter would garble its letters.
template <class T>
constexpr bool takenAsTableText = requires(const T& text) { fromTable(text); };
// Each assert holds only if the call fromTable(text) compiles or fails to compile for that type,
// so accepting a path type would break the build.
static_assert(takenAsTableText<std::string>);
static_assert(takenAsTableText<const char*>);
static_assert(!takenAsTableText<std::filesystem::path>);
static_assert(!takenAsTableText<decltype(company::Session::CompanyFolder)>);

TEST(PathText, AFileNameKeepsItsLettersBothWays) {
  const std::filesystem::path folder = "/tmp/tmp Société ü €/Acme";
  const QString shown = fromPath(folder);
  EXPECT_EQ(shown, QStringLiteral("/tmp/tmp Soci\u00e9t\u00e9 \u00fc \u20ac/Acme"));
  EXPECT_EQ(toPath(shown), folder);
  EXPECT_NE(fromTable(folder.string()), shown) << "the table converter reads the bytes as Windows-1252";
}

}  // namespace
}  // namespace ui

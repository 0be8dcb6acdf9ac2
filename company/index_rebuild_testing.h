#pragma once
// Test support: a company table's index compared with a rebuild. The table is copied into a
// scratch folder, its tags are built there from nothing, and every tag of the live index must
// hold the same entries as the rebuilt one, each read by the independent MDX checker.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "company/layouts.h"
#include "engine/dataset/qn_table.h"
#include "engine/index/num_key.h"
#include "engine/storage/file_names.h"
#include "engine/storage/text.h"
#include "platform/os/paths.h"
#include "tests/mdx_checker.h"

namespace company {

// A tag on one number field holds numeric keys; every other key of the layouts is text.
inline testing_support::MdxKeyOrder LayoutKeyOrder(const TableLayout& layout, const TagLayout& tag) {
  for (const FieldLayout& field : layout.fields)
    if (field.name == tag.key && (field.kind == 'F' || field.kind == 'S' || field.kind == 'N'))
      return [](const std::string& a, const std::string& b) {
        return qn::CompareNumKeys(reinterpret_cast<const std::uint8_t*>(a.data()),
                                  reinterpret_cast<const std::uint8_t*>(b.data()));
      };
  return [](const std::string& a, const std::string& b) { return a.compare(b); };
}

// `folder` holds `name`.dbf with the tags of `layout`; `scratch` is emptied and used for the
// rebuild.
inline void ExpectIndexEqualsARebuild(const std::filesystem::path& folder, const std::string& name, const TableLayout& layout,
                                      const std::filesystem::path& scratch) {
  if (layout.tags.empty()) return;
  SCOPED_TRACE(name);
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directory(scratch);
  for (const char* ext : {".dbf", ".dbt"})
    if (qn::FileExist((folder / (name + ext)).string()))
      std::filesystem::copy_file(os::findExisting(folder / (name + ext)), scratch / (name + ext));
  {
    qn::TQnTable rebuilt("TblRebuilt");
    rebuilt.TableLanguage = qn::TQnTableLanguage::tlAnsi;
    rebuilt.SetTable(scratch.string(), name + ".dbf");
    for (const TagLayout& tag : layout.tags)
      rebuilt.IndexList.insert(rebuilt.IndexList.end(), {tag.name + ",F,F," + tag.key, ""});
    rebuilt.Open();
    ASSERT_TRUE(rebuilt.Active());
  }
  const std::string live = os::findExisting(folder / (name + ".mdx")).string();
  const std::string fresh = os::findExisting((scratch / (name + ".mdx")).string()).string();
  for (const TagLayout& tag : layout.tags) {
    SCOPED_TRACE(tag.name);
    const auto order = LayoutKeyOrder(layout, tag);
    const std::string stored = qn::Upper(tag.name);  // as the file names it ("Key" is "KEY")
    EXPECT_EQ(testing_support::Sorted(testing_support::CheckMdxTag(live, stored, order)),
              testing_support::Sorted(testing_support::CheckMdxTag(fresh, stored, order)));
  }
}

}  // namespace company

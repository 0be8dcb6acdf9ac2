#pragma once
// An independent reader of MDX files for the tests: it walks one tag straight from the file
// bytes (none of the engine's index code) and records a failure for every rule the file
// breaks: header constants and the next-free-block field, node byte layout, key order,
// interior keys equal to their child's greatest key, leaves at one depth, no empty node
// below the root, equal keys in record order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct MdxEntry {
  std::string key;
  std::uint32_t record = 0;
  bool operator==(const MdxEntry&) const = default;
};

using MdxKeyOrder = std::function<int(const std::string& a, const std::string& b)>;

// The tag's items in tree order; each broken rule is a test failure.
std::vector<MdxEntry> CheckMdxTag(const std::string& mdxPath, const std::string& tagName, const MdxKeyOrder& order);

// The entries sorted by key bytes, then record: for comparing as multisets.
std::vector<MdxEntry> Sorted(std::vector<MdxEntry> entries);

// The entries as a build stores them: in the tag's order, equal keys by record.
std::vector<MdxEntry> InTagOrder(std::vector<MdxEntry> entries, const MdxKeyOrder& order);

}  // namespace testing_support

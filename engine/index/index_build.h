#pragma once
// Building MDX files: MakeIndex writes a new file with a list of tags, AddIndexTag adds one
// tag to the table's file, Reindex rebuilds the open file from its own tag definitions.
// One pass over the table makes the keys of every tag being built: each tag's keys are
// sorted (the tags share one memory budget; beyond it runs spill to a temporary file) and
// its tree is written bottom-up at the end of the file, one tag after another.
//
// A file is only deleted, recreated or rebuilt while nobody else (another process or
// another open here) holds the table: a shared table is reopened exclusively for the build
// (225 when that is refused) and shared again afterwards.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qn {

struct TTagDef {
  std::string name;     // up to 10 characters
  std::string keyExpr;  // up to 220 characters
  std::string forExpr;  // empty for none
  bool descending = false;
  bool unique = false;
};

bool MakeIndex(const std::vector<TTagDef>& tags, const std::string& name);
bool MakeIndexAndOpen(const std::vector<TTagDef>& tags, const std::string& name);
// Adds (or replaces) one tag in the current table's MDX, creating the file when missing,
// and reopens the index when `reopen`.
bool AddIndexTag(const TTagDef& tag, bool reopen);
void Reindex();
// The bytes a tag build of `records` keys is taken to need on disk (227 when the drive has
// less): the sort file, for each tree level the records div keys-per-node to the power of
// the level in 1024-byte nodes, and the tag header.
std::uint64_t IndexSpaceNeeded(std::uint16_t keyLength, std::uint16_t keysPerNode, std::int64_t records);
// `routine` is called exactly `steps` times over each tag build (0 or none: no calls).
void SetBuildProgress(std::function<void()> routine, int steps);

}  // namespace qn

#pragma once
// The files of one table on disk: its ".dbf", its memo file (".dbt") and its production
// index (".mdx"), in whatever letter case of name and extension they exist. The engine finds
// a table's memo and index files whatever their case, so a table made anew must find none of
// an earlier table of its name: it would take them over as its own.
#include <filesystem>

namespace company {

struct TableRemoval {
  enum Outcome { Removed, Held, Failed };
  Outcome outcome = Removed;
  std::filesystem::path file;  // the file that stopped the removal
};

// Deletes every file of the table `dbfPath` names, the ".dbf" first, each taken alone
// before it is deleted: a file another open holds is never deleted, and the removal stops
// there (Held). Failed names a file that could not be taken or deleted.
TableRemoval RemoveTableFiles(const std::filesystem::path& dbfPath);

}  // namespace company

#pragma once
// Text that no index key can hold: a NUL byte inside a text field, as a foreign program or a
// hand edit leaves it. Every tag on such a field refuses the record, so it could neither be
// indexed nor saved again; the repair of the database files blanks those bytes first.
#include <filesystem>
#include <string>
#include <vector>

namespace company {

// Replaces every NUL byte in the text fields of the live records of the table `dbfPath`,
// taken alone, by a blank. Returns a line for each record it changed, naming the record, the
// table and the fields ("record 2 of Acme_Client.dbf (NAME)"). Throws std::runtime_error with
// the engine's error when the table cannot be taken alone, read or written.
std::vector<std::string> BlankNulText(const std::filesystem::path& dbfPath);

}  // namespace company

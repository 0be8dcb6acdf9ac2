#pragma once
// The installed folder's shipped tables, made from the layouts: the empty company templates
// in "Startfiles" (Setup and Track with their one record), the timekeeper and menu-rights
// templates, and the Tutorial table. Templates have no index file: the table catalogue
// builds each one the first time a copy of it is opened.
#include <filesystem>
#include <string>
#include <vector>

namespace company {

// A rights key of the Menu template: description in the default words and lowest level.
struct MenuRight {
  std::string key;
  std::string description;
  int level;
};
const std::vector<MenuRight>& DefaultMenuRights();

struct Timekeeper {
  std::string id, name;
  int level;
  double rate;      // EMPRATE1
  std::string ssn;  // SSN, "" for none
};

// Writes `folder`/Staff.dbf: the administrator "000" at level 9, then `others`. No
// password is stored: each user sets one at the first login.
void WriteStaffTable(const std::filesystem::path& folder, const std::vector<Timekeeper>& others);

// Writes "Startfiles/" with every template under `installedFolder`, replacing what is there.
// Throws std::runtime_error on a failure.
void WriteTemplates(const std::filesystem::path& installedFolder);

// Writes `installedFolder`/Tutorial.dbf with one record per step, STEP counting from 1 and
// the step's text (HTML, Windows-1252) in MEMO.
void WriteTutorial(const std::filesystem::path& installedFolder, const std::vector<std::string>& steps);

}  // namespace company

#pragma once
// What the main window asks of the login, the rights check and the company layer. The
// program fills these with the real steps; tests give recording ones.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/dataset/qn_table.h"

class QWidget;

namespace shell {

// The tables the main window holds for the whole session.
struct ShellTables {
  qn::TQnTable TblMenu{"TblMenu"};    // menu rights, open until the program ends
  qn::TQnTable TblStaff{"TblStaff"};  // the login keeps the user's record in edit
  qn::TQnTable TblTrack{"TblTrack"};  // the open company's Track table
};

struct ShellServices {
  // True when the logged-in user may run the command of `key`; on false the refusal has
  // been shown.
  std::function<bool(ShellTables& tables, const std::string& key)> checkMenuRights;
  // The login dialog, modal over `parent`, on the open TblStaff; false when cancelled.
  std::function<bool(QWidget* parent, ShellTables& tables)> login;
  // Opens the company file at `path` into the session (and TblTrack) and adds it to the
  // recent files; false when it fails.
  std::function<bool(ShellTables& tables, const std::filesystem::path& path)> openCompany;
  // Closes the open company's tables and clears the session's company values.
  std::function<void(ShellTables& tables)> closeCompany;
  // Message boxes (table text, as every message): an information box, and a Yes/No question.
  std::function<void(const std::string& text)> information;
  std::function<bool(const std::string& text)> confirm;
};

}  // namespace shell

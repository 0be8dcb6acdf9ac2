#pragma once
// The main window's decisions that need no screen: the company path of the command line,
// the windows reopened at start and remembered at exit, and the files of the index repair.
#include <filesystem>
#include <string>
#include <vector>

#include "company/session.h"
#include "platform/ini/ini_file.h"

namespace shell {

// The company path given on the command line (arguments without the program's name): the
// first seven joined by single blanks and trimmed; empty when the first one is empty.
std::filesystem::path JoinCommandLine(const std::vector<std::string>& arguments);

// A window that is reopened at start when it was open at the last exit.
struct ReopenedWindow {
  char letter;           // A, C, T, P, S, R: the fixed order of reopening
  const char* name;      // the registered window
  const char* command;   // the main window's action that opens it
};
const std::vector<ReopenedWindow>& ReopenedWindows();

// The letters, in the fixed order, of the windows [OpenScreens] marks as open.
std::string ReadReopenList(const ini::IniFile& settings);
// Marks as open exactly the windows whose names are in `openWindows`.
void WriteOpenScreens(ini::IniFile& settings, const std::vector<std::string>& openWindows);

// The index files the repair deletes: the open company's and the installed folder's Staff
// and Menu.
std::vector<std::filesystem::path> RepairIndexFiles(const company::Session& session);
// The first table of the repair (a .dbf beside one of those files) that another open holds,
// or empty when none is held. Ask it after closing this process's own tables.
std::string TableHeldByOthers(const company::Session& session);
// Deletes every file of RepairIndexFiles that exists (found case-insensitively); true when
// every deletion succeeded.
bool DeleteRepairIndexFiles(const company::Session& session);
// Blanks the NUL bytes that no index key can hold in the text of the repair's tables
// (nul_text.h). The box that names each record changed and each table that could not be
// mended, or empty when there is nothing to tell.
std::string BlankRepairTablesNulText(const company::Session& session);

}  // namespace shell

#pragma once
// The two settings files of the main program and every key they hold, with its default.
//
// "Corrindel.ini" (Session::SettingsIniName) is the user's own file in SettingsFolder();
// its twin "Corrindel.cfg" lies in the installed folder and is shared by every user of it.
// Readers and writers open the file for each use (ini::IniFile), so nothing is cached and a
// key written on another workstation is seen at the next read.
#include <filesystem>
#include <string>
#include <string_view>

#include "company/session.h"
#include "platform/data/date_time.h"
#include "platform/ini/ini_file.h"

namespace company {

struct TextSetting {
  std::string section, key, defaultValue;
};
struct BoolSetting {
  std::string section, key;
  bool defaultValue;
};
struct IntSetting {
  std::string section, key;
  int defaultValue;
};
// A value that names a file or folder: the file name's own bytes (UTF-8), never table text.
struct PathSetting {
  std::string section, key;
  std::filesystem::path defaultValue;
};

std::string Read(const ini::IniFile& file, const TextSetting& setting);
bool Read(const ini::IniFile& file, const BoolSetting& setting);
int Read(const ini::IniFile& file, const IntSetting& setting);
std::filesystem::path Read(const ini::IniFile& file, const PathSetting& setting);
void Write(ini::IniFile& file, const TextSetting& setting, std::string_view value);
void Write(ini::IniFile& file, const BoolSetting& setting, bool value);
void Write(ini::IniFile& file, const IntSetting& setting, int value);
void Write(ini::IniFile& file, const PathSetting& setting, const std::filesystem::path& value);

// Keys of "Corrindel.ini".
namespace ini_keys {
inline const TextSetting ReportFont{"HXSettings", "ReportFont", "Arial"};
inline const TextSetting LoginName{"HXSettings", "Login Name", "Administrator"};
inline const PathSetting InstalledPath{"HXSettings", "InstalledPath", ""};
inline const BoolSetting Hints{"HXSettings", "Hints", true};
inline const BoolSetting ToolBar{"HXSettings", "ToolBar", true};
inline const BoolSetting StatusBar{"HXSettings", "StatusBar", true};
inline const IntSetting ClientIndex{"HXSettings", "Client Index", 0};
inline const IntSetting SlipIndex{"HXSettings", "Slip Index", 0};
inline const IntSetting StaffIndex{"HXSettings", "Staff Index", 0};
inline const BoolSetting AutoApplyPayments{"HXSettings", "Auto Apply Payments", false};
inline const BoolSetting PayrollDetailed{"HXSettings", "Payroll Detailed", false};
inline const PathSetting DrivePath{"Drive", "Path", ""};
// The position of the client window's notes splitter; the default is its design position.
IntSetting NotesSplitter(int designPosition);
// The recently opened company files, 1 the newest to 4.
PathSetting Mru(int number);
// The windows open at the last exit.
inline const BoolSetting OpenActivity{"OpenScreens", "Activity", false};
inline const BoolSetting OpenClient{"OpenScreens", "Client", false};
inline const BoolSetting OpenStaff{"OpenScreens", "Staff", false};
inline const BoolSetting OpenProject{"OpenScreens", "Project", false};
inline const BoolSetting OpenSlip{"OpenScreens", "Slip", false};
inline const BoolSetting OpenReports{"OpenScreens", "Reports", false};
// A window's stored placement under its entry name.
TextSetting Placement(std::string_view entry);
inline const TextSetting PaperSize{"PaperSettings", "Size", "Letter (8 1/2in x 11in)"};
inline const TextSetting PaperWidth{"PaperSettings", "Width", "8.5"};
inline const TextSetting PaperHeight{"PaperSettings", "Height", "11"};
inline const BoolSetting PaperTall{"PaperSettings", "Tall", true};
inline const BoolSetting PaperWide{"PaperSettings", "Wide", false};
inline const TextSetting LabelType{"LabelSettings", "LabelType", "Avery Address 5160"};
inline const TextSetting MarginLeft{"LabelSettings", "MarginLeft", "0.188"};
inline const TextSetting MarginTop{"LabelSettings", "MarginTop", ".5"};
inline const TextSetting SpacingH{"LabelSettings", "SpacingH", "2.75"};
inline const TextSetting SpacingV{"LabelSettings", "SpacingV", "1"};
inline const TextSetting Columns{"LabelSettings", "Columns", "3"};
inline const TextSetting Rows{"LabelSettings", "Rows", "10"};
inline const TextSetting FontLabel{"LabelSettings", "FontLabel", "Arial"};
inline const TextSetting FontDelivery{"LabelSettings", "FontDelivery", "Arial"};
inline const TextSetting FontReturn{"LabelSettings", "FontReturn", "Arial"};
inline const IntSetting FontLabelSize{"LabelSettings", "FontLabelSize", 10};
inline const IntSetting FontDeliverySize{"LabelSettings", "FontDeliverySize", 10};
inline const IntSetting FontReturnSize{"LabelSettings", "FontReturnSize", 10};
inline const BoolSetting DontPrintReturn{"LabelSettings", "DontPrintReturn", true};
inline const TextSetting DelFromLeft{"EnvelopeSettings", "DelFromLeft", "0"};
inline const TextSetting DelFromTop{"EnvelopeSettings", "DelFromTop", "0"};
inline const TextSetting ReturnFromLeft{"EnvelopeSettings", "ReturnFromLeft", "0"};
inline const TextSetting ReturnFromTop{"EnvelopeSettings", "ReturnFromTop", "0"};
}  // namespace ini_keys

// Keys of "Corrindel.cfg".
namespace cfg_keys {
inline const TextSetting IntroScreen{"Screens", "IntroScreen", ""};
inline const TextSetting OrganizationType{"HXSettings", "OrganizationType", "Other Professional Service"};
// The last remote data file written; by default InstalledFolder / (CompanyPrefix + ".tim").
PathSetting LastRemoteFile(const Session& session);
inline const PathSetting LastRemoteFileRetrieved{"HXSettings", "LastRemoteFileRetrieved", ""};
inline const TextSetting InvoiceFormName{"Invoices", "SelectedFormName", "Service Invoice on Blank Paper"};
inline const BoolSetting PreviousBalOnly{"Invoices", "PreviousBalOnly", false};
inline const BoolSetting InvoiceAddLabelToQueue{"Invoices", "AddLabelToQueue", true};
inline const BoolSetting IncludeInactiveClients{"Invoices", "IncludeInactiveClients", false};
inline const BoolSetting InvoiceEachProject{"Invoices", "InvoiceEachProject", false};
inline const TextSetting MinimumAmount{"Invoices", "MinimumAmount", "0.00"};
inline const BoolSetting Detailed{"Invoices", "Detailed", true};
inline const BoolSetting Summarized{"Invoices", "Summarized", false};
inline const IntSetting DetailOrder{"Invoices", "DetailOrder", 2};
inline const TextSetting StatementFormName{"Statements", "SelectedFormName", "Statement on Blank Paper"};
inline const BoolSetting PastDueOnly{"Statements", "PastDueOnly", false};
inline const BoolSetting StatementAddLabelToQueue{"Statements", "AddLabelToQueue", false};
}  // namespace cfg_keys

// $XDG_CONFIG_HOME/Corrindel (~/.config/Corrindel): the folder of the user's settings file.
std::filesystem::path SettingsFolder();
// $XDG_DATA_HOME/Corrindel (~/.local/share/Corrindel): the writable installed folder when
// the settings name none.
std::filesystem::path DataFolder();

// "Corrindel.ini" in SettingsFolder(), which is made when missing.
ini::IniFile SettingsFile(const Session& session);
// "Corrindel.cfg": InstalledFolder / SettingsIniName with "cfg" for its "ini".
ini::IniFile ConfigFile(const Session& session);

// The installed folder's help pages.
inline constexpr const char* kHelpFolder = "help";

// The installed folder, its case kept: [Drive] Path when set, else
// DataFolder(), made when missing and given every file of `shippedData` it lacks (a file
// there already is never overwritten, but for the help pages, which follow the program's).
// The program writes it back as [HXSettings] InstalledPath. FileCopyError when seeding fails.
std::filesystem::path FindInstalledFolder(const ini::IniFile& settings, const std::filesystem::path& shippedData);

// Copies every file of `from` (and its sub-folders) that `to` lacks.
void SeedFolder(const std::filesystem::path& from, const std::filesystem::path& to);

// True on the first run: [Screens] IntroScreen of "Corrindel.cfg" missing or empty, which is
// then set to `today` as a number text.
bool MarkFirstRun(ini::IniFile& config, data::TDateTime today);

// The eight words of [Terminology], each the key's own name by default, trimmed and cut to
// 20 characters.
Terminology ReadTerminology(const ini::IniFile& config);
void WriteTerminology(ini::IniFile& config, const Terminology& terms);

// On the first run: the organisation type's words ("Legal Practice": Case, Cases, Task,
// Tasks; any other type keeps `terms`), and the activity and project words written back.
void ApplyOrganizationType(ini::IniFile& config, Terminology& terms);

}  // namespace company

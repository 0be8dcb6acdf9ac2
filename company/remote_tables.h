#pragma once
// What Fieldclock holds of the open remote data file: its terminology and company name and
// five memory tables (clients, activities, timekeepers and projects sorted by their IDs,
// slips in the order of entry), loaded from the file and saved back to it.
//
// The tables carry the status rules of the remote protocol: a client, activity or project
// inserted through its table is "N" (with the defaults of a new record), one posted while
// "O" becomes "C"; "N" and "C" stay. Every slip is saved as "N". Loading and saving do not
// run those rules or the tables' scroll events, and their data links are quiet meanwhile.
//
// The engine and its virtual files must be started. Windows bind to the tables as they
// stand; opening another file empties the same table objects.
#include <filesystem>
#include <functional>

#include "company/remote_data_file.h"
#include "engine/dataset/qn_vfile.h"

namespace company {

// The fields of the current work area that hold a section's columns, found by name and
// checked for a fitting type; moves records into and out of the area's typed record. A
// table without REMOTESTAT (a company table) reads as "O".
class RemoteFields {
 public:
  explicit RemoteFields(RemoteSection section);
  // Empty when every column has its field; else which one failed (also set as engine
  // error 220).
  const std::string& error() const { return error_; }
  // Into the typed record: text cut to its field's width, a date in the current style.
  // The names of the fields whose text was cut.
  std::vector<std::string> Store(const RemoteRecord& record) const;
  void Read(RemoteRecord& record) const;

 private:
  RemoteSection section_;
  std::vector<int> fields_;  // per column; 0: none
  std::string error_;
};

class RemoteTables {
 public:
  RemoteTables();
  ~RemoteTables();
  RemoteTables(const RemoteTables&) = delete;
  RemoteTables& operator=(const RemoteTables&) = delete;

  qn::TQnVFile VClients{"VClients"}, VActivities{"VActivities"}, VTimekeepers{"VTimekeepers"},
      VProjects{"VProjects"}, VSlips{"VSlips"};
  RemoteHeading Heading;  // of the open file; the defaults before one is loaded
  // Told of each section as Load reaches it or Save has written it: the steps of a
  // status window.
  std::function<void(RemoteSection)> OnSection;

  qn::TQnVFile& Table(RemoteSection section);

  // Empties the tables and loads the file. On failure the records read before the bad
  // line stay, and LoadFailed is set until a file loads completely.
  RemoteFileResult Load(const std::filesystem::path& path);
  // Writes everything to the file, replacing it only when the whole file was written.
  // Refused while LoadFailed: the tables do not hold all of the file that was opened.
  RemoteFileResult Save(const std::filesystem::path& path);
  bool LoadFailed() const { return loadFailed_; }
  // The values of the file last loaded that were longer than their fields and so were cut,
  // one line each ("Clients, record 3: NAME"); a save writes them shortened.
  const std::vector<std::string>& Overlong() const { return overlong_; }
  // Something was posted or deleted through the tables, or the time entries were reset,
  // since the file was loaded or last saved.
  bool Unsaved() const { return unsaved_; }

  // After the office merged the file: no slips, and every client, activity and project
  // "O" again (without turning them "C").
  void ResetTimeEntries();

 private:
  class Quiet;
  void reopen(qn::TQnVFile& table);
  std::vector<std::string> append(qn::TQnVFile& table, const RemoteFields& fields, const RemoteRecord& record);

  std::vector<std::string> overlong_;
  bool loadFailed_ = false;
  bool unsaved_ = false;
};

}  // namespace company

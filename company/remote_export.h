#pragma once
// The remote data file HX2002 makes for Fieldclock: the open company's terminology and
// name, and all of its clients, activities, timekeepers and projects in the order of their
// IDs, every record "O" (as exported). Only the file's fields leave the tables: passwords,
// security levels, SSNs and pay types stay behind.
#include <filesystem>
#include <functional>
#include <string>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company {

class RemoteExport {
 public:
  // Opens the four tables through the catalogue (each failure shows its own message).
  explicit RemoteExport(const Session& session);
  ~RemoteExport();
  RemoteExport(const RemoteExport&) = delete;
  RemoteExport& operator=(const RemoteExport&) = delete;

  bool Opened() const { return opened_; }
  // The records the file will hold: the maximum of a progress bar.
  long RecordCount();

  // Told of each section begun ("Processing Clients...") and of each record written.
  std::function<void(const std::string& status)> OnStatus;
  std::function<void()> OnRecord;

  // Writes the file, replacing an old one only when the whole file was written. "" when
  // it was written, else why not.
  std::string Write(const std::filesystem::path& path);

 private:
  const Session& session_;
  qn::TQnTable clients_{"TblClient"}, activities_{"TblActivity"}, staff_{"TblStaff"}, projects_{"TblProject"};
  bool opened_ = false;
};

}  // namespace company

/*
 * Copies the open company's client, activity, staff and project tables into a remote data file.
 * The constructor opens the four tables and sets each to its ID index. Write then walks the
 * sections in kRemoteSections order, reading each record's fields through RemoteFields and passing
 * them to a RemoteDataWriter with the status set to "O". [Slips] has no source table and is
 * written empty. The result is the first field error or what Commit reports.
 */
#include "company/remote_export.h"

#include "company/catalogue.h"
#include "company/remote_data_file.h"
#include "company/remote_tables.h"
#include "engine/storage/work_area.h"

namespace company {

RemoteExport::RemoteExport(const Session& session) : session_(session) {
  opened_ = OpenClientTable(session, clients_) && OpenActivityTable(session, activities_) &&
            OpenProjectTable(session, projects_) && OpenStaffTable(session, staff_);
  // && stops at the first failed open, and no index is then set; callers check Opened before
  // Write.
  if (!opened_) return;
  clients_.SetIndexName("NUMBER");
  activities_.SetIndexName("ACTIVITY");
  projects_.SetIndexName("PJ_CODE");
  staff_.SetIndexName("EMPNUMBER");
}

RemoteExport::~RemoteExport() {
  for (qn::TQnTable* table : {&clients_, &activities_, &staff_, &projects_}) table->Close();
}

long RemoteExport::RecordCount() {
  long count = 0;
  for (qn::TQnTable* table : {&clients_, &activities_, &staff_, &projects_}) count += table->RecordCount();
  return count;
}

std::string RemoteExport::Write(const std::filesystem::path& path) {
  RemoteDataWriter writer(path);
  writer.Heading({session_.Terms, session_.CurrentCompanyName});
  const Terminology& t = session_.Terms;
  const std::pair<qn::TQnTable*, const std::string*> sources[] = {
      {&clients_, &t.TermClients}, {&activities_, &t.TermActivities}, {&staff_, &t.TermTimekeepers},
      {&projects_, &t.TermProjects}, {nullptr, nullptr}};
  RemoteRecord record;
  for (RemoteSection section : kRemoteSections) {
    writer.Section(section);
    // sources is indexed by the enum value, so its order must follow RemoteSection.
    const auto [table, word] = sources[static_cast<int>(section)];
    if (!table) continue;
    if (OnStatus) OnStatus("Processing " + *word + "...");
    qn::Select(table->AreaNumber());
    const RemoteFields fields(section);
    // Returning here skips Commit, so a file target keeps its old content.
    if (!fields.error().empty()) return fields.error();
    const auto run = table->HoldReads();
    for (table->First(); !table->Eof(); table->Next()) {
      qn::Select(table->AreaNumber());
      fields.Read(record);
      record[RemoteStatusColumn(section)] = std::string("O");
      writer.Record(record);
      if (OnRecord) OnRecord();
    }
  }
  return writer.Commit();
}

}  // namespace company

#pragma once
// Test support of the remote data road: the file the office hands out (the company's
// clients, activities and projects, all "O"), and a day's work on it in Fieldclock's memory
// tables, saved back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/remote_tables.h"
#include "company/session.h"
#include "engine/storage/navigation.h"
#include "engine/storage/work_area.h"

namespace company {

// What the office hands out: the company's clients, activities and projects, all "O".
inline void WriteOfficeFile(const Session& session, const std::filesystem::path& file) {
  RemoteDataWriter writer(file);
  writer.Heading({session.Terms, session.CurrentCompanyName});
  qn::TQnTable clients("Clients"), activities("Activities"), projects("Projects");
  ASSERT_TRUE(OpenClientTable(session, clients) && OpenActivityTable(session, activities) &&
              OpenProjectTable(session, projects));
  for (RemoteSection s : kRemoteSections) {
    writer.Section(s);
    qn::TQnTable* table = s == RemoteSection::Clients      ? &clients
                          : s == RemoteSection::Activities ? &activities
                          : s == RemoteSection::Projects   ? &projects
                                                           : nullptr;
    if (!table) continue;
    qn::Select(table->AreaNumber());
    const RemoteFields fields(s);
    ASSERT_EQ(fields.error(), "");
    RemoteRecord record;
    for (qn::GoTop(); !qn::dEOF(); qn::SKIP(1)) {
      fields.Read(record);
      writer.Record(record);
    }
  }
  ASSERT_EQ(writer.Commit(), "");
}

// Fieldclock's day: a client added (with `newId`), ANDERSON changed, a project added and
// `slips` slips entered; the file saved back.
inline void WorkInFieldclock(const std::filesystem::path& file, const std::string& newId = "NEWCO", int slips = 3) {
  RemoteTables remote;
  ASSERT_TRUE(remote.Load(file).ok());
  remote.VClients.Append();
  remote.VClients.FieldByName("NUMBER").SetAsString(newId);
  remote.VClients.FieldByName("NAME").SetAsString("New Company Ltd");
  remote.VClients.FieldByName("B_RATE1").SetAsFloat(95.5);
  remote.VClients.Post();
  ASSERT_TRUE(remote.VClients.Locate("NUMBER", {"ANDERSON"}, 0));
  remote.VClients.Edit();
  remote.VClients.FieldByName("NAME").SetAsString("Anderson Hardware & Paint");
  remote.VClients.Post();
  remote.VProjects.Append();
  remote.VProjects.FieldByName("PJ_CODE").SetAsString("NEWCO-SETUP");
  remote.VProjects.FieldByName("PJ_CLIENT").SetAsString(newId);
  remote.VProjects.Post();
  for (int n = 1; n <= slips; ++n) {
    remote.VSlips.Append();
    remote.VSlips.FieldByName("SL_CLIENT").SetAsString("ANDERSON");
    remote.VSlips.FieldByName("SL_ACT").SetAsString("CONSULT");
    remote.VSlips.FieldByName("SL_EMPLOY").SetAsString("101");
    remote.VSlips.FieldByName("SL_DATEBEG").SetAsDateTime(YyyymmddToDate("2026011" + std::to_string(n % 10)));
    remote.VSlips.FieldByName("SL_HOURS").SetAsFloat(n);
    remote.VSlips.FieldByName("SL_RATE").SetAsFloat(150);
    remote.VSlips.FieldByName("SL_TOTAL").SetAsFloat(150.0 * n);
    remote.VSlips.FieldByName("SL_STATUS").SetAsInteger(2);
    remote.VSlips.FieldByName("NOTE").SetAsString("Remote slip " + std::to_string(n));
    remote.VSlips.Post();
  }
  ASSERT_TRUE(remote.Save(file).ok());
}

}  // namespace company

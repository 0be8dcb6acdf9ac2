#pragma once
// Test support of the payroll export: four timekeepers (ADAMS salaried, BAKER hourly, CHEN
// without an SSN, DIAZ with no hours) and their slips of last year's February to April,
// among them an expense, an unknown activity and a lower-case code; CONSULT belongs to
// department D100, RESEARCH to D200.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "company/helpers.h"
#include "company/sample_company_testing.h"
#include "company/table_writer.h"

namespace company::billing {

class PayrollCompanyFixture : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    int day = 0;
    data::DecodeDate(CurrentDate(), year, month, day);
    --year;  // within the ten years an empty picker reaches
    write(session.InstalledFolder, "Staff", Table::Staff, [](TableWriter& w) {
      w.text("EMPNUMBER", "ADAMS").text("EMPNAME", "Ann Adams").text("SSN", "111-11-1111").text("EMPPAYTYPE", "S").append();
      w.text("EMPNUMBER", "BAKER").text("EMPNAME", "Bob Baker").text("SSN", "222-22-2222").text("EMPPAYTYPE", "H").append();
      w.text("EMPNUMBER", "CHEN").text("EMPNAME", "Cy Chen").text("EMPPAYTYPE", "S").append();  // no SSN
      w.text("EMPNUMBER", "DIAZ").text("EMPNAME", "Di Diaz").text("SSN", "000-00-0001").append();
    });
    write(session.CompanyFolder, "Sample_Activity", Table::Activity, [](TableWriter& w) {
      w.text("ACTIVITY", "CONSULT").number("ACTTYPE", 1).text("ACTEXPACCT", "D100").append();
      w.text("ACTIVITY", "RESEARCH").number("ACTTYPE", 2).text("ACTEXPACCT", "D200").append();
      w.text("ACTIVITY", "MEALS").number("ACTTYPE", 3).text("ACTEXPACCT", "D900").append();
    });
    write(session.CompanyFolder, "Sample_Slip", Table::Slip, [this](TableWriter& w) {
      int n = 0;
      const auto slip = [&](const char* who, const char* activity, double hours, int m, int d) {
        w.number("SL_NUMBER", ++n).text("SL_EMPLOY", who).text("SL_ACT", activity).number("SL_HOURS", hours);
        w.date("SL_DATEBEG", year, m, d).number("SL_STATUS", n % 2 ? 9 : 0).append();
      };
      slip("ADAMS", "CONSULT", 6, 3, 4);
      slip("BAKER", "CONSULT", 7.5, 3, 4);
      slip("ADAMS", "research", 4, 3, 5);
      slip("ADAMS", "MEALS", 2, 3, 6);      // an expense: no working time
      slip("BAKER", "CONSULT", 0.25, 4, 2);  // after March
      slip("BAKER", "GONE", 1, 3, 8);       // no such activity: counts by its date
      slip("CHEN", "CONSULT", 5, 3, 4);
      slip("DIAZ", "CONSULT", 0, 3, 4);
      slip("BAKER", "CONSULT", 3, 2, 28);  // before March
    });
  }

  template <class Fill>
  void write(const std::filesystem::path& folder, const std::string& name, Table kind, Fill fill) {
    const TableLayout& layout = Layout(kind);
    TableWriter w(folder, name + ".dbf", layout);
    fill(w);
    if (!layout.tags.empty()) w.buildIndex();
    w.close();
  }

  std::string fileBytes() {
    std::ifstream in(session.InstalledFolder / "TimeCloc.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  unsigned fileMode() {
    struct stat st {};
    EXPECT_EQ(::stat((session.InstalledFolder / "TimeCloc.txt").c_str(), &st), 0);
    return st.st_mode & 0777;
  }

  int year = 0, month = 0;
};

}  // namespace company::billing

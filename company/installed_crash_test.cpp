// The small operations on the installed folder's tables killed before each one of their
// writes, every one of them: each runs in a child process that strace stops at a chosen
// system call that writes (the points are counted from a whole run), then this process logs
// in as the next user does. Nobody is locked out: every timekeeper is found and logs in,
// every tag equals a rebuild, and the Staff table holds what it held before the operation or
// what it holds after all of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

#include "company/catalogue_testing.h"
#include "company/login.h"
#include "company/master_rules.h"
#include "company/passwords.h"
#include "company/sample_company.h"
#include "company/settings.h"
#include "company/staff_testing.h"
#include "engine/storage/text.h"
#include "tests/testing.h"

namespace company {
namespace {

namespace fs = std::filesystem;

// A timekeeper's record as the next user reads it, its password only as set or not.
std::string staffContents(const Session& session) {
  qn::TQnTable staff("TblContents");
  if (!OpenStaffTable(session, staff)) return "not opened";
  staff.SetIndexName("");
  std::string text;
  for (staff.First(); !staff.Eof(); staff.Next()) {
    for (int i = 0; i < staff.FieldCount(); ++i) {
      const data::Field& field = staff.Fields(i);
      text += field.FieldName() == kPasswordHashField ? (field.AsString().empty() ? "-" : "set") : field.AsString();
      text += '|';
    }
    text += '\n';
  }
  return text;
}

bool onTimekeeper(qn::TQnTable& staff, const std::string& id) {
  staff.SetIndexName("EMPNUMBER");
  return PositionOnUser(staff, id) == id;
}

// The operations as the program runs them, on the installed folder of `session`.
bool addTimekeeper(Session& session) {
  qn::TQnTable staff("TblStaff");
  if (!OpenStaffTable(session, staff)) return false;
  staff.Append();
  SetNewTimekeeper(staff, "105");
  staff.FieldByName("EMPNAME").SetAsString("Nadia Quist");
  staff.Post();
  return true;
}

bool renameTimekeeper(Session& session) {
  qn::TQnTable staff("TblStaff");
  if (!OpenStaffTable(session, staff) || !onTimekeeper(staff, "102")) return false;
  staff.Edit();
  staff.FieldByName("EMPNAME").SetAsString("Anna Zeller");
  staff.Post();
  return true;
}

// The administrator's first login: no password yet, so one is chosen.
bool changePassword(Session& session) {
  qn::TQnTable staff("TblStaff");
  if (!OpenStaffTable(session, staff) || !onTimekeeper(staff, "000")) return false;
  return Login(staff, session, "000", "") == LoginResult::LoggedIn && SetFirstPassword(staff, "Secret");
}

// The program's first start: the installed folder seeded from the shipped data (here
// "shipped" beside it), then the login's tables opened.
bool firstStart(Session& session) {
  const fs::path data = session.InstalledFolder;
  ::setenv("XDG_DATA_HOME", data.parent_path().c_str(), 1);
  session.InstalledFolder = FindInstalledFolder(ini::IniFile(data.parent_path() / "Corrindel.ini"),
                                                data.parent_path().parent_path() / "shipped");
  qn::TQnTable staff("TblStaff"), menu("TblMenu");
  return session.InstalledFolder == data && OpenStaffTable(session, staff) && OpenMenuTable(session, menu);
}

struct Operation {
  const char* name;
  bool (*run)(Session&);
};
const Operation kOperations[] = {{"new timekeeper", addTimekeeper},
                                 {"renamed timekeeper", renameTimekeeper},
                                 {"password change", changePassword},
                                 {"first start", firstStart}};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

bool isFirstStart(const Operation& operation) { return operation.run == firstStart; }

// A system call that writes, and its count among the traced calls of its kind.
struct Write {
  std::string call;
  int nth = 0;
  std::string file;
};

class InstalledCrashTest : public CatalogueFixture, public ::testing::WithParamInterface<Operation> {
 protected:
  // A child: runs the operation named in its arguments on the installed folder there, then
  // exits with 0 when the operation did its work.
  void SetUp() override {
    CatalogueFixture::SetUp();
    if (!testing_support::childRole().empty()) {
      const std::vector<std::string> args = testing_support::childArgs();
      Session session;
      session.InstalledFolder = args.at(1);
      for (const Operation& operation : kOperations)
        if (operation.name == args.at(0)) {
          try {
            std::_Exit(operation.run(session) ? 0 : 3);
          } catch (const std::exception& e) {
            std::cerr << operation.name << ": " << e.what() << "\n";
            std::_Exit(4);
          }
        }
      std::_Exit(5);
    }
    // The shipped data the login needs: the timekeepers and the two templates.
    shipped = dir.path() / "shipped";
    WriteTemplates(dir.path() / "templates");
    WriteSampleStaff(shipped);
    fs::create_directories(shipped / "Startfiles");
    for (const char* table : {"Staff.dbf", "Menu.dbf"})
      fs::copy_file(dir.path() / "templates/Startfiles" / table, shipped / "Startfiles" / table);
    pristine = dir.path() / "pristine";
    fs::create_directories(pristine);
    // What the first open of the installed tables writes is done here, not by the operation.
    if (!isFirstStart(GetParam())) {
      fs::copy(shipped, pristine / "Corrindel", fs::copy_options::recursive);
      Session session = at(pristine);
      qn::TQnTable staff("TblStaff"), menu("TblMenu");
      ASSERT_TRUE(OpenStaffTable(session, staff) && OpenMenuTable(session, menu));
    }
  }

  // The installed folder of a copy of the pristine one.
  static Session at(const fs::path& root) {
    Session session;
    session.InstalledFolder = root / "Corrindel";
    return session;
  }

  fs::path copyOf(const std::string& name) {
    const fs::path root = dir.path() / name;
    fs::remove_all(root);
    fs::copy(pristine, root, fs::copy_options::recursive);
    return root;
  }

  int run(const fs::path& root, const std::vector<std::string>& wrapper) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return testing_support::waitChild(testing_support::startChild(
        std::string(info->test_suite_name()) + "." + info->name(), "operation",
        {GetParam().name, (root / "Corrindel").string()}, wrapper));
  }

  // Every call of a whole run that writes a file of `root`, in order.
  std::vector<Write> writesOf(const fs::path& root) {
    const fs::path trace = dir.path() / "trace";
    EXPECT_EQ(run(root, {"strace", "-f", "-qq", "-y", "-o", trace.string(), "-e", "trace=" + std::string(kCalls)}), 0)
        << GetParam().name << " did not do its work";
    std::vector<Write> writes;
    std::map<std::string, int> counts;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      const std::size_t open = line.find('(');
      const std::size_t name = line.find_first_not_of("0123456789 ");
      if (open == std::string::npos || name == std::string::npos || line.find("resumed>") != std::string::npos) continue;
      const std::string call = line.substr(name, open - name);
      const int nth = ++counts[call];
      if (line.find(root.string()) != std::string::npos) writes.push_back({call, nth, line.substr(0, 160)});
    }
    return writes;
  }

  // The next user's start: the first start runs again, and then the login.
  std::string afterNextStart(const fs::path& root) {
    Session session = at(root);
    if (isFirstStart(GetParam())) {
      EXPECT_TRUE(firstStart(session));
    }
    ExpectEveryTimekeeperLogsIn(session, dir.path() / "rebuilt");
    ExpectIndexEqualsARebuild(session.InstalledFolder, "Menu", Layout(Table::Menu), dir.path() / "rebuilt");
    return staffContents(session);
  }

  void TearDown() override {
    // The first start run here took the data folder from the environment.
    if (dataHome) ::setenv("XDG_DATA_HOME", dataHome->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    CatalogueFixture::TearDown();
  }

  void faultBeforeEachWrite(const std::string& fault, int exitStatus);

  static constexpr const char* kCalls = "pwrite64,pwritev,write,fsync,fdatasync,rename,unlink,ftruncate";
  fs::path shipped, pristine;
  const std::optional<std::string> dataHome =
      std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME")) : std::nullopt;
};

bool straceWorks() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// The operation run on a fresh copy with strace injecting `fault` before each one of its
// writes; `exitStatus` is what the child must end with (0: whatever it ends with).
void InstalledCrashTest::faultBeforeEachWrite(const std::string& fault, int exitStatus) {
  const std::string before = isFirstStart(GetParam()) ? "" : afterNextStart(copyOf("before"));
  const fs::path whole = copyOf("whole");
  const std::vector<Write> writes = writesOf(whole);
  ASSERT_FALSE(writes.empty());
  const std::string after = afterNextStart(whole);
  ASSERT_NE(after, before) << "the operation changed nothing";
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const Write& write = writes[i];
    SCOPED_TRACE(fault + " before write " + std::to_string(i + 1) + " of " + std::to_string(writes.size()) + ": " +
                 write.file);
    const fs::path root = copyOf("faulted");
    const int ended = run(root, {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + write.call, "-e",
                                 "inject=" + write.call + ":" + fault + ":when=" + std::to_string(write.nth)});
    if (exitStatus != 0) {
      EXPECT_EQ(ended, exitStatus);
    }
    const std::string now = afterNextStart(root);
    EXPECT_TRUE(now == before || now == after) << "neither as before nor as after:\n" << now;
  }
}

TEST_P(InstalledCrashTest, KilledBeforeAnyWriteNobodyIsLockedOut) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  faultBeforeEachWrite("signal=SIGKILL", 128 + 9);
}

// A full disk refusing any one of the writes: the operation fails, and the next user still
// logs in and finds the table as before it or as after it.
TEST_P(InstalledCrashTest, AWriteAFullDiskRefusesLocksNobodyOut) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  faultBeforeEachWrite("error=ENOSPC", 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, InstalledCrashTest, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& param) {
                           std::string name = param.param.name;
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace
}  // namespace company

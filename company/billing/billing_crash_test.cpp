// Billing operations killed before their writes, or refused a write, as a user meets it: each
// operation runs in a child process that strace stops at a chosen pwrite64 (SIGKILL, or an
// ENOSPC error), then this process opens the company as the next user does. The company must
// read, through python3-dbfread, exactly as before the operation or exactly as after all of
// it, with every index equal to a rebuild and no journal left behind. The kill points cover
// each stage: evenly over the writes before the journal, and closely over the writes after it.
// CORRINDEL_CRASH_ROUNDS sets how many kill points each operation gets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "company/billing/gl_update.h"
#include "company/billing/invoice_deletion.h"
#include "company/billing/invoice_finalize.h"
#include "company/billing/invoice_generator.h"
#include "company/billing/invoice_testing.h"
#include "company/billing/invoice_work_tables.h"
#include "company/billing/payment.h"
#include "company/catalogue_testing.h"
#include "company/helpers.h"
#include "company/index_rebuild_testing.h"
#include "company/sample_company.h"
#include "company/slip_number.h"
#include "company/slip_rules.h"
#include "company/transaction.h"
#include "engine/storage/text.h"
#include "tests/testing.h"

namespace company::billing {
namespace {

namespace fs = std::filesystem;
using data::Currency;

// The tables a billing operation may change, and the ledger file it may write.
const char* const kTables[] = {"Client", "Project", "Slip", "Invoice", "PaymentH", "PaymentD", "Fund",
                               "Labels", "Track", "ArchiveH", "ArchiveD"};
constexpr const char* kPrefix = "Sample";

Session sessionAt(const fs::path& installed, const fs::path& folder) {
  Session session;
  session.InstalledFolder = installed.string() + "/";
  session.CompanyFolder = folder.string() + "/";
  session.CompanyPrefix = kPrefix;
  session.CurrentCompanyName = "Sample Company";
  session.CurrentUserID = "000";
  session.CurrentUserLevel = 9;
  session.Terms = {"Client", "Clients", "Activity", "Activities", "Project", "Projects", "Timekeeper", "Timekeepers"};
  return session;
}

// The first invoice (by number) owed in full.
long firstOpenInvoice(const Session& session, std::string& client) {
  qn::TQnTable invoices("TblFirstOpen");
  invoices.HideDeletedRecs = true;
  if (!OpenInvoiceTable(session, invoices)) return 0;
  invoices.SetIndexName("INV_NUMBER");
  for (invoices.First(); !invoices.Eof(); invoices.Next())
    if (invoices.FieldByName("INV_UTOTAL").AsCurrency() > Currency() &&
        invoices.FieldByName("INV_UTOTAL").AsCurrency() == invoices.FieldByName("INV_OTOTAL").AsCurrency()) {
      client = Trim(invoices.FieldByName("INV_CLIENT").AsString());
      return invoices.FieldByName("INV_NUMBER").AsInteger();
    }
  return 0;
}

bool onClient(qn::TQnTable& clients, const std::string& id) {
  clients.SetIndexName("NUMBER");
  return clients.FindKey(qn::Upper(id));
}

// The operations, as their windows run them. Each returns false when it did not do its work.
bool finalizeEveryClient(const Session& session) {
  InvoiceWorkTables work(session);
  InvoiceGenerator generator(session);
  if (work.Prepare() != InvoiceWorkTables::Outcome::Ready || !generator.OpenTables()) return false;
  InvoiceCriteria criteria;
  const std::vector<std::string> ids = generator.ClientIds();
  criteria.beginClient = ids.front();
  criteria.endClient = ids.back();
  criteria.today = CurrentDate();
  criteria.beginDate = RangeBegin(0, criteria.today);
  criteria.endDate = RangeEnd(0, criteria.today);
  const long next = generator.Pass1(criteria, 5000, work);
  return generator.InvoiceCount() > 0 && FinalizeInvoices(session, generator, work, next, true).finalized;
}

// A check and funds on account paid on the client's open invoices, the rest deposited.
bool payWithDepositAndFunds(const Session& session) {
  std::string client;
  if (firstOpenInvoice(session, client) == 0) return false;
  qn::TQnTable clients("TblClient"), invoices("TblInvoice"), work("TblInvoiceWk");
  if (!OpenClientTable(session, clients) || !OpenInvoiceTable(session, invoices) || !OpenPaymentWorkTable(session, work) ||
      !onClient(clients, client))
    return false;
  const PaymentStart start = BeginPayment(clients, invoices, work);
  const PaymentEntry entry{"4711", "Check and funds", CurrentDate(), start.receivable + Money("25"), Money("40"), {}};
  AutoApply(work, entry.total());
  const SavedPayment saved = SavePayment(session, clients, work, entry);
  work.Close();
  DeletePaymentWorkTable(session);
  return saved.refusal.empty();
}

bool receiveFunds(const Session& session) {
  qn::TQnTable clients("TblClient"), funds("TblFund");
  if (!OpenClientTable(session, clients) || !OpenFundTable(session, funds)) return false;
  clients.First();
  clients.Edit();
  funds.Append();
  funds.FieldByName("CLIENT").SetAsString(clients.FieldByName("NUMBER").AsString());
  funds.FieldByName("DATE").SetAsDateTime(CurrentDate());
  funds.FieldByName("AMOUNT").SetAsCurrency(Money("250"));
  funds.FieldByName("DESC").SetAsString("Retainer");
  PostReceivedFunds(session, clients, funds);
  return true;
}

bool deleteAnInvoice(const Session& session) {
  std::string client;
  const long invoice = firstOpenInvoice(session, client);
  qn::TQnTable clients("TblClient");
  if (invoice == 0 || !OpenClientTable(session, clients) || !onClient(clients, client)) return false;
  return DeleteInvoiceReversing(session, clients, invoice).empty();
}

bool updateTheLedger(const Session& session) {
  GlUpdate update(session);
  if (!update.ReadSetup() || update.OpenAlone() != GlAccess::Held || !update.MakeWorkCopy()) return false;
  const GlJournal journal = update.Calculate();
  return !update.Finalize(journal).empty();
}

// The slip window's save; a refusal (which the window shows) is no save.
bool saved(const Session& session, qn::TQnTable& slips) {
  try {
    return PostSlip(session, slips);
  } catch (const std::exception&) {
    return false;
  }
}

// A new slip with both notes, the internal one RTF, saved as the slip window saves it. (The
// timekeeper is the first slip's: the installed folder's Staff table is not the company's.)
bool saveANewSlip(const Session& session) {
  qn::TQnTable slips("TblSlip"), clients("TblClient"), activities("TblActivity");
  if (!OpenSlipTable(session, slips) || !OpenClientTable(session, clients) || !OpenActivityTable(session, activities))
    return false;
  WaitForSlipAppends(slips);
  slips.SetIndexName("SL_NUMBER");
  slips.First();
  const std::string timekeeper = slips.FieldByName("SL_EMPLOY").AsString();
  clients.First();
  activities.First();
  slips.Append();
  slips.FieldByName("SL_CLIENT").SetAsString(clients.FieldByName("NUMBER").AsString());
  slips.FieldByName("SL_ACT").SetAsString(activities.FieldByName("ACTIVITY").AsString());
  slips.FieldByName("SL_EMPLOY").SetAsString(timekeeper);
  slips.FieldByName("SL_DATEBEG").SetAsDateTime(CurrentDate());
  slips.FieldByName("SL_STATUS").SetAsInteger(2);
  slips.FieldByName("SL_RATE").SetAsCurrency(Money("120"));
  slips.FieldByName("SL_HOURS").SetAsFloat(1.5);
  slips.FieldByName("SL_DESCCLN").SetAsString("Reviewed the lease and called the landlord about the repairs.");
  slips.FieldByName("SL_DESCINT").SetAsString(R"({\rtf1\ansi Bill {\b half}: the call ran long.\par})");
  ApplyStoreRules(slips, activities);
  return saved(session, slips);
}

// The notes of the first slip that has some, written anew as the slip window saves an edit.
bool editASlipsNotes(const Session& session) {
  qn::TQnTable slips("TblSlip");
  if (!OpenSlipTable(session, slips)) return false;
  for (slips.First(); !slips.Eof() && slips.FieldByName("SL_DESCCLN").AsString().empty();) slips.Next();
  if (slips.Eof() || !TryEdit(slips, false)) return false;
  slips.FieldByName("SL_DESCCLN").SetAsString(slips.FieldByName("SL_DESCCLN").AsString() + " Followed up in writing.");
  slips.FieldByName("SL_DESCINT").SetAsString(R"({\rtf1\ansi Checked with {\i the partner}.\par})");
  return saved(session, slips);
}

struct Operation {
  const char* name;
  bool (*run)(const Session&);
};
const Operation kOperations[] = {{"finalize", finalizeEveryClient},
                                 {"payment", payWithDepositAndFunds},
                                 {"funds", receiveFunds},
                                 {"deletion", deleteAnInvoice},
                                 {"ledger", updateTheLedger},
                                 {"slip", saveANewSlip},
                                 {"slipnotes", editASlipsNotes}};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

const Operation& operationNamed(const std::string& name) {
  for (const Operation& operation : kOperations)
    if (name == operation.name) return operation;
  throw std::invalid_argument(name);
}

// The first line of `now` that `then` does not hold in its place.
std::string firstDifference(const std::string& now, const std::string& then) {
  std::istringstream a(now), b(then);
  for (std::string x, y; std::getline(a, x);)
    if (!std::getline(b, y) || x != y) return "  now:  " + x + "\n  then: " + y + "\n";
  return "  (now ends early)\n";
}

class BillingCrashTest : public CatalogueFixture, public ::testing::WithParamInterface<Operation> {
 protected:
  // A child: runs the operation named in its arguments on the company there, then exits
  // with 0 when the operation did its work.
  static void runChild() {
    std::istringstream args(testing_support::childArgs());
    std::string name, installed, folder;
    args >> name >> installed >> folder;
    const Session session = sessionAt(installed, folder);
    std::_Exit(operationNamed(name).run(session) ? 0 : 3);
  }

  // The sample company, once per test, with funds on account to pay from.
  void SetUp() override {
    CatalogueFixture::SetUp();
    if (!testing_support::childRole().empty()) runChild();
    installed = dir.path() / "installed";
    pristine = dir.path() / "pristine";
    WriteTemplates(installed);
    WriteSampleStaff(installed);
    WriteSampleCompany(pristine, kPrefix, {0, 150, true, 2002});
    const Session session = sessionAt(installed, pristine);
    std::string client;
    ASSERT_GT(firstOpenInvoice(session, client), 0);
    qn::TQnTable clients("TblClient"), funds("TblFund");
    ASSERT_TRUE(OpenClientTable(session, clients) && OpenFundTable(session, funds) && onClient(clients, client));
    clients.Edit();
    funds.Append();
    funds.FieldByName("CLIENT").SetAsString(client);
    funds.FieldByName("AMOUNT").SetAsCurrency(Money("100"));
    PostReceivedFunds(session, clients, funds);
  }

  // A fresh copy of the pristine company.
  fs::path copyOf(const std::string& name) {
    const fs::path folder = dir.path() / name;
    fs::remove_all(folder);
    fs::copy(pristine, folder, fs::copy_options::recursive);
    fs::remove(installed / "glentry.txt");
    return folder;
  }

  // What the company holds as python3-dbfread reads it: every live record of every table
  // the operations change, and the ledger file. A record taken by a G/L update that never
  // finished (POSTEDSTAT 2) reads as not posted: the next update takes it again. A memo is
  // read without the NULs python3-dbfread takes from past its end (its length counts the
  // block header), which depend on what lies after it.
  std::string contents(const fs::path& folder) {
    std::string script =
        "import dbfread, os\n"
        "for name in [";
    for (const char* table : kTables) script += std::string("'") + table + "',";
    script += "]:\n"
              "    print(name)\n"
              "    for r in dbfread.DBF('" + folder.string() + "/" + kPrefix + "_' + name + '.dbf', encoding='cp1252'):\n"
              "        if r.get('POSTEDSTAT') == 2: r['POSTEDSTAT'] = 0\n"
              "        print(sorted((k, v.rstrip('\\0') if isinstance(v, str) else v) for k, v in r.items()))\n"
              "ledger = '" + installed.string() + "/glentry.txt'\n"
              "print(open(ledger).read() if os.path.exists(ledger) else 'no ledger file')\n";
    int exit = 0;
    const std::string out = testing_support::runPython(script, exit);
    EXPECT_EQ(exit, 0) << out;
    return out;
  }

  // The pwrite64 calls of an operation run whole: their files in order.
  std::vector<std::string> writesOf(const Operation& operation) {
    const fs::path folder = copyOf("whole"), trace = dir.path() / "trace";
    EXPECT_EQ(testing_support::waitChild(run(operation, folder, {"strace", "-f", "-qq", "-y", "-o", trace.string(), "-e", "trace=pwrite64"})), 0)
        << operation.name << " did not do its work";
    std::vector<std::string> files;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
      if (const auto open = line.find('<'), close = line.find('>'); line.find("pwrite64(") != std::string::npos && open < close)
        files.push_back(line.substr(open + 1, close - open - 1));
    return files;
  }

  int run(const Operation& operation, const fs::path& folder, const std::vector<std::string>& wrapper) {
    return testing_support::startChild(test(), "operation",
                                       std::string(operation.name) + " " + installed.string() + " " + folder.string(), wrapper);
  }

  static std::string test() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
  }

  // The next user opens every table of the company: what an operation left undone is
  // completed first. The company then holds `before` or `after`, its tags equal a rebuild and
  // no journal is left.
  void expectWholeAfterOpen(const fs::path& folder, const std::string& before, const std::string& after) {
    const Session session = sessionAt(installed, folder);
    for (const char* name : kTables) {
      qn::TQnTable table("TblNextUser");
      EXPECT_TRUE(OpenCompanyTableNamed(session, table, name)) << name;
    }
    const std::string now = contents(folder);
    EXPECT_TRUE(now == before || now == after) << "the company is neither as before nor as after the operation:\n"
                                               << firstDifference(now, before) << firstDifference(now, after);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      EXPECT_NE(entry.path().extension(), ".jnl") << entry.path();
    for (Table kind : {Table::Client, Table::Project, Table::Slip, Table::Invoice, Table::PaymentH, Table::PaymentD,
                       Table::Fund, Table::Labels})
      ExpectIndexEqualsARebuild(session.CompanyFolder, std::string(kPrefix) + "_" + Layout(kind).name, Layout(kind),
                                dir.path() / "rebuilt");
  }

  // Kill points: `rounds` spread over the writes, half of them after the journal is written.
  static std::set<std::size_t> killPoints(const std::vector<std::string>& writes, int rounds) {
    std::size_t journal = writes.size();
    for (std::size_t i = 0; i < writes.size(); ++i)
      if (writes[i].ends_with(".jtmp")) journal = i + 1;
    std::set<std::size_t> points{1, journal, journal + 1, writes.size()};
    const auto spread = [&](std::size_t from, std::size_t to, int count) {
      for (int i = 0; i < count && from < to; ++i) points.insert(from + (to - from) * static_cast<std::size_t>(i) / static_cast<std::size_t>(count));
    };
    spread(1, journal, rounds / 2);
    spread(journal + 1, writes.size() + 1, rounds - rounds / 2);
    std::erase_if(points, [&](std::size_t point) { return point < 1 || point > writes.size(); });
    return points;
  }

  void faultAtEachPoint(const std::string& fault, int rounds, int exitStatus);

  fs::path installed, pristine;
};

bool straceWorks() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// The operation run on a fresh copy of the company with strace injecting `fault` at each
// kill point; `exitStatus` is what the child must end with (0: whatever it ends with).
void BillingCrashTest::faultAtEachPoint(const std::string& fault, int rounds, int exitStatus) {
  const Operation& operation = GetParam();
  const std::string before = contents(pristine);
  const std::vector<std::string> writes = writesOf(operation);
  const std::string after = contents(dir.path() / "whole");
  ASSERT_NE(after, before) << "the operation changed nothing";
  for (std::size_t point : killPoints(writes, rounds)) {
    SCOPED_TRACE(fault + " at write " + std::to_string(point) + " of " + std::to_string(writes.size()) + " (" +
                 writes[point - 1] + ")");
    const fs::path folder = copyOf("faulted");
    const int ended = testing_support::waitChild(run(
        operation, folder,
        {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e", "inject=pwrite64:" + fault + ":when=" + std::to_string(point)}));
    if (exitStatus != 0) {
      EXPECT_EQ(ended, exitStatus);
    }
    expectWholeAfterOpen(folder, before, after);
  }
}

TEST_P(BillingCrashTest, KilledBeforeAWriteItIsWholeOrNotThereForTheNextUser) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  faultAtEachPoint("signal=SIGKILL", testing_support::crashRounds(8), 128 + 9);
}

// A write the disk refuses (ENOSPC at one chosen write): the operation is refused with
// nothing changed, or completed by the next open.
TEST_P(BillingCrashTest, AWriteRefusedItIsWholeOrNotThereForTheNextUser) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  faultAtEachPoint("error=ENOSPC", testing_support::crashRounds(8) / 2, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, BillingCrashTest, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace company::billing

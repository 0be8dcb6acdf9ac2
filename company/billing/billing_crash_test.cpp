// Billing operations killed before their writes, or refused a write, as a user meets it: each
// operation runs in a child process that strace stops at a chosen pwrite64 (SIGKILL, or an
// ENOSPC or EIO error), then this process opens the company as the next user does. The
// company must read, through python3-dbfread, exactly as before the operation or exactly as
// after all of it (a finalize, written in batches, may also hold whole batches: then its
// invariants hold and running it again ends as one run), with every index equal to a rebuild
// and no journal left behind. The kill points cover each stage: evenly over the writes before
// the journal, and closely over the writes after it. CORRINDEL_CRASH_ROUNDS sets how many
// kill points each operation gets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "company/auto_billing.h"
#include "company/billing/gl_update.h"
#include "company/billing/invoice_deletion.h"
#include "company/billing/invoice_finalize.h"
#include "company/billing/invoice_run.h"
#include "company/billing/invoice_testing.h"
#include "company/billing/payment.h"
#include "company/catalogue_testing.h"
#include "company/company_files.h"
#include "company/helpers.h"
#include "company/index_rebuild_testing.h"
#include "company/remote_retrieval.h"
#include "company/remote_retrieval_testing.h"
#include "company/sample_company.h"
#include "company/slip_number.h"
#include "company/slip_rules.h"
#include "company/transaction.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/text.h"
#include "tests/testing.h"

namespace company::billing {
namespace {

namespace fs = std::filesystem;
using data::Currency;

// The tables a billing operation may change; besides them it may write the ledger file and
// the list of merged remote slips.
const char* const kTables[] = {"Client", "Project", "Activity", "Slip", "Invoice", "PaymentH", "PaymentD",
                               "Fund", "Labels", "Track", "ArchiveH", "ArchiveD"};
constexpr const char* kPrefix = "Sample";

Session sessionAt(const fs::path& installed, const fs::path& folder) {
  Session session;
  session.InstalledFolder = installed;
  session.CompanyFolder = folder;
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

// True once `file` exists; false after a minute without it.
bool waitForFile(const fs::path& file) {
  for (int i = 0; i < 6000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(file);
}

// The last client by ID.
std::string lastClient(const Session& session) {
  qn::TQnTable clients("TblLastClient");
  if (!OpenClientTable(session, clients)) return "";
  clients.SetIndexName("NUMBER");
  clients.Last();
  return Trim(clients.FieldByName("NUMBER").AsString());
}

// Another user's work on `client`: its record and one of its slips changed and posted;
// `beforePost` runs while both are in edit, under their locks.
bool otherUsersWork(const Session& session, const std::string& client, const std::function<void()>& beforePost) {
  qn::TQnTable clients("TblOtherClient"), slips("TblOtherSlip");
  if (!OpenClientTable(session, clients) || !OpenSlipTable(session, slips) || !onClient(clients, client)) return false;
  slips.SetIndexName("SL_CLIENT");
  if (!slips.FindKey(client)) return false;
  clients.Edit();
  clients.FieldByName("CONTACT").SetAsString("Another user");
  slips.Edit();
  slips.FieldByName("SL_MISC1").SetAsString("ANOTHER");
  beforePost();
  clients.Post();
  slips.Post();
  return true;
}

// The operations, as their windows run them. Each returns false when it did not do its work.
// The finalize runs in batches of a few slips, so that the sample company's run takes several.
bool finalizeEveryClient(const Session& session) {
  FinalizeBatchSlips = 6;
  InvoiceRun run(session);
  if (run.PrepareWorkTables() != InvoiceWorkTables::Outcome::Ready || !run.OpenTables()) return false;
  InvoiceCriteria criteria;
  const std::vector<std::string> ids = run.ClientIds();
  criteria.beginClient = ids.front();
  criteria.endClient = ids.back();
  criteria.today = CurrentDate();
  criteria.beginDate = RangeBegin(0, criteria.today);
  criteria.endDate = RangeEnd(0, criteria.today);
  return run.Pass1(criteria) && run.InvoiceCount() > 0 && run.Finalize(true).finalized;
}

// A check and funds on account paid on the client's open invoices, the rest deposited.
bool payWithDepositAndFunds(const Session& session) {
  std::string client;
  if (firstOpenInvoice(session, client) == 0) return false;
  qn::TQnTable clients("TblClient"), invoices("TblInvoice"), work("TblInvoiceWk");
  std::string refusal;
  if (!OpenClientTable(session, clients) || !OpenInvoiceTable(session, invoices) || !OpenPaymentWorkTable(session, work, refusal) ||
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

// Fieldclock's file beside the installed program: a new client, a changed one, a new project
// and slips.
fs::path remoteFile(const Session& session) { return session.InstalledFolder / "Sample.tim"; }

bool mergeRemoteData(const Session& session) {
  RemoteRetrieval retrieval(session, [](const std::string&) { return true; });
  return retrieval.OpenTables() && retrieval.Load(remoteFile(session)).ok() && retrieval.Merge().complete();
}

// Every client's automatic billings of every cycle.
bool generateAutoBillings(const Session& session) {
  AutoBillingRun run(session);
  if (!run.OpenTables()) return false;
  const std::vector<std::string> ids = run.ClientIds();
  const AutoBillingResult result = run.Generate({ids.front(), ids.back(), 1, 10});
  return result.generated > 0 && result.failed.empty();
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
  // Written in batches, each one transaction: a whole prefix of them is also whole.
  bool batched = false;
};
const Operation kOperations[] = {{"finalize", finalizeEveryClient, true},
                                 {"payment", payWithDepositAndFunds},
                                 {"funds", receiveFunds},
                                 {"deletion", deleteAnInvoice},
                                 {"ledger", updateTheLedger},
                                 {"merge", mergeRemoteData},
                                 {"autobilling", generateAutoBillings},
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
    const std::vector<std::string> args = testing_support::childArgs();
    if (testing_support::childRole() == "other user") {
      const std::string &installed = args.at(0), &folder = args.at(1), &client = args.at(2), &ready = args.at(3),
                        &go = args.at(4);
      std::_Exit(otherUsersWork(sessionAt(installed, folder), client, [&] { waitForGo(ready, go); }) ? 0 : 3);
    }
    if (testing_support::childRole() == "holder") std::_Exit(holdClient(args) ? 0 : 3);
    const std::string &name = args.at(0), &installed = args.at(1), &folder = args.at(2);
    const Session session = sessionAt(installed, folder);
    try {
      std::_Exit(operationNamed(name).run(session) ? 0 : 3);
    } catch (const std::exception& e) {
      std::cerr << name << ": " << e.what() << "\n";
      std::_Exit(4);
    }
  }

  // Another user with a client open: the table opened (before any journal is left), then on
  // the word the client's record held in edit until told to let it go.
  static bool holdClient(const std::vector<std::string>& args) {
    const std::string &installed = args.at(0), &folder = args.at(1), &client = args.at(2);
    qn::TQnTable clients("TblHeldClient");
    if (!OpenClientTable(sessionAt(installed, folder), clients)) return false;
    waitForGo(args.at(3), args.at(4));
    if (!onClient(clients, client)) return false;
    clients.Edit();
    waitForGo(args.at(5), args.at(6));
    clients.Cancel();
    return true;
  }

  // Says it is ready by making `ready`, then waits (a minute at most) for `go` to exist.
  static void waitForGo(const fs::path& ready, const fs::path& go) {
    std::ofstream{ready};
    waitForFile(go);
  }

  // The sample company, once per test, with funds on account to pay from, and a remote data
  // file worked on in Fieldclock.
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
    WriteOfficeFile(session, remoteFile(session));
    WorkInFieldclock(remoteFile(session));
    // What a first open of the installed Staff table writes is done here, not by the first run.
    qn::TQnTable staff("TblStaff");
    ASSERT_TRUE(OpenStaffTable(session, staff));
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
  // the operations change, the ledger file and the list of merged remote slips. A record
  // taken by a G/L update that never finished (POSTEDSTAT 2) reads as not posted: the next
  // update takes it again. A memo is read without the NULs python3-dbfread takes from past
  // its end (its length counts the block header), which depend on what lies after it.
  std::string contents(const fs::path& folder) {
    std::string script =
        "import dbfread, os\n"
        "for name in [";
    for (const char* table : kTables) script += std::string("'") + table + "',";
    script += "]:\n"
              "    print(name)\n"
              "    for r in dbfread.DBF(" + testing_support::pythonQuote(folder.string() + "/" + kPrefix + "_") +
              " + name + '.dbf', encoding='cp1252'):\n"
              "        if r.get('POSTEDSTAT') == 2: r['POSTEDSTAT'] = 0\n"
              "        print(sorted((k, v.rstrip('\\0') if isinstance(v, str) else v) for k, v in r.items()))\n"
              "ledger = " + testing_support::pythonQuote(installed.string() + "/glentry.txt") + "\n"
              "print(open(ledger).read() if os.path.exists(ledger) else 'no ledger file')\n"
              "merged = " + testing_support::pythonQuote(folder.string() + "/" + kPrefix + "_RemoteSlips.txt") + "\n"
              "print(open(merged).read() if os.path.exists(merged) else 'no merged slips')\n";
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
                                       {operation.name, installed.string(), folder.string()}, wrapper);
  }

  static std::string test() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
  }

  // What breaks the finalize's invariants in the company at `folder` against the pristine
  // one, one line each: every slip the run billed on an invoice of its client that the run
  // added, each such invoice its slips plus tax and archived with exactly their lines, each
  // project's totals raised by its billed slips, NEXTINV above every number used.
  std::string finalizeFaults(const fs::path& folder) {
    const std::string script =
        "import dbfread\n"
        "def t(folder, name): return list(dbfread.DBF(folder + '/" + std::string(kPrefix) + "_' + name + '.dbf', encoding='cp1252'))\n"
        "B, N = " + testing_support::pythonQuote(pristine.string()) + ", " +
        testing_support::pythonQuote(folder.string()) + "\n" +
        R"py(
def key(*texts): return tuple(x.strip().upper() for x in texts)
old = {i['INV_NUMBER'] for i in t(B, 'Invoice')} | {a['INV_NUMBER'] for a in t(B, 'ArchiveH')}
invoices = {i['INV_NUMBER']: i for i in t(N, 'Invoice') if i['INV_NUMBER'] not in old}
was = {s['SL_NUMBER']: s['SL_STATUS'] for s in t(B, 'Slip')}
billed = [s for s in t(N, 'Slip') if s['SL_STATUS'] == 9 and was[s['SL_NUMBER']] != 9]
for s in billed:
    i = invoices.get(s['SL_INVOICE'])
    if i is None or key(i['INV_CLIENT']) != key(s['SL_CLIENT']): print('slip', s['SL_NUMBER'], 'billed on no invoice of its client')
archived = {a['INV_NUMBER'] for a in t(N, 'ArchiveH')} - old
lines = [l for l in t(N, 'ArchiveD') if l['SL_INVOICE'] not in old]
if archived != set(invoices): print('archived headers', sorted(archived), 'invoices', sorted(invoices))
for n, i in invoices.items():
    mine = [s for s in billed if s['SL_INVOICE'] == n]
    if abs(i['INV_OTOTAL'] - i['INV_TAXAMT'] - sum(s['SL_TOTAL'] for s in mine)) > 0.001: print('invoice', n, 'is not its slips and tax')
    if sorted(l['SL_NUMBER'] for l in lines if l['SL_INVOICE'] == n) != sorted(s['SL_NUMBER'] for s in mine): print('invoice', n, 'archived with other lines')
charged = {key(p['PJ_CLIENT'], p['PJ_CODE']): p['PJ_TOTCHG'] for p in t(B, 'Project')}
for p in t(N, 'Project'):
    k = key(p['PJ_CLIENT'], p['PJ_CODE'])
    added = sum(s['SL_TOTAL'] for s in billed if key(s['SL_CLIENT'], s['SL_PROJECT']) == k)
    if abs(p['PJ_TOTCHG'] - charged[k] - added) > 0.001: print('project', k, 'totals', p['PJ_TOTCHG'], 'not raised by', added)
used = [i['INV_NUMBER'] for i in t(N, 'Invoice')] + [a['INV_NUMBER'] for a in t(N, 'ArchiveH')]
if used and t(N, 'Track')[0]['NEXTINV'] <= max(used): print('NEXTINV', t(N, 'Track')[0]['NEXTINV'], 'not above', max(used))
)py";
    int exit = 0;
    const std::string out = testing_support::runPython(script, exit);
    EXPECT_EQ(exit, 0) << out;
    return out;
  }

  // The next user opens every table of the company: what an operation left undone is
  // completed first. The company then holds `before` or `after` (or, of a batched operation,
  // whole batches that the operation run again completes as one run would have), its tags
  // equal a rebuild and no journal is left. True when it held a part.
  bool expectWholeAfterOpen(const Operation& operation, const fs::path& folder, const std::string& before,
                            const std::string& after) {
    openAsTheNextUser(folder);
    const std::string now = contents(folder);
    const bool part = operation.batched && now != before && now != after;
    EXPECT_TRUE(now == before || now == after || part) << "the company is neither as before nor as after the operation:\n"
                                                       << firstDifference(now, before) << firstDifference(now, after);
    const Session session = sessionAt(installed, folder);
    for (Table kind : {Table::Client, Table::Project, Table::Activity, Table::Slip, Table::Invoice, Table::PaymentH,
                       Table::PaymentD, Table::Fund, Table::Labels})
      ExpectIndexEqualsARebuild(session.CompanyFolder, std::string(kPrefix) + "_" + Layout(kind).name, Layout(kind),
                                dir.path() / "rebuilt");
    if (part) {
      EXPECT_EQ(finalizeFaults(folder), "");
      EXPECT_EQ(testing_support::waitChild(run(operation, folder, {})), 0) << "run again, " << operation.name << " did nothing";
      const std::string completed = contents(folder);
      EXPECT_EQ(completed, after) << "run again, the operation does not end as one run:\n" << firstDifference(completed, after);
    }
    return part;
  }

  // The next user opens every table the operations change; no journal is left after it.
  void openAsTheNextUser(const fs::path& folder) {
    const Session session = sessionAt(installed, folder);
    for (const char* name : kTables) {
      qn::TQnTable table("TblNextUser");
      EXPECT_TRUE(OpenCompanyTableNamed(session, table, name)) << name;
    }
    EXPECT_FALSE(holdsAJournal(folder));
  }

  static bool holdsAJournal(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".jnl") return true;
    return false;
  }

  // The index of the first write after the journal is written.
  static std::size_t firstWriteAfterTheJournal(const std::vector<std::string>& writes) {
    std::size_t journal = writes.size();
    for (std::size_t i = 0; i < writes.size(); ++i)
      if (writes[i].ends_with(".jtmp")) journal = i + 1;
    return journal + 1;
  }

  // Kill points: `rounds` spread over the writes, half of them after the journal is written.
  static std::set<std::size_t> killPoints(const std::vector<std::string>& writes, int rounds) {
    const std::size_t journal = firstWriteAfterTheJournal(writes) - 1;
    std::set<std::size_t> points{1, journal, journal + 1, writes.size()};
    const auto spread = [&](std::size_t from, std::size_t to, int count) {
      for (int i = 0; i < count && from < to; ++i) points.insert(from + (to - from) * static_cast<std::size_t>(i) / static_cast<std::size_t>(count));
    };
    spread(1, journal, rounds / 2);
    spread(journal + 1, writes.size() + 1, rounds - rounds / 2);
    std::erase_if(points, [&](std::size_t point) { return point < 1 || point > writes.size(); });
    return points;
  }

  // Each kill point gets the next of `faults` in turn.
  void faultAtEachPoint(const std::vector<std::string>& faults, int rounds, int exitStatus);

  fs::path installed, pristine;
};

bool straceWorks() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// The operation run on a fresh copy of the company with strace injecting `fault` at each
// kill point; `exitStatus` is what the child must end with (0: whatever it ends with).
void BillingCrashTest::faultAtEachPoint(const std::vector<std::string>& faults, int rounds, int exitStatus) {
  const Operation& operation = GetParam();
  const std::string before = contents(pristine);
  const std::vector<std::string> writes = writesOf(operation);
  const std::string after = contents(dir.path() / "whole");
  ASSERT_NE(after, before) << "the operation changed nothing";
  if (operation.batched) {
    EXPECT_EQ(finalizeFaults(dir.path() / "whole"), "");
  }
  bool parts = false;
  std::size_t turn = 0;
  for (std::size_t point : killPoints(writes, rounds)) {
    const std::string& fault = faults[turn++ % faults.size()];
    SCOPED_TRACE(fault + " at write " + std::to_string(point) + " of " + std::to_string(writes.size()) + " (" +
                 writes[point - 1] + ")");
    const fs::path folder = copyOf("faulted");
    const int ended = testing_support::waitChild(run(
        operation, folder,
        {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e", "inject=pwrite64:" + fault + ":when=" + std::to_string(point)}));
    if (exitStatus != 0) {
      EXPECT_EQ(ended, exitStatus);
    }
    parts |= expectWholeAfterOpen(operation, folder, before, after);
  }
  // The fault before the last batch's journal leaves the batches before it.
  EXPECT_EQ(parts, operation.batched) << "no fault fell between two batches";
}

TEST_P(BillingCrashTest, KilledBeforeAWriteItIsWholeOrNotThereForTheNextUser) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  faultAtEachPoint({"signal=SIGKILL"}, testing_support::crashRounds(8), 128 + 9);
}

// A write the disk refuses (a full disk or an I/O error at one chosen write): the operation
// is refused with nothing changed, or completed by the next open.
TEST_P(BillingCrashTest, AWriteRefusedItIsWholeOrNotThereForTheNextUser) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  faultAtEachPoint({"error=ENOSPC", "error=EIO"}, testing_support::crashRounds(8) / 2, 0);
}

// A small disk of the child's own (a tmpfs in its own mount namespace) holds the company with
// `freeKb` to spare; the child runs the operation there and leaves a copy of the company in
// `stage`, where the next user opens it: a journal left is completed in the company's new place.
constexpr const char* kSmallDisk =
    "disk=$1 company=$2 stage=$3 free=$4; shift 4\n"
    "mount -t tmpfs -o size=256m tmpfs \"$disk\" && cp -a \"$company/.\" \"$disk/\" || exit 90\n"
    "used=$(df -k --output=used \"$disk\" | tail -1)\n"
    "mount -o remount,size=$((used + free))k \"$disk\" || exit 91\n"
    "\"$@\"; status=$?\n"
    "cp -a \"$disk/.\" \"$stage/\" || exit 92\n"
    "exit $status\n";

bool smallDisksWork(const fs::path& where) {
  fs::create_directories(where);
  int status = 0;
  testing_support::runProgram({"unshare", "-m", "mount", "-t", "tmpfs", "-o", "size=4k", "tmpfs", where.string()}, status);
  return status == 0;
}

// The operation on a disk with little room: refused with nothing changed, or done; when it
// ran out of room after its journal, the next open (with room again) completes it.
TEST_P(BillingCrashTest, OnAFullDiskItIsWholeOrNotThereForTheNextUser) {
  const fs::path disk = dir.path() / "disk", stage = dir.path() / "stage";
  if (!smallDisksWork(disk)) GTEST_SKIP() << "no tmpfs can be mounted here";
  const Operation& operation = GetParam();
  const std::string before = contents(pristine);
  const fs::path whole = copyOf("whole");
  ASSERT_EQ(testing_support::waitChild(run(operation, whole, {})), 0);
  const std::string after = contents(whole);
  constexpr int kRoomy = 16384;
  for (int freeKb : {0, 8, 32, 128, 512, kRoomy}) {
    SCOPED_TRACE(std::to_string(freeKb) + " KB free");
    const fs::path company = copyOf("faulted");
    for (const fs::path& emptied : {disk, stage}) {
      fs::remove_all(emptied);
      fs::create_directories(emptied);
    }
    const int ended = testing_support::waitChild(testing_support::startChild(
        test(), "operation", {operation.name, installed.string(), disk.string()},
        {"unshare", "-m", "sh", "-c", kSmallDisk, "sh", disk.string(), company.string(), stage.string(), std::to_string(freeKb)}));
    ASSERT_LT(ended, 90) << "the small disk could not be made";
    if (freeKb == kRoomy) {
      EXPECT_EQ(ended, 0) << "with room to spare the operation did not do its work";
      EXPECT_FALSE(holdsAJournal(stage));
    }
    expectWholeAfterOpen(operation, stage, before, after);
  }
}

// Another user works on another client while the operation is killed once its journal is
// written. The next open completes the operation without waiting for that user's locks, and
// the other user's work, posted afterwards, stands beside it.
class BillingTwoUsersTest : public BillingCrashTest {};

TEST_P(BillingTwoUsersTest, KilledWhileAnotherUserWorksBothStand) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  const Operation& operation = GetParam();
  const std::string other = lastClient(sessionAt(installed, pristine));
  std::string touched;
  ASSERT_GT(firstOpenInvoice(sessionAt(installed, pristine), touched), 0);
  ASSERT_NE(other, touched);
  const std::vector<std::string> writes = writesOf(operation);
  const std::size_t point = firstWriteAfterTheJournal(writes);
  ASSERT_LE(point, writes.size());
  const fs::path whole = dir.path() / "whole";
  ASSERT_TRUE(otherUsersWork(sessionAt(installed, whole), other, [] {}));
  const std::string expected = contents(whole);

  const fs::path folder = copyOf("shared"), ready = dir.path() / "ready", go = dir.path() / "go";
  const int otherUser = testing_support::startChild(
      test(), "other user", {installed.string(), folder.string(), other, ready.string(), go.string()});
  ASSERT_TRUE(waitForFile(ready)) << "the other user never got to work";
  EXPECT_EQ(testing_support::waitChild(run(operation, folder,
                                           {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                                            "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(point)})),
            128 + 9);
  const int wait = RecordLockWaitMs;
  RecordLockWaitMs = 0;
  openAsTheNextUser(folder);
  RecordLockWaitMs = wait;
  std::ofstream{go};
  EXPECT_EQ(testing_support::waitChild(otherUser), 0);
  const std::string now = contents(folder);
  EXPECT_EQ(now, expected) << firstDifference(now, expected);
}

// A payment killed once its journal is written while another user holds its client's record.
// The next user's company open tries to complete it once: the tables its journal names are
// refused at once with one box naming the record, the operation and what to do, the others
// open without a wait, and the company open after the hold ends completes the payment.
class BillingHeldRecordTest : public BillingCrashTest {};

TEST_P(BillingHeldRecordTest, ACompletionAnotherUserBlocksIsTriedOncePerCompanyOpen) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  const Operation& operation = GetParam();
  std::string client;
  ASSERT_GT(firstOpenInvoice(sessionAt(installed, pristine), client), 0);
  const std::vector<std::string> writes = writesOf(operation);
  const std::string after = contents(dir.path() / "whole");
  const fs::path folder = copyOf("shared");
  std::vector<std::string> signals;
  for (const char* name : {"opened", "hold", "held", "go"}) signals.push_back((dir.path() / name).string());
  const int holder = testing_support::startChild(test(), "holder", {installed.string(), folder.string(), client, signals[0],
                                                                    signals[1], signals[2], signals[3]});
  ASSERT_TRUE(waitForFile(signals[0])) << "the other user never opened the clients";
  EXPECT_EQ(testing_support::waitChild(run(operation, folder,
                                           {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                                            "inject=pwrite64:signal=SIGKILL:when=" +
                                                std::to_string(firstWriteAfterTheJournal(writes))})),
            128 + 9);
  std::set<std::string> named;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".jnl") {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      const std::optional<Journal> journal = Journal::Decode(bytes);
      ASSERT_TRUE(journal);
      for (const RecordChange& change : journal->records) named.insert(change.table);
    }
  ASSERT_TRUE(named.contains("Client"));
  std::ofstream{signals[1]};
  ASSERT_TRUE(waitForFile(signals[2])) << "the other user never took the client";

  // The first try waits a moment for the record; nothing waits after it.
  const int wait = RecordLockWaitMs;
  RecordLockWaitMs = 200;
  int tries = 0, waits = 0;
  qn::StatusCallbacks counted;
  counted.progress = [&](const std::string& caption) -> std::unique_ptr<qn::ProgressWindow> {
    tries += caption.starts_with("Completing an interrupted ");
    return nullptr;
  };
  counted.delay = [&](int ms) {
    ++waits;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  };
  qn::SetStatusCallbacks(counted);
  Session session = sessionAt(installed, folder);
  ini::IniFile settings(dir.path() / "Corrindel.ini");
  qn::TQnTable track("TblTrack");
  ASSERT_TRUE(OpenCompany(session, settings, track, folder / (std::string(kPrefix) + ".hxf")));
  const int waitsOfTheTry = waits;
  for (const char* name : kTables) {
    qn::TQnTable table("TblNextUser");
    EXPECT_EQ(OpenCompanyTableNamed(session, table, name), !named.contains(name)) << name;
  }
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(waits, waitsOfTheTry) << "a table open waited for the record again";
  ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
  for (const char* told : {"The interrupted payment could not be completed: Record ", " of the Client table is in use by another user.",
                           "when the other user is done with it, open the company again."})
    EXPECT_NE(warnings[0].find(told), std::string::npos) << told << "\n" << warnings[0];

  std::ofstream{signals[3]};
  EXPECT_EQ(testing_support::waitChild(holder), 0);
  track.Close();
  ASSERT_TRUE(OpenCompany(session, settings, track, folder / (std::string(kPrefix) + ".hxf")));
  track.Close();
  qn::SetStatusCallbacks({});
  RecordLockWaitMs = wait;
  openAsTheNextUser(folder);
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
  const std::string now = contents(folder);
  EXPECT_EQ(now, after) << firstDifference(now, after);
}

INSTANTIATE_TEST_SUITE_P(OneClient, BillingHeldRecordTest, ::testing::Values(operationNamed("payment")),
                         [](const ::testing::TestParamInfo<Operation>& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(OneClient, BillingTwoUsersTest,
                         ::testing::Values(operationNamed("payment"), operationNamed("deletion")),
                         [](const ::testing::TestParamInfo<Operation>& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Operations, BillingCrashTest, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace company::billing

#include "company/billing/invoice_generator.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "company/billing/invoice_finalize.h"
#include "company/billing/invoice_testing.h"
#include "company/helpers.h"
#include "engine/index/mdx_index.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"

namespace company::billing {
namespace {

class InvoiceGeneratorTest : public InvoiceFixture {
 protected:
  std::set<std::string> invoicedClients() const {
    std::set<std::string> ids;
    for (const InvoiceRow& row : invoices) ids.insert(row.client);
    return ids;
  }
};

TEST_F(InvoiceGeneratorTest, ClientsQualifyByTheirReadyTotalCycleActivityAndBalance) {
  activity("WORK", "Consulting");
  const struct {
    const char* id;
    std::vector<std::string> totals;  // of its ready slips in the range
    int cycle;
    const char* active;
    const char* unpaid;  // its open invoices
  } clients[] = {
      {"EQUAL", {"30.00", "20.00"}, 1, "Y", ""},  // exactly the minimum
      {"WIDE", {"30.00", "20.00"}, 1, "Y", ""},   // the same, and more outside the range
      {"ABOVE", {"50.01"}, 1, "Y", ""},
      {"NEGATIVE", {"-75.00"}, 1, "Y", ""},       // a credit passes
      {"ZERO", {"0.00"}, 1, "Y", ""},
      {"CYCLE4", {"500.00"}, 4, "Y", "10.00"},    // outside the cycle range
      {"SLEEPING", {"500.00"}, 1, "N", "10.00"},  // inactive
      {"NOBAL", {"500.00"}, 2, "Y", ""},          // no unpaid balance
      {"OWES", {"500.00"}, 3, "Y", "10.00"},
  };
  long number = 1;
  for (const auto& c : clients) {
    client(c.id, "Net 30", c.cycle, c.active);
    for (const std::string& total : c.totals) slip(number++, c.id, "", "WORK", dec1 + 2, total);
    if (*c.unpaid) invoice(c.id, 900 + number, c.unpaid);
  }
  // The minimum weighs every ready slip, whatever its date; the invoice only the range's.
  slip(number++, "WIDE", "", "WORK", dec1 - 40, "100.00");

  InvoiceCriteria c = criteria();
  c.minimum = Money("50.00");
  c.endCycle = 3;
  pass1(c);
  EXPECT_EQ(invoicedClients(), (std::set<std::string>{"ABOVE", "NEGATIVE", "NOBAL", "OWES", "WIDE"}));
  for (const InvoiceRow& row : invoices) {
    if (row.client == "WIDE") {
      EXPECT_EQ(row.total, Money("50.00"));
    }
  }

  // Only clients with an unpaid balance.
  c.previousBalanceOnly = true;
  pass1(c);
  EXPECT_EQ(invoicedClients(), (std::set<std::string>{"OWES"}));
  // Every cycle and the inactive clients too.
  c.previousBalanceOnly = false;
  c.endCycle = 10;
  c.includeInactive = true;
  pass1(c);
  EXPECT_EQ(invoicedClients(), (std::set<std::string>{"ABOVE", "CYCLE4", "NEGATIVE", "NOBAL", "OWES", "SLEEPING", "WIDE"}));
  // The client range, inclusive at both ends, without regard to case.
  c.beginClient = "cycle4";
  c.endClient = "nobal";
  pass1(c);
  EXPECT_EQ(invoicedClients(), (std::set<std::string>{"CYCLE4", "NEGATIVE", "NOBAL"}));
}

TEST_F(InvoiceGeneratorTest, TheDateRangeIncludesBothEndsAndOnlyReadySlips) {
  activity("WORK", "Consulting");
  client("ACME");
  client("LATE");
  slip(1, "ACME", "", "WORK", dec1, "10.00");           // first day
  slip(2, "ACME", "", "WORK", dec31, "20.00");          // last day
  slip(3, "ACME", "", "WORK", dec1 - 1, "40.00");       // the day before
  slip(4, "ACME", "", "WORK", dec31 + 1, "80.00");      // the day after
  slip(5, "ACME", "", "WORK", dec1 + 5, "160.00", 0);   // pending
  slip(6, "ACME", "", "WORK", dec1 + 5, "320.00", 1);   // on hold
  slip(7, "LATE", "", "WORK", dec31 + 3, "99.00");      // all outside the range
  pass1(criteria());
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices[0].client, "ACME");
  EXPECT_EQ(invoices[0].number, 100);
  EXPECT_EQ(invoices[0].total, Money("30.00"));
  EXPECT_EQ(next, 101);
  std::set<long> slips;
  for (const LineRow& line : lines) slips.insert(line.slip);
  EXPECT_EQ(slips, (std::set<long>{1, 2}));
}

TEST_F(InvoiceGeneratorTest, DueDatesAndPreviousBalanceGoOnEveryInvoice) {
  activity("WORK", "Consulting");
  const struct {
    const char* id;
    const char* terms;
    int days;
  } cases[] = {{"A1", "DUE ON RECEIPT", 0}, {"A2", "due On receipt", 0}, {"A3", "NET 15", 15}, {"A4", "NET 120", 120}};
  long number = 1;
  for (const auto& c : cases) {
    client(c.id, c.terms);
    slip(number++, c.id, "", "WORK", dec1, "10.00");
  }
  invoice("A3", 50, "25.50");
  invoice("A3", 51, "-5.25");
  invoice("A3", 52, "0.00");
  pass1(criteria());
  ASSERT_EQ(invoices.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(invoices[i].client, cases[i].id);
    EXPECT_EQ(invoices[i].number, 100 + static_cast<long>(i));
    EXPECT_EQ(invoices[i].due, today + cases[i].days) << cases[i].terms;
    EXPECT_EQ(invoices[i].unpaid, std::string(cases[i].id) == "A3" ? Money("20.25") : Money("0")) << cases[i].id;
  }
}

TEST_F(InvoiceGeneratorTest, TaxIsRoundedPerSlip) {
  activity("TAXED", "Taxed work", "5.5");
  activity("FREE", "Untaxed work");
  client("ACME");
  slip(1, "ACME", "", "TAXED", dec1, "10.10", 2, "1", true);   // 0.5555 -> 0.56
  slip(2, "ACME", "", "TAXED", dec1, "10.10", 2, "1", true);   // 0.56 again: 1.12, not 1.11 on 20.20
  slip(3, "ACME", "", "TAXED", dec1, "100.00", 2, "1", false);  // the slip is not taxable
  slip(4, "ACME", "", "FREE", dec1, "100.00", 2, "1", true);    // taxable, but the rate is 0
  slip(5, "ACME", "", "GONE", dec1, "100.00", 2, "1", true);    // its activity is missing
  pass1(criteria());
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices[0].tax, Money("1.12"));
  EXPECT_EQ(invoices[0].total, Money("321.32"));
  std::map<long, std::string> taxable;
  for (const LineRow& line : lines) taxable[line.slip] = line.taxable;
  EXPECT_EQ(taxable, (std::map<long, std::string>{{1, "T"}, {2, "T"}, {3, "F"}, {4, "T"}, {5, "T"}}));
}

TEST_F(InvoiceGeneratorTest, DetailLinesFollowTheOrderAndDescribeTheSlip) {
  activity("AUDIT", "Audit work");
  activity("TAX", "Tax returns");
  client("ACME");
  project("P1", "ACME", "First project");
  project("P2", "ACME", "Second project");
  slip(1, "ACME", "P2", "AUDIT", dec1 + 3, "10.00");
  slip(2, "ACME", "P1", "TAX", dec1 + 1, "20.00", 2, "1", false, "Own words");
  slip(3, "ACME", "", "AUDIT", dec1 + 2, "30.00");
  slip(4, "ACME", "P1", "AUDIT", dec1 + 4, "40.00");
  slip(5, "ACME", "", "TAX", dec1 + 5, "50.00");  // a blank project keys as blanks, before any code
  const struct {
    int code;
    std::vector<long> order;
  } cases[] = {{1, {3, 5, 4, 2, 1}}, {2, {3, 5, 2, 4, 1}}, {3, {1, 3, 4, 2, 5}},
               {4, {1, 2, 3, 4, 5}}, {5, {2, 3, 1, 4, 5}}, {6, {3, 5, 2, 4, 1}}};
  for (const auto& c : cases) {
    InvoiceCriteria crit = criteria();
    crit.detailOrderCode = c.code;
    pass1(crit);
    std::vector<long> order;
    for (const LineRow& line : lines) order.push_back(line.slip);
    EXPECT_EQ(order, c.order) << c.code;
  }
  std::map<long, std::string> described;
  for (const LineRow& line : lines) described[line.slip] = line.description;
  EXPECT_EQ(described[2], "Own words");
  EXPECT_EQ(described[1], "Audit work");  // no words of its own: the activity's description
}

// Many slips of one key, among others that are not ready, and one moved into the key after
// the rest were written: the lines give equal keys in record order, as the order's tag does.
TEST_F(InvoiceGeneratorTest, EqualKeysKeepTheirRecordOrder) {
  activity("WORK", "Consulting");
  client("ACME");
  slip(1, "ACME", "P9", "WORK", dec1 + 9, "1.00");
  for (long number = 2; number <= 40; ++number)
    slip(number, "ACME", number % 3 == 0 ? "P2" : "P1", "WORK", dec1 + (40 - number) % 30, "1.00", number % 4 == 0 ? 9 : 2);
  {
    qn::TQnTable slips("TblSlips");
    ASSERT_TRUE(OpenSlipTable(session, slips));
    slips.SetIndexName("");
    slips.First();  // slip 1, the first record
    slips.Edit();
    slips.FieldByName("SL_PROJECT").SetAsString("P1");
    slips.Post();
  }
  std::vector<long> p1, p2;  // the ready slips of each project in record order
  p1.push_back(1);
  for (long number = 2; number <= 40; ++number)
    if (number % 4 != 0) (number % 3 == 0 ? p2 : p1).push_back(number);
  std::vector<long> byProject = p1;
  byProject.insert(byProject.end(), p2.begin(), p2.end());
  std::vector<long> byActivity = p1;  // one activity: every slip is of one key
  byActivity.insert(byActivity.end(), p2.begin(), p2.end());
  std::sort(byActivity.begin(), byActivity.end());
  for (const auto& [code, order] : {std::pair{2, byProject}, std::pair{3, byActivity}}) {
    InvoiceCriteria crit = criteria();
    crit.detailOrderCode = code;
    pass1(crit);
    std::vector<long> lineOrder;
    for (const LineRow& line : lines) lineOrder.push_back(line.slip);
    EXPECT_EQ(lineOrder, order) << code;
  }
}

// Pass 2 bills a slip only while its texts are as pass 1 printed them: a timekeeper another
// user changed keeps the slip back; a slip saved again with the same texts is billed.
TEST_F(InvoiceGeneratorTest, PassTwoComparesTheTextsPassOnePrinted) {
  activity("WORK", "Consulting");
  client("ACME");
  for (long number = 1; number <= 3; ++number) slip(number, "ACME", "", "WORK", dec1 + number, "10.00");
  pass1(criteria());
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& [number, timekeeper] : {std::pair{2L, "102"}, std::pair{3L, "101"}}) {
    qn::TQnTable slips("TblOtherUser");
    ASSERT_TRUE(OpenSlipTable(session, slips));
    slips.SetIndexName("SL_NUMBER");
    ASSERT_TRUE(slips.FindKey(slips.KeyOf({{"SL_NUMBER", std::to_string(number)}})));
    slips.Edit();
    slips.FieldByName("SL_EMPLOY").SetAsString(timekeeper);
    slips.Post();
  }
  const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, false);
  ASSERT_FALSE(result.problems.empty());
  EXPECT_EQ(result.problems[0].rfind("Slip 2 (invoice 100) was changed", 0), 0u) << result.problems[0];
  for (const std::string& problem : result.problems) EXPECT_EQ(problem.find("Slip 3 "), std::string::npos) << problem;
}

// The printed slips wait for the finalize in a file of the run's own in the temporary folder.
// A run that cannot make or fill it says so, leaves the company as it was, and the next run
// with room bills every slip.
TEST_F(InvoiceGeneratorTest, ARunWithoutRoomForItsPrintedSlipsSaysSoAndChangesNothing) {
  activity("WORK", "Consulting");
  client("ACME");
  for (long number = 1; number <= 40; ++number) slip(number, "ACME", "", "WORK", dec1 + 1, "10.00");
  const std::string tmpdir = os::tempFolder();
  struct Restore {
    std::string value;
    ~Restore() { ::setenv("TMPDIR", value.c_str(), 1); }
  } restore{tmpdir};
  // How many slips have each status.
  const auto slipStatuses = [&] {
    std::map<int, int> statuses;
    qn::TQnTable slips("TblCheck");
    if (!OpenSlipTable(session, slips)) return statuses;
    for (slips.First(); !slips.Eof(); slips.Next()) ++statuses[slips.FieldByName("SL_STATUS").AsInteger()];
    return statuses;
  };
  const auto failedRun = [&](const char* what) {
    SCOPED_TRACE(what);
    work = std::make_unique<InvoiceWorkTables>(session);
    ASSERT_EQ(work->Prepare(), InvoiceWorkTables::Outcome::Ready) << work->error();
    generator = std::make_unique<InvoiceGenerator>(session);
    try {
      generator->Pass1(criteria(), 100, *work);
      ADD_FAILURE() << "the run went on";
    } catch (const os::DosError& error) {
      EXPECT_NE(std::string(error.what()).find("The invoice run's scratch file could not be"), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(slipStatuses(), (std::map<int, int>{{2, 40}})) << "every slip is still ready";
  };

  ::setenv("TMPDIR", dir.file("no such folder").c_str(), 1);
  failedRun("no temporary folder");

  // A temporary folder on a full disk of its own, where this process may mount one.
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
      ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") == 0) {
    {
      std::ofstream filler(disk + "/filler", std::ios::binary);
      const std::string chunk(4096, 'x');
      for (int n = 0; n < 64 && filler.write(chunk.data(), chunk.size()); ++n) filler.flush();
    }
    ::setenv("TMPDIR", disk.c_str(), 1);
    failedRun("a full temporary folder");
    ::umount2(disk.c_str(), MNT_DETACH);
  }

  ::setenv("TMPDIR", tmpdir.c_str(), 1);
  pass1(criteria());
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_TRUE(FinalizeInvoices(session, *generator, *work, next, false).problems.empty());
  EXPECT_EQ(slipStatuses(), (std::map<int, int>{{9, 40}})) << "every slip is billed";
}

TEST_F(InvoiceGeneratorTest, SeparateInvoicesPerProjectAreNumberedInTurn) {
  activity("WORK", "Consulting");
  client("ACME");
  client("BETA");
  invoice("ACME", 7, "12.34");
  for (const char* code : {"P1", "P2", "P3"}) project(code, "ACME", std::string("Project ") + code);
  slip(1, "ACME", "P3", "WORK", dec1, "30.00");
  slip(2, "ACME", "P1", "WORK", dec1, "10.00");
  slip(3, "ACME", "P2", "WORK", dec1, "20.00");
  slip(4, "ACME", "P1", "WORK", dec1 + 1, "11.00");
  slip(5, "BETA", "", "WORK", dec1, "5.00");
  InvoiceCriteria c = criteria();
  c.invoicePerProject = true;
  c.detailOrderCode = 2;  // by slip number, project first
  pass1(c);
  ASSERT_EQ(invoices.size(), 4u);
  const struct {
    long number;
    const char *client, *project, *total, *unpaid;
  } expected[] = {{100, "ACME", "Project P1", "21.00", "12.34"},
                  {101, "ACME", "Project P2", "20.00", "12.34"},
                  {102, "ACME", "Project P3", "30.00", "12.34"},
                  {103, "BETA", "", "5.00", "0"}};
  for (std::size_t i = 0; i < invoices.size(); ++i) {
    EXPECT_EQ(invoices[i].number, expected[i].number);
    EXPECT_EQ(invoices[i].client, expected[i].client);
    EXPECT_EQ(invoices[i].project, expected[i].project);
    EXPECT_EQ(invoices[i].total, Money(expected[i].total));
    EXPECT_EQ(invoices[i].unpaid, Money(expected[i].unpaid));
  }
  std::map<long, long> invoiceOf;
  for (const LineRow& line : lines) invoiceOf[line.slip] = line.invoice;
  EXPECT_EQ(invoiceOf, (std::map<long, long>{{1, 102}, {2, 100}, {3, 101}, {4, 100}, {5, 103}}));
  EXPECT_EQ(next, 104);
}

TEST_F(InvoiceGeneratorTest, SummariesAddUpByTheirKey) {
  activity("AUDIT", "Audit work");
  activity("TAX", "Tax returns");
  client("ACME");
  project("P1", "ACME", "First");
  project("P2", "ACME", "Second");
  slip(1, "ACME", "P1", "AUDIT", dec1, "10.00", 2, "0.50");
  slip(2, "ACME", "P1", "AUDIT", dec1 + 1, "20.00", 2, "1.25");
  slip(3, "ACME", "P2", "AUDIT", dec1, "40.00", 2, "2");
  slip(4, "ACME", "P1", "TAX", dec1, "80.00", 2, "3");
  const std::string dec1Text = YyyymmddToDateText(DateToYyyymmdd(dec1));
  const std::string dec2Text = YyyymmddToDateText(DateToYyyymmdd(dec1 + 1));
  using Row = std::tuple<std::string, std::string, std::string, std::string>;  // project, activity, text, total
  const struct {
    int code;
    bool perProject;
    std::vector<Row> rows;
  } cases[] = {
      {2, false, {{"P1", "", "Total Billings for P1", "110.00"}, {"P2", "", "Total Billings for P2", "40.00"}}},
      {3, false, {{"", "AUDIT", "Total Billings for AUDIT", "70.00"}, {"", "TAX", "Total Billings for TAX", "80.00"}}},
      {5, false, {{"", "", "Total Billings for " + dec1Text, "130.00"}, {"", "", "Total Billings for " + dec2Text, "20.00"}}},
      // By activity with separate invoices: one row per project and activity.
      {1, true,
       {{"P1", "AUDIT", "Total Billings for AUDIT", "30.00"}, {"P1", "TAX", "Total Billings for TAX", "80.00"},
        {"P2", "AUDIT", "Total Billings for AUDIT", "40.00"}}},
      {6, true,
       {{"P1", "", "Total Billings for " + dec1Text, "90.00"}, {"P1", "", "Total Billings for " + dec2Text, "20.00"},
        {"P2", "", "Total Billings for " + dec1Text, "40.00"}}},
  };
  for (const auto& c : cases) {
    InvoiceCriteria crit = criteria();
    crit.detailOrderCode = c.code;
    crit.invoicePerProject = c.perProject;
    crit.summarize = true;
    pass1(crit);
    std::vector<Row> rows;
    for (const LineRow& line : lines) {
      rows.emplace_back(line.project, line.activity, line.description, line.total.ToString(2));
      EXPECT_EQ(line.slip, 0);
    }
    EXPECT_EQ(rows, c.rows) << c.code;
  }
  // Hours add up too.
  EXPECT_EQ(lines.front().hours, Money("3.50"));
}

// A counter left behind: the first number and the third are posted, the fourth deleted but
// still archived; invoice 1 lies below them all.
TEST_F(InvoiceGeneratorTest, NumbersTheCompanyHasGivenAreNeverGivenAgain) {
  activity("WORK", "Consulting");
  for (const char* id : {"A1", "A2", "A3"}) {
    client(id);
    slip(static_cast<long>(id[1]), id, "", "WORK", dec1, "10.00");
  }
  invoice("OLD", 1, "0");
  for (const long first : {100L, 100000L}) {
    SCOPED_TRACE(first);
    invoice("OLD", first, "0");
    invoice("OLD", first + 3, "0");
    add(OpenArchiveHTable, [first](data::DataSet& r) { r.FieldByName("INV_NUMBER").SetAsFloat(static_cast<double>(first + 2)); });
    pass1(criteria(), first);
    std::vector<long> numbers;
    for (const InvoiceRow& row : invoices) numbers.push_back(row.number);
    EXPECT_EQ(numbers, (std::vector<long>{first + 1, first + 4, first + 5}));
    EXPECT_EQ(next, first + 6);
  }
}

// The work tables keep only the tags the printing seeks by, and those find every line.
TEST_F(InvoiceGeneratorTest, TheWorkTablesKeepOnlyTheTagsThePrintingSeeks) {
  activity("WORK", "Consulting");
  for (const char* id : {"A1", "A2", "A3"}) {
    client(id);
    for (long n = 1; n <= 3; ++n) slip(id[1] * 10 + n, id, "", "WORK", dec1 + n, "10.00");
  }
  pass1(criteria());
  ASSERT_EQ(invoices.size(), 3u);
  qn::TQnTable& headers = work->invoices();
  qn::TQnTable& details = work->slips();
  headers.SetIndexName("INV_NUMBER");
  details.SetIndexName("SL_INVOICE");
  for (const InvoiceRow& row : invoices) {
    headers.SetKey();
    headers.FieldByName("INV_NUMBER").SetAsFloat(static_cast<double>(row.number));
    ASSERT_TRUE(headers.GotoKey()) << row.number;
    EXPECT_EQ(Trim(headers.FieldByName("INV_CLIENT").AsString()), row.client);
    details.SetKey();
    details.FieldByName("SL_INVOICE").SetAsFloat(static_cast<double>(row.number));
    ASSERT_TRUE(details.GotoKey()) << row.number;
    int found = 0;
    for (; !details.Eof() && static_cast<long>(details.FieldByName("SL_INVOICE").AsFloat()) == row.number; details.Next()) {
      EXPECT_EQ(Trim(details.FieldByName("SL_CLIENT").AsString()), row.client);
      ++found;
    }
    EXPECT_EQ(found, 3) << row.number;
  }
  headers.Close();
  details.Close();
  const std::string base = session.CompanyFolder / session.CompanyPrefix;
  EXPECT_EQ(qn::ReadTagList(base + "_Invoicewk.mdx"), (std::vector<std::string>{"INV_NUMBER,F,F,INV_NUMBER", ""}));
  EXPECT_EQ(qn::ReadTagList(base + "_Slipwk.mdx"), (std::vector<std::string>{"SL_INVOICE,F,F,SL_INVOICE", ""}));
}

}  // namespace
}  // namespace company::billing

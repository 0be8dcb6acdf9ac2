// A remote data file the office handed out, changed in Fieldclock's memory tables, saved and
// retrieved on the sample company: what is staged, what the merge writes (read back by
// python3-dbfread), the refused rights, the other company's file, a damaged file, and two
// processes merging at once.
#include "company/remote_retrieval.h"

#include <fstream>
#include <set>
#include <sstream>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/remote_retrieval_testing.h"
#include "company/sample_company_testing.h"
#include "company/transaction_testing.h"
#include "platform/os/codepage.h"

namespace company {
namespace {

namespace fs = std::filesystem;

class RemoteRetrievalTest : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    file = dir.path() / "Sample.tim";
  }

  void writeOfficeFile() { WriteOfficeFile(session, file); }
  void workInFieldclock(const std::string& newId = "NEWCO", int slips = 3) { WorkInFieldclock(file, newId, slips); }

  // The staged IDs of a section, each with its status and tick: "ANDERSON C 1".
  static std::vector<std::string> staged(RemoteRetrieval& r, RemoteSection s, const char* id) {
    std::vector<std::string> rows;
    qn::TQnVFile& t = r.Table(s);
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(Trim(t.FieldByName(id).AsString()) + " " + t.FieldByName("REMOTESTAT").AsString() + " " +
                     (t.FieldByName("SELECTED").AsBoolean() ? "1" : "0"));
    t.First();
    return rows;
  }

  double nextSlip() {
    qn::TQnTable track("Track");
    EXPECT_TRUE(OpenTrackTable(session, track));
    return track.FieldByName("NEXTSLIP").AsFloat();
  }

  // What a merge writes: the list tables, the slips and the list of merged slips.
  std::string mergedTables() {
    const std::string list = testing_support::pythonQuote((session.CompanyFolder / "Sample_RemoteSlips.txt").string());
    return dbfread("[t('Client'), t('Activity'), t('Project'), t('Slip'), __import__('os').path.exists(" + list +
                   ") and open(" + list + ").read()]");
  }

  fs::path file;
  RemoteRetrieval::RightsCheck allowAll = [](const std::string&) { return true; };
};

TEST_F(RemoteRetrievalTest, FieldclocksChangesAreStagedAndMergedByTrimmedId) {
  writeOfficeFile();
  workInFieldclock();
  const double next = nextSlip();

  RemoteRetrieval r(session, allowAll);
  ASSERT_TRUE(r.OpenTables());
  ASSERT_TRUE(r.Load(file).ok());
  EXPECT_EQ(r.CompanyQuestion(), "");
  EXPECT_EQ(staged(r, RemoteSection::Clients, "NUMBER"), (std::vector<std::string>{"ANDERSON C 1", "NEWCO N 1"}));
  EXPECT_TRUE(staged(r, RemoteSection::Activities, "ACTIVITY").empty());
  EXPECT_EQ(staged(r, RemoteSection::Projects, "PJ_CODE"), std::vector<std::string>{"NEWCO-SETUP N 1"});
  EXPECT_EQ(staged(r, RemoteSection::Slips, "SL_ACT"), std::vector<std::string>(3, "CONSULT N 1"));

  int lastDone = 0, total = 0;
  const MergeOutcome outcome = r.Merge([&](int done, int all) {
    EXPECT_EQ(done, lastDone + 1);
    lastDone = done;
    total = all;
  });
  EXPECT_TRUE(outcome.complete());
  EXPECT_EQ(outcome.merged.size(), 6u);
  EXPECT_EQ(total, 6);
  EXPECT_EQ(lastDone, 6);
  EXPECT_EQ(nextSlip(), next + 3);

  // dbfread counts a dBase IV memo block's header into its text: the NULs are cut.
  const std::string n = std::to_string(static_cast<long>(next));
  EXPECT_EQ(dbfread("[len(t('Client'))]"
                   " + [(c['NUMBER'], c['NAME'], c['ACTIVE'], c['TERMS'], c['CYCLE'], c['B_RATEDEF'], c['B_RATE1'])"
                   " for c in t('Client') if c['NUMBER'] in ('ANDERSON', 'NEWCO')]"
                   " + [(p['PJ_CODE'], p['PJ_CLIENT']) for p in t('Project') if p['PJ_CODE'] == 'NEWCO-SETUP']"
                   " + [(int(s['SL_NUMBER']) - " + n + ", s['SL_CLIENT'], s['SL_HOURS'], s['SL_TOTAL'],"
                   " s['SL_TIMERON'], int(s['SL_INVOICE']), s['SL_STATUS'], s['SL_DESCCLN'].rstrip('\\x00'))"
                   " for s in t('Slip') if s['SL_NUMBER'] >= " + n + "]"),
            "27\n"
            "('ANDERSON', 'Anderson Hardware & Paint', 'Y', 'Net 30', 2, 1, 140.0)\n"
            "('NEWCO', 'New Company Ltd', 'Y', 'Due On Receipt', 1, 1, 95.5)\n"
            "('NEWCO-SETUP', 'NEWCO')\n"
            "(0, 'ANDERSON', 1.0, 150.0, 0, -1, 2, 'Remote slip 1')\n"
            "(1, 'ANDERSON', 2.0, 300.0, 0, -1, 2, 'Remote slip 2')\n"
            "(2, 'ANDERSON', 3.0, 450.0, 0, -1, 2, 'Remote slip 3')\n");
}

TEST_F(RemoteRetrievalTest, ANewClientWhoseIdExistsUpdatesItAndKeepsTheCompanysSpelling) {
  writeOfficeFile();
  workInFieldclock(" anderson", 0);
  RemoteRetrieval r(session, allowAll);
  ASSERT_TRUE(r.OpenTables());
  ASSERT_TRUE(r.Load(file).ok());
  r.TickAll(RemoteSection::Clients, false);
  ASSERT_TRUE(r.VClients.Locate("REMOTESTAT", {"N"}, 0));
  ASSERT_TRUE(r.SetTick(RemoteSection::Clients, true));
  EXPECT_TRUE(r.Merge().complete());
  EXPECT_EQ(dbfread("[len(t('Client'))] + [(c['NUMBER'], c['NAME']) for c in t('Client') if 'ANDERSON' in c['NUMBER'].upper()]"),
            "26\n('ANDERSON', 'New Company Ltd')\n");
}

TEST_F(RemoteRetrievalTest, RecordsTheUserMayNotCreateStayUntickedAndUnmerged) {
  writeOfficeFile();
  workInFieldclock();
  const double next = nextSlip();
  RemoteRetrieval r(session, [](const std::string& key) { return key != "C11" && key != "C13"; });
  ASSERT_TRUE(r.OpenTables());
  ASSERT_TRUE(r.Load(file).ok());
  EXPECT_EQ(staged(r, RemoteSection::Clients, "NUMBER"), (std::vector<std::string>{"ANDERSON C 1", "NEWCO N 0"}));
  EXPECT_EQ(staged(r, RemoteSection::Slips, "SL_ACT"), std::vector<std::string>(3, "CONSULT N 0"));
  EXPECT_NE(r.RefusalNote(RemoteSection::Clients), "");
  EXPECT_EQ(r.RefusalNote(RemoteSection::Projects), "");

  // Neither a tick of its own nor Select All ticks a refused record; a change may be ticked.
  ASSERT_TRUE(r.VClients.Locate("NUMBER", {"NEWCO"}, 0));
  EXPECT_NE(r.Refusal(RemoteSection::Clients), "");
  r.Toggle(RemoteSection::Clients);
  EXPECT_FALSE(r.SetTick(RemoteSection::Clients, true));
  r.TickAll(RemoteSection::Clients, true);
  r.TickAll(RemoteSection::Slips, true);
  EXPECT_EQ(staged(r, RemoteSection::Clients, "NUMBER"), (std::vector<std::string>{"ANDERSON C 1", "NEWCO N 0"}));
  EXPECT_EQ(staged(r, RemoteSection::Slips, "SL_ACT"), std::vector<std::string>(3, "CONSULT N 0"));

  // The new project's client was not merged, so neither is the project.
  const MergeOutcome outcome = r.Merge();
  EXPECT_EQ(outcome.merged, std::vector<std::string>{"Client ANDERSON (Anderson Hardware & Paint)"});
  EXPECT_EQ(outcome.notMerged, std::vector<std::string>{"Project NEWCO-SETUP: the Client NEWCO does not exist"});
  EXPECT_EQ(nextSlip(), next);
  EXPECT_EQ(dbfread("[len(t('Client'))]"), "26\n");
}

TEST_F(RemoteRetrievalTest, AnotherCompanysFileIsNamedAndAnUnchangedFileStagesNothing) {
  session.CurrentCompanyName = "Harbor Accounting";
  writeOfficeFile();
  session.CurrentCompanyName = "Sample Company";
  const double next = nextSlip();
  RemoteRetrieval r(session, allowAll);
  ASSERT_TRUE(r.OpenTables());
  ASSERT_TRUE(r.Load(file).ok());
  const std::string question = r.CompanyQuestion();
  EXPECT_NE(question.find("\"Harbor Accounting\""), std::string::npos) << question;
  EXPECT_NE(question.find("\"Sample Company\""), std::string::npos) << question;
  EXPECT_EQ(r.StagedCount(), 0);
  const MergeOutcome outcome = r.Merge();
  EXPECT_TRUE(outcome.merged.empty());
  EXPECT_TRUE(outcome.complete());
  EXPECT_EQ(nextSlip(), next);
}

TEST_F(RemoteRetrievalTest, ADamagedFileStagesWhatCameBeforeTheBadLineAndSaysWhere) {
  writeOfficeFile();
  workInFieldclock();
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  std::string content = text.str();
  const auto lastLine = content.rfind("ANDERSON\tCONSULT");
  content.replace(lastLine, 8, "ANDERSON\tCONSULT\tx");  // one field too many
  std::ofstream(file, std::ios::trunc) << content;

  RemoteRetrieval r(session, allowAll);
  ASSERT_TRUE(r.OpenTables());
  const RemoteFileResult result = r.Load(file);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.message, "Unable to load Remote Data from " + os::utf8To1252(file.string()));
  EXPECT_TRUE(r.LoadFailed());
  EXPECT_EQ(staged(r, RemoteSection::Slips, "SL_ACT").size(), 2u);

  // A file that loads completely clears the failure.
  writeOfficeFile();
  EXPECT_TRUE(r.Load(file).ok());
  EXPECT_FALSE(r.LoadFailed());
}

// A client ID as long as the company's field, on a project entered in Fieldclock: the
// project comes back to its client.
TEST_F(RemoteRetrievalTest, AProjectOfAFortyCharacterClientKeepsItsClientThroughFieldclock) {
  const std::string longId = "A-CLIENT-ID-THAT-FILLS-ALL-FORTY-CHARS-X";
  ASSERT_EQ(longId.size(), 40u);
  writeOfficeFile();
  {
    RemoteTables remote;
    ASSERT_TRUE(remote.Load(file).ok());
    remote.VClients.Append();
    remote.VClients.FieldByName("NUMBER").SetAsString(longId);
    remote.VClients.FieldByName("NAME").SetAsString("Long Name Partners");
    remote.VClients.Post();
    remote.VProjects.Append();
    remote.VProjects.FieldByName("PJ_CODE").SetAsString("LONG-1");
    remote.VProjects.FieldByName("PJ_CLIENT").SetAsString(longId);
    remote.VProjects.Post();
    ASSERT_TRUE(remote.Save(file).ok());
  }
  RemoteTables reloaded;
  ASSERT_TRUE(reloaded.Load(file).ok());
  EXPECT_TRUE(reloaded.Overlong().empty());
  RemoteRetrieval r(session, allowAll);
  ASSERT_TRUE(r.OpenTables());
  ASSERT_TRUE(r.Load(file).ok());
  const MergeOutcome outcome = r.Merge();
  EXPECT_TRUE(outcome.complete()) << outcome.notMerged.front();
  EXPECT_EQ(dbfread("[p['PJ_CLIENT'] for p in t('Project') if p['PJ_CODE'] == 'LONG-1']"
                    " + [c['NAME'] for c in t('Client') if c['NUMBER'] == '" + longId + "']"),
            longId + "\nLong Name Partners\n");
}

// A slip is taken over only when the company could hold it: its client, activity, timekeeper
// and project exist (found in any case, stored as the company spells them), the project is
// its client's, and its status is one a slip may have before it is billed.
TEST_F(RemoteRetrievalTest, SlipsNamingWhatTheCompanyLacksAreRefusedAndLinksStoredAsTheCompanySpellsThem) {
  struct Case {
    const char *client, *activity, *timekeeper, *project;
    int status;
    const char* why;  // part of the refusal; nullptr: merged
  };
  const Case cases[] = {
      {"ANDERSON", "CONSULT", "101", "", 2, nullptr},
      {" anderson", "consult", "101", "", 0, nullptr},
      {"NOBODY", "CONSULT", "101", "", 2, "the Client NOBODY does not exist"},
      {"ANDERSON", "NOTHING", "101", "", 2, "the Activity NOTHING does not exist"},
      {"ANDERSON", "CONSULT", "999", "", 2, "the Timekeeper 999 does not exist"},
      {"ANDERSON", "CONSULT", "", "", 2, "it has no Timekeeper"},
      {"ANDERSON", "CONSULT", "101", "NOPROJ", 2, "the Project NOPROJ does not exist"},
      {"ANDERSON", "CONSULT", "101", "anderson-ye25", 2, nullptr},
      {"ANDERSON", "CONSULT", "101", "CARVER-YE25", 2, "the Project CARVER-YE25 belongs to the Client CARVER"},
      {"ANDERSON", "CONSULT", "101", "", 9, "its status 9 is not Pending, On Hold or Ready To Bill"},
      {"ANDERSON", "CONSULT", "101", "", -1, "its status -1 is not"},
  };
  writeOfficeFile();
  {
    RemoteTables remote;
    ASSERT_TRUE(remote.Load(file).ok());
    for (const Case& c : cases) {
      remote.VSlips.Append();
      remote.VSlips.FieldByName("SL_CLIENT").SetAsString(c.client);
      remote.VSlips.FieldByName("SL_ACT").SetAsString(c.activity);
      remote.VSlips.FieldByName("SL_EMPLOY").SetAsString(c.timekeeper);
      remote.VSlips.FieldByName("SL_PROJECT").SetAsString(c.project);
      remote.VSlips.FieldByName("SL_STATUS").SetAsInteger(c.status);
      remote.VSlips.FieldByName("SL_DATEBEG").SetAsDateTime(YyyymmddToDate("20260112"));
      remote.VSlips.FieldByName("SL_HOURS").SetAsFloat(1);
      remote.VSlips.Post();
    }
    ASSERT_TRUE(remote.Save(file).ok());
  }
  const double next = nextSlip();
  RemoteRetrieval r(session, allowAll);
  ASSERT_TRUE(r.OpenTables());
  ASSERT_TRUE(r.Load(file).ok());
  const MergeOutcome outcome = r.Merge();
  ASSERT_EQ(outcome.merged.size() + outcome.notMerged.size(), std::size(cases));
  std::size_t refused = 0;
  for (const Case& c : cases) {
    if (!c.why) continue;
    ASSERT_LT(refused, outcome.notMerged.size());
    EXPECT_NE(outcome.notMerged[refused].find(c.why), std::string::npos) << outcome.notMerged[refused];
    EXPECT_NE(outcome.notMerged[refused].find(Trim(c.client)), std::string::npos) << "names the slip";
    ++refused;
  }
  EXPECT_EQ(nextSlip(), next + 3);  // no number is spent on a refused slip
  const std::string n = std::to_string(static_cast<long>(next));
  EXPECT_EQ(dbfread("[(s['SL_CLIENT'], s['SL_ACT'], s['SL_EMPLOY'], s['SL_PROJECT'], s['SL_STATUS'])"
                    " for s in t('Slip') if s['SL_NUMBER'] >= " + n + "]"),
            "('ANDERSON', 'CONSULT', '101', '', 2)\n('ANDERSON', 'CONSULT', '101', '', 0)\n"
            "('ANDERSON', 'CONSULT', '101', 'ANDERSON-YE25', 2)\n");
}

// Changing a client, activity or project asks the key that guards its own window; adding
// one asks the key of its New command.
TEST_F(RemoteRetrievalTest, ChangesAndAdditionsEachNeedTheirOwnRightsKey) {
  writeOfficeFile();
  workInFieldclock();  // ANDERSON changed, NEWCO added
  struct Case {
    const char* refused;
    std::vector<std::string> clients;
  };
  for (const Case& c : {Case{"C10", {"ANDERSON C 0", "NEWCO N 1"}}, Case{"C11", {"ANDERSON C 1", "NEWCO N 0"}}}) {
    SCOPED_TRACE(c.refused);
    RemoteRetrieval r(session, [&](const std::string& key) { return key != c.refused; });
    ASSERT_TRUE(r.OpenTables());
    ASSERT_TRUE(r.Load(file).ok());
    EXPECT_EQ(staged(r, RemoteSection::Clients, "NUMBER"), c.clients);
    EXPECT_NE(r.RefusalNote(RemoteSection::Clients), "");
    r.TickAll(RemoteSection::Clients, true);
    EXPECT_EQ(staged(r, RemoteSection::Clients, "NUMBER"), c.clients);
  }
  // Without the key of the client window the change is not merged, the new client is.
  RemoteRetrieval r(session, [](const std::string& key) { return key != "C10"; });
  ASSERT_TRUE(r.OpenTables());
  ASSERT_TRUE(r.Load(file).ok());
  r.TickAll(RemoteSection::Slips, false);
  const MergeOutcome outcome = r.Merge();
  EXPECT_EQ(outcome.merged, (std::vector<std::string>{"Client NEWCO (New Company Ltd)", "Project NEWCO-SETUP"}));
  EXPECT_EQ(dbfread("[c['NAME'] for c in t('Client') if c['NUMBER'] == 'ANDERSON']"), "Anderson Hardware Supply\n");
}

// A file retrieved again, answered No the first time to "delete the file?": its slips are
// known, staged unticked as merged before, and only ticked again one by one or all on a Yes
// to the question; Select All passes them by. Equal slips count apart.
TEST_F(RemoteRetrievalTest, SlipsMergedBeforeAreKnownWhenTheFileComesAgain) {
  writeOfficeFile();
  workInFieldclock("NEWCO", 2);
  {
    RemoteRetrieval r(session, allowAll);
    ASSERT_TRUE(r.OpenTables());
    ASSERT_TRUE(r.Load(file).ok());
    EXPECT_EQ(r.MergedBefore(), 0);
    EXPECT_EQ(r.MergedBeforeQuestion(), "");
    ASSERT_TRUE(r.Merge().complete());
  }
  // Later in Fieldclock, without a reset: one more slip, equal to the first.
  {
    RemoteTables remote;
    ASSERT_TRUE(remote.Load(file).ok());
    qn::TQnVFile& slips = remote.VSlips;
    slips.First();
    std::vector<std::string> first;
    for (int i = 0; i < slips.FieldCount(); ++i) first.push_back(slips.Fields(i).AsString());
    slips.Append();
    for (int i = 0; i < slips.FieldCount(); ++i) slips.Fields(i).SetAsString(first[static_cast<std::size_t>(i)]);
    slips.Post();
    ASSERT_TRUE(remote.Save(file).ok());
  }
  const double next = nextSlip();
  RemoteRetrieval r(session, allowAll);
  ASSERT_TRUE(r.OpenTables());
  ASSERT_TRUE(r.Load(file).ok());
  EXPECT_EQ(r.MergedBefore(), 2);
  EXPECT_NE(r.MergedBeforeQuestion().find("2 slips of this file were merged into this company before"),
            std::string::npos)
      << r.MergedBeforeQuestion();
  const std::vector<std::string> fresh = {"CONSULT M 0", "CONSULT M 0", "CONSULT N 1"};
  EXPECT_EQ(staged(r, RemoteSection::Slips, "SL_ACT"), fresh);
  r.TickAll(RemoteSection::Slips, false);
  r.TickAll(RemoteSection::Slips, true);
  EXPECT_EQ(staged(r, RemoteSection::Slips, "SL_ACT"), fresh);
  r.TickMergedBefore();
  EXPECT_EQ(staged(r, RemoteSection::Slips, "SL_ACT"),
            (std::vector<std::string>{"CONSULT M 1", "CONSULT M 1", "CONSULT N 1"}));
  r.VSlips.First();
  r.Toggle(RemoteSection::Slips);
  r.VSlips.Next();
  r.Toggle(RemoteSection::Slips);
  r.TickAll(RemoteSection::Clients, false);
  r.TickAll(RemoteSection::Projects, false);
  const MergeOutcome outcome = r.Merge();
  EXPECT_EQ(outcome.merged.size(), 1u);
  EXPECT_EQ(outcome.leftOutMergedBefore, 2);
  EXPECT_EQ(nextSlip(), next + 1);

  RemoteRetrieval third(session, allowAll);
  ASSERT_TRUE(third.OpenTables());
  ASSERT_TRUE(third.Load(file).ok());
  EXPECT_EQ(third.MergedBefore(), 3);
}

// A merge cut short (here by its progress report) writes nothing: no record, no slip number,
// and none of its slips counts as merged before.
TEST_F(RemoteRetrievalTest, AMergeCutShortWritesNothing) {
  writeOfficeFile();
  workInFieldclock("NEWCO", 2);
  const double next = nextSlip();
  const std::string before = mergedTables();
  {
    RemoteRetrieval r(session, allowAll);
    ASSERT_TRUE(r.OpenTables());
    ASSERT_TRUE(r.Load(file).ok());
    EXPECT_THROW(r.Merge([](int done, int total) {
      if (done == total) throw std::runtime_error("cut short before the last slip");
    }),
                 std::runtime_error);
  }
  EXPECT_EQ(nextSlip(), next);
  EXPECT_EQ(mergedTables(), before);
  RemoteRetrieval again(session, allowAll);
  ASSERT_TRUE(again.OpenTables());
  ASSERT_TRUE(again.Load(file).ok());
  EXPECT_EQ(again.MergedBefore(), 0);
}

// A record the merge would change, or the slip counter, held by another user: nothing at all
// is merged, the user is told which record it is, and the merge goes through once it is free.
TEST_F(RemoteRetrievalTest, ARecordHeldByAnotherUserMergesNothingAndIsNamed) {
  struct Case {
    bool (*open)(const Session&, qn::TQnTable&);
    const char* tag;  // nullptr: the first record
    const char* key;
    const char* held;
  };
  const Case cases[] = {
      {OpenClientTable, "NUMBER", "ANDERSON", "The Client ANDERSON is in use by another user or window."},
      {OpenTrackTable, nullptr, "", "The next slip number is in use by another user."}};
  writeOfficeFile();
  workInFieldclock();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    const double next = nextSlip();
    const std::string before = mergedTables();
    qn::TQnTable other("TblOtherUser");
    ASSERT_TRUE(c.open(session, other));
    if (c.tag) {
      other.SetIndexName(c.tag);
      ASSERT_TRUE(other.FindKey(c.key));
    }
    HeldByAnotherUser held(other);
    RemoteRetrieval r(session, allowAll);
    ASSERT_TRUE(r.OpenTables());
    ASSERT_TRUE(r.Load(file).ok());
    r.TickMergedBefore();  // the second case's slips were merged by the first
    const MergeOutcome refused = r.Merge();
    EXPECT_EQ(refused.problem, std::string("The merge of remote data was not done: ") + c.held + "  Nothing was changed.");
    EXPECT_TRUE(refused.merged.empty());
    EXPECT_FALSE(refused.complete());
    EXPECT_EQ(nextSlip(), next);
    EXPECT_EQ(mergedTables(), before);
    held.Release();
    EXPECT_TRUE(r.Merge().complete());
    EXPECT_EQ(nextSlip(), next + 3);
  }
}

// The staging is as wide as the company's tables: a long client ID of a project and an
// amount beyond the remote columns' widths arrive whole.
TEST_F(RemoteRetrievalTest, StagedValuesAsWideAsTheCompanysArriveWhole) {
  const std::string longClient = "A-CLIENT-ID-OF-THIRTY-FIVE-CHARS-XY";
  RemoteDataWriter writer(file);
  writer.Heading({session.Terms, session.CurrentCompanyName});
  for (RemoteSection s : kRemoteSections) {
    writer.Section(s);
    if (s == RemoteSection::Clients) {
      RemoteRecord client = {longClient};
      for (int n = 0; n < 9; ++n) client.push_back(std::string());
      client.push_back(false);
      client.push_back(std::string("N"));
      for (int n = 0; n < 5; ++n) client.push_back(0.0);
      for (int n = 0; n < 5; ++n) client.push_back(std::string());
      for (int n = 0; n < 2; ++n) client.push_back(std::int32_t{1});
      writer.Record(client);
    }
    if (s == RemoteSection::Projects)
      writer.Record({std::string("LONGPROJ"), std::string("A project"), longClient, std::string("N")});
    if (s == RemoteSection::Activities) {
      // One list: GCC 12 at -O2 and above takes a variant pushed into the vector for uninitialized.
      const std::string none;
      writer.Record({std::string("RETAINER"), std::string("Annual retainer"), std::string("N"), std::string("N"),
                     123456.78, std::int32_t{2}, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, none, none, none, none, none,
                     std::int32_t{1}});
    }
  }
  ASSERT_EQ(writer.Commit(), "");
  RemoteRetrieval r(session, allowAll);
  ASSERT_TRUE(r.OpenTables());
  ASSERT_TRUE(r.Load(file).ok());
  EXPECT_TRUE(r.Merge().complete());
  EXPECT_EQ(dbfread("[(p['PJ_CODE'], p['PJ_CLIENT']) for p in t('Project') if p['PJ_CODE'] == 'LONGPROJ']"
                    " + [(a['ACTIVITY'], a['FLATAMOUNT'], a['DEFSTAT']) for a in t('Activity') if a['ACTIVITY'] == 'RETAINER']"),
            "('LONGPROJ', '" + longClient + "')\n('RETAINER', 123456.78, 2)\n");
}

// Each child merges its own file of slips; run at once they must never share a number.
TEST_F(RemoteRetrievalTest, TwoProcessesMergingAtOnceNeverShareASlipNumber) {
  constexpr int kSlips = 30;  // enough that the two merges overlap
  if (testing_support::childRole() == "merge") {
    // The parent's company, with a file of this child's own.
    const std::vector<std::string> args = testing_support::childArgs();
    session.CompanyFolder = args.at(0);
    file = args.at(1);
    writeOfficeFile();
    workInFieldclock("NEWCO", kSlips);
    RemoteRetrieval r(session, allowAll);
    ASSERT_TRUE(r.OpenTables());
    ASSERT_TRUE(r.Load(file).ok());
    r.TickMergedBefore();  // the other child's equal slips may be merged already
    r.TickAll(RemoteSection::Clients, false);
    r.TickAll(RemoteSection::Projects, false);
    const MergeOutcome outcome = r.Merge();
    ASSERT_TRUE(outcome.complete()) << outcome.notMerged.front();
    ASSERT_EQ(outcome.merged.size(), static_cast<std::size_t>(kSlips));
    return;
  }
  const double next = nextSlip();
  std::vector<int> pids;
  for (const char* name : {"a.tim", "b.tim"})
    pids.push_back(testing_support::startChild("RemoteRetrievalTest.TwoProcessesMergingAtOnceNeverShareASlipNumber",
                                               "merge", {session.CompanyFolder.string(), dir.file(name)}));
  EXPECT_EQ(testing_support::waitChildren(pids, std::chrono::minutes(3)), (std::vector<int>{0, 0}));
  EXPECT_EQ(nextSlip(), next + 2 * kSlips);
  const std::string numbers =
      dbfread("[len(set(s['SL_NUMBER'] for s in t('Slip'))) == len(t('Slip')), "
             "sorted(int(s['SL_NUMBER']) for s in t('Slip'))[-" + std::to_string(2 * kSlips) + ":] == list(range(" +
             std::to_string(static_cast<long>(next)) + ", " + std::to_string(static_cast<long>(next) + 2 * kSlips) + "))]");
  EXPECT_EQ(numbers, "True\nTrue\n");
}

}  // namespace
}  // namespace company

// Slip writers that save the way the slip window does (the catalogue's Slip table, a number
// from NEXTSLIP, the client's notes in a memo) and a merge of a remote data file, killed at
// random moments. After every round the next user opens every table of the company, saves a
// slip with notes, finds every returned post with its notes, and every index equals a
// rebuild: no round needs anyone to repair a file by hand. CORRINDEL_CRASH_ROUNDS sets the
// number of rounds.
//
// And the user who kept the Slip table open while another writer died inside its index
// update: the next post succeeds and the walk shows every slip.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "company/catalogue.h"
#include "company/index_rebuild_testing.h"
#include "company/layouts.h"
#include "company/remote_retrieval.h"
#include "company/remote_retrieval_testing.h"
#include "company/sample_company_testing.h"
#include "company/slip_number.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/file_names.h"
#include "engine/storage/hooks.h"

namespace company {
namespace {

namespace fs = std::filesystem;

constexpr int kSlipWriters = 3;
constexpr auto kChildTime = std::chrono::milliseconds(1500);  // a child not killed stops by itself

int rounds() { return testing_support::crashRounds(6); }

// The notes of a slip at each version: long enough to take several memo blocks at times.
std::string notesOf(long number, long version) {
  std::string text = "Notes of slip " + std::to_string(number) + " v" + std::to_string(version) + ": ";
  text.append(static_cast<std::size_t>((number * 53 + version * 389) % 1400), static_cast<char>('a' + number % 26));
  return text;
}

const char* const kClients[] = {"ANDERSON", "BAKER", "CHEN", "DUBOIS"};
const char* const kActivities[] = {"CONSULT", "TRAVEL", "RESEARCH"};

// What saves of the slip window store: a new slip gets its number from NEXTSLIP.
bool saveSlip(const Session& session, qn::TQnTable& slips, long version, unsigned pick) {
  slips.FieldByName("SL_CLIENT").SetAsString(kClients[pick % 4]);
  slips.FieldByName("SL_ACT").SetAsString(kActivities[pick % 3]);
  slips.FieldByName("SL_PROJECT").SetAsString("P" + std::to_string(pick % 5));
  slips.FieldByName("SL_EMPLOY").SetAsString("10" + std::to_string(pick % 4));
  slips.FieldByName("SL_DATEBEG").SetAsDateTime(YyyymmddToDate("202601" + std::to_string(10 + pick % 19)));
  slips.FieldByName("SL_HOURS").SetAsFloat(0.25 * (1 + pick % 16));
  if (slips.FieldByName("SL_NUMBER").AsFloat() == 0) {
    if (!PostSlip(session, slips)) return slips.Cancel(), false;
    slips.Edit();  // its notes name the number the save gave it
  }
  const long number = static_cast<long>(slips.FieldByName("SL_NUMBER").AsFloat());
  slips.FieldByName("SL_DESCCLN").SetAsString(notesOf(number, version));
  slips.Post();
  return true;
}

bool openSlips(const Session& session, qn::TQnTable& slips) {
  if (!OpenSlipTable(session, slips)) return false;
  WaitForSlipAppends(slips);
  slips.SetIndexName("SL_NUMBER");
  return true;
}


// Which opener opens a company table.
bool openTable(const Session& session, qn::TQnTable& table, Table kind) {
  switch (kind) {
    case Table::Client: return OpenClientTable(session, table);
    case Table::Project: return OpenProjectTable(session, table);
    case Table::Activity: return OpenActivityTable(session, table);
    case Table::Slip: return OpenSlipTable(session, table);
    case Table::Invoice: return OpenInvoiceTable(session, table);
    case Table::PaymentH: return OpenPaymentHTable(session, table);
    case Table::PaymentD: return OpenPaymentDTable(session, table);
    case Table::Fund: return OpenFundTable(session, table);
    case Table::Labels: return OpenLabelsTable(session, table);
    case Table::Track: return OpenTrackTable(session, table);
    case Table::Setup: return OpenSetupTable(session, table);
    default: return false;
  }
}

class CrashRecoveryTest : public SampleCompanyFixture {
 protected:
  // The child's session: the parent's company, whose folder is the first argument.
  std::vector<std::string> childSession() {
    std::vector<std::string> args = testing_support::childArgs();
    session.CompanyFolder = args.at(0);
    return args;
  }

  // What the journals say returned: number -> version.
  std::map<long, long> journaled() {
    std::map<long, long> posted;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().extension() == ".journal") {
        std::ifstream in(entry.path());
        std::string kind;
        long number = 0, version = 0;
        while (in >> kind >> number) {
          if (kind == "E") in >> version;
          posted[number] = kind == "E" ? version : 0;
        }
      }
    return posted;
  }

  // The next user: every table opens without a word, a slip with notes is saved and read
  // back, every returned post is there with its notes, and every index is what a rebuild
  // of its table makes.
  void nextUser(int round) {
    SCOPED_TRACE("round " + std::to_string(round));
    warnings.clear(), informations.clear();
    for (Table kind : CompanyTables()) {
      qn::TQnTable table("TblCheck");
      EXPECT_TRUE(openTable(session, table, kind)) << Layout(kind).name;
    }
    qn::TQnTable staff("TblStaff"), menu("TblMenu");
    EXPECT_TRUE(OpenStaffTable(session, staff));
    EXPECT_TRUE(OpenMenuTable(session, menu));
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(informations, std::vector<std::string>{});

    qn::TQnTable slips("TblSlip");
    ASSERT_TRUE(openSlips(session, slips));
    slips.Append();
    ASSERT_TRUE(saveSlip(session, slips, 0, static_cast<unsigned>(round)));
    const long saved = static_cast<long>(slips.FieldByName("SL_NUMBER").AsFloat());
    const std::map<long, long> posted = journaled();
    for (const auto& [number, version] : posted) {
      ASSERT_TRUE(slips.FindKey(std::to_string(number))) << "posted slip " << number << " lost";
      const std::string notes = slips.FieldByName("SL_DESCCLN").AsString();
      // A writer killed between its post and its journal line stored one version more.
      EXPECT_TRUE(notes == notesOf(number, version) || notes == notesOf(number, version + 1)) << "notes of " << number;
    }
    ASSERT_TRUE(slips.FindKey(std::to_string(saved)));
    EXPECT_EQ(slips.FieldByName("SL_DESCCLN").AsString(), notesOf(saved, 0));
    slips.Close();
    for (Table kind : CompanyTables()) indexEqualsARebuild(Layout(kind));
  }

  void indexEqualsARebuild(const TableLayout& layout) {
    ExpectIndexEqualsARebuild(session.CompanyFolder, session.CompanyPrefix + "_" + layout.name, layout,
                              dir.path() / "rebuilt");
  }
};

// A slip writer of the rounds: new slips and new notes on its own slips, until the end.
TEST_F(CrashRecoveryTest, SlipWriter) {
  if (testing_support::childRole() != "slip writer") GTEST_SKIP() << "runs only as a child of the crash rounds";
  const std::vector<std::string> args = childSession();
  const std::string& journalPath = args.at(1);
  const auto seed = static_cast<unsigned>(std::stoul(args.at(2)));
  std::mt19937 random(seed);
  // One line per post that returned: "A number" (version 0) or "E number version".
  testing_support::Journal journal(journalPath);
  std::map<long, long> mine;  // number -> version
  try {
    qn::TQnTable slips("TblSlip");
    if (!openSlips(session, slips)) std::_Exit(3);
    std::ofstream(journalPath + ".ready") << "saving";
    for (const auto end = std::chrono::steady_clock::now() + kChildTime; std::chrono::steady_clock::now() < end;) {
      const unsigned pick = static_cast<unsigned>(random());
      if (mine.empty() || pick % 2 == 0) {
        slips.Append();
        if (!saveSlip(session, slips, 0, pick)) continue;
        const long number = static_cast<long>(slips.FieldByName("SL_NUMBER").AsFloat());
        journal.add("A " + std::to_string(number));
        mine[number] = 0;
        continue;
      }
      auto it = std::next(mine.begin(), static_cast<long>(pick % mine.size()));
      if (!slips.FindKey(std::to_string(it->first))) {
        std::fprintf(stderr, "slip writer %u: its slip %ld is not found\n", seed, it->first);
        std::_Exit(4);
      }
      slips.Edit();
      if (!saveSlip(session, slips, ++it->second, pick / 7)) std::_Exit(6);
      journal.add("E " + std::to_string(it->first) + " " + std::to_string(it->second));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "slip writer %u: %s\n", seed, error.what());
    for (const auto* told : {&warnings, &informations})
      for (const std::string& text : *told) std::fprintf(stderr, "  it was told: %s\n", text.c_str());
    std::_Exit(2);
  }
  std::_Exit(0);
}

// The merge of the rounds: Fieldclock's file of new and changed clients, a project and
// slips, merged again and again until the end.
TEST_F(CrashRecoveryTest, Merger) {
  if (testing_support::childRole() != "merger") GTEST_SKIP() << "runs only as a child of the crash rounds";
  const std::string file = childSession().at(1);
  WriteOfficeFile(session, file);
  WorkInFieldclock(file, "NEWCO", 12);
  try {
    RemoteRetrieval retrieval(session, [](const std::string&) { return true; });
    if (!retrieval.OpenTables()) std::_Exit(3);
    std::ofstream(file + ".ready") << "merging";
    for (const auto end = std::chrono::steady_clock::now() + kChildTime; std::chrono::steady_clock::now() < end;) {
      if (const RemoteFileResult loaded = retrieval.Load(file); !loaded.ok()) {
        std::fprintf(stderr, "merger: %s %s\n", loaded.message.c_str(), loaded.detail.c_str());
        std::_Exit(4);
      }
      retrieval.TickMergedBefore();  // each round writes the slips again
      const MergeOutcome outcome = retrieval.Merge();
      if (!outcome.complete()) {
        std::fprintf(stderr, "merge: %s\n", outcome.problem.c_str());
        for (const std::string& line : outcome.notMerged) std::fprintf(stderr, "  not merged: %s\n", line.c_str());
        std::_Exit(6);
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "merger: %s\n", error.what());
    std::_Exit(2);
  }
  std::_Exit(0);
}

TEST_F(CrashRecoveryTest, KilledWritersNeverLeaveTheCompanyToAHandRepair) {
  std::mt19937 random(20261213);
  int killedAll = 0;
  for (int round = 1; round <= rounds() && !HasFailure(); ++round) {
    std::vector<int> children;
    std::vector<std::string> ready;
    for (int writer = 0; writer < kSlipWriters; ++writer) {
      const std::string journal = dir.file("w" + std::to_string(round) + "_" + std::to_string(writer) + ".journal");
      ready.push_back(journal + ".ready");
      children.push_back(testing_support::startChild("CrashRecoveryTest.SlipWriter", "slip writer",
                                                     {session.CompanyFolder.string(), journal, std::to_string(round * 10 + writer)}));
    }
    const std::string tim = dir.file("merge" + std::to_string(round) + ".tim");
    ready.push_back(tim + ".ready");
    children.push_back(
        testing_support::startChild("CrashRecoveryTest.Merger", "merger", {session.CompanyFolder.string(), tim}));
    // The moment comes once every child is writing.
    killedAll += testing_support::killAtRandom(ready, children, std::chrono::seconds(60), std::chrono::milliseconds(700));
    // A child that was not killed ends by itself, having met no refusal.
    for (int pid : children) {
      const int ended = testing_support::waitChild(pid);
      EXPECT_TRUE(ended == 0 || ended == 128 + SIGKILL) << "round " << round << ": a child ended with " << ended;
    }
    nextUser(round);
  }
  EXPECT_FALSE(journaled().empty());
  std::printf("%d rounds, %d killing every writer\n", rounds(), killedAll);
}

// A user keeps the Slip table open while another writer dies inside its index update (after
// the slip's record, before its keys). The user's next save succeeds once the index has been
// repaired, and the walk shows every slip, the dead writer's among them.
TEST_F(CrashRecoveryTest, AUserWhoHadTheTableOpenWhenAWriterDiedGoesOnSaving) {
  if (testing_support::childRole() == "dying writer") {
    childSession();
    qn::TQnTable slips("TblSlip");
    ASSERT_TRUE(openSlips(session, slips));
    qn::IndexHooks.AfterAppend = [] { ::raise(SIGKILL); };
    slips.Append();
    saveSlip(session, slips, 0, 1);
    std::_Exit(1);  // not reached
  }
  qn::TQnTable survivor("TblSlip");
  ASSERT_TRUE(openSlips(session, survivor));
  survivor.Append();
  ASSERT_TRUE(saveSlip(session, survivor, 0, 2));
  const long before = static_cast<long>(survivor.FieldByName("SL_NUMBER").AsFloat());
  const int child = testing_support::startChild("CrashRecoveryTest.AUserWhoHadTheTableOpenWhenAWriterDiedGoesOnSaving",
                                                "dying writer", {session.CompanyFolder.string()});
  ASSERT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
  ASSERT_TRUE(qn::IndexUnfinished(qn::ForceExt(tablePath("Slip"), "MDX")));

  survivor.Append();
  ASSERT_TRUE(saveSlip(session, survivor, 0, 3));
  const long after = static_cast<long>(survivor.FieldByName("SL_NUMBER").AsFloat());
  EXPECT_FALSE(qn::IndexUnfinished(qn::ForceExt(tablePath("Slip"), "MDX")));
  std::vector<long> walked;
  for (survivor.First(); !survivor.Eof(); survivor.Next())
    walked.push_back(static_cast<long>(survivor.FieldByName("SL_NUMBER").AsFloat()));
  EXPECT_EQ(static_cast<int>(walked.size()), survivor.RecordCount());
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
  // The dead writer took the number between the survivor's two saves.
  for (const long number : {before, before + 1, after})
    EXPECT_TRUE(std::binary_search(walked.begin(), walked.end(), number)) << number;
  EXPECT_TRUE(survivor.FindKey(std::to_string(before)));
  survivor.Close();
  indexEqualsARebuild(Layout(Table::Slip));
}

}  // namespace
}  // namespace company

// The company journal: its file reads back exactly and a file cut short or damaged is never
// taken for a journal; a journal left by a writer that is gone is applied by the next open,
// once, and a record another user changed meanwhile is left as that user left it.
#include "company/transaction.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "company/catalogue_testing.h"
#include "company/helpers.h"
#include "company/transaction_testing.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "platform/os/codepage.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"
#include "tests/file_size_limit.h"

namespace company {
namespace {

namespace fs = std::filesystem;

Journal sampleJournal() {
  Journal journal;
  journal.operation = "invoice finalize";
  journal.records.push_back({RecordChange::Kind::Replace, Table::Slip, "Slip", 7,
                             {{"SL_STATUS", FieldValue::Kind::Number, "", 2}},
                             {{"SL_STATUS", FieldValue::Kind::Number, "", 9}}});
  journal.records.push_back({RecordChange::Kind::Append, Table::Invoice, "ArchiveH", 12, {},
                             {{"INV_CLIENT", FieldValue::Kind::Text, "CAF\xC9", 0},
                              {"INV_DATE", FieldValue::Kind::Date, "", 46000},
                              {"INV_MISC11", FieldValue::Kind::Boolean, "", 1},
                              {"INV_NOTES", FieldValue::Kind::Null, "", 0}}});
  journal.records.push_back({RecordChange::Kind::Delete, Table::Invoice, "Invoice", 3, {}, {}});
  journal.files.push_back({"/tmp/Soci\xC3\xA9t\xC3\xA9/glentry.txt", std::string("4000,0.00,50.00\r\n\0x", 19)});
  journal.renames.push_back({"/tmp/Acme_Conversion/Acme_Client.dbf", "/tmp/Acme_Client.dbf"});
  return journal;
}

TEST(JournalFileTest, ReadsBackExactlyAndRefusesAnyCutOrDamagedFile) {
  const Journal journal = sampleJournal();
  const std::vector<std::uint8_t> bytes = journal.Encode();
  EXPECT_EQ(Journal::Decode(bytes), journal);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(Journal::Decode(std::span(bytes).first(cut))) << "cut at " << cut;
  for (std::size_t at = 0; at < bytes.size(); at += 7) {
    std::vector<std::uint8_t> damaged = bytes;
    damaged[at] ^= 0x20;
    EXPECT_FALSE(Journal::Decode(damaged)) << "byte " << at;
  }
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(Journal::Decode(longer));
}

class TransactionTest : public CompanyFixture {
 protected:
  // A client record with the name `name`; returns its record number.
  int addClient(const std::string& id, const std::string& name) {
    qn::TQnTable clients("TblClient");
    EXPECT_TRUE(OpenClientTable(session, clients));
    clients.Append();
    clients.FieldByName("NUMBER").SetAsString(id);
    clients.FieldByName("NAME").SetAsString(name);
    clients.Post();
    return clients.RecNo();
  }
  void rename(int record, const std::string& name) {
    qn::TQnTable clients("TblOther");
    ASSERT_TRUE(OpenClientTable(session, clients));
    clients.SetRecNo(record);
    clients.Edit();
    clients.FieldByName("NAME").SetAsString(name);
    clients.Post();
  }
  // Every client's ID and name, in record order.
  std::string clientNames() {
    qn::TQnTable clients("TblClientCheck");
    clients.HideDeletedRecs = true;
    EXPECT_TRUE(OpenClientTable(session, clients));
    std::string names;
    for (clients.First(); !clients.Eof(); clients.Next())
      names += Trim(clients.FieldByName("NUMBER").AsString()) + "=" + Trim(clients.FieldByName("NAME").AsString()) + " ";
    return names;
  }
  // The client a journal appended goes again, for the next round.
  void removeLastClient() {
    qn::TQnTable clients("TblReset");
    ASSERT_TRUE(OpenClientTable(session, clients));
    clients.Last();
    clients.Delete();
  }
  // A journal as a writer that died after writing it leaves it.
  void leaveJournal(const Journal& journal, const std::string& name = "Acme_0123456789abcdef.jnl") {
    const std::vector<std::uint8_t> bytes = journal.Encode();
    std::ofstream(company / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // What the next user's open completes, and what it is told.
  std::string openAsNextUser() {
    warnings.clear();
    qn::TQnTable clients("TblNextUser");
    EXPECT_TRUE(OpenClientTable(session, clients));
    std::string told;
    for (const std::string& warning : warnings) told += warning + "\n";
    return told;
  }
  static Journal renameAndAdd(int record) {
    Journal journal;
    journal.operation = "client update";
    journal.records.push_back({RecordChange::Kind::Replace, Table::Client, "Client", record,
                               {{"NAME", FieldValue::Kind::Text, "Baker Ltd", 0}},
                               {{"NAME", FieldValue::Kind::Text, "Baker & Sons", 0}}});
    journal.records.push_back({RecordChange::Kind::Append, Table::Client, "Client", 2, {},
                               {{"NUMBER", FieldValue::Kind::Text, "CHEN", 0}, {"NAME", FieldValue::Kind::Text, "Chen", 0}}});
    return journal;
  }
};

TEST_F(TransactionTest, ALeftJournalIsAppliedOnceByTheNextOpen) {
  addClient("ANDERSON", "Anderson");
  const int baker = addClient("BAKER", "Baker Ltd");
  const Journal journal = renameAndAdd(baker);
  // Applied whole, half (the rename written, the append not), and already whole: the same
  // company each time, and no journal left.
  for (int applied : {0, 1, 2}) {
    SCOPED_TRACE(applied);
    if (applied == 0) {
      leaveJournal(journal);
    } else {
      Journal part = journal;
      part.records.resize(static_cast<std::size_t>(applied));
      leaveJournal(part, "Acme_part.jnl");
      EXPECT_EQ(openAsNextUser(), "");
      leaveJournal(journal);
    }
    EXPECT_EQ(openAsNextUser(), "");
    EXPECT_EQ(clientNames(), "ANDERSON=Anderson BAKER=Baker & Sons CHEN=Chen ");
    int error = 0;
    EXPECT_TRUE(os::matchFiles(company, "*.jnl", error).empty());
    // Back to the start for the next round.
    rename(baker, "Baker Ltd");
    removeLastClient();
  }
}

TEST_F(TransactionTest, ARecordAnotherUserChangedMeanwhileIsLeftAndNamed) {
  const int baker = addClient("BAKER", "Baker Ltd");
  rename(baker, "Baker Brothers");
  leaveJournal(renameAndAdd(baker));
  EXPECT_EQ(openAsNextUser(), "Record 1 of the Client table was changed by another user meanwhile; it was left as it is.\n");
  EXPECT_EQ(clientNames(), "BAKER=Baker Brothers CHEN=Chen ");
}

// A journal whose record another user holds is tried once per company open: its tables are
// refused with one box, opened again they are refused at once, and the next company open
// completes it once the record is free.
TEST_F(TransactionTest, ALeftJournalWhoseRecordAnotherUserHoldsIsTriedOncePerCompanyOpen) {
  const int baker = addClient("BAKER", "Baker Ltd");
  qn::TQnTable other("TblOther");
  ASSERT_TRUE(OpenClientTable(session, other));
  other.SetRecNo(baker);
  HeldByAnotherUser held(other);
  leaveJournal(renameAndAdd(baker));
  warnings.clear();
  int tries = 0;
  qn::StatusCallbacks counted;
  counted.progress = [&](const std::string& caption) -> std::unique_ptr<qn::ProgressWindow> {
    tries += caption == "Completing an interrupted client update...";
    return nullptr;
  };
  qn::SetStatusCallbacks(counted);
  for (int open = 0; open < 3; ++open) {
    qn::TQnTable clients("TblNextUser");
    EXPECT_FALSE(OpenClientTable(session, clients));
  }
  qn::TQnTable slips("TblSlip");
  EXPECT_TRUE(OpenSlipTable(session, slips)) << "a table the journal does not name";
  qn::SetStatusCallbacks({});
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(warnings, std::vector<std::string>{"The interrupted client update could not be completed: Record 1 of the "
                                               "Client table is in use by another user.  Until it is, the Client table "
                                               "cannot be used; when the other user is done with it, open the company "
                                               "again."});
  held.Release();
  qn::TQnTable clients("TblNextUser");
  EXPECT_FALSE(OpenClientTable(session, clients)) << "tried again before the company is opened again";
  RetryInterruptedWork();
  EXPECT_EQ(openAsNextUser(), "");
  EXPECT_EQ(clientNames(), "BAKER=Baker & Sons CHEN=Chen ");
}

// A journal the disk is too full to complete is one box for the whole company open, not one
// per table: its tables are refused, every other one opens.
TEST_F(TransactionTest, AJournalTheFullDiskKeepsFromCompletingIsOneBoxPerCompanyOpen) {
  const int baker = addClient("BAKER", "Baker Ltd");
  for (Table kind : CompanyTables()) {
    qn::TQnTable table("TblFirstOpen");
    ASSERT_TRUE(OpenCompanyTableNamed(session, table, Layout(kind).name)) << Layout(kind).name;
  }
  leaveJournal(renameAndAdd(baker));
  warnings.clear(), informations.clear();
  {
    const testing_support::FileSizeLimit full(fs::file_size(file("Client.dbf")));
    for (int open = 0; open < 2; ++open)
      for (Table kind : CompanyTables()) {
        qn::TQnTable table("TblNextUser");
        EXPECT_EQ(OpenCompanyTableNamed(session, table, Layout(kind).name), kind != Table::Client) << Layout(kind).name;
      }
  }
  EXPECT_EQ(informations, std::vector<std::string>{});
  ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
  EXPECT_TRUE(warnings[0].starts_with("The interrupted client update could not be completed: ")) << warnings[0];
  EXPECT_TRUE(warnings[0].ends_with("Until it is, the Client table cannot be used; free some disk space, then open the "
                                    "company again.")) << warnings[0];
  RetryInterruptedWork();
  EXPECT_EQ(openAsNextUser(), "");
  EXPECT_EQ(clientNames(), "BAKER=Baker & Sons CHEN=Chen ");
}

// A damaged journal is set aside, and the user is told what it was doing, which records it
// would have written (as far as its bytes still tell) and what to check.
TEST_F(TransactionTest, ADamagedJournalIsSetAsideNamingItsOperationAndItsRecords) {
  const int baker = addClient("BAKER", "Baker Ltd");
  std::vector<std::uint8_t> bytes = renameAndAdd(baker).Encode();
  const fs::path path = company / "Acme_0123456789abcdef.jnl", kept = company / "Acme_0123456789abcdef.damaged";
  struct Case {
    std::size_t damagedAt;  // from the end: the checksum, or the length of the operation's name
    std::string told;
  };
  const Case cases[] = {
      {1, "It would have written record 1 and 1 new record of the Client table: check them against the papers of the "
          "client update"},
      {bytes.size() - 16, "Which records it would have written cannot be read: check the records of the last "
                          "operation against its papers"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damagedAt);
    std::vector<std::uint8_t> damaged = bytes;
    damaged[damaged.size() - c.damagedAt] ^= 0x55;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    const std::string operation = c.damagedAt == 1 ? "client update" : "operation";
    EXPECT_EQ(openAsNextUser(), "The journal " + os::pathText(path) + " is damaged and was not applied: an interrupted " +
                                    operation + " may be left half done.  " + c.told +
                                    ", and do again whatever of it is missing.  The journal is kept as " +
                                    os::pathText(kept) + ".\n");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(clientNames(), "BAKER=Baker Ltd ");
  }
}

TEST_F(TransactionTest, AJournalWhoseWriterLivesIsLeftToItAndAnUnfinishedOneIsDropped) {
  const int baker = addClient("BAKER", "Baker Ltd");
  leaveJournal(renameAndAdd(baker));
  {
    os::File writer;
    ASSERT_EQ(writer.open(company / "Acme_0123456789abcdef.jnl", os::Access::ReadWrite, os::Share::Exclusive), 0);
    EXPECT_EQ(openAsNextUser(), "");
    EXPECT_EQ(clientNames(), "BAKER=Baker Ltd ");
  }
  // A journal never renamed to its own name was never whole: nothing of it is applied. Just
  // made, it may be a writer's that has not yet taken it; a minute old, its writer is gone.
  const fs::path unfinished = company / "Acme_0123456789abcdef.jtmp";
  fs::rename(company / "Acme_0123456789abcdef.jnl", unfinished);
  EXPECT_EQ(openAsNextUser(), "");
  EXPECT_EQ(clientNames(), "BAKER=Baker Ltd ");
  EXPECT_TRUE(fs::exists(unfinished));
  fs::last_write_time(unfinished, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  EXPECT_EQ(openAsNextUser(), "");
  EXPECT_EQ(clientNames(), "BAKER=Baker Ltd ");
  EXPECT_FALSE(fs::exists(unfinished));
}

// A program has only so many open tables (work areas), and its windows hold many: a table
// the transaction only appends to costs it one more, and a lock a second.
TEST_F(TransactionTest, ATableOnlyAppendedToCostsOneOpenTable) {
  const auto openTables = [] {
    return std::count_if(qn::WorkAreas.begin(), qn::WorkAreas.end(), [](const auto& area) { return area != nullptr; });
  };
  const int baker = addClient("BAKER", "Baker Ltd");
  qn::TQnTable clients("TblClient");
  ASSERT_TRUE(OpenClientTable(session, clients));
  const auto before = openTables();
  Transaction transaction(session, "client update");
  clients.Append();
  clients.FieldByName("NUMBER").SetAsString("CHEN");
  transaction.StageAppend(clients);
  EXPECT_EQ(openTables(), before + 1);
  clients.SetRecNo(baker);
  ASSERT_TRUE(transaction.Lock(clients, "waiting"));
  EXPECT_EQ(openTables(), before + 2);
  EXPECT_TRUE(transaction.Commit().empty());
  EXPECT_EQ(clientNames(), "BAKER=Baker Ltd CHEN= ");
}

TEST_F(TransactionTest, AStagedTransactionWritesNothingUntilItCommits) {
  const int baker = addClient("BAKER", "Baker Ltd");
  qn::TQnTable clients("TblClient");
  ASSERT_TRUE(OpenClientTable(session, clients));
  {
    Transaction transaction(session, "client update");
    clients.SetRecNo(baker);
    ASSERT_TRUE(transaction.Lock(clients, "waiting"));
    clients.Edit();
    clients.FieldByName("NAME").SetAsString("Baker & Sons");
    transaction.StageEdit(clients);
    clients.Append();
    clients.FieldByName("NUMBER").SetAsString("CHEN");
    transaction.StageAppend(clients);
    EXPECT_EQ(clientNames(), "BAKER=Baker Ltd ");
    // Locked for the transaction: another user waits.
    qn::TQnTable other("TblOther");
    ASSERT_TRUE(OpenClientTable(session, other));
    other.SetRecNo(baker);
    EXPECT_ANY_THROW(other.Edit());
    qn::ErrorCode = 0;
    EXPECT_TRUE(transaction.Commit().empty());
    other.Edit();
    other.Cancel();
  }
  EXPECT_EQ(clientNames(), "BAKER=Baker & Sons CHEN= ");
}

// Values staged without an edit: a change keeps only the fields that differ from the record
// as read under the lock, an append names every field. Nothing is written until the commit,
// which writes both, and a row that does not fit its table is refused.
TEST_F(TransactionTest, ValuesStagedWithoutAnEditAreWrittenByTheCommit) {
  const int baker = addClient("BAKER", "Baker Ltd");
  qn::TQnTable clients("TblClient");
  ASSERT_TRUE(OpenClientTable(session, clients));
  clients.First();
  Transaction transaction(session, "client update");
  ASSERT_TRUE(transaction.Lock(clients, baker, "waiting"));
  qn::TQnTable other("TblOther");
  ASSERT_TRUE(OpenClientTable(session, other));
  other.SetRecNo(baker);
  EXPECT_ANY_THROW(other.Edit()) << "locked without being read";
  qn::ErrorCode = 0;
  clients.SetRecNo(baker);
  transaction.StageReplace(clients, {{"NUMBER", FieldValue::Kind::Text, "BAKER", 0},
                                     {"NAME", FieldValue::Kind::Text, "Baker & Sons", 0}});
  std::vector<FieldValue> row;
  for (int i = 0; i < clients.FieldCount(); ++i)
    if (clients.Fields(i).Kind() == data::FieldKind::Data) row.push_back({clients.Fields(i).FieldName(), FieldValue::Kind::Null, {}, 0});
  for (FieldValue& value : row)
    if (value.field == "NUMBER" || value.field == "NAME") value = {value.field, FieldValue::Kind::Text, value.field == "NAME" ? "Chen" : "CHEN", 0};
  transaction.StageAppend(clients, row);
  row.pop_back();
  EXPECT_THROW(transaction.StageAppend(clients, row), TransactionRefused);
  ASSERT_EQ(transaction.Changes().records.size(), 2u);
  const RecordChange& renamed = transaction.Changes().records[0];
  EXPECT_EQ(renamed.record, baker);
  EXPECT_EQ(renamed.before, (std::vector<FieldValue>{{"NAME", FieldValue::Kind::Text, "Baker Ltd", 0}}));
  EXPECT_EQ(renamed.after, (std::vector<FieldValue>{{"NAME", FieldValue::Kind::Text, "Baker & Sons", 0}}));
  EXPECT_EQ(clientNames(), "BAKER=Baker Ltd ");
  EXPECT_TRUE(transaction.Commit().empty());
  EXPECT_EQ(clientNames(), "BAKER=Baker & Sons CHEN=Chen ");
  other.Edit();
  other.Cancel();
}

// A writer died inside its commit while this transaction held one of its records (it got the
// lock the moment the writer was gone): the completion writes that record through the
// transaction's table, under its lock, instead of waiting for it or opening another table
// (windows hold every other one), and a transaction that had read the record before the
// completion changed it is refused rather than overwriting it.
TEST_F(TransactionTest, AJournalMetWhileHoldingItsRecordIsCompletedUnderTheLock) {
  const int anderson = addClient("ANDERSON", "Anderson");
  const int baker = addClient("BAKER", "Baker Ltd");
  struct Case {
    int changed;  // the record the transaction renames
    std::string expected;
  };
  for (const Case& c : {Case{anderson, "ANDERSON=Anderson & Co BAKER=Baker & Sons CHEN=Chen "},
                        Case{baker, "ANDERSON=Anderson BAKER=Baker & Sons CHEN=Chen "}}) {
    SCOPED_TRACE(c.changed);
    qn::TQnTable clients("TblClient");
    ASSERT_TRUE(OpenClientTable(session, clients));
    Transaction transaction(session, "client update");
    for (const int record : {anderson, baker}) {
      clients.SetRecNo(record);
      ASSERT_TRUE(transaction.Lock(clients, "waiting"));
    }
    clients.SetRecNo(c.changed);
    clients.Edit();
    clients.FieldByName("NAME").SetAsString(Trim(clients.FieldByName("NAME").AsString()) + " & Co");
    transaction.StageEdit(clients);
    std::vector<std::unique_ptr<qn::TQnTable>> windows;
    for (bool opened = true; opened;) {
      windows.push_back(std::make_unique<qn::TQnTable>("TblWindow"));
      opened = OpenSetupTable(session, *windows.back());
    }
    warnings.clear(), informations.clear();
    leaveJournal(renameAndAdd(baker));
    if (c.changed == anderson) {
      EXPECT_TRUE(transaction.Commit().empty());
    } else {
      try {
        transaction.Commit();
        ADD_FAILURE() << "a change made on what a completion changed was committed";
      } catch (const TransactionRefused& refusal) {
        EXPECT_STREQ(refusal.what(), "The client update was not done: Record 2 of the Client table was changed by another "
                                     "user meanwhile.  Nothing was changed.");
      }
    }
    int error = 0;
    EXPECT_TRUE(os::matchFiles(company, "*.jnl", error).empty()) << "the commit completed the journal";
    EXPECT_EQ(warnings, std::vector<std::string>{});
    windows.clear();
    clients.Close();
    EXPECT_EQ(clientNames(), c.expected);
    // Back to the start for the next case.
    rename(anderson, "Anderson");
    rename(baker, "Baker Ltd");
    removeLastClient();
  }
}

// A company copied elsewhere with a journal left in it (its last rename could not be done)
// has the journal completed in its new folder, and the folder it came from is left alone.
TEST_F(TransactionTest, AJournalIsCompletedWhereItsCompanyNowIs) {
  const fs::path converted = company / "Acme_Conversion";
  fs::create_directories(converted);
  std::ofstream(converted / "Acme_List.txt") << "new";
  {
    Transaction transaction(session, "conversion");
    transaction.StageFile(company / "Acme_Notes.txt", "notes");
    transaction.StageRename(converted / "Acme_List.txt", company / "Archive" / "Acme_List.txt");
    EXPECT_THROW(transaction.Commit(), TransactionIncomplete);  // there is no Archive folder
  }
  const fs::path moved = dir.path() / "moved";
  fs::copy(company, moved, fs::copy_options::recursive);
  fs::create_directories(moved / "Archive");
  session.CompanyFolder = moved.string() + "/";
  EXPECT_EQ(openAsNextUser(), "");
  const auto text = [](const fs::path& path) {
    std::stringstream bytes;
    bytes << std::ifstream(path).rdbuf();
    return bytes.str();
  };
  EXPECT_EQ(text(moved / "Archive" / "Acme_List.txt"), "new");
  EXPECT_EQ(text(moved / "Acme_Notes.txt"), "notes");
  int error = 0;
  EXPECT_TRUE(os::matchFiles(moved, "*.jnl", error).empty());
  EXPECT_TRUE(fs::exists(converted / "Acme_List.txt"));
  EXPECT_FALSE(fs::exists(company / "Archive"));
}

}  // namespace
}  // namespace company

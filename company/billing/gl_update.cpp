#include "company/billing/gl_update.h"

#include <filesystem>
#include <map>
#include <tuple>

#include "company/catalogue.h"
#include "company/file_copy.h"
#include "company/helpers.h"
#include "company/number_search.h"
#include "company/table_files.h"
#include "company/transaction.h"
#include "engine/storage/runtime.h"
#include "engine/storage/sync_batch.h"
#include "platform/os/errors.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"

namespace company::billing {
namespace {

constexpr int kPosted = 1, kTaken = 2;

data::Currency money(qn::TQnTable& table, const char* field) {
  return table.FieldByName(field).AsCurrency().RoundedToCents();
}
std::string text(qn::TQnTable& table, const char* field) { return Trim(table.FieldByName(field).AsString()); }
long number(qn::TQnTable& table, const char* field) { return table.FieldByName(field).AsInteger(); }

// True when another open, in this program or another, holds the table's file.
bool heldByAnyone(const std::string& dbfPath) {
  os::File probe;
  const int rc = probe.open(os::findExisting(dbfPath), os::Access::ReadOnly, os::Share::DenyNone);
  return rc == os::kSharingViolation || (rc == 0 && probe.heldByOthers());
}

// Opened alone, or not at all: nobody else, in this program or another, may have it open.
bool openAlone(qn::TQnTable& table, const std::string& folder, const std::string& fileName) {
  table.Close();
  table.TableLanguage = qn::TQnTableLanguage::tlAnsi;
  table.HideDeletedRecs = true;
  table.SetTable(folder, fileName);
  table.SetExclusive(true);
  try {
    table.Open();
    return true;
  } catch (const std::exception&) {
    table.Close();
    qn::ErrorCode = 0;
    return false;
  }
}

}  // namespace

std::string GlExclusiveMessage(const std::string& application) {
  return "Unable to gain exclusive access to the necessary files.  Please close all " + application +
         " screens currently open and make sure all users are currently logged out of " + application +
         " before performing this option.";
}

GlUpdate::GlUpdate(const Session& session) : session_(session) {}

GlUpdate::~GlUpdate() {
  closeAll();
  if (!workCopy_) return;
  RemoveTableFiles(workCopyBase() + ".dbf");
}

void GlUpdate::closeAll() {
  for (qn::TQnTable* table :
       {&tblInvoice_, &tblPaymentH_, &tblPaymentD_, &tblFund_, &tblSlip_, &tblActivity_, &tblActivityWk_})
    table->Close();
}

std::string GlUpdate::workCopyBase() const { return (session_.CompanyFolder / (session_.CompanyPrefix + "_ActivityWk")).string(); }

std::filesystem::path GlUpdate::EntryFilePath() const { return session_.InstalledFolder / "glentry.txt"; }

bool GlUpdate::ReadSetup() {
  qn::TQnTable setup("TblSetup");
  if (!OpenSetupTable(session_, setup)) return false;
  setup.First();
  basis_ = GlBasisOf(setup.FieldByName("ACCTGTYPE").AsInteger());
  accounts_ = {text(setup, "GLAR"), text(setup, "GLCASH"), text(setup, "GLPREPAY"), text(setup, "GLSALESTAX"),
               text(setup, "GLADJUST")};
  setup.Close();
  return true;
}

GlAccess GlUpdate::OpenAlone() {
  using Opener = bool (*)(const Session&, qn::TQnTable&);
  const std::tuple<qn::TQnTable*, const char*, Opener> tables[] = {
      {&tblInvoice_, "Invoice", OpenInvoiceTable}, {&tblPaymentH_, "PaymentH", OpenPaymentHTable},
      {&tblPaymentD_, "PaymentD", OpenPaymentDTable}, {&tblFund_, "Fund", OpenFundTable},
      {&tblSlip_, "Slip", OpenSlipTable},         {&tblActivity_, "Activity", OpenActivityTable}};
  // A table held elsewhere is refused at once: the catalogue's open would first wait for its
  // holders to let a missing index be re-created, and another window of this program never
  // does while the user waits here.
  for (const auto& [table, name, open] : tables)
    if (heldByAnyone(session_.CompanyFolder / (session_.CompanyPrefix + "_" + name + ".dbf"))) return GlAccess::InUse;
  // The catalogue's open first: it re-creates a missing index and refuses a table that is
  // not of its layout, either of which would fail the run half way.
  for (const auto& [table, name, open] : tables) {
    const bool usable = open(session_, *table);
    table->Close();
    if (!usable) return GlAccess::Unusable;
  }
  for (const auto& [table, name, open] : tables)
    if (!openAlone(*table, session_.CompanyFolder.string(), session_.CompanyPrefix + "_" + name + ".dbf")) {
      closeAll();
      return GlAccess::InUse;
    }
  // Held only to prove nobody uses it: the run sums into the work copy.
  tblActivity_.Close();
  try {
    tblInvoice_.SetIndexName("INV_NUMBER");
    tblPaymentH_.SetIndexName("PMT_UNIQUE");
    tblPaymentD_.SetIndexName("UNIQUE");
    tblSlip_.SetIndexName("SL_INVOICE");
  } catch (const std::exception&) {
    // An index lost between the two opens.
    qn::ErrorCode = 0;
    closeAll();
    return GlAccess::Unusable;
  }
  return GlAccess::Held;
}

bool GlUpdate::MakeWorkCopy() {
  const std::string source = (session_.CompanyFolder / (session_.CompanyPrefix + "_Activity")).string();
  try {
    workCopy_ = true;
    // An index left by an earlier copy would not match the new records.
    if (RemoveTableFiles(workCopyBase() + ".dbf").outcome != TableRemoval::Removed) return false;
    CopyFileContents(os::findExisting(source + ".dbf"), workCopyBase() + ".dbf");
    CopyFileContents(os::findExisting(source + ".dbt"), workCopyBase() + ".dbt");
    if (!OpenActivityWkTable(session_, tblActivityWk_)) return false;
    tblActivityWk_.SetIndexName("ACTIVITY");
    for (tblActivityWk_.First(); !tblActivityWk_.Eof(); tblActivityWk_.Next()) {
      tblActivityWk_.Edit();
      tblActivityWk_.FieldByName("ACTMISC8").SetAsInteger(0);
      tblActivityWk_.FieldByName("ACTMISC9").SetAsInteger(0);
      tblActivityWk_.Post();
    }
    return true;
  } catch (const std::exception&) {
    qn::ErrorCode = 0;
    tblActivityWk_.Close();
    return false;
  }
}

void GlUpdate::take(qn::TQnTable& table, std::vector<int>& records) {
  records.push_back(table.RecNo());
  if (table.FieldByName("POSTEDSTAT").AsInteger() == kTaken) return;
  table.Edit();
  table.FieldByName("POSTEDSTAT").SetAsInteger(kTaken);
  table.Post();
}

std::vector<GlSlip> GlUpdate::slipsOf(long invoice) {
  std::vector<GlSlip> slips;
  // Found once for the walk: a look-up by name compares every field's name.
  const data::Field &activity = tblSlip_.FieldByName("SL_ACT"), &total = tblSlip_.FieldByName("SL_TOTAL");
  ForEachWithNumber(tblSlip_, "SL_INVOICE", invoice, "invoice",
                    [&] { slips.push_back({Trim(activity.AsString()), total.AsCurrency().RoundedToCents()}); });
  return slips;
}

GlInvoice GlUpdate::readInvoice() {
  const long n = number(tblInvoice_, "INV_NUMBER");
  return {n,
          tblInvoice_.FieldByName("INV_DATE").AsDateTime(),
          text(tblInvoice_, "INV_CLIENT"),
          money(tblInvoice_, "INV_OTOTAL"),
          money(tblInvoice_, "INV_TAXAMT"),
          slipsOf(n)};
}

GlJournal GlUpdate::Calculate(const GlDetailSink& detail) {
  // The marks of the records taken and the work copy's sums are synced by nobody: a record
  // left at 2 or not is taken again by the next update alike, and the finalize syncs the
  // tables it marks posted.
  const qn::SyncBatch unsynced;
  invoices_.clear();
  payments_.clear();
  deposits_.clear();
  std::vector<GlActivity> activities;
  for (tblActivityWk_.First(); !tblActivityWk_.Eof(); tblActivityWk_.Next())
    activities.push_back({text(tblActivityWk_, "ACTIVITY"), text(tblActivityWk_, "ACTGLACCT")});
  GlJournalBuilder builder(basis_, accounts_, std::move(activities));
  const auto hand = [&detail](const GlTransaction& t) {
    if (detail) detail(t);
  };

  // Every record is tested: its status field is found once for each table's walk.
  const auto pending = [](const data::Field& status) { return status.AsInteger() != kPosted; };
  const data::Field& invoiceStatus = tblInvoice_.FieldByName("POSTEDSTAT");
  if (basis_ == GlBasis::Accrual)
    for (tblInvoice_.First(); !tblInvoice_.Eof(); tblInvoice_.Next())
      if (pending(invoiceStatus)) {
        take(tblInvoice_, invoices_);
        hand(builder.Invoice(readInvoice()));
      }

  const data::Field& paymentStatus = tblPaymentH_.FieldByName("POSTEDSTAT");
  for (tblPaymentH_.First(); !tblPaymentH_.Eof(); tblPaymentH_.Next()) {
    if (!pending(paymentStatus)) continue;
    take(tblPaymentH_, payments_);
    GlPayment pmt{text(tblPaymentH_, "PMT_CHECK"), text(tblPaymentH_, "PMT_CLIENT"),
                  tblPaymentH_.FieldByName("PMT_DATE").AsDateTime(), money(tblPaymentH_, "PMT_AMOUNT"),
                  money(tblPaymentH_, "PMT_FUND"), money(tblPaymentH_, "PMT_ADJ"), {}};
    const long unique = number(tblPaymentH_, "PMT_UNIQUE");
    ForEachWithNumber(tblPaymentD_, "UNIQUE", unique, "payment", [&] {
      pmt.applied.push_back({number(tblPaymentD_, "INVNUM"), money(tblPaymentD_, "AMTPOSTED")});
    });
    std::map<long, GlInvoice> paid;
    if (basis_ == GlBasis::Cash)
      for (const GlApplication& applied : pmt.applied)
        if (!paid.contains(applied.invoice) && FindNumber(tblInvoice_, "INV_NUMBER", applied.invoice, "invoice"))
          paid.emplace(applied.invoice, readInvoice());
    hand(builder.Payment(pmt, paid));
  }

  const data::Field& depositStatus = tblFund_.FieldByName("POSTEDSTAT");
  for (tblFund_.First(); !tblFund_.Eof(); tblFund_.Next())
    if (pending(depositStatus)) {
      take(tblFund_, deposits_);
      hand(builder.Deposit({text(tblFund_, "DESC"), text(tblFund_, "CLIENT"), tblFund_.FieldByName("DATE").AsDateTime(),
                            money(tblFund_, "AMOUNT")}));
    }

  GlJournal journal = builder.Finish();
  for (tblActivityWk_.First(); !tblActivityWk_.Eof(); tblActivityWk_.Next()) {
    const auto amount = journal.activityAmounts.find(text(tblActivityWk_, "ACTIVITY"));
    if (amount == journal.activityAmounts.end() || amount->second == data::Currency()) continue;
    tblActivityWk_.Edit();
    tblActivityWk_.FieldByName("ACTMISC8").SetAsCurrency(amount->second);
    tblActivityWk_.Post();
  }
  return journal;
}

std::filesystem::path GlUpdate::Finalize(const GlJournal& journal, const std::function<void()>& advance) {
  // Nothing taken, nothing to post: the last journal's file stays for the ledger to import.
  if (TakenCount() == 0) return {};
  const std::filesystem::path path = EntryFilePath();
  Transaction transaction(session_, "G/L update");
  transaction.StageFile(path, GlEntryFileText(journal));
  for (const auto& [table, records] :
       {Taken{&tblInvoice_, invoices_}, Taken{&tblFund_, deposits_}, Taken{&tblPaymentH_, payments_}})
    for (int record : records) {
      table->SetRecNo(record);
      table->Edit();
      table->FieldByName("POSTEDSTAT").SetAsInteger(kPosted);
      transaction.StageEdit(*table);
      if (advance) advance();
    }
  transaction.Commit();
  invoices_.clear();
  payments_.clear();
  deposits_.clear();
  return path;
}

}  // namespace company::billing

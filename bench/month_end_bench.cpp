// The month end of the large company (10 000 clients, 1 000 000 slips), step by step as the
// windows run it, on a copy of the company and of the installed folder: invoice pass 1 for
// every client, the invoices through "Professional Invoice on Blank Paper" to a report file,
// the finalize (labels queued), the statements of every client to a report file, the G/L
// update (its journal and report, then glentry.txt), and the payroll export of last month.
// Then the floor: the same invoice run as SQL in SQLite (write-ahead log, synchronous=FULL),
// one durable transaction, on the company's data as it was before the month end.
//
// Each step prints its wall and CPU time, the process's resident memory as it starts and its
// peak during the step (the kernel's high-water mark, reset before the step, after the heap has
// given back what the steps before freed). Each step is bracketed by two access() calls on
// "/corrindel-month-end/<step>/on" and ".../off", which bench/month_end.sh uses to count the
// syncs of each step under strace. Write the company first:
//   cmake --build <dir> --target large_company shipped_data month_end_bench
//   <dir>/bench/month_end_bench [--clients N] [--company FOLDER] [--keep FOLDER] [--no-sqlite]
//       [--order CODE] [--summarize] [--per-project]
// --clients limits the invoice run and the statements to the first N clients; --company takes
// another company written by `make_data --large FOLDER CLIENTS`; --keep leaves the worked copy
// in FOLDER (company in FOLDER/company, installed folder in FOLDER/installed). --order (the
// detail order's code, 2 unless given), --summarize and --per-project set the invoice run's
// criteria as the window's choices do.
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "billing/gl_report.h"
#include "billing/invoice_data_module.h"
#include "billing/statement_data.h"
#include "company/billing/gl_update.h"
#include "company/billing/invoice_finalize.h"
#include "company/billing/invoice_generator.h"
#include "company/billing/invoice_work_tables.h"
#include "company/billing/payroll.h"
#include "company/catalogue.h"
#include "company/counters.h"
#include "company/helpers.h"
#include "engine/storage/runtime.h"
#include "platform/data/field.h"
#include "report/engine.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"

namespace {

namespace fs = std::filesystem;
namespace cb = company::billing;

// These are the command-line choices. The defaults run every client of the built large company and
// include the SQLite floor.
struct Options {
  int clients = 0;  // 0: every client
  fs::path company = CORRINDEL_LARGE_COMPANY;
  // When this is empty, the run works in a scratch folder that main removes afterwards.
  fs::path keep;
  bool sqlite = true;
  int order = 2;
  bool summarize = false, perProject = false;
};

// This returns the user plus system CPU seconds of the whole process so far; step subtracts two
// readings.
double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // tv_usec counts microseconds, hence the division by 1e6.
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The result of access is discarded; only the system call itself matters.
void mark(const std::string& step, const char* what) {
  ::access(("/corrindel-month-end/" + step + "/" + what).c_str(), F_OK);
}

// Wall and CPU times add up across steps, while peak keeps the largest single-step peak.
struct Totals {
  double wall = 0, cpu = 0, peak = 0;
};

// Runs one step, printing its figures; a step that throws ends the program.
void step(const std::string& name, Totals& totals, const std::function<std::string()>& work) {
  ::malloc_trim(0);
  // On Linux, writing 5 to clear_refs resets VmHWM to the current resident size, so the peak read
  // after work() belongs to this step.
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = bench::ResidentMegabytes("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  const double cpu = cpuSeconds();
  // The markers bracket only work(), not the reads of memory and time around it.
  mark(name, "on");
  const std::string note = work();
  mark(name, "off");
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double used = cpuSeconds() - cpu;
  // This is the high-water mark since the reset above, so it is never below `before`.
  const double peak = bench::ResidentMegabytes("VmHWM:");
  std::printf("| %s | %.1f | %.1f | %.0f | %.0f | %s |\n", name.c_str(), wall, used, before, peak, note.c_str());
  // Flushing shows each row as its step ends, even if a later step throws and ends the program.
  std::fflush(stdout);
  totals.wall += wall;
  totals.cpu += used;
  totals.peak = std::max(totals.peak, peak);
}

// ---- SQLite: the same invoice run as SQL --------------------------------------------------

void exec(sqlite3* db, const std::string& sql) {
  // SQLite allocates the error message itself, so it is copied into a string and released with
  // sqlite3_free before throwing. Only the first 60 characters of the SQL are quoted in the
  // exception.
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error ? error : "unknown";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + text + " in " + sql.substr(0, 60));
  }
}

std::int64_t money(data::Field& field) { return field.AsCurrency().Units(); }

// Copies every row of `table` into the SQLite table `into` through `insert` (one `?` per
// column of `columns`: fields read as text, day numbers or money in ten-thousandths).
void load(sqlite3* db, qn::TQnTable& table, const std::string& into, const std::vector<std::string>& columns) {
  // For three columns this builds "INSERT INTO x VALUES (?,?,?"; the closing parenthesis is added
  // at prepare.
  std::string sql = "INSERT INTO " + into + " VALUES (";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += i ? ",?" : "?";
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &insert, nullptr);
  // With no index name set, the walk is in record order.
  table.SetIndexName("");
  const auto run = table.HoldReads();
  for (table.First(); !table.Eof(); table.Next()) {
    int n = 0;
    for (const std::string& column : columns) {
      // Each column spec is a type letter, a colon and the field name, so "M:SL_HOURS" reads the
      // field SL_HOURS.
      data::Field& field = table.FieldByName(column.substr(2));
      ++n;
      // The letter chooses the binding: T binds trimmed text, D the day number, M the money units,
      // and anything else (the N columns) the float truncated to an integer.
      switch (column[0]) {
        case 'T': {
          const std::string text = company::Trim(field.AsString());
          // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because `text` is
          // destroyed at the end of the case.
          sqlite3_bind_text(insert, n, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
          break;
        }
        case 'D': sqlite3_bind_int64(insert, n, static_cast<std::int64_t>(field.AsDateTime())); break;
        case 'M': sqlite3_bind_int64(insert, n, money(field)); break;
        default: sqlite3_bind_int64(insert, n, static_cast<std::int64_t>(field.AsFloat())); break;
      }
    }
    sqlite3_step(insert);
    // Reset lets the same statement run for the next row; every placeholder is bound again on each
    // row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

// The order must match slipShape, since the INSERT has no column list. The archived slips use the
// same list.
const std::vector<std::string> kSlipColumns = {"N:SL_NUMBER", "T:SL_CLIENT", "T:SL_PROJECT", "T:SL_ACT",
                                               "T:SL_EMPLOY", "D:SL_DATEBEG", "M:SL_HOURS",  "M:SL_RATE",
                                               "M:SL_TOTAL",  "M:SL_EXPAMT",  "T:SL_TAXABLE", "N:SL_STATUS",
                                               "N:SL_INVOICE", "T:SL_DESCCLN"};
const std::vector<std::string> kInvoiceColumns = {"T:INV_CLIENT", "N:INV_NUMBER", "D:INV_DATE",   "M:INV_OTOTAL",
                                                  "M:INV_UTOTAL", "M:INV_TAXAMT", "M:INV_TAXRAT", "D:INV_DUE",
                                                  "T:INV_PROJ"};

// The company's tables as SQLite tables with the same indexes (the slip's eleven tags among
// them), loaded in one transaction before the month end changes them.
std::string loadSqlite(const company::Session& session, const fs::path& file) {
  // Removing an old database together with its WAL and shared-memory files lets the CREATE TABLE
  // statements below succeed on a rerun.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // WAL mode is stored in the database file, so sqliteInvoiceRun only has to set synchronous and
  // the cache.
  exec(db, "PRAGMA journal_mode=WAL");
  exec(db, "PRAGMA synchronous=FULL");
  // A negative cache_size is in KiB: 17408 KiB is 17 MiB.
  exec(db, "PRAGMA cache_size=-17408");
  const std::string slipShape =
      "(sl_number, sl_client, sl_project, sl_act, sl_employ, sl_datebeg, sl_hours, sl_rate, sl_total, sl_expamt, "
      "sl_taxable, sl_status, sl_invoice, sl_desccln)";
  const std::string invoiceShape =
      "(inv_client, inv_number, inv_date, inv_ototal, inv_utotal, inv_taxamt, inv_taxrat, inv_due, inv_proj)";
  exec(db, "CREATE TABLE slip " + slipShape);
  exec(db, "CREATE TABLE archived " + slipShape);
  exec(db, "CREATE TABLE invoice " + invoiceShape);
  exec(db, "CREATE TABLE archiveh " + invoiceShape);
  exec(db, "CREATE TABLE client (number, cycle, active, terms)");
  exec(db, "CREATE TABLE activity (activity, taxrate, desc)");
  exec(db, "CREATE TABLE project (pj_client, pj_code, pj_desc, pj_tothour, pj_totchg, pj_startdt)");
  exec(db, "CREATE TABLE track (nextinv)");
  exec(db, "CREATE TABLE labels (client)");
  // All tables and indexes are written in this one transaction.
  exec(db, "BEGIN");
  qn::TQnTable slips("TblSlip"), invoices("TblInvoice"), archiveH("TblArchiveH"), archiveD("TblArchiveD"),
      clients("TblClient"), activities("TblActivity"), projects("TblProject"), track("TblTrack");
  // All eight tables must open, or the load stops before any row is copied.
  if (!company::OpenSlipTable(session, slips) || !company::OpenInvoiceTable(session, invoices) ||
      !company::OpenArchiveHTable(session, archiveH) || !company::OpenArchiveDTable(session, archiveD) ||
      !company::OpenClientTable(session, clients) || !company::OpenActivityTable(session, activities) ||
      !company::OpenProjectTable(session, projects) || !company::OpenTrackTable(session, track))
    throw std::runtime_error("the company's tables do not open");
  load(db, slips, "slip", kSlipColumns);
  load(db, archiveD, "archived", kSlipColumns);
  load(db, invoices, "invoice", kInvoiceColumns);
  load(db, archiveH, "archiveh", kInvoiceColumns);
  load(db, clients, "client", {"T:NUMBER", "N:CYCLE", "T:ACTIVE", "T:TERMS"});
  load(db, activities, "activity", {"T:ACTIVITY", "M:TAXRATE", "T:DESC"});
  load(db, projects, "project", {"T:PJ_CLIENT", "T:PJ_CODE", "T:PJ_DESC", "M:PJ_TOTHOUR", "M:PJ_TOTCHG", "D:PJ_STARTDT"});
  load(db, track, "track", {"N:NEXTINV"});
  // The indexes are created after the rows are in, so each one is built once instead of being kept
  // up to date row by row.
  for (const char* index :
       {"slip (sl_client)", "slip (sl_invoice)", "slip (sl_number)", "slip (sl_client, sl_project, sl_act)",
        "slip (sl_client, sl_project)", "slip (sl_client, sl_act)", "slip (sl_act)", "slip (sl_client, sl_datebeg)",
        "slip (sl_client, sl_status)", "slip (sl_employ)", "slip (sl_client, sl_project, sl_datebeg)",
        "archived (sl_client)", "archived (sl_invoice)", "archived (sl_number)", "invoice (inv_client)",
        "invoice (inv_number)", "invoice (inv_client, inv_date)", "archiveh (inv_client)", "archiveh (inv_number)",
        "archiveh (inv_client, inv_date)", "client (number)", "activity (activity)", "project (pj_client, pj_code)"}) {
    // The static counter names the 23 indexes i1 to i23 on the first call.
    static int n = 0;
    exec(db, "CREATE INDEX i" + std::to_string(++n) + " ON " + index);
  }
  exec(db, "COMMIT");
  sqlite3_close(db);
  return file.string();
}

// Pass 1 (every active client of cycles 1-10 with ready slips: one invoice, one line per
// ready slip of the date range, tax by the activity's rate) into temporary tables, then the
// finalize: slips billed, projects' totals raised, invoices added and archived with their
// lines, the counter raised and the clients queued for labels; one transaction.
std::string sqliteInvoiceRun(const std::string& file, data::TDateTime today, int clients) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // The database was left in WAL mode by loadSqlite, so only the durability and cache settings are
  // set here.
  exec(db, "PRAGMA synchronous=FULL");
  exec(db, "PRAGMA cache_size=-17408");
  const std::string day = std::to_string(static_cast<std::int64_t>(today));
  // This is the same date range the generator uses (RangeBegin and RangeEnd with 0), applied to
  // sl_datebeg.
  const std::string range = "sl_datebeg BETWEEN " + std::to_string(static_cast<std::int64_t>(cb::RangeBegin(0, today))) +
                            " AND " + std::to_string(static_cast<std::int64_t>(cb::RangeEnd(0, today)));
  // The LIMIT applies to the client list before the filters, so, like --clients, it covers the
  // first N clients by number, not the first N invoiced clients.
  const std::string limit = clients > 0 ? " LIMIT " + std::to_string(clients) : "";
  // IMMEDIATE takes the write lock at once; everything up to COMMIT is a single transaction.
  exec(db, "BEGIN IMMEDIATE");
  // Invoice numbers run from nextinv in client-number order: with nextinv 500, the chosen clients
  // get 500, 501 and so on. A client qualifies when active, in cycles 1-10, with a ready slip
  // (status 2) in the range, and with a nonzero sum over all its ready slips.
  exec(db, "CREATE TEMP TABLE run AS SELECT number AS client, (SELECT nextinv FROM track) - 1 + ROW_NUMBER() OVER "
           "(ORDER BY number) AS invoice, terms FROM (SELECT * FROM client ORDER BY number" + limit + ") c "
           "WHERE active = 'Y' AND cycle BETWEEN 1 AND 10 AND EXISTS (SELECT 1 FROM slip WHERE sl_client = c.number "
           "AND sl_status = 2 AND " + range + ") AND (SELECT SUM(sl_total) FROM slip WHERE sl_client = c.number AND "
           "sl_status = 2) NOT BETWEEN 0 AND 0");
  // Tax is rounded to a whole cent: a total of 1000.00 (10 000 000) at rate 5.5 (55 000) gives 550
  // 000 + 50, divided by 100 and multiplied by 100 with integer division, which is 550 000, or
  // 55.00. A blank slip description takes the activity's.
  exec(db, "CREATE TEMP TABLE line AS SELECT s.rowid AS slip, r.invoice, s.sl_number, s.sl_client, s.sl_project, "
           "s.sl_act, s.sl_employ, s.sl_datebeg, s.sl_hours, s.sl_rate, s.sl_total, s.sl_expamt, s.sl_taxable, "
           "CASE WHEN s.sl_desccln <> '' THEN s.sl_desccln ELSE a.desc END AS sl_desccln, CASE WHEN s.sl_taxable IN "
           "('T', 'Y') AND a.taxrate IS NOT NULL THEN (s.sl_total * a.taxrate / 1000000 + 50) / 100 * 100 ELSE 0 END "
           "AS tax FROM run r JOIN slip s ON s.sl_client = r.client LEFT JOIN activity a ON a.activity = "
           "upper(s.sl_act) WHERE s.sl_status = 2 AND " + range);
  // These temporary indexes serve the slip, invoice and project lookups of the updates that
  // follow.
  exec(db, "CREATE INDEX temp.line_slip ON line (slip)");
  exec(db, "CREATE INDEX temp.line_invoice ON line (invoice)");
  exec(db, "CREATE INDEX temp.line_project ON line (sl_client, sl_project)");
  // One row per invoice: ototal is the lines plus tax, and utotal is the sum of the client's
  // earlier invoices' utotal.
  exec(db, "CREATE TEMP TABLE inv AS SELECT r.client, r.invoice, SUM(l.sl_total + l.tax) AS ototal, "
           "(SELECT SUM(inv_utotal) FROM invoice WHERE inv_client = r.client) AS utotal, SUM(l.tax) AS tax FROM run r "
           "JOIN line l ON l.invoice = r.invoice GROUP BY r.invoice");
  // Each billed slip gets status 9 and its invoice number, matched through the rowid saved in
  // `line`.
  exec(db, "UPDATE slip SET sl_status = 9, sl_invoice = (SELECT invoice FROM line WHERE line.slip = slip.rowid) "
           "WHERE rowid IN (SELECT slip FROM line)");
  // Only projects with lines change; each one gains the hours and totals of its lines.
  exec(db, "UPDATE project SET pj_tothour = pj_tothour + (SELECT SUM(sl_hours) FROM line WHERE sl_client = pj_client "
           "AND sl_project = pj_code), pj_totchg = pj_totchg + (SELECT SUM(sl_total) FROM line WHERE sl_client = "
           "pj_client AND sl_project = pj_code) WHERE (pj_client, pj_code) IN (SELECT sl_client, sl_project FROM line)");
  // The invoice table gets ototal as its utotal, while the archive gets the utotal computed in
  // `inv`. Both get tax rate 0, date and due date today, and an empty project.
  for (const char* table : {"invoice", "archiveh"})
    exec(db, std::string("INSERT INTO ") + table + " SELECT client, invoice, " + day + ", ototal, " +
                 (std::strcmp(table, "invoice") == 0 ? "ototal" : "utotal") + ", tax, 0, " + day + ", '' FROM inv");
  // The archived lines keep status 2 and carry their invoice number.
  exec(db, "INSERT INTO archived SELECT sl_number, sl_client, sl_project, sl_act, sl_employ, sl_datebeg, sl_hours, "
           "sl_rate, sl_total, sl_expamt, sl_taxable, 2, invoice, sl_desccln FROM line");
  // The counter becomes one past the highest invoice made, and is left alone when no invoice was
  // made.
  exec(db, "UPDATE track SET nextinv = (SELECT MAX(invoice) + 1 FROM inv) WHERE EXISTS (SELECT 1 FROM inv)");
  exec(db, "INSERT INTO labels SELECT client FROM inv");
  sqlite3_stmt* count = nullptr;
  // The counts are read inside the open transaction, before COMMIT.
  sqlite3_prepare_v2(db, "SELECT (SELECT COUNT(*) FROM inv), (SELECT COUNT(*) FROM line)", -1, &count, nullptr);
  sqlite3_step(count);
  const std::string made = std::to_string(sqlite3_column_int(count, 0)) + " invoices, " +
                           std::to_string(sqlite3_column_int(count, 1)) + " slips";
  sqlite3_finalize(count);
  exec(db, "COMMIT");
  sqlite3_close(db);
  return made;
}

// ---- the month end ------------------------------------------------------------------------

void copyFolder(const fs::path& from, const fs::path& to) {
  // Removing the target first means a --keep folder from an earlier run is replaced, not merged.
  // The parent is created because fs::copy does not create it.
  fs::remove_all(to);
  fs::create_directories(to.parent_path());
  fs::copy(from, to, fs::copy_options::recursive);
}

// The steps depend on their order: pass 1 fills `ids` and `next`, the printing and the finalize
// use its work tables, and the G/L report fills the journal that the G/L finalize writes.
int run(const Options& options) {
  const fs::path scratch = options.keep.empty() ? bench::ScratchFolder("month-end") : options.keep;
  copyFolder(options.company, scratch / "company");
  // The forms are read from this copy of the installed folder.
  copyFolder(CORRINDEL_DATA_DIR, scratch / "installed");
  company::Session session;
  session.CompanyFolder = scratch / "company";
  session.CompanyPrefix = "LargeCompany";
  session.CurrentCompanyName = "Large Company";
  session.InstalledFolder = scratch / "installed";
  session.CurrentUserID = "000";
  session.Terms = {"Client", "Clients", "Activity", "Activities", "Project", "Projects", "Timekeeper", "Timekeepers"};
  // One date serves every step and the SQLite floor.
  const data::TDateTime today = company::CurrentDate();
  const fs::path installed = scratch / "installed";

  std::string sqliteFile;
  // SQLite is loaded before any step changes the copied company; the time is printed but not added
  // to the totals.
  if (options.sqlite) {
    const auto start = std::chrono::steady_clock::now();
    sqliteFile = loadSqlite(session, scratch / "company.sqlite");
    std::printf("SQLite loaded in %.0f s (not counted)\n\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }

  std::printf("| step | wall s | CPU s | MB at start | peak MB | made |\n|---|---|---|---|---|---|\n");
  Totals totals;
  std::vector<std::string> ids;
  {
    // The work tables and generator live only through the finalize and are destroyed before the
    // statements run.
    cb::InvoiceWorkTables work(session);
    cb::InvoiceGenerator generator(session);
    cb::InvoiceCriteria criteria;
    long next = 0;
    step("invoice pass 1", totals, [&] {
      if (work.Prepare() != cb::InvoiceWorkTables::Outcome::Ready || !generator.OpenTables())
        throw std::runtime_error("the invoice tables do not open: " + work.error());
      ids = generator.ClientIds();
      criteria.beginClient = ids.front();
      // With --clients 100 and 10 000 ids this is ids[99]; with 0, or a number above the count, it
      // is the last id.
      criteria.endClient = ids[options.clients > 0 ? std::min<std::size_t>(ids.size(), options.clients) - 1 : ids.size() - 1];
      criteria.today = today;
      criteria.beginDate = cb::RangeBegin(0, today);
      criteria.endDate = cb::RangeEnd(0, today);
      criteria.detailOrderCode = options.order;
      criteria.summarize = options.summarize;
      criteria.invoicePerProject = options.perProject;
      qn::TQnTable track("TblTrack");
      if (!company::OpenTrackTable(session, track)) throw std::runtime_error("Track does not open");
      // The first invoice number is read from Track, and the table is closed before pass 1 starts.
      const long first = company::ReadCounters(track).nextInvoice;
      track.Close();
      next = generator.Pass1(criteria, first, work);
      return std::to_string(generator.InvoiceCount()) + " invoices, " + std::to_string(generator.PrintedSlipCount()) +
             " slips";
    });
    step("invoices to the report file", totals, [&] {
      const fs::path form = installed / "Forms" / "Professional Invoice on Blank Paper.inv";
      // The module reads the work tables that pass 1 filled.
      billing::TDMPrintInvoices module(session, work.invoices(), work.slips());
      if (!module.OpenTables()) throw std::runtime_error("the invoice form's tables do not open");
      report::forms::FormRunner runner(report::forms::ReadFormFile(form), form);
      module.AddTo(runner);
      for (const auto& [name, value] : billing::TDMPrintInvoices::Parameters(session, false, 0, 0, today))
        runner.SetParameter(name, value);
      return std::to_string(runner.RunToReportFile(scratch / "invoices.rpt")) + " pages";
    });
    step("finalize", totals, [&] {
      const cb::FinalizeResult result = cb::FinalizeInvoices(session, generator, work, next, true);
      if (!result.finalized || !result.problems.empty()) throw std::runtime_error("the run was not wholly finalized");
      return "invoices " + std::to_string(result.firstInvoice) + " to " + std::to_string(result.lastInvoice);
    });
  }
  // This reuses the `ids` that pass 1 read, with the same last client.
  step("statements to the report file", totals, [&] {
    const fs::path form = installed / "Forms" / "Statement on Blank Paper.stm";
    billing::TDMStatement module(session, today);
    if (!module.OpenTables(false)) throw std::runtime_error("the statement's tables do not open");
    cb::ClientCriteria chosen;
    chosen.firstId = ids.front();
    chosen.lastId = ids[options.clients > 0 ? std::min<std::size_t>(ids.size(), options.clients) - 1 : ids.size() - 1];
    module.StartRun(chosen, false);
    report::forms::FormRunner runner(report::forms::ReadFormFile(form), form);
    for (const auto& [name, connection] : module.Connections()) runner.AddConnection(name, *connection);
    for (const auto& [name, value] : module.Parameters()) runner.SetParameter(name, value);
    return std::to_string(runner.RunToReportFile(scratch / "statements.rpt")) + " pages";
  });
  {
    // The update lives across both G/L steps, and `journal` carries the calculation from the
    // report step to the finalize.
    cb::GlUpdate update(session);
    std::unique_ptr<cb::GlJournal> journal;
    step("G/L journal and its report", totals, [&] {
      if (!update.ReadSetup() || update.OpenAlone() != cb::GlAccess::Held || !update.MakeWorkCopy())
        throw std::runtime_error("the G/L update cannot hold its tables");
      report::TReportFiler filer;
      filer.FileName = QString::fromStdString((scratch / "ledger.rpt").string());
      // The journal is computed inside the report run, through this callback, and kept for the
      // next step.
      billing::SetUpGlReport(filer, session, [&](const cb::GlDetailSink& detail) {
        journal = std::make_unique<cb::GlJournal>(update.Calculate(detail));
        return *journal;
      });
      if (!filer.Execute()) throw std::runtime_error("the G/L report did not end");
      return std::to_string(update.TakenCount()) + " records taken";
    });
    step("G/L finalize (glentry.txt)", totals, [&] {
      // Finalize returns a path, of which only the file name is printed.
      return update.Finalize(*journal).filename().string();
    });
  }
  step("payroll export of last month", totals, [&] {
    cb::PayrollExport payroll(session);
    if (!payroll.OpenTables()) throw std::runtime_error("the payroll tables do not open");
    const std::vector<std::string> keepers = payroll.TimekeeperIds();
    cb::PayrollCriteria criteria;
    criteria.beginId = keepers.front();
    criteria.endId = keepers.back();
    // MonthOf(today).first - 1 falls in the month before today's, so from and to cover that
    // previous month.
    std::tie(criteria.from, criteria.to) = cb::MonthOf(cb::MonthOf(today).first - 1);
    const std::vector<std::string> lines = payroll.Lines(criteria, '.');
    payroll.Write(lines);
    return std::to_string(lines.size()) + " lines";
  });
  // The total row leaves the start and note columns empty.
  std::printf("| month end | %.1f | %.1f | | %.0f | |\n", totals.wall, totals.cpu, totals.peak);
  if (options.sqlite) {
    // A separate Totals keeps the floor out of the month-end totals.
    Totals floor;
    step("SQLite: the same invoice run", floor, [&] { return sqliteInvoiceRun(sqliteFile, today, options.clients); });
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform lets QApplication start without a display, and the empty handler
  // silences Qt's log output.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QApplication app(argc, argv);
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that takes a value needs one after it; otherwise it falls through to the usage
    // message and exit code 2.
    if (arg == "--clients" && i + 1 < argc) {
      options.clients = std::atoi(argv[++i]);
    } else if (arg == "--company" && i + 1 < argc) {
      options.company = fs::absolute(argv[++i]);
    } else if (arg == "--keep" && i + 1 < argc) {
      options.keep = fs::absolute(argv[++i]);
    } else if (arg == "--no-sqlite") {
      options.sqlite = false;
    } else if (arg == "--order" && i + 1 < argc) {
      options.order = std::atoi(argv[++i]);
    } else if (arg == "--summarize") {
      options.summarize = true;
    } else if (arg == "--per-project") {
      options.perProject = true;
    } else {
      std::fprintf(stderr,
                   "usage: month_end_bench [--clients N] [--company FOLDER] [--keep FOLDER] [--no-sqlite] [--order CODE] "
                   "[--summarize] [--per-project]\n");
      return 2;
    }
  }
  // The engine's layers start before run opens any table.
  bench::StartEngineLayers();
  qn::AnsiTables = true;
  try {
    const int rc = run(options);
    // The scratch copy is removed only when run returns normally without --keep; a thrown error
    // leaves it on disk.
    if (options.keep.empty()) fs::remove_all(bench::ScratchFolder("month-end"));
    return rc;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "month_end_bench: %s\n", error.what());
    return 1;
  }
}

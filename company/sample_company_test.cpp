// What the build ships in its data folder, read by Debian's python3-dbfread, and the sample
// company opened through the catalogue.
#include "company/sample_company.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "company/catalogue.h"
#include "company/layouts.h"
#include "company/templates.h"
#include "company/catalogue_testing.h"
#include "engine/index/index_build.h"
#include "engine/index/num_key.h"
#include "engine/storage/text.h"
#include "platform/os/paths.h"
#include "tests/mdx_checker.h"

namespace company {
namespace {

namespace fs = std::filesystem;

// The build's data folder, set by the CORRINDEL_DATA_DIR macro; the first three tests read the
// shipped files there in place, while the catalogue test copies them before opening.
const fs::path kData = CORRINDEL_DATA_DIR;

// Prints each table's record count and fields, then the lines of `facts`, a Python
// expression over `tables` (name -> list of records) giving a list of texts.
std::string dbfread(const std::vector<std::pair<std::string, fs::path>>& tables, const std::string& facts) {
  // Every text field is decoded as cp1252 with strict errors, so a byte Windows-1252 leaves
  // undefined makes Python fail and trips the status check below. Each table prints as "name count
  // FIELD,type,width,decimals ...", the same form layoutLine builds for comparison.
  std::string script =
      "import dbfread\n"
      "tables = {}\n"
      "def read(name, path):\n"
      "    t = dbfread.DBF(path, encoding='cp1252', char_decode_errors='strict')\n"
      "    tables[name] = list(t)\n"
      "    print(name, len(tables[name]), ' '.join('%s,%s,%d,%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))\n";
  // Names go into single-quoted Python literals as they are, so they must hold no quote; only the
  // paths pass through pythonQuote.
  for (const auto& [name, path] : tables)
    script += "read('" + name + "', " + testing_support::pythonQuote(path.string()) + ")\n";
  // `facts` is spliced in verbatim as the loop's iterable and each element goes through print, so
  // tuples come out in Python's form, e.g. "(1, 1)" or "('000', 'Administrator', 9, '')".
  script += "for line in " + facts + ":\n    print(line)\n";
  int status = 0;
  const std::string out = testing_support::runPython(script, status);
  // A nonzero exit (missing module, decode error, failing expression) is recorded but the output
  // is still returned, so the caller's comparison also shows the traceback.
  EXPECT_EQ(status, 0) << out;
  return out;
}

// The line dbfread prints for a table of `records` records with the layout's fields.
std::string layoutLine(const std::string& name, const TableLayout& layout, std::size_t records) {
  // Worked example: name "X", 2 records, fields A (C, 10, 0) and B (N, 8, 2) give "X 2 A,C,10,0
  // B,N,8,2". With an empty name the line starts " 0", which the caller strips with substr(2).
  std::string line = name + " " + std::to_string(records);
  for (const qn::TFieldDef& f : layout.FieldDefs())
    line += (line.back() == ' ' ? "" : " ") + f.name + "," + f.type + "," + std::to_string(f.width) + "," +
            std::to_string(f.decimals);
  return line;
}

TEST(ShippedData, TemplatesHoldTheLayoutsAndTheirRecords) {
  const fs::path start = kData / "Startfiles";
  std::vector<std::pair<std::string, fs::path>> tables;
  // The company tables plus the three kept in the installed folder; each is read from Startfiles
  // under its layout name.
  std::vector<Table> kinds = CompanyTables();
  kinds.insert(kinds.end(), {Table::Staff, Table::Menu, Table::CompanyFile});
  for (Table kind : kinds) tables.push_back({Layout(kind).name, start / (Layout(kind).name + ".dbf")});
  tables.push_back({"Tutorial", kData / "Tutorial.dbf"});
  const std::string out = dbfread(
      tables,
      "[(r['NEXTSLIP'], r['NEXTINV']) for r in tables['Track']]"
      " + [(r['ACCTGTYPE'], r['USERFIELD0']) for r in tables['Setup']]"
      " + [(r['EMPNUMBER'], r['EMPNAME'], r['EMPLEVEL'], r['EMPPASS']) for r in tables['Staff']]"
      " + [(r['MENU_KEY'], r['MENU_DESC'], r['MENU_ACCES'], r['MENU_USED']) for r in tables['Menu']]");
  std::string expected;
  for (Table kind : kinds) {
    // Menu ships 35 rows; Setup, Track and Staff one each (the bool converts to 1); every other
    // template is empty.
    const std::size_t records = kind == Table::Menu ? 35 : kind == Table::Setup || kind == Table::Track || kind == Table::Staff;
    expected += layoutLine(Layout(kind).name, Layout(kind), records) + "\n";
  }
  // Tutorial holds one record per .html page of the source tree's data/tutorial folder, so adding
  // a page changes the expected count.
  std::size_t steps = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(CORRINDEL_SOURCE_DIR) / "data/tutorial"))
    steps += entry.path().extension() == ".html";
  expected += layoutLine("Tutorial", Layout(Table::Tutorial), steps) + "\n";
  // The facts in order: Track's slip and invoice counters start at 1, Setup's one row, the
  // administrator '000' at level 9 with an empty password, then each default menu right, in
  // DefaultMenuRights order, marked used.
  expected += "(1, 1)\n(2, 'Custom Field 10')\n('000', 'Administrator', 9, '')\n";
  for (const MenuRight& right : DefaultMenuRights())
    expected += "('" + right.key + "', '" + right.description + "', " + std::to_string(right.level) + ", 'Y')\n";
  EXPECT_EQ(out, expected);
  // Pins the count separately so a change to the rights list also fails here and not only through
  // the 35 above.
  ASSERT_EQ(DefaultMenuRights().size(), 35u);

  // A template carries no index: every company builds its own on first opening.
  for (const auto& entry : fs::directory_iterator(start)) EXPECT_NE(entry.path().extension(), ".MDX") << entry.path();
}

TEST(ShippedData, SampleCompanyTablesHoldTheLayoutsAndAYearOfWork) {
  const fs::path sample = kData / "Sample";
  ASSERT_TRUE(fs::exists(sample / "SampleCompany.hxf"));
  std::vector<std::pair<std::string, fs::path>> tables;
  // A map keyed by name, so the tables are read and printed in sorted name order, the order the
  // loop further down walks. The archives share the invoice and slip layouts.
  std::map<std::string, Table> kinds;
  for (Table kind : CompanyTables()) kinds[Layout(kind).name] = kind;
  kinds["ArchiveH"] = Table::Invoice;
  kinds["ArchiveD"] = Table::Slip;
  for (const auto& [name, kind] : kinds) tables.push_back({name, sample / ("SampleCompany_" + name + ".dbf")});
  tables.push_back({"Staff", kData / "Staff.dbf"});
  // The first fact yields one True per table read, Staff included, matching the loop that counts
  // tables.size() below. The slip check ties billing both ways: a slip's invoice exists exactly
  // when its status is 9, and every unbilled slip carries -1.
  const std::string out = dbfread(
      tables,
      "[len(t) > 0 for n, t in sorted(tables.items())]"
      " + [r['NAME'] + ' | ' + r['MEMO'][:30] for r in tables['Client'] if r['NUMBER'] in ('MUELLER', 'CAFEJOSE')]"
      " + [repr(r['INVMESS1']) for r in tables['Setup']]"
      // Every slip's client, activity and timekeeper exist; billed slips point at an invoice.
      " + [all(s['SL_CLIENT'] in {c['NUMBER'] for c in tables['Client']} and"
      "        s['SL_ACT'] in {a['ACTIVITY'] for a in tables['Activity']} and"
      "        s['SL_EMPLOY'] in {e['EMPNUMBER'] for e in tables['Staff']} and"
      "        (s['SL_INVOICE'] in {i['INV_NUMBER'] for i in tables['Invoice']}) == (s['SL_STATUS'] == 9) and"
      "        (s['SL_STATUS'] == 9 or s['SL_INVOICE'] == -1) for s in tables['Slip'])]"
      // The counters follow the last slip and invoice.
      " + [tables['Track'][0]['NEXTSLIP'] == max(s['SL_NUMBER'] for s in tables['Slip']) + 1,"
      "    tables['Track'][0]['NEXTINV'] == max(i['INV_NUMBER'] for i in tables['Invoice']) + 1]"
      // An invoice is the sum of its slips and tax; a paid one has its payment applied.
      " + [all(abs(i['INV_OTOTAL'] - i['INV_TAXAMT'] - sum(s['SL_TOTAL'] for s in tables['Slip'] if s['SL_INVOICE'] == i['INV_NUMBER'])) < 0.005"
      "        and (i['INV_UTOTAL'] > 0 or any(d['INVNUM'] == i['INV_NUMBER'] and d['AMTPOSTED'] == i['INV_OTOTAL'] for d in tables['PaymentD']))"
      "        for i in tables['Invoice'])]"
      " + [sum(1 for s in tables['Slip'] if s['SL_DESCCLN']) > 100]");
  std::istringstream lines(out);
  std::string line;
  for (const auto& [name, kind] : kinds) {
    std::getline(lines, line);
    const std::string prefix = name + " ";
    // ASSERT, since a table printed out of order would misalign every following line.
    ASSERT_EQ(line.substr(0, prefix.size()), prefix) << line;
    // Skips the record count, which varies with the data; only the field list is compared with the
    // layout.
    const std::size_t fields = line.find(' ', prefix.size());
    EXPECT_EQ(line.substr(fields), layoutLine("", Layout(kind), 0).substr(2)) << name;
  }
  // Staff was appended after the map's tables, so it prints last; the shipped file must hold
  // exactly 5 records.
  std::getline(lines, line);  // Staff
  EXPECT_EQ(line.substr(0, 8), "Staff 5 ");
  std::string rest((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
  std::string expected;
  for (std::size_t n = 0; n < tables.size(); ++n) expected += "True\n";
  // Names come back as UTF-8 from dbfread's cp1252 decoding; the client memos are RTF, cut at 30
  // characters. The Setup message is printed with repr, so its \r\n line break shows escaped.
  expected +=
      "M\xC3\xBCller & S\xC3\xB6hne | {\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\n"
      "Caf\xC3\xA9 Jos\xC3\xA9 | {\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\n"
      "'Payment is due within 30 days.\\r\\nThank you for choosing Sample Company.'\n"
      "True\nTrue\nTrue\nTrue\nTrue\n";
  EXPECT_EQ(rest, expected);
}

// The year of work ends on the day the data was made (the day its tables' headers carry),
// whenever the test runs; and a reader left to its defaults takes the tables' text as
// Windows-1252 from their headers.
TEST(ShippedData, SampleCompanyWorkEndsOnTheDayItWasMadeAndNamesItsCodePage) {
  const fs::path sample = kData / "Sample";
  int status = 0;
  // No encoding is passed, so dbfread picks the codec from each header's language driver byte; the
  // test expects cp1252 from it. slips.date is the header's update date, the day the data was
  // made.
  const std::string out = testing_support::runPython(
      "import dbfread, datetime\n"
      "def t(path): return dbfread.DBF(path, char_decode_errors='strict')\n"
      "slips = t(" + testing_support::pythonQuote((sample / "SampleCompany_Slip.dbf").string()) + ")\n"
      "made = slips.date\n"
      "dates = [s['SL_DATEBEG'] for s in slips]\n"
      "print(max(dates) <= made, min(dates) > made - datetime.timedelta(days=400))\n"
      "print(any((d.year, d.month) == (made.year, made.month) for d in dates))\n"
      "print(any(0 < (made - i['INV_DATE']).days <= 92 and i['INV_UTOTAL'] > 0"
      "          for i in t(" + testing_support::pythonQuote((sample / "SampleCompany_Invoice.dbf").string()) + ")))\n"
      "clients = t(" + testing_support::pythonQuote((sample / "SampleCompany_Client.dbf").string()) + ")\n"
      "staff = t(" + testing_support::pythonQuote((kData / "Staff.dbf").string()) + ")\n"
      "print(clients.encoding, staff.encoding)\n"
      "print([c['NAME'] for c in clients if c['NUMBER'] == 'CAFEJOSE'], [e['EMPNAME'] for e in staff if e['EMPNUMBER'] == '102'])\n",
      status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "True True\nTrue\nTrue\ncp1252 cp1252\n"
            "['Caf\xC3\xA9 Jos\xC3\xA9'] ['J\xC3\xBCrgen Wei\xC3\x9F']\n");
}

using SampleCompanyTest = CatalogueFixture;

// The sample follows the program's rules: projects total their billed slips, slips of clients
// that are not taxable are not taxed, the queue holds rows as the program queues them and the
// timekeepers have social security numbers. Written for two days, it has the same figures
// with its dates around each day.
TEST_F(SampleCompanyTest, TheSampleKeepsTheRulesAndOnlyItsDatesFollowTheDay) {
  struct Written {
    data::TDateTime today;
    std::string figures;
  };
  // Two days nine months apart; the figures written for them must match line for line.
  std::vector<Written> runs{{data::EncodeDate(2026, 3, 1), ""}, {data::EncodeDate(2026, 12, 14), ""}};
  for (Written& run : runs) {
    int y = 0, m = 0, d = 0;
    data::DecodeDate(run.today, y, m, d);
    // Each run writes into its own folder named yyyymmdd, e.g. 2026-03-01 gives 20260301.
    const fs::path folder = dir.path() / std::to_string(y * 10000 + m * 100 + d);
    // The hand-written firms only, 300 slips, no notes, seed 2002, dated for the run's day.
    WriteSampleCompany(folder, "S", {0, 300, false, 2002, run.today});
    // Staff is written beside the company tables so t('Staff') finds it there.
    WriteSampleStaff(folder);
    int exit = 0;
    // ages counts whole months between today's month and each open invoice's month: today March
    // 2026 and an invoice in December 2025 give 2026*12+3 - (2025*12+12) = 3. address() rebuilds
    // the label text: street, an optional second line, then "city, state  zip" with two spaces.
    const std::string out = testing_support::runPython(
        "import dbfread, datetime\n"
        "def t(name): return list(dbfread.DBF(" + testing_support::pythonQuote(folder.string() + "/") +
        " + name + '.dbf', encoding='cp1252'))\n"
        "today = datetime.date(" + std::to_string(y) + ", " + std::to_string(m) + ", " + std::to_string(d) + ")\n"
        "slips, invoices, clients, acts = t('S_Slip'), t('S_Invoice'), t('S_Client'), t('S_Activity')\n"
        "billed = [s for s in slips if s['SL_STATUS'] == 9]\n"
        "dates = [s['SL_DATEBEG'] for s in slips]\n"
        "ages = [today.year * 12 + today.month - i['INV_DATE'].year * 12 - i['INV_DATE'].month for i in invoices if i['INV_UTOTAL'] > 0]\n"
        "print('dates', max(dates) <= today, min(dates) > today - datetime.timedelta(days=400),"
        "      any((x.year, x.month) == (today.year, today.month) for x in dates),"
        "      sorted(set(ages)))\n"
        "projects = t('S_Project')\n"
        "print('projects', all(abs(p['PJ_TOTHOUR'] - sum(s['SL_HOURS'] for s in billed if s['SL_PROJECT'] == p['PJ_CODE'])) < 0.001"
        "      and abs(p['PJ_TOTCHG'] - sum(s['SL_TOTAL'] for s in billed if s['SL_PROJECT'] == p['PJ_CODE'])) < 0.005"
        "      for p in projects), sum(1 for p in projects if p['PJ_TOTHOUR'] > 0) > 3)\n"
        "taxable = {c['NUMBER']: c['TAXABLE'] for c in clients}\n"
        "acttax = {a['ACTIVITY']: a['TAXABLE'] for a in acts}\n"
        "print('taxable', all((s['SL_TAXABLE'] == 'Y') == (taxable[s['SL_CLIENT']] and acttax[s['SL_ACT']] == 'Y') for s in slips),"
        "      any(s['SL_TAXABLE'] == 'Y' for s in slips))\n"
        "byid = {c['NUMBER']: c for c in clients}\n"
        "def address(c): return '\\n'.join([c['SADD']] + ([c['SADD2']] if c['SADD2'] else []) + [c['SCITY'] + ', ' + c['SSTATE'] + '  ' + c['SZIP']])\n"
        "labels = t('S_Labels')\n"
        "print('labels', len(labels), all(l['ADDRESS'].rstrip('\\0') == address(byid[l['NUMBER']]) and l['NAME'] == byid[l['NUMBER']]['NAME']"
        "      and l['CONTACT'] == byid[l['NUMBER']]['CONTACT'] and l['INCLUDE'] for l in labels))\n"
        "print('staff', [e['SSN'] for e in t('Staff') if e['EMPNUMBER'] != '000'])\n"
        "print('figures', [(s['SL_NUMBER'], s['SL_CLIENT'], s['SL_PROJECT'], s['SL_HOURS'], s['SL_TOTAL'], s['SL_STATUS'], s['SL_INVOICE']) for s in slips],"
        "      [(i['INV_NUMBER'], i['INV_OTOTAL'], i['INV_TAXAMT'], i['INV_UTOTAL']) for i in invoices],"
        "      [(p['PJ_CODE'], p['PJ_TOTHOUR'], p['PJ_TOTCHG']) for p in projects])\n",
        exit);
    ASSERT_EQ(exit, 0) << out;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    // Open invoices only from two and three months back: last month's work is still unbilled, and
    // older invoices are paid.
    EXPECT_EQ(line, "dates True True True [2, 3]") << "open invoices of the two months before the last";
    std::getline(lines, line);
    EXPECT_EQ(line, "projects True True");
    std::getline(lines, line);
    EXPECT_EQ(line, "taxable True True");
    std::getline(lines, line);
    // Eight queued labels, each matching its client's name, contact and address, trailing NULs
    // stripped, with INCLUDE set.
    EXPECT_EQ(line, "labels 8 True");
    std::getline(lines, line);
    EXPECT_EQ(line, "staff ['987-65-4320', '987-65-4321', '987-65-4322', '987-65-4323']");
    // Every slip, invoice and project figure in one line, keeping nothing that depends on the day.
    std::getline(lines, run.figures);
    EXPECT_TRUE(run.figures.starts_with("figures [(1,")) << run.figures.substr(0, 80);
  }
  // Identical figures for both days show that only the dates follow `today`.
  EXPECT_EQ(runs[0].figures, runs[1].figures);
}

// Every tag of a table's index file as the independent checker reads it, sorted.
std::map<std::string, std::vector<testing_support::MdxEntry>> tagsOf(const fs::path& dbf, const TableLayout& layout) {
  // The index file sits beside the table under the same stem with an .MDX extension.
  const std::string mdx = os::findExisting(fs::path(dbf).replace_extension(".MDX")).string();
  std::map<std::string, std::vector<testing_support::MdxEntry>> tags;
  for (const TagLayout& tag : layout.tags) {
    const auto field = std::find_if(layout.fields.begin(), layout.fields.end(), [&](const FieldLayout& f) { return f.name == tag.key; });
    // F and S fields keep binary numeric keys and are ordered with CompareNumKeys; any other key,
    // including one naming no plain field, is compared bytewise.
    const bool numeric = field != layout.fields.end() && (field->kind == 'F' || field->kind == 'S');
    const testing_support::MdxKeyOrder order = [numeric](const std::string& a, const std::string& b) {
      return numeric ? qn::CompareNumKeys(reinterpret_cast<const std::uint8_t*>(a.data()), reinterpret_cast<const std::uint8_t*>(b.data()))
                     : a.compare(b);
    };
    // Entries are sorted, so the comparison below needs the same entries, not the same tree shape.
    tags[tag.name] = testing_support::Sorted(testing_support::CheckMdxTag(mdx, tag.name, order));
  }
  return tags;
}

TEST_F(SampleCompanyTest, OpensThroughTheCatalogueWithEveryTagEqualToARebuild) {
  const fs::path company = dir.path() / "Sample", rebuilt = dir.path() / "rebuilt";
  // Opening may write to the tables, so the shipped folder is copied first and the build's data
  // stays untouched.
  fs::copy(kData / "Sample", company);
  fs::create_directories(rebuilt);
  Session session;
  session.CompanyFolder = company;
  session.CompanyPrefix = "SampleCompany";
  struct Case {
    std::string name;
    Table kind;
    std::function<bool(const Session&, qn::TQnTable&)> open;
  } cases[] = {
      {"Client", Table::Client, OpenClientTable},       {"Project", Table::Project, OpenProjectTable},
      {"Activity", Table::Activity, OpenActivityTable}, {"Slip", Table::Slip, OpenSlipTable},
      {"ArchiveD", Table::Slip, OpenArchiveDTable},     {"Invoice", Table::Invoice, OpenInvoiceTable},
      {"ArchiveH", Table::Invoice, OpenArchiveHTable},  {"PaymentH", Table::PaymentH, OpenPaymentHTable},
      {"PaymentD", Table::PaymentD, OpenPaymentDTable}, {"Fund", Table::Fund, OpenFundTable},
      {"Labels", Table::Labels, OpenLabelsTable},       {"Setup", Table::Setup, OpenSetupTable},
      {"Track", Table::Track, OpenTrackTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "SampleCompany_" + c.name;
    qn::TQnTable table("TblTest");
    // Opens as the program does, through the catalogue's open function for that table.
    ASSERT_TRUE(c.open(session, table));
    const auto records = static_cast<std::size_t>(table.RecordCount());
    EXPECT_GT(records, 0u);
    // Closed before the copy, so the rebuild reads the files as opening left them.
    table.Close();
    const TableLayout& layout = Layout(c.kind);
    if (layout.tags.empty()) continue;

    // Copies every file of that stem except the index, in any letter case, so the rebuild starts
    // with no MDX.
    for (const auto& entry : fs::directory_iterator(company))
      if (entry.path().stem() == file && qn::Upper(entry.path().extension().string()) != ".MDX")
        fs::copy_file(entry.path(), rebuilt / entry.path().filename());
    qn::UseOptions exclusive;
    exclusive.exclusive = true;
    // The copy is opened exclusively and every layout tag is built from scratch from its key
    // alone.
    qn::UseTable((rebuilt / (file + ".dbf")).string(), exclusive);
    ASSERT_EQ(qn::ErrorCode, 0) << qn::ErrorDetail;
    std::vector<qn::TTagDef> defs;
    for (const TagLayout& tag : layout.tags) defs.push_back({tag.name, tag.key, "", false, false});
    ASSERT_TRUE(qn::MakeIndex(defs, "")) << qn::ErrorDetail;
    qn::CloseArea();

    const auto shipped = tagsOf(company / (file + ".dbf"), layout);
    const auto fresh = tagsOf(rebuilt / (file + ".dbf"), layout);
    for (const TagLayout& tag : layout.tags) {
      EXPECT_EQ(shipped.at(tag.name), fresh.at(tag.name)) << tag.name;
      // One entry per record in each tag, so no record is dropped from an index.
      EXPECT_EQ(shipped.at(tag.name).size(), records) << tag.name;
    }
  }
  // Opening the whole sample company raised no warning or information message through the fixture.
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(informations.empty());
}

}  // namespace
}  // namespace company

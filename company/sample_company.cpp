/*
 * Writes a complete sample company into a folder: setup, activities, clients with their retainer
 * funds and projects, a year of slips, the invoices and payments of the billed slips, and the
 * next-number tracker. It then opens every table once through the catalogue so that its indexes
 * are built, and queues labels for the first clients. Every random choice comes from one seeded
 * Dice, so the order of the draws matters: adding or moving a draw changes everything drawn after
 * it. Dates are drawn on kYear's calendar and moved by SampleDates so that the work ends in the
 * month of options.today, or of the current date when that is 0. Slips are made first, and
 * invoices, project totals and payments are derived from them before anything is written, because
 * slips carry the invoice numbers given later.
 */
#include "company/sample_company.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/label_queue.h"
#include "company/layouts.h"
#include "company/slip_rules.h"
#include "company/table_writer.h"
#include "company/templates.h"
#include "engine/dataset/qn_table.h"
#include "engine/storage/text.h"

namespace company {

namespace {

constexpr int kYear = 2025;  // the calendar the year of work is drawn on; its dates then move

struct Firm {
  std::string id, name, street, city, state, zip, contact, title;
};

// Text in Windows-1252: "\xFC" is u with diaeresis, "\xF6" o with diaeresis, and so on.
const std::vector<Firm> kFirms = {
    {"MUELLER", "M\xFCller & S\xF6hne", "41 Harbor Street", "Milwaukee", "WI", "53202", "Karl M\xFCller", "Owner"},
    {"ANDERSON", "Anderson Hardware Supply", "1207 Main Street", "Springfield", "IL", "62701", "Ruth Anderson", "President"},
    {"BRIGHTSIDE", "Brightside Dental Group", "88 Elm Avenue", "Madison", "WI", "53703", "Dr. Paul Chen", "Partner"},
    {"CAFEJOSE", "Caf\xE9 Jos\xE9", "15 Plaza del Sol", "Santa Fe", "NM", "87501", "Jos\xE9 Garc\xED" "a", "Owner"},
    {"CARVER", "Carver & Lyle Architects", "300 Water Street", "Portland", "ME", "04101", "Helen Carver", "Principal"},
    {"DELMAR", "Delmar Trucking Inc.", "2 Industrial Park", "Joliet", "IL", "60431", "Frank Delmar", "CEO"},
    {"EVERGREEN", "Evergreen Landscaping", "914 County Road 6", "Eau Claire", "WI", "54701", "Maria Lopez", "Manager"},
    {"FJORD", "Fjord Imports (\xC5sa Lindstr\xF6m)", "71 Scandia Way", "Minneapolis", "MN", "55401", "\xC5sa Lindstr\xF6m", "Owner"},
    {"GREENLEAF", "Greenleaf Organic Market", "540 State Street", "Ann Arbor", "MI", "48104", "Tom Reilly", "Owner"},
    {"HARTWELL", "Hartwell Family Trust", "12 Oak Lane", "Evanston", "IL", "60201", "Margaret Hartwell", "Trustee"},
    {"IRONWOOD", "Ironwood Machine Works", "77 Foundry Road", "Gary", "IN", "46402", "Steve Kowalski", "Controller"},
    {"JANSEN", "Jansen Insurance Agency", "400 Commerce Drive", "Green Bay", "WI", "54301", "Pieter Jansen", "Agent"},
    {"KESSLER", "Kessler Law Offices", "1 Court Square", "Rockford", "IL", "61101", "Anne Kessler", "Attorney"},
    {"LAKEVIEW", "Lakeview Veterinary Clinic", "230 Shore Drive", "Duluth", "MN", "55802", "Dr. Sam Ortiz", "Director"},
    {"MAPLECREST", "Maplecrest Apartments LLC", "5 Maple Court", "Oak Park", "IL", "60302", "Linda Park", "Manager"},
    {"NORDIC", "Nordic Bakery", "19 Lake Street", "Stillwater", "MN", "55082", "Bj\xF6rn Olsen", "Owner"},
    {"OCONNOR", "O'Connor Plumbing & Heating", "66 Pine Street", "Kenosha", "WI", "53140", "Sean O'Connor", "Owner"},
    {"PRAIRIE", "Prairie Wind Farms", "Route 2 Box 14", "Dekalb", "IL", "60115", "Joan Miller", "Partner"},
    {"QUINTANA", "Quintana Design Studio", "808 Gallery Row", "Chicago", "IL", "60607", "Rosa Quintana", "Designer"},
    {"RIVERSIDE", "Riverside Community Church", "150 River Road", "La Crosse", "WI", "54601", "Rev. John Hale", "Pastor"},
    {"SCHAFER", "Sch\xE4" "fer Electric", "27 Volta Street", "Racine", "WI", "53403", "G\xFCnter Sch\xE4" "fer", "Owner"},
    {"TRILLIUM", "Trillium Health Partners", "900 Wellness Blvd", "Naperville", "IL", "60540", "Dr. Amy Ross", "Administrator"},
    {"UNION", "Union Street Books", "33 Union Street", "Galena", "IL", "61036", "Carl Weber", "Owner"},
    {"VASQUEZ", "V\xE1squez Family Restaurant", "412 Fourth Avenue", "Aurora", "IL", "60505", "Luis V\xE1squez", "Owner"},
    {"WESTFIELD", "Westfield Auto Body", "1600 West Road", "Waukesha", "WI", "53186", "Dave Becker", "Manager"},
    {"YORKTOWN", "Yorktown Dance Academy", "72 York Street", "Elgin", "IL", "60120", "Claire Dubois", "Director"},
};

struct ActivityRow {
  std::string code, description;
  int type;  // 1 billable activity, 3 billable expense
  double rate;
  bool taxable;
};

// Slips pick an activity by index into this list, so reordering it changes every slip drawn.
const std::vector<ActivityRow> kActivities = {
    {"CONSULT", "Consultation", 1, 150, false},
    {"TAXPREP", "Tax return preparation", 1, 125, false},
    {"BOOKKEEP", "Bookkeeping", 1, 65, false},
    {"PAYROLL", "Payroll processing", 1, 75, false},
    {"AUDIT", "Audit and review services", 1, 175, false},
    {"PLANNING", "Business and estate planning", 1, 160, false},
    {"MEETING", "Meeting with client", 1, 120, false},
    {"RESEARCH", "Research", 1, 110, false},
    {"TRAVEL", "Travel expense", 3, 0, false},
    {"COPIES", "Copies and printing", 3, 0, true},
    {"POSTAGE", "Postage and delivery", 3, 0, false},
    {"FILING", "Filing fees", 3, 0, false},
};

// Social security numbers of the range set aside for examples, never issued to anyone.
const std::vector<Timekeeper> kTimekeepers = {
    {"101", "Laura Bennett", 8, 160, "987-65-4320"},
    {"102", "J\xFCrgen Wei\xDF", 5, 125, "987-65-4321"},
    {"103", "Marisol Pe\xF1" "a", 5, 95, "987-65-4322"},
    {"104", "David Okafor", 3, 65, "987-65-4323"},
};

const std::vector<std::string> kNotes = {
    "Reviewed the monthly statements and reconciled the bank accounts.",
    "Prepared the quarterly sales tax return.",
    "Telephone call about the new payroll schedule.",
    "Answered questions on the depreciation of the new equipment.",
    "Met to plan the year-end close.",
    "Corrected the vendor ledger and posted the adjustments.",
    "Drafted the engagement letter.",
    "Reviewed the lease agreement for tax consequences.",
};

// Deterministic choices: mt19937 is the same everywhere, the standard distributions are not.
class Dice {
 public:
  explicit Dice(unsigned seed) : engine_(seed) {}
  // The raw engine output modulo n: a draw of 1234567 with n 100 gives 67. n must be positive.
  int below(int n) { return static_cast<int>(engine_() % static_cast<unsigned>(n)); }
  // True for draws 0 to percent - 1: chance(25) holds about a quarter of the time, chance(0) never
  // and chance(100) always.
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937 engine_;
};

// Rounds to whole cents: 3.14159 gives 3.14 and 19.999 gives 20.00.
double cents(double value) { return std::round(value * 100) / 100; }

int daysIn(int month) {
  // Indexed by month 1 to 12; February always has 28 days here.
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[month - 1];  // kYear is not a leap year
}

// Monday .. Friday of kYear (1 January 2025 is a Wednesday).
bool workingDay(int month, int day) {
  int dayOfYear = day;
  // Adds the days of the earlier months to reach the day of the year.
  for (int m = 1; m < month; ++m) dayOfYear += daysIn(m);
  const int weekday = (dayOfYear + 1) % 7;  // 0 Sunday
  return weekday != 0 && weekday != 6;
}

struct Day {
  int year, month, day;
};

// Dates the year of work, drawn on kYear's calendar, so that its December is the month of
// `today`: every month moves by the same number of months, a day past the end of a shorter
// month goes to its last day, and the days of today's month are drawn together up to today.
class SampleDates {
 public:
  explicit SampleDates(data::TDateTime today) {
    data::DecodeDate(today, year_, month_, day_);
    // The number of months from kYear's December to today's month: today in March of the year
    // after kYear gives 3.
    shift_ = year_ * 12 + month_ - (kYear * 12 + 12);
  }
  Day operator()(int year, int month, int day) const {
    const Day moved = monthOf(year, month);
    // In today's month the month's days are squeezed into 1 to today: with today the 10th and a
    // 31-day month, day 31 gives 1 + 30 * 10 / 31 = 10 and day 1 stays 1.
    if (moved.year == year_ && moved.month == month_) return {year_, month_, 1 + (day - 1) * day_ / daysIn(month)};
    // In other months a day past the moved month's end is clamped: day 31 in a 30-day month
    // becomes 30.
    return {moved.year, moved.month, std::min(day, moved.day)};
  }
  // The last day of the month the work of kYear's `month` moves to (today in today's month).
  Day monthEnd(int month) const { return (*this)(kYear, month, daysIn(month)); }
  static Day after(Day from, int days) {
    Day to{};
    // Adding to the serial date carries the result across month and year ends.
    data::DecodeDate(data::EncodeDate(from.year, from.month, from.day) + days, to.year, to.month, to.day);
    return to;
  }

 private:
  // The month moved to, with its number of days.
  Day monthOf(int year, int month) const {
    // Counting months from year 0 lets one addition do the move: month 12 of kYear with a shift of
    // 3 gives index kYear * 12 + 14, which is March of the year after.
    const int index = year * 12 + month - 1 + shift_;
    const int y = index / 12, m = index % 12 + 1;
    const data::TDateTime first = data::EncodeDate(y, m, 1);
    const data::TDateTime next = m == 12 ? data::EncodeDate(y + 1, 1, 1) : data::EncodeDate(y, m + 1, 1);
    // The month's length as the difference of two serial dates, so a leap year's February gets 29
    // days.
    return {y, m, static_cast<int>(next - first)};
  }

  int year_ = 0, month_ = 0, day_ = 0, shift_ = 0;
};

void putDate(TableWriter& w, const std::string& field, Day d) { w.date(field, d.year, d.month, d.day); }

// Wraps the text as a minimal RTF document in Arial at 10 points (\fs20 counts half-points).
std::string rtf(const std::string& text) {
  std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Backslash and braces are RTF control characters and are escaped with a backslash.
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += c;
    } else if (byte >= 0x80) {
      static const char hex[] = "0123456789abcdef";
      out += "\\'";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\\par}";
}

// The firms of the sample, or as many as asked for with made-up names after them.
std::vector<Firm> firms(int count, Dice& dice) {
  std::vector<Firm> all = kFirms;
  static const char* const first[] = {"North", "Summit", "Blue", "Oak", "Silver", "Prime", "Harbor", "Granite"};
  static const char* const second[] = {"Consulting", "Builders", "Foods", "Logistics", "Dental", "Media", "Realty", "Motors"};
  // Made-up firms start after the fixed list, so none are added when count does not exceed it;
  // each borrows the city, state and zip of a randomly drawn fixed firm.
  for (int n = static_cast<int>(all.size()) + 1; n <= count; ++n) {
    const Firm& like = kFirms[static_cast<std::size_t>(dice.below(static_cast<int>(kFirms.size())))];
    const std::string digits = std::to_string(n);
    // The id is "C" and n padded to six digits: n = 27 gives C000027.
    all.push_back({"C" + std::string(6 - std::min<std::size_t>(6, digits.size()), '0') + digits, std::string(first[dice.below(8)]) + " " + second[dice.below(8)] + " " + std::to_string(n),
                   std::to_string(10 + dice.below(9000)) + " Market Street", like.city, like.state, like.zip,
                   "Accounts Payable", "Office"});
  }
  // A count of 0 or less keeps the whole fixed list; a smaller positive count keeps its first
  // firms.
  if (count > 0 && count < static_cast<int>(all.size())) all.resize(static_cast<std::size_t>(count));
  return all;
}

struct Project {
  std::string code, client, description;
  double hours = 0, charges = 0;  // of its billed slips
  int firstBilled = 0;            // month * 100 + day of its first billed slip, 0 for none
};

struct Slip {
  // invoice stays -1 until an invoice takes the slip, and unbilled slips are written with -1.
  int number = 0, month = 0, day = 0, status = 0, invoice = -1;
  std::string client, project, activity, employee, note, internal;
  double hours = 0, rate = 0, total = 0, expense = 0;
  bool taxable = false;
};

struct Invoice {
  int number = 0, month = 0;
  std::string client;
  double total = 0, tax = 0, unpaid = 0;
};

void writeSlip(TableWriter& w, const Slip& s, const SampleDates& dates, bool notes) {
  w.number("SL_NUMBER", s.number).text("SL_CLIENT", s.client).text("SL_PROJECT", s.project);
  w.text("SL_ACT", s.activity).text("SL_EMPLOY", s.employee);
  putDate(w, "SL_DATEBEG", dates(kYear, s.month, s.day));
  // The slip's date is the moved date of its day in kYear.
  w.number("SL_HOURS", s.hours).number("SL_RATESRC", s.expense != 0 ? 4 : 2).number("SL_RATE", s.rate);
  w.number("SL_TOTAL", s.total).number("SL_EXPAMT", s.expense).text("SL_TAXABLE", s.taxable ? "Y" : "N");
  w.number("SL_STATUS", s.status).number("SL_INVOICE", s.invoice).number("SL_TIMERON", 0);
  // Notes are written only when options.notes asks for them: the client note as plain text, the
  // internal one as RTF.
  if (notes && !s.note.empty()) w.text("SL_DESCCLN", s.note);
  if (notes && !s.internal.empty()) w.text("SL_DESCINT", rtf(s.internal));
  w.append();
}

void writeInvoice(TableWriter& w, const Invoice& inv, const SampleDates& dates) {
  const int month = inv.month;
  // Every invoice is dated at the end of the moved month of its work and falls due 30 days after.
  const Day date = dates.monthEnd(month);
  w.text("INV_CLIENT", inv.client).number("INV_NUMBER", inv.number);
  putDate(w, "INV_DATE", date);
  putDate(w, "INV_DUE", SampleDates::after(date, 30));
  w.number("INV_OTOTAL", inv.total).number("INV_UTOTAL", inv.unpaid).number("INV_TAXAMT", inv.tax);
  w.number("INV_TAXRAT", inv.tax != 0 ? 5.5 : 0).text("INV_PROJ", "");
  w.number("POSTEDSTAT", month < 11 ? 1 : 0).logical("STMTPRINT", month < 12).append();
}

}  // namespace

void WriteSampleStaff(const std::filesystem::path& installedFolder) { WriteStaffTable(installedFolder, kTimekeepers); }

void WriteSampleCompany(const std::filesystem::path& folder, const std::string& prefix, const SampleOptions& options) {
  Dice dice(options.seed);
  // With options.today at 0 the dates follow the current date, so they change from run to run
  // while the draws do not.
  const SampleDates dates(options.today != 0 ? options.today : CurrentDate());
  const std::string p = prefix + "_";
  // Each file is named with the prefix, an underscore and the layout's name, unless another name
  // is given, as for the archive tables.
  auto table = [&](Table kind, const std::string& name = "") {
    const TableLayout& layout = Layout(kind);
    return std::make_unique<TableWriter>(folder, p + (name.empty() ? layout.name : name) + ".dbf", layout);
  };
  // The company file is opened and closed with no record appended.
  TableWriter(folder, prefix + ".hxf", Layout(Table::CompanyFile)).close();

  auto setup = table(Table::Setup);
  setup->number("DEFTAXRATE", 5.5).text("COMPNAME", "Sample Company").text("COMPADD1", "250 Lakeshore Drive");
  setup->text("COMPADD2", "Suite 400").text("COMPCITY", "Chicago").text("COMPST", "IL").text("COMPZIP", "60611");
  setup->text("COMPPH", "(312) 555-0142").text("COMPFAX", "(312) 555-0143").number("ACCTGTYPE", 2);
  const char* const captions[] = {"Referred By", "Industry", "Fiscal Year End", "Retainer", "Credit Limit",
                                  "Entity Type", "State ID", "Partner", "Newsletter", "Tax Exempt"};
  // n % 10 sends the tenth caption to USERFIELD0 and the others to USERFIELD1 to USERFIELD9.
  for (int n = 1; n <= 10; ++n) setup->text("USERFIELD" + std::to_string(n % 10), captions[n - 1]);
  setup->text("STMTMSG", "Thank you for your business.");
  setup->text("PASTDUEMSG", "Your account is past due. Please remit payment promptly.");
  setup->text("INVMESS1", "Payment is due within 30 days.\r\nThank you for choosing Sample Company.");
  setup->text("GLAR", "1200").text("GLCASH", "1000").text("GLPREPAY", "2300").text("GLSALESTAX", "2200");
  setup->text("GLADJUST", "4900").append();
  setup->close();

  auto activities = table(Table::Activity);
  for (const ActivityRow& a : kActivities) {
    activities->text("ACTIVITY", a.code).text("DESC", a.description).text("TAXABLE", a.taxable ? "Y" : "N");
    activities->number("ACTTYPE", a.type).number("ACTRATE1", a.rate).text("ACTRATED1", "Standard");
    // The discounted rate is nine tenths of the standard one, in cents: 65 gives 58.50 and 175
    // gives 157.50.
    activities->number("ACTRATE2", cents(a.rate * 0.9)).text("ACTRATED2", "Discounted");
    activities->number("DEFSTAT", 2).number("DEFHOURS", a.type == 1 ? 1 : 0).text("ACTGLACCT", "4000");
    activities->text("ACTEXPACCT", "5000").number("TAXRATE", a.taxable ? 5.5 : 0);
    // Only time activities (type 1) get a default note.
    if (options.notes && a.type == 1) activities->text("DEFNOTE", a.description + ".");
    activities->append();
  }
  activities->close();

  // Drawn first, so the number of made-up firms moves every later draw, the phone numbers
  // included.
  const std::vector<Firm> clients = firms(options.clients, dice);
  std::vector<Project> projects;
  std::map<std::string, bool> taxableClient;
  auto fund = table(Table::Fund);
  // The labels table is created empty here and filled at the end, once the client index exists.
  table(Table::Labels)->close();  // queued below, as the program queues a client
  auto clientTable = table(Table::Client);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const Firm& f = clients[i];
    TableWriter& c = *clientTable;
    c.text("NUMBER", f.id).text("NAME", f.name).text("SADD", f.street).text("SCITY", f.city);
    c.text("SSTATE", f.state).text("SZIP", f.zip).text("CONTACT", f.contact).text("TITLE", f.title);
    c.text("PHONE", "(555) " + std::to_string(200 + dice.below(800)) + "-" + std::to_string(1000 + dice.below(9000)));
    // Clients 0, 5, 10 and so on by position are taxable; the map later decides each slip's
    // taxable flag.
    taxableClient[f.id] = i % 5 == 0;
    // Clients 12, 25, 38 and so on by position are inactive.
    c.text("ACTIVE", i % 13 == 12 ? "N" : "Y").logical("TAXABLE", taxableClient[f.id]).text("TERMS", "Net 30");
    c.number("CYCLE", 1 + static_cast<int>(i % 3)).number("B_RATESRC", 2).number("B_RATEDEF", 1);
    c.number("B_RATE1", 140).text("B_RATE1D", "Standard").number("B_RATE2", 110).text("B_RATE2D", "Nonprofit");
    // One to six years before kYear, with month and day cycling through i: i = 7 gives kYear - 2,
    // month 8, day 8.
    putDate(c, "SETUPDATE", dates(kYear - 1 - static_cast<int>(i % 6), 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)));
    c.text("MISC1", i % 2 ? "Website" : "Referral").text("MISC2", "Services");
    if (i % 4 == 0) {  // a monthly bookkeeping retainer billed automatically
      c.text("D_ACT1", "BOOKKEEP").number("D_HOURS1", 4).number("D_RATE1", 65).number("D_TOTAL1", 260);
      c.number("D_CYCLE1", 1).text("D_EMPLOY1", "104");
    }
    // Clients 3, 10, 17 and so on by position get one posted retainer deposit of 500, 1000, 1500
    // or 2000 in months 1 to 10, and their FUNDBAL starts at that deposit.
    if (i % 7 == 3) {
      const double deposit = 500.0 * (1 + dice.below(4));
      const int month = 1 + dice.below(10);
      putDate(*fund, "DATE", dates(kYear, month, 1 + dice.below(28)));
      fund->text("DESC", "Retainer deposit");
      fund->number("AMOUNT", deposit).text("CLIENT", f.id).number("POSTEDSTAT", 1).logical("STMTPRINT", true).append();
      c.number("FUNDBAL", deposit);
    }
    // Memos go only to the fixed firms, not to the made-up ones.
    if (options.notes && i < kFirms.size())
      c.text("MEMO", rtf("Client since " + std::to_string(dates(kYear - 1 - static_cast<int>(i % 6), 1, 1).year) +
                         ". Contact: " + f.contact + "."));
    c.append();
    // Position i gives i % 3 projects: none, a year-end one, or that and an advisory one; the code
    // is the id's first eight letters, "-YE" or "-ADV", and kYear's last two digits.
    for (int n = 0; n < static_cast<int>(i % 3); ++n)
      projects.push_back({f.id.substr(0, 8) + "-" + (n == 0 ? "YE" : "ADV") + std::to_string(kYear % 100), f.id,
                          n == 0 ? "Year-end financial statements" : "Advisory engagement"});
  }
  clientTable->close();
  fund->close();

  // The slips of the year, then one invoice per client and month for the billed ones.
  std::map<std::string, std::vector<Project*>> projectsOf;
  // These pointers into projects stay valid because nothing is added to projects after this point.
  for (Project& pr : projects) projectsOf[pr.client].push_back(&pr);
  std::vector<Slip> slips;
  // Each call draws in a fixed order: client, project, activity, amount, note, internal note and
  // status.
  auto addSlip = [&](int month, int day, const Timekeeper& who) {
    Slip s;
    // Slip numbers start at 1 and follow the order the slips are added in.
    s.number = static_cast<int>(slips.size()) + 1;
    s.month = month;
    s.day = day;
    s.employee = who.id;
    const Firm& f = clients[static_cast<std::size_t>(dice.below(static_cast<int>(clients.size())))];
    s.client = f.id;
    const auto& own = projectsOf[f.id];
    // A client with projects has a 40% chance of the slip going to one of them.
    if (!own.empty() && dice.chance(40)) s.project = own[static_cast<std::size_t>(dice.below(static_cast<int>(own.size())))]->code;
    const ActivityRow& a = kActivities[static_cast<std::size_t>(dice.below(static_cast<int>(kActivities.size())))];
    s.activity = a.code;
    s.taxable = SlipTaxable(taxableClient[f.id], a.taxable ? "Y" : "N") == "Y";
    if (a.type == 1) {
      // Hours run in quarter steps from 0.25 to 6.00 at the timekeeper's rate: 1.75 hours at 95
      // gives 166.25.
      s.hours = 0.25 * (1 + dice.below(24));
      s.rate = who.rate;
      s.total = cents(s.hours * s.rate);
    } else {
      // Expenses run from 5.00 to 304.99 in whole cents: a draw of 12345 gives 128.45.
      s.expense = cents(5 + dice.below(30000) / 100.0);
      s.total = s.expense;
    }
    // Every memo is synced on its own: a quarter of the slips carry a note, few an internal one.
    if (options.notes && dice.chance(25)) s.note = kNotes[static_cast<std::size_t>(dice.below(static_cast<int>(kNotes.size())))];
    if (!s.note.empty() && dice.chance(20)) s.internal = "Discussed with " + f.contact + ".";
    // Work up to October is billed; November waits to be billed; December is still open.
    s.status = month <= 10 ? 9 : month == 11 ? 2 : dice.chance(10) ? 1 : dice.chance(50) ? 2 : 0;
    slips.push_back(std::move(s));
  };
  // A positive options.slips draws that many slips on any days of random months; otherwise every
  // working day gets one to three slips for each timekeeper.
  if (options.slips > 0) {
    slips.reserve(static_cast<std::size_t>(options.slips));
    while (static_cast<int>(slips.size()) < options.slips) {
      const int month = 1 + dice.below(12);
      addSlip(month, 1 + dice.below(daysIn(month)), kTimekeepers[static_cast<std::size_t>(dice.below(4))]);
    }
  } else {
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= daysIn(month); ++day)
        if (workingDay(month, day))
          for (const Timekeeper& who : kTimekeepers)
            for (int n = 1 + dice.below(3); n > 0; --n) addSlip(month, day, who);
  }

  // Keyed by client and month, so a client's billed slips of one month share one invoice.
  std::map<std::pair<std::string, int>, Invoice> invoices;  // by client and month
  int nextInvoice = 1001;
  // Months are walked in order, so invoice numbers rise with the month from 1001; within a month
  // they follow the first billed slip of each client.
  for (int month = 1; month <= 10; ++month)
    for (Slip& s : slips) {
      if (s.month != month || s.status != 9) continue;
      Invoice& inv = invoices[{s.client, month}];
      // A number of 0 marks an entry that the map has just inserted.
      if (inv.number == 0) inv = {nextInvoice++, month, s.client, 0, 0, 0};
      inv.total += s.total;
      // Tax is 5.5% rounded slip by slip: a taxable slip of 200.00 adds 11.00.
      if (s.taxable) inv.tax += cents(s.total * 0.055);
      s.invoice = inv.number;
    }
  // A project's totals are those of its billed slips, as invoicing raises them.
  std::map<std::string, Project*> projectOfCode;
  for (Project& pr : projects) projectOfCode[pr.code] = &pr;
  for (const Slip& s : slips) {
    if (s.status != 9 || s.project.empty()) continue;
    // Every slip's project code was drawn from projects, so at() finds it.
    Project& pr = *projectOfCode.at(s.project);
    pr.hours += s.hours;
    pr.charges = cents(pr.charges + s.total);
    // month * 100 + day orders the days within kYear: month 5 day 3 is 503, before month 6 day 1
    // at 601.
    const int day = s.month * 100 + s.day;
    if (pr.firstBilled == 0 || day < pr.firstBilled) pr.firstBilled = day;
  }
  auto projectTable = table(Table::Project);
  for (const Project& pr : projects) {
    projectTable->text("PJ_CODE", pr.code).text("PJ_DESC", pr.description).text("PJ_CLIENT", pr.client);
    putDate(*projectTable, "PJ_ESTSDAT", dates(kYear, 1, 15));
    putDate(*projectTable, "PJ_ESTDATE", dates(kYear, 12, 15));
    projectTable->number("PJ_ESTHOUR", 40).number("PJ_ESTCOST", 5000);
    // The start date is written only for a project that has a billed slip.
    if (pr.firstBilled != 0) putDate(*projectTable, "PJ_STARTDT", dates(kYear, pr.firstBilled / 100, pr.firstBilled % 100));
    projectTable->number("PJ_TOTHOUR", pr.hours).number("PJ_TOTCHG", pr.charges);
    if (options.notes) projectTable->text("PJ_MEMO", rtf("Scope: " + pr.description + "."));
    projectTable->append();
  }
  projectTable->close();

  // Numbers run on from 1001 without a gap, so number - 1001 gives each invoice its slot and they
  // are written in number order.
  std::vector<Invoice> ordered(invoices.size());
  for (auto& [key, inv] : invoices) {
    // The written total includes the tax.
    inv.total = cents(inv.total + inv.tax);
    // Invoices of months 9 and 10 stay unpaid with a 60% chance; every other invoice gets a
    // payment below.
    inv.unpaid = inv.month >= 9 && dice.chance(60) ? inv.total : 0;  // older invoices are paid
    ordered[static_cast<std::size_t>(inv.number - 1001)] = inv;
  }

  auto slipTable = table(Table::Slip);
  auto archiveD = table(Table::Slip, "ArchiveD");
  for (const Slip& s : slips) {
    writeSlip(*slipTable, s, dates, options.notes);
    // Billed slips are copied to the archive only for the fixed list of firms (options.clients 0).
    if (s.status == 9 && options.clients == 0) writeSlip(*archiveD, s, dates, options.notes);
  }
  slipTable->close();
  archiveD->close();

  auto invoiceTable = table(Table::Invoice);
  auto archiveH = table(Table::Invoice, "ArchiveH");
  auto payments = table(Table::PaymentH);
  auto applied = table(Table::PaymentD);
  int nextPayment = 1;
  for (const Invoice& inv : ordered) {
    writeInvoice(*invoiceTable, inv, dates);
    if (options.clients == 0) writeInvoice(*archiveH, inv, dates);
    // An unpaid invoice gets no payment.
    if (inv.unpaid != 0) continue;
    // Paid in the month after the invoice, between day 5 and day 24.
    const int month = inv.month + 1;
    payments->number("PMT_UNIQUE", nextPayment).text("PMT_CLIENT", inv.client);
    payments->text("PMT_CHECK", std::to_string(1000 + dice.below(9000))).text("PMT_DESC", "Check payment");
    putDate(*payments, "PMT_DATE", dates(kYear, month, 5 + dice.below(20)));
    payments->number("PMT_AMOUNT", inv.total);
    payments->number("POSTEDSTAT", 1).number("PMT_TYPE", 1).logical("STMTPRINT", true).append();
    // The detail row ties the payment number to the invoice and applies the invoice's whole total.
    applied->number("UNIQUE", nextPayment).number("INVNUM", inv.number).number("AMTPOSTED", inv.total).append();
    ++nextPayment;
  }
  for (auto* t : {invoiceTable.get(), archiveH.get(), payments.get(), applied.get()}) t->close();

  auto track = table(Table::Track);
  // The next slip and invoice numbers are one past the last ones used.
  track->number("NEXTSLIP", static_cast<double>(slips.size()) + 1).number("NEXTINV", nextInvoice).append();
  track->close();

  // Every index is made the way a user's first opening makes it.
  Session session;
  session.CompanyFolder = folder;
  session.CompanyPrefix = prefix;
  qn::TQnTable opened("TblSample");
  // Opening a table through the catalogue builds its indexes as a user's first opening does; the
  // one table object is reused and closed after each.
  const std::vector<std::function<bool()>> openers = {
      [&] { return OpenClientTable(session, opened); },   [&] { return OpenProjectTable(session, opened); },
      [&] { return OpenActivityTable(session, opened); }, [&] { return OpenSlipTable(session, opened); },
      [&] { return OpenArchiveDTable(session, opened); }, [&] { return OpenInvoiceTable(session, opened); },
      [&] { return OpenArchiveHTable(session, opened); }, [&] { return OpenPaymentHTable(session, opened); },
      [&] { return OpenPaymentDTable(session, opened); }, [&] { return OpenFundTable(session, opened); },
      [&] { return OpenLabelsTable(session, opened); },
  };
  for (const auto& open : openers) {
    // The first table that fails to open stops the whole sample.
    if (!open()) throw std::runtime_error("Cannot index the sample company in " + folder.string());
    opened.Close();
  }

  // The first firms wait in the label queue.
  qn::TQnTable clientRows("TblSampleClient");
  if (!OpenClientTable(session, clientRows) || !OpenLabelsTable(session, opened))
    throw std::runtime_error("Cannot queue the sample company's labels in " + folder.string());
  clientRows.SetIndexName("NUMBER");
  // At most the first eight clients are queued, each found by its upper-cased id on the NUMBER
  // index; an id not found is skipped.
  for (std::size_t i = 0; i < std::min<std::size_t>(8, clients.size()); ++i)
    if (clientRows.FindKey(qn::Upper(clients[i].id))) QueueClientLabel(opened, clientRows);
}

}  // namespace company

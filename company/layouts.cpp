/*
 * Describes the dBase fields and index tags of each company table and hands them out by Table
 * value. Small helpers build a FieldLayout from a name, a type letter, a width and a decimal
 * count. Each table function joins these into the table's field order and pairs each index tag
 * name with its key expression. Layout builds every table once into a static map on its first
 * call, and FieldDefs turns a layout into engine field definitions.
 */
#include "company/layouts.h"

#include <algorithm>
#include <map>

namespace company {

namespace {

using Fields = std::vector<FieldLayout>;

// In dBase a C field takes the given width, a date is always eight characters, a logical one, and
// a memo field is a ten-character block number into the memo file.
FieldLayout text(const std::string& name, int width) { return {name, 'C', static_cast<std::uint8_t>(width), 0}; }
FieldLayout date(const std::string& name) { return {name, 'D', 8, 0}; }
FieldLayout logical(const std::string& name) { return {name, 'L', 1, 0}; }
FieldLayout memo(const std::string& name) { return {name, 'M', 10, 0}; }
FieldLayout amount(const std::string& name) { return {name, 'F', 12, 2}; }  // -99 999 999.99
FieldLayout rate(const std::string& name) { return {name, 'F', 10, 2}; }
FieldLayout hours(const std::string& name) { return {name, 'F', 10, 2}; }
// Eight characters with three decimals hold up to 9999.999.
FieldLayout taxRate(const std::string& name) { return {name, 'F', 8, 3}; }
// Ten digits and no decimals, so numbers up to 9 999 999 999.
FieldLayout number(const std::string& name) { return {name, 'F', 10, 0}; }  // slip, invoice, payment numbers
// A six-digit whole number; its letter S only tells it apart here, since FieldDefs stores it as N,
// like F.
FieldLayout small(const std::string& name) { return {name, 'S', 6, 0}; }

// name + first .. name + last, each made by `make` (a suffix goes behind the number).
template <typename Make>
Fields numbered(const std::string& name, int first, int last, Make make, const std::string& suffix = "") {
  // Example: numbered("B_RATE", 1, 5, make, "D") gives B_RATE1D to B_RATE5D; a first above last
  // gives no fields.
  Fields fields;
  for (int n = first; n <= last; ++n) fields.push_back(make(name + std::to_string(n) + suffix));
  return fields;
}

Fields join(std::initializer_list<Fields> parts) {
  Fields all;
  for (const Fields& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The MISC fields every master table carries: two C10, two C20, one C50, then numbers.
Fields miscFields(const std::string& prefix, int lastNumber) {
  // Example: miscFields("PJ_MISC", 9) gives PJ_MISC1 to PJ_MISC5 as text and PJ_MISC6 to PJ_MISC9
  // as amounts; a last number below 6 leaves only the five texts.
  return join({{text(prefix + "1", 10), text(prefix + "2", 10), text(prefix + "3", 20), text(prefix + "4", 20),
                text(prefix + "5", 50)},
               numbered(prefix, 6, lastNumber, amount)});
}

TableLayout client() {
  Fields slots;
  // The five slots are laid out slot by slot, D_ACT1 to D_PROJECT1 and then D_ACT2, which numbered
  // cannot do since it repeats a single name.
  for (int n = 1; n <= 5; ++n) {
    const std::string s = std::to_string(n);
    slots.insert(slots.end(), {text("D_ACT" + s, 20), hours("D_HOURS" + s), rate("D_RATE" + s),
                               amount("D_TOTAL" + s), small("D_CYCLE" + s), text("D_EMPLOY" + s, 10),
                               text("D_PROJECT" + s, 20)});
  }
  // Each index pair is a tag name and its key expression; UPPER keys order and find without regard
  // to case, while FAX, PHONE and MRVKEY compare as stored.
  return {"Client",
          join({{text("NUMBER", 40), text("NAME", 60), text("SADD", 60), text("SADD2", 60), text("SCITY", 17),
                 text("SSTATE", 2), text("SZIP", 10), text("PHONE", 20), text("EXTENSION", 5), text("FAX", 13),
                 text("CONTACT", 40), text("TITLE", 40), text("EMAIL", 60), text("WEBSITE", 60), small("BTYPE"),
                 text("ACTIVE", 1), logical("TAXABLE"), amount("FUNDBAL")},
                numbered("MISC", 1, 3, [](const std::string& n) { return text(n, 40); }),
                numbered("MISC", 4, 5, amount),
                numbered("MISC", 6, 8, [](const std::string& n) { return text(n, 25); }),
                numbered("MISC", 9, 10, logical),
                {memo("MEMO"), date("SETUPDATE"), text("BEEPER", 13), text("PHONEOTHER", 13)},
                numbered("B_RATE", 1, 5, rate),
                numbered("B_RATE", 1, 5, [](const std::string& n) { return text(n, 25); }, "D"),
                {small("B_RATEDEF"), small("B_RATESRC"), small("CYCLE"), text("TERMS", 20)},
                slots,
                {text("MRVKEY", 8), text("TAXID", 20)}}),
          {{"CONTACT", "UPPER(CONTACT)"}, {"FAX", "FAX"}, {"NAME", "UPPER(NAME)"}, {"NUMBER", "UPPER(NUMBER)"},
           {"PHONE", "PHONE"}, {"MRVKEY", "MRVKEY"}}};
}

TableLayout project() {
  // CLIENT_COD keys on the client and then the project code, so one client's projects sit
  // together.
  return {"Project",
          join({{text("PJ_CODE", 20), text("PJ_DESC", 60), text("PJ_CLIENT", 40), date("PJ_ESTSDAT"),
                 date("PJ_ESTDATE"), hours("PJ_ESTHOUR"), amount("PJ_ESTCOST"), date("PJ_STARTDT"),
                 hours("PJ_TOTHOUR"), date("PJ_DONEDT"), amount("PJ_TOTCHG")},
                miscFields("PJ_MISC", 9),
                {memo("PJ_MEMO")}}),
          {{"CLIENT_COD", "PJ_CLIENT+PJ_CODE"}, {"PJ_CLIENT", "PJ_CLIENT"}, {"PJ_CODE", "UPPER(PJ_CODE)"}}};
}

TableLayout activity() {
  return {"Activity",
          join({{text("ACTIVITY", 20), text("DESC", 60), text("TAXABLE", 1), amount("FLATAMOUNT")},
                numbered("ACTRATE", 1, 5, rate),
                numbered("ACTRATED", 1, 5, [](const std::string& n) { return text(n, 20); }),
                {small("ACTTYPE"), text("ACTGLACCT", 20)},
                miscFields("ACTMISC", 9),
                {taxRate("TAXRATE"), small("TAXRATENO"), text("ACTEXPACCT", 20), small("DEFSTAT"), memo("DEFNOTE"),
                 hours("DEFHOURS")}}),
          {{"ACTIVITY", "UPPER(ACTIVITY)"}}};
}

TableLayout staff() {
  // EMPRATE1D to EMPRATE5D follow the five rates, laid out like the client's B_RATE fields.
  return {"Staff",
          join({{text("EMPNAME", 60), text("EMPNUMBER", 20), text("SSN", 11)},
                numbered("EMPRATE", 1, 5, rate),
                numbered("EMPRATE", 1, 5, [](const std::string& n) { return text(n, 20); }, "D"),
                {text("EMPPASS", 8), small("EMPLEVEL")},
                miscFields("EMPMISC", 9),
                {text("EMPPAYTYPE", 1)},
                {text("EMPPWHASH", 128)}}),  // salted password hash (passwords.h)
          {{"EMPNUMBER", "UPPER(EMPNUMBER)"}, {"EMPNAME", "UPPER(EMPNAME)"}, {"SSN", "SSN"}}};
}

TableLayout menu() {
  // Menu's tags are named Key and Used rather than after their fields.
  return {"Menu",
          {small("MENU_ACCES"), text("MENU_DESC", 40), text("MENU_KEY", 5), text("MENU_USED", 1),
           text("MENU_MISC1", 10), amount("MENU_MISC2")},
          {{"Key", "MENU_KEY"}, {"Used", "MENU_USED"}}};
}

TableLayout slip() {
  // SL_CDATE and SL_CPROJDT use DTOS to turn the date into sortable YYYYMMDD text, and SL_CSTATUS
  // uses STR on the status number, because a key expression that joins fields must join text.
  return {"Slip",
          join({{number("SL_NUMBER"), text("SL_CLIENT", 40), text("SL_PROJECT", 20), text("SL_ACT", 20),
                 text("SL_EMPLOY", 20), date("SL_DATEBEG"), text("SL_TIMEBEG", 12), text("SL_TIMEEND", 12),
                 hours("SL_HOURS"), small("SL_RATESRC"), rate("SL_RATE"), amount("SL_TOTAL"), amount("SL_EXPAMT"),
                 text("SL_TAXABLE", 1), small("SL_STATUS"), number("SL_INVOICE"), hours("SL_ACCTIME"),
                 date("SL_TMRDATE"), text("SL_TMRTIME", 12), small("SL_TIMERON"), memo("SL_DESCINT"),
                 memo("SL_DESCCLN")},
                miscFields("SL_MISC", 8)}),
          {{"SL_CLIENT", "SL_CLIENT"},
           {"SL_INVOICE", "SL_INVOICE"},
           {"SL_NUMBER", "SL_NUMBER"},
           {"SL_CPRJACT", "SL_CLIENT+SL_PROJECT+SL_ACT"},
           {"SL_CPROJ", "SL_CLIENT+SL_PROJECT"},
           {"SL_CACT", "SL_CLIENT+SL_ACT"},
           {"SL_ACTONLY", "SL_ACT"},
           {"SL_CDATE", "SL_CLIENT+DTOS(SL_DATEBEG)"},
           {"SL_CSTATUS", "SL_CLIENT+STR(SL_STATUS)"},
           {"SL_EMPLOY", "SL_EMPLOY"},
           {"SL_CPROJDT", "SL_CLIENT+SL_PROJECT+DTOS(SL_DATEBEG)"}}};
}

TableLayout invoice() {
  // INV_MISC10 and INV_MISC11 are logical fields that follow the nine misc fields.
  return {"Invoice",
          join({{text("INV_CLIENT", 40), number("INV_NUMBER"), date("INV_DATE"), amount("INV_OTOTAL"),
                 amount("INV_UTOTAL"), amount("INV_TAXAMT"), taxRate("INV_TAXRAT"), date("INV_DUE"),
                 text("INV_PROJ", 60), small("POSTEDSTAT"), logical("STMTPRINT")},
                miscFields("INV_MISC", 9),
                {logical("INV_MISC10"), logical("INV_MISC11")}}),
          {{"INV_CLIENT", "INV_CLIENT"}, {"INV_NUMBER", "INV_NUMBER"}, {"CLIENT_DAT", "INV_CLIENT+DTOS(INV_DATE)"}}};
}

TableLayout paymentH() {
  return {"PaymentH",
          {number("PMT_UNIQUE"), text("PMT_CLIENT", 40), text("PMT_CHECK", 20), text("PMT_DESC", 50),
           date("PMT_DATE"), amount("PMT_AMOUNT"), amount("PMT_ADJ"), amount("PMT_FUND"), small("POSTEDSTAT"),
           small("PMT_TYPE"), logical("STMTPRINT")},
          {{"PMT_CLIENT", "PMT_CLIENT"}, {"PMT_UNIQUE", "PMT_UNIQUE"}}};
}

TableLayout paymentD() {
  return {"PaymentD", {number("UNIQUE"), number("INVNUM"), amount("AMTPOSTED")},
          {{"UNIQUE", "UNIQUE"}, {"INVNUM", "INVNUM"}}};
}

TableLayout fund() {
  return {"Fund",
          {date("DATE"), text("DESC", 60), amount("AMOUNT"), text("CLIENT", 40), small("POSTEDSTAT"),
           logical("STMTPRINT")},
          {{"CLIENT", "CLIENT"}}};
}

TableLayout labels() {
  // ADDRESS is a memo, so the multiline text LabelAddress builds is kept in the memo file; INCLUDE
  // is the last field.
  return {"Labels",
          {text("NUMBER", 40), text("CONTACT", 80), text("NAME", 80), memo("ADDRESS"), text("MISC1", 20),
           text("MISC2", 50), text("MISC3", 80), logical("MISC4"), amount("MISC5"), logical("INCLUDE")},
          {{"NUMBER", "NUMBER"}}};
}

// Two number fields and no index tags.
TableLayout track() { return {"Track", {number("NEXTSLIP"), number("NEXTINV")}, {}}; }

TableLayout setup() {
  // No index tags; USERFIELD0 comes after USERFIELD1 to USERFIELD9.
  return {"Setup",
          join({{taxRate("DEFTAXRATE"), text("COMPNAME", 60), text("COMPADD1", 60), text("COMPADD2", 60),
                 text("COMPCITY", 30), text("COMPST", 2), text("COMPZIP", 10), text("COMPPH", 30),
                 text("COMPFAX", 30)},
                numbered("USERFIELD", 1, 9, [](const std::string& n) { return text(n, 40); }),
                {text("USERFIELD0", 40), text("STMTMSG", 60), text("PASTDUEMSG", 60), memo("INVMESS1"),
                 text("MRVKEY", 8), logical("CWSTATUS"), small("ACCTGTYPE"), text("GLAR", 20), text("GLCASH", 20),
                 text("GLPREPAY", 20), text("GLSALESTAX", 20), text("GLADJUST", 20)}}),
          {}};
}

TableLayout tutorial() { return {"Tutorial", {small("STEP"), memo("MEMO")}, {{"STEP", "STEP"}}}; }

// Only the path of a company file counts; it holds one field so that it is a table.
TableLayout companyFile() { return {"Defaulthxf", {text("COMPANY", 60)}, {}}; }

}  // namespace

bool TableLayout::hasMemo() const {
  // True when any field has the memo kind M.
  return std::any_of(fields.begin(), fields.end(), [](const FieldLayout& f) { return f.kind == 'M'; });
}

std::vector<qn::TFieldDef> TableLayout::FieldDefs() const {
  std::vector<qn::TFieldDef> defs;
  // F and S both become dBase's numeric N; every other letter passes through, with its width and
  // decimals unchanged.
  for (const FieldLayout& f : fields) defs.push_back({f.name, f.kind == 'F' || f.kind == 'S' ? 'N' : f.kind, f.width, f.decimals});
  return defs;
}

const TableLayout& Layout(Table table) {
  // Built once, on the first call, and kept for the rest of the program, so the returned
  // references stay valid.
  static const std::map<Table, TableLayout> layouts = {
      {Table::Client, client()},     {Table::Project, project()},   {Table::Activity, activity()},
      {Table::Staff, staff()},       {Table::Menu, menu()},         {Table::Slip, slip()},
      {Table::Invoice, invoice()},   {Table::PaymentH, paymentH()}, {Table::PaymentD, paymentD()},
      {Table::Fund, fund()},         {Table::Labels, labels()},     {Table::Track, track()},
      {Table::Setup, setup()},       {Table::Tutorial, tutorial()}, {Table::CompanyFile, companyFile()},
  };
  // at throws std::out_of_range for a Table without an entry; all fifteen values listed here have
  // one.
  return layouts.at(table);
}

const std::vector<Table>& CompanyTables() {
  // Eleven of the fifteen layouts, leaving out Staff, Menu, Tutorial and CompanyFile; Setup comes
  // first.
  static const std::vector<Table> tables = {Table::Setup,    Table::Activity, Table::Client,  Table::Fund,
                                            Table::Invoice,  Table::Labels,   Table::PaymentH, Table::PaymentD,
                                            Table::Project,  Table::Slip,     Table::Track};
  return tables;
}

}  // namespace company

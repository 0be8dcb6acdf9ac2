/*
 * Writes the shipped tables with TableWriter. Every company table becomes an empty template in the
 * installed folder's "Startfiles", with Track and Setup given one starting record each, plus an
 * empty Defaulthxf, a Staff table holding only the administrator and a Menu table of the default
 * rights. The Tutorial table lies in the installed folder itself and is the only table given an
 * index here. Each writer is closed explicitly, so an engine failure throws instead of being lost
 * in a destructor.
 */
#include "company/templates.h"

#include "company/layouts.h"
#include "company/table_writer.h"

namespace company {

// Built once on the first call and shared by every caller; the third value of each entry is the
// lowest level that may use the key, from 1 (everybody) up to 9.
const std::vector<MenuRight>& DefaultMenuRights() {
  // Lists and slip entry are for everybody; money, deletions and company settings for
  // senior staff; repair and new companies for the administrator's level.
  static const std::vector<MenuRight> rights = {
      {"F10", "New Company File", 9},
      {"C10", "Clients List", 1},
      {"A10", "Activities List", 1},
      {"T10", "Timekeepers List", 5},
      {"P10", "Projects List", 1},
      {"O10", "Input Time & Expense Slips", 1},
      {"O11", "Generate Auto Billings", 5},
      {"O12", "Review Time Slips", 1},
      {"O20", "Print Invoices", 5},
      {"O21", "Print Client Statements", 5},
      {"O22", "Print Client Form Letters", 3},
      {"O23", "Print Queued Labels", 3},
      {"O30", "Update Balances to G/L", 7},
      {"O31", "Update Time Data to Payroll", 7},
      {"O40", "Repair Database Files", 9},
      {"R10", "Print Reports", 3},
      {"S10", "Company Preferences", 8},
      {"S11", "Custom Field Descriptions", 8},
      {"S12", "Invoice & Statement Preferences", 8},
      {"S13", "Terminology Preferences", 8},
      {"C11", "Add a New Client", 3},
      {"C12", "Delete a Client", 7},
      {"C13", "Add a New Time Slip", 1},
      {"C14", "Edit a Time Slip", 1},
      {"C15", "Delete a Time Slip", 5},
      {"C16", "Receive Client Funds", 5},
      {"C17", "Delete an Invoice", 7},
      {"C18", "Receive a Client Payment", 5},
      {"A11", "Add a New Activity", 3},
      {"A12", "Delete an Activity", 7},
      {"T11", "Add a New Timekeeper", 7},
      {"T12", "Delete a Timekeeper", 8},
      {"T13", "Change a Timekeeper ID", 8},
      {"P11", "Add a New Project", 3},
      {"P12", "Delete a Project", 7},
  };
  return rights;
}

void WriteStaffTable(const std::filesystem::path& folder, const std::vector<Timekeeper>& others) {
  TableWriter staff(folder, "Staff.dbf", Layout(Table::Staff));
  // The administrator is stored with pay type S and no rate; every other timekeeper gets pay type
  // H, with its rate as the first rate, described as Standard.
  staff.text("EMPNUMBER", "000").text("EMPNAME", "Administrator").number("EMPLEVEL", 9).text("EMPPAYTYPE", "S");
  staff.append();
  for (const Timekeeper& t : others) {
    staff.text("EMPNUMBER", t.id).text("EMPNAME", t.name).number("EMPLEVEL", t.level).text("EMPPAYTYPE", "H");
    staff.number("EMPRATE1", t.rate).text("EMPRATE1D", "Standard").text("SSN", t.ssn).append();
  }
  staff.close();
}

void WriteTemplates(const std::filesystem::path& installedFolder) {
  const std::filesystem::path startfiles = installedFolder / "Startfiles";
  for (Table table : CompanyTables()) {
    const TableLayout& layout = Layout(table);
    TableWriter writer(startfiles, layout.name + ".dbf", layout);
    if (table == Table::Track) {
      // Counters only grow from here: the first slip and invoice are number 1.
      writer.number("NEXTSLIP", 1).number("NEXTINV", 1).append();
    } else if (table == Table::Setup) {
      writer.number("ACCTGTYPE", 2).logical("CWSTATUS", false);
      for (int n = 0; n <= 9; ++n)
        writer.text("USERFIELD" + std::to_string(n), "Custom Field " + std::to_string(n == 0 ? 10 : n));
      writer.append();
    }
    // Tables other than Track and Setup are closed with no record at all.
    writer.close();
  }
  // A temporary writer creates the empty table and closes it at once; calling close() keeps a
  // failure reported.
  TableWriter(startfiles, "Defaulthxf.dbf", Layout(Table::CompanyFile)).close();

  // An empty list leaves the administrator as the Staff template's only record.
  WriteStaffTable(startfiles, {});

  TableWriter menu(startfiles, "Menu.dbf", Layout(Table::Menu));
  for (const MenuRight& right : DefaultMenuRights()) {
    menu.text("MENU_KEY", right.key).text("MENU_DESC", right.description).number("MENU_ACCES", right.level);
    // Every default right goes in marked as used.
    menu.text("MENU_USED", "Y").append();
  }
  menu.close();
}

void WriteTutorial(const std::filesystem::path& installedFolder, const std::vector<std::string>& steps) {
  TableWriter tutorial(installedFolder, "Tutorial.dbf", Layout(Table::Tutorial));
  for (std::size_t i = 0; i < steps.size(); ++i)
    tutorial.number("STEP", static_cast<double>(i + 1)).text("MEMO", steps[i]).append();
  // Built after all the appends, so the tags cover every step without index work per record.
  tutorial.buildIndex();
  tutorial.close();
}

}  // namespace company

#include "shell/window_registry.h"

#include "billing/apply_payments_window.h"
#include "billing/gl_window.h"
#include "billing/invoices_window.h"
#include "billing/letters_window.h"
#include "billing/payroll_window.h"
#include "billing/reprint_invoice.h"
#include "billing/statements_window.h"
#include "company/menu_rights.h"
#include "reports/print_labels_window.h"
#include "reports/reports_window.h"
#include "shell/company_pref_dialog.h"
#include "shell/convert_dialog.h"
#include "shell/custom_fields_dialog.h"
#include "shell/invoice_pref_dialog.h"
#include "shell/menu_security_dialog.h"
#include "shell/staff_security_dialog.h"
#include "shell/terminology_dialog.h"
#include "timeentry/activity_window.h"
#include "timeentry/client_window.h"
#include "timeentry/generate_auto_billings_dialog.h"
#include "timeentry/project_window.h"
#include "timeentry/remote_data_wizard.h"
#include "timeentry/remote_retrieve_wizard.h"
#include "timeentry/slip_review_window.h"
#include "timeentry/slip_window.h"
#include "timeentry/timekeeper_window.h"

namespace shell {

// The windows of the other folders, each under the name its commands ask for. The shell's
// own windows (welcome, tutorial, help, About) are added by the main window.
WindowRegistry ProgramWindows() {
  WindowRegistry windows;
  const auto modal = [&windows](const char* name, const char* key, auto make) {
    windows.add({name, key, WindowKind::Modal, make});
  };
  const auto child = [&windows](const char* name, const char* key, auto make) {
    windows.add({name, key, WindowKind::SingleChild, make});
  };
  child("FrmClients", "C10", [](ui::WindowHost& host) { return new timeentry::TFrmClients(host); });
  child("FrmActivities", "A10", [](ui::WindowHost& host) { return new timeentry::TFrmActivities(host); });
  child("FrmProject", "P10", [](ui::WindowHost& host) { return new timeentry::TFrmProject(host); });
  child("FrmEmployee", "T10", [](ui::WindowHost& host) { return new timeentry::TFrmEmployee(host); });
  child("FrmSlipReview", "O12", [](ui::WindowHost& host) { return new timeentry::TFrmSlipReview(host); });
  // A slip window for each call: several slips may be open at once.
  windows.add({"FrmTimeSlip", "O10", WindowKind::NewChild,
               [](ui::WindowHost& host) { return new timeentry::TFrmTimeSlip(host); }});
  modal("FrmGenerateTS", "O11",
        [](ui::WindowHost& host) { return new timeentry::TFrmGenerateTS(host); });
  modal("FrmRetrieveTim", "", [](ui::WindowHost& host) { return new timeentry::TFrmRetrieveTim(host); });
  modal("FrmCompanySetup", "S10", [](ui::WindowHost& host) { return new TFrmCompanyPref(host); });
  modal("FrmCustomFields", "S11", [](ui::WindowHost& host) { return new TFrmCustomFields(host); });
  modal("FrmInvoicePrefs", "S12", [](ui::WindowHost& host) { return new TFrmInvoicePref(host); });
  modal("FrmTerminology", "S13", [](ui::WindowHost& host) { return new TFrmTerminology(host); });
  // Who may change the rights: the administrator's level, not only a disabled menu item.
  windows.add({"FrmStaffSecurity", "", WindowKind::Modal,
               [](ui::WindowHost& host) { return new TFrmStaffSecurity(host); }, company::kAdministratorLevel});
  windows.add({"FrmMenuSecurity", "", WindowKind::Modal,
               [](ui::WindowHost& host) { return new TFrmMenuSecurity(host); }, company::kAdministratorLevel});
  modal("FrmCreateTim", "", [](ui::WindowHost& host) { return new timeentry::TFrmCreateTim(host); });
  // Billing. The invoice run, and the reprint of an archived invoice that the client window asks for.
  modal("FrmInvoices", "O20", [](ui::WindowHost& host) { return new billing::TFrmInvoices(host); });
  modal("ReprintInvoice", "", [](ui::WindowHost& host) { return billing::MakeInvoiceReprint(host); });
  modal("FrmStatements", "O21", [](ui::WindowHost& host) { return new billing::TFrmStatements(host); });
  modal("FrmPrintForms", "O22", [](ui::WindowHost& host) { return new billing::TFrmPrintForms(host); });
  // Payments: the client window checks its own key before it opens the window.
  modal("FrmApplyPmts", "", [](ui::WindowHost& host) { return new billing::TFrmApplyPmts(host); });
  modal("FrmUpdateGL", "O30", [](ui::WindowHost& host) { return new billing::TFrmUpdateGL(host); });
  modal("FrmPayroll", "O31", [](ui::WindowHost& host) { return new billing::TFrmPayroll(host); });
  // Reports: the catalogue opens on the report its command names (the session's ReportNode).
  child("FrmReports", "R10", [](ui::WindowHost& host) { return new reports::TFrmReports(host); });
  modal("FrmPrintLabels", "O23", [](ui::WindowHost& host) { return new reports::TFrmPrintLabels(host); });
  // The conversion creates timekeepers with their levels: the administrator's level only.
  windows.add({"FrmConvert", "", WindowKind::Modal, [](ui::WindowHost& host) { return new TFrmConvert(host); },
               company::kAdministratorLevel});
  return windows;
}

}  // namespace shell

#include "shell/window_registry.h"

#include "shell/company_pref_dialog.h"
#include "shell/custom_fields_dialog.h"
#include "shell/invoice_pref_dialog.h"
#include "shell/menu_security_dialog.h"
#include "shell/staff_security_dialog.h"
#include "shell/terminology_dialog.h"
#include "timeentry/remote_data_wizard.h"

namespace shell {

// The windows of the other folders, each under the name its commands ask for. The shell's
// own windows (welcome, tutorial, help, About) are added by the main window.
WindowRegistry ProgramWindows() {
  WindowRegistry windows;
  const auto modal = [&windows](const char* name, const char* key, auto make) {
    windows.add({name, key, WindowKind::Modal, make});
  };
  modal("FrmCompanySetup", "S10", [](ui::WindowHost& host) { return new TFrmCompanyPref(host); });
  modal("FrmCustomFields", "S11", [](ui::WindowHost& host) { return new TFrmCustomFields(host); });
  modal("FrmInvoicePrefs", "S12", [](ui::WindowHost& host) { return new TFrmInvoicePref(host); });
  modal("FrmTerminology", "S13", [](ui::WindowHost& host) { return new TFrmTerminology(host); });
  modal("FrmStaffSecurity", "", [](ui::WindowHost& host) { return new TFrmStaffSecurity(host); });
  modal("FrmMenuSecurity", "", [](ui::WindowHost& host) { return new TFrmMenuSecurity(host); });
  modal("FrmCreateTim", "", [](ui::WindowHost& host) { return new timeentry::TFrmCreateTim(host); });
  return windows;
}

}  // namespace shell

// The program has only so many open tables (work areas) for all its windows: invoices are
// printed and finalized with the rest of a month end's windows open.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "billing/apply_payments_window.h"
#include "billing/form_files_panel.h"
#include "billing/invoices_window.h"
#include "company/catalogue.h"
#include "company/sample_company_testing.h"
#include "report/forms/shipped_forms.h"
#include "timeentry/slip_window.h"
#include "ui/window_host_testing.h"

namespace billing {
namespace {

// Uses the sample company, with a named settings file and the shipped form files in place, so the
// invoice window can list and print a shipped form.
class MonthEndTablesTest : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    // A non-empty settings name turns on the windows' settings reads and writes, and the config
    // folder is created before any window starts.
    session.SettingsIniName = "Corrindel.ini";
    std::filesystem::create_directories(dir.path() / "config" / "Corrindel");
    report::forms::WriteShippedForms(session.InstalledFolder);
  }
  ui_testing::RecordingHost host{session};
};

TEST_F(MonthEndTablesTest, InvoicesAreFinalizedWithTheMonthEndsWindowsOpen) {
  // The main window's tables, as it holds them while the program runs.
  qn::TQnTable menu("TblMenu"), staff("TblStaff"), track("TblTrack");
  ASSERT_TRUE(company::OpenMenuTable(session, menu) && company::OpenStaffTable(session, staff) &&
              company::OpenTrackTable(session, track));
  session.TimeSlipMode = 3;
  timeentry::TFrmTimeSlip slip(host);
  // The slip lives on the stack, so it must not delete itself when closed.
  slip.setAttribute(Qt::WA_DeleteOnClose, false);
  slip.show();
  TFrmApplyPmts payments(host);
  payments.show();

  TFrmInvoices invoices(host);
  std::vector<std::string> told;
  // Warnings and informations both land in told, so the count below catches any extra message from
  // the run.
  for (ui::MessageDialog* dialog : {&invoices.dialogs.warning, &invoices.dialogs.information})
    *dialog = [&told](QWidget*, const QString& text) { told.push_back(text.toStdString()); };
  invoices.dialogs.progress = [](QWidget*, int) { return FormGoOn(); };
  // The print dialog is accepted with the printer pointed at a PDF file in the test folder.
  invoices.dialogs.printer = [this](QWidget*, QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("invoices.pdf")));
    return true;
  };
  invoices.dialogs.finalize = [](QWidget*) { return true; };
  invoices.show();
  invoices.Forms().listForms("Service Invoice on Blank Paper");
  // The click runs the whole print and finalize before it returns.
  QTest::mouseClick(invoices.findChild<QPushButton*>("BtnPrint"), Qt::LeftButton);
  // Exactly one message is allowed, and it must be the finalize notice.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told.front().starts_with("Invoices ") && told.front().ends_with(" were finalized.")) << told.front();
  // The fixture's own message lists must stay empty as well.
  EXPECT_TRUE(informations.empty() && warnings.empty()) << (informations.empty() ? warnings : informations).front();
}

}  // namespace
}  // namespace billing

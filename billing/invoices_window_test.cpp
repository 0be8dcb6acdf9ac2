// "Print Invoices" as a user runs it on the sample company: previewed and not finalized,
// printed to PDF through a shipped form and finalized, opened for one client, refused while
// another run holds the work files.
#include "billing/invoices_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "billing/form_files_panel.h"
#include "billing/reprint_invoice.h"
#include "company/billing/invoice_reprint.h"
#include "report/forms/form_runner.h"
#include "company/catalogue.h"
#include "company/counters.h"
#include "company/helpers.h"
#include "company/sample_company_testing.h"
#include "company/settings.h"
#include "platform/data/number_format.h"
#include "report/forms/shipped_forms.h"
#include "report/preview_form.h"
#include "report/testing/tools.h"
#include "tests/file_bytes.h"
#include "tests/file_size_limit.h"
#include "tests/modal_hand.h"
#include "ui/window_host_testing.h"

namespace billing {
namespace {

namespace fs = std::filesystem;
using testing_support::ModalHand;

using TestHost = ui_testing::RecordingHost;

// What a program prints: its standard output.
std::string Output(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  return out;
}

class InvoicesWindowTest : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    sample.slips = 300;
    SampleCompanyFixture::SetUp();
    session.SettingsIniName = "Corrindel.ini";
    report::forms::WriteShippedForms(session.InstalledFolder);
    qn::TQnTable track("TblTrack");
    ASSERT_TRUE(company::OpenTrackTable(session, track));
    track.First();
    track.Edit();
    track.FieldByName("NEXTINV").SetAsFloat(100);
    track.Post();
  }
  // The window on the clients from ANDERSON to CAFEJOSE, its boxes recorded.
  std::unique_ptr<TFrmInvoices> window() {
    auto w = std::make_unique<TFrmInvoices>(host);
    w->dialogs.warning = [this](QWidget*, const QString& t) { warnings << t; };
    w->dialogs.information = [this](QWidget*, const QString& t) { informations << t; };
    // Runs go on without a progress window, which the tests' hand would take for their dialogs.
    w->dialogs.progress = [](QWidget*, int) { return FormGoOn(); };
    w->findChild<QComboBox*>("ClientEdit1")->setEditText("ANDERSON");
    w->findChild<QComboBox*>("ClientEdit2")->setEditText("CAFEJOSE");
    return w;
  }
  // Every file of the company folder with a checksum of its bytes.
  std::map<std::string, std::size_t> companyFiles() const {
    std::map<std::string, std::size_t> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(session.CompanyFolder))
      files[entry.path().filename().string()] = std::hash<std::string>()(testing_support::ReadWholeFile(entry.path()));
    return files;
  }
  long nextInvoice() {
    qn::TQnTable track("TblTrackCheck");
    EXPECT_TRUE(company::OpenTrackTable(session, track));
    return company::ReadCounters(track).nextInvoice;
  }

  TestHost host{session};
  QStringList warnings, informations;
};

TEST_F(InvoicesWindowTest, APreviewNotFinalizedLeavesTheCompanyAsItWas) {
  const auto before = companyFiles();
  {
    auto w = window();
    w->show();
    ModalHand hand;
    bool viewed = false;
    hand.then([&](QWidget* modal) {
      viewed = qobject_cast<report::TPreviewForm*>(modal) != nullptr;
      EXPECT_TRUE(fs::exists(report::TPreviewForm::PreviewFileName(session).toStdString()));
      static_cast<QDialog*>(modal)->reject();
    });
    hand.then([](QWidget* modal) {
      EXPECT_EQ(modal->windowTitle(), "Finalize Billing");
      modal->findChild<QPushButton*>("BtnDoNot")->click();
    });
    QTest::mouseClick(w->findChild<QPushButton*>("BtnPreview"), Qt::LeftButton);
    EXPECT_TRUE(viewed);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    // The report file went with the preview.
    EXPECT_FALSE(fs::exists(report::TPreviewForm::PreviewFileName(session).toStdString()));
  }
  // Closed: every company file as it was, the work files gone.
  EXPECT_EQ(companyFiles(), before);
  EXPECT_EQ(nextInvoice(), 100);
}

TEST_F(InvoicesWindowTest, PrintedThroughAShippedFormAndFinalized) {
  if (Output("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils is not installed";
  const std::string pdf = dir.file("invoices.pdf");
  {
    auto w = window();
    w->show();
    w->Forms().listForms("Service Invoice on Blank Paper");
    w->dialogs.printer = [&](QWidget*, QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      return true;
    };
    w->dialogs.finalize = [](QWidget*) { return true; };
    QTest::mouseClick(w->findChild<QPushButton*>("BtnPrint"), Qt::LeftButton);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
  }
  const std::string text = Output("pdftotext -layout " + report::testing::Quote(pdf) + " -");
  // One invoice a page, numbered from the counter, with the client, its total and due date.
  qn::TQnTable invoices("TblInvoiceCheck");
  ASSERT_TRUE(company::OpenInvoiceTable(session, invoices));
  invoices.SetIndexName("INV_NUMBER");
  int printed = 0;
  for (invoices.First(); !invoices.Eof(); invoices.Next()) {
    const long number = static_cast<long>(invoices.FieldByName("INV_NUMBER").AsFloat());
    if (number >= 1000) continue;
    ++printed;
    EXPECT_NE(text.find(std::to_string(number)), std::string::npos) << number;
    const std::string total = data::FormatMoney(invoices.FieldByName("INV_OTOTAL").AsCurrency());
    EXPECT_NE(text.find(company::Trim(total)), std::string::npos) << number << " " << total;
    const std::string due = company::YyyymmddToDateText(company::DateToYyyymmdd(invoices.FieldByName("INV_DUE").AsDateTime()));
    EXPECT_NE(text.find("Payment is due by " + due + "."), std::string::npos) << due;
    EXPECT_EQ(invoices.FieldByName("INV_DUE").AsDateTime(), company::CurrentDate() + 30);  // Net 30
  }
  EXPECT_EQ(printed, 3);
  EXPECT_EQ(nextInvoice(), 103);
  for (const char* word : {"Sample Company", "Anderson Hardware Supply", "Café José", "Invoice Total", "Balance Due"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}

TEST_F(InvoicesWindowTest, ARunCancelledAfterItsFirstInvoicePrintsNothingAndOffersNoFinalize) {
  const auto before = companyFiles();
  const std::string pdf = dir.file("cancelled.pdf");
  std::vector<int> asked;
  int total = -1;
  bool finalizeAsked = false;
  {
    auto w = window();
    w->show();
    w->dialogs.printer = [&](QWidget*, QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      return true;
    };
    w->dialogs.progress = [&](QWidget*, int invoices) -> FormGoOn {
      total = invoices;
      return [&](int forms) {
        asked.push_back(forms);
        return false;  // Cancel, pressed while the first invoice was drawn
      };
    };
    w->dialogs.finalize = [&](QWidget*) { return finalizeAsked = true; };
    QTest::mouseClick(w->findChild<QPushButton*>("BtnPrint"), Qt::LeftButton);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    EXPECT_EQ(informations, QStringList{"The run was cancelled."});
    EXPECT_TRUE(w->findChild<QPushButton*>("BtnPrint")->isEnabled()) << "the window is usable again";
  }
  EXPECT_EQ(total, 3) << "form N of the 3 invoices";
  EXPECT_EQ(asked, std::vector<int>{1}) << "stopped after the form being drawn";
  EXPECT_FALSE(finalizeAsked);
  EXPECT_FALSE(fs::exists(pdf)) << "nothing went to the printer";
  EXPECT_EQ(companyFiles(), before);
  EXPECT_EQ(nextInvoice(), 100);
}

// A disk that fills while pass 1 writes the work tables: a warning, nothing printed or
// asked, and the window runs again once there is room.
TEST_F(InvoicesWindowTest, ARefusedWriteWhileBuildingTheInvoicesIsAWarningAndTheWindowStaysUsable) {
  auto w = window();
  w->show();
  int previews = 0;
  bool finalizeAsked = false;
  w->dialogs.preview = [&](QWidget*, const QString&) { ++previews; };
  w->dialogs.finalize = [&](QWidget*) {
    finalizeAsked = true;
    return false;
  };
  // The work files as a run makes them fit; the first record that grows one beyond the
  // largest of them does not.
  std::uintmax_t largest = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(session.CompanyFolder))
    if (entry.path().stem().string().ends_with("wk")) largest = std::max(largest, entry.file_size());
  ASSERT_GT(largest, 0u);
  {
    testing_support::FileSizeLimit full(largest);
    QTest::mouseClick(w->findChild<QPushButton*>("BtnPreview"), Qt::LeftButton);
  }
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_FALSE(warnings[0].isEmpty());
  EXPECT_EQ(previews, 0);
  EXPECT_FALSE(finalizeAsked);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(w->findChild<QPushButton*>("BtnPreview")->isEnabled());

  warnings.clear();
  QTest::mouseClick(w->findChild<QPushButton*>("BtnPreview"), Qt::LeftButton);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(finalizeAsked);
}

// The range runs from the first client to the last in ID order, and each box lists every
// client by ID and name.
TEST_F(InvoicesWindowTest, TheClientBoxesOfferEveryClientByIdAndName) {
  qn::TQnTable clients("TblClients");
  ASSERT_TRUE(company::OpenClientTable(session, clients));
  clients.SetIndexName("NUMBER");
  clients.First();
  const QString first = QString::fromStdString(company::Trim(clients.FieldByName("NUMBER").AsString()));
  const QString firstName = QString::fromStdString(company::Trim(clients.FieldByName("NAME").AsString()));
  clients.Last();
  const QString last = QString::fromStdString(company::Trim(clients.FieldByName("NUMBER").AsString()));
  clients.Close();

  TFrmInvoices w(host);
  for (const char* name : {"ClientEdit1", "ClientEdit2"}) {
    SCOPED_TRACE(name);
    const auto* box = w.findChild<QComboBox*>(name);
    ASSERT_NE(box, nullptr);
    ASSERT_GE(box->model()->columnCount(), 2);
    EXPECT_EQ(box->model()->index(0, 0).data().toString().trimmed(), first);
    EXPECT_EQ(box->model()->index(0, 1).data().toString().trimmed(), firstName);
    EXPECT_TRUE(box->isEditable()) << "any ID may be typed";
  }
  EXPECT_EQ(w.findChild<QComboBox*>("ClientEdit1")->currentText().trimmed(), first);
  EXPECT_EQ(w.findChild<QComboBox*>("ClientEdit2")->currentText().trimmed(), last);
}

// Blank date boxes mean no limit: nothing in them, grey or not, may read as a date.
TEST_F(InvoicesWindowTest, BlankDateBoxesShowNoDate) {
  TFrmInvoices w(host);
  for (const char* name : {"DateBeg", "DateEnd"}) {
    const auto* box = w.findChild<QLineEdit*>(name);
    ASSERT_NE(box, nullptr) << name;
    EXPECT_TRUE(box->text().isEmpty()) << name;
    EXPECT_TRUE(box->placeholderText().isEmpty()) << name;
  }
}

TEST_F(InvoicesWindowTest, OpenedForOneClientAndRefusedWhileAnotherRunHoldsTheFiles) {
  session.InvoiceClientID = "CAFEJOSE";
  auto first = std::make_unique<TFrmInvoices>(host);
  EXPECT_EQ(first->Tag, 1);
  EXPECT_EQ(first->findChild<QComboBox*>("ClientEdit1")->currentText(), "CAFEJOSE");
  EXPECT_EQ(first->findChild<QComboBox*>("ClientEdit2")->currentText(), "CAFEJOSE");
  EXPECT_TRUE(session.InvoiceClientID.empty());  // the main window's next opening is for every client

  // A second run while the first window holds the work files: told at once, and every run
  // of that window stops.
  ModalHand hand;
  hand.thenBox();
  TFrmInvoices second(host);
  EXPECT_EQ(hand.boxes, std::vector<QString>{"Another user is currently printing invoices.  Please retry later."});
  QStringList refused;
  EXPECT_EQ(second.Tag, 0);
  second.dialogs.warning = [&](QWidget*, const QString& t) { refused << t; };
  QTest::mouseClick(second.findChild<QPushButton*>("BtnPreview"), Qt::LeftButton);
  EXPECT_EQ(refused, QStringList{"An error occurred creating the temporary invoice files."});
  EXPECT_TRUE(fs::exists(session.CompanyFolder / "Sample_Invoicewk.dbf"));
}

TEST_F(InvoicesWindowTest, TheDetailOrderFollowsSeparateInvoicesAndTheSettingsAreKept) {
  {
    auto w = window();
    auto* order = w->findChild<QComboBox*>("CmBxDetailOrder");
    auto* perProject = w->findChild<QCheckBox*>("CkBxInvPerProj");
    auto* summarize = w->findChild<QRadioButton*>("RdBtnSummarize");
    w->show();
    ASSERT_EQ(order->count(), 5);
    EXPECT_EQ(order->currentText(), "Order Slip Detail by Activity");  // the stored index 2
    order->setCurrentIndex(4);
    emit order->activated(4);
    EXPECT_TRUE(summarize->isEnabled());
    EXPECT_EQ(summarize->text(), "Summarize by Date");
    summarize->setChecked(true);
    QTest::mouseClick(perProject, Qt::LeftButton);
    ASSERT_EQ(order->count(), 3);
    EXPECT_EQ(order->currentText(), "Order Slip Detail by Date");
    EXPECT_TRUE(summarize->isChecked());
    order->setCurrentIndex(1);
    emit order->activated(1);
    EXPECT_FALSE(summarize->isEnabled());  // by slip number: detailed only
    EXPECT_TRUE(w->findChild<QRadioButton*>("RdBtnDetailed")->isChecked());
    w->close();
  }
  const ini::IniFile config = company::ConfigFile(session);
  EXPECT_TRUE(company::Read(config, company::cfg_keys::InvoiceEachProject));
  EXPECT_EQ(company::Read(config, company::cfg_keys::DetailOrder), 1);
  EXPECT_TRUE(company::Read(config, company::cfg_keys::Detailed));
  EXPECT_EQ(company::Read(config, company::cfg_keys::InvoiceFormName), "Service Invoice on Blank Paper");
}

TEST_F(InvoicesWindowTest, AnArchivedInvoiceIsReprintedFromTheUsersOwnCopies) {
  {
    auto w = window();
    w->dialogs.preview = [](QWidget*, const QString&) {};
    w->dialogs.finalize = [](QWidget*) { return true; };
    QTest::mouseClick(w->findChild<QPushButton*>("BtnPreview"), Qt::LeftButton);
  }
  const auto reprint = [this](long number, std::string& text) {
    return RunInvoiceReprint(session, number, [&text](report::forms::FormRunner& runner) {
      const std::optional<report::Document> document = runner.RunToDocument();
      ASSERT_TRUE(document);
      EXPECT_EQ(document->pages.size(), 1u);
      for (const report::Page& page : document->pages)
        for (const report::Item& item : page.items)
          if (const auto* written = std::get_if<report::TextItem>(&item)) text += written->text + "\n";
    });
  };
  std::string text;
  EXPECT_EQ(reprint(101, text), "");
  EXPECT_NE(text.find("101"), std::string::npos) << text;
  EXPECT_NE(text.find("Brightside Dental Group"), std::string::npos) << text;
  EXPECT_EQ(reprint(99, text), company::billing::kArchiveNotFound);
  // The copies are the user's and are gone afterwards.
  for (const fs::directory_entry& entry : fs::directory_iterator(session.CompanyFolder))
    EXPECT_EQ(entry.path().filename().string().find("Temp000"), std::string::npos) << entry.path();
  // A user ID that is no plain name names no file.
  session.CurrentUserID = "../x";
  EXPECT_EQ(reprint(101, text), company::billing::kWorkFilesFailed);
}

}  // namespace
}  // namespace billing

#pragma once
// Test support of the master-record and review windows: the sample company and its
// timekeepers in a scratch folder, a host that records what windows ask of it, and a hand
// for the modal boxes and dialogs a window opens.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "company/catalogue_testing.h"
#include "company/sample_company.h"
#include "company/templates.h"
#include "engine/dataset/qn_table.h"
#include "tests/modal_hand.h"
#include "tests/testing.h"
#include "ui/table_text.h"
#include "ui/window_host.h"

namespace timeentry_testing {

class RecordingHost : public ui::WindowHost {
 public:
  company::Session& session() override { return session_; }
  bool checkMenuRights(const std::string& key) override {
    asked.push_back(key);
    return refused != key;
  }
  void openWindow(const std::string& name) override {
    opened.push_back(name);
    modes.push_back(session_.TimeSlipMode);
  }
  const qn::TQnTable* loginStaff() override { return login; }
  company::Session session_;
  const qn::TQnTable* login = nullptr;  // the table the test logged its user in on
  std::string refused;  // the one key the user lacks
  std::vector<std::string> asked, opened;
  std::vector<int> modes;  // TimeSlipMode as each window was opened
};

using testing_support::ModalHand;

// Another process that holds the first record of the company's Slip table in edit (its lock)
// until released. The test's body starts with `if (SlipHolder::runChild()) return;`.
class SlipHolder {
 public:
  // In the holder process: holds the record until the parent releases it, then true.
  static bool runChild() {
    if (testing_support::childRole() != "holder") return false;
    const std::string folder = testing_support::childArgs().at(0);
    qn::TQnTable slips("Slip");
    slips.SetTable(folder, "Sample_Slip.dbf");
    slips.Open();
    slips.Edit();
    std::ofstream(folder + "held").put('1');
    waitFor(folder + "done");
    slips.Cancel();
    return true;
  }
  // Starts the holder of `test` on the company folder; true once it holds the record.
  bool start(const std::string& test, const std::string& folder) {
    folder_ = folder;
    pid_ = testing_support::startChild(test, "holder", {folder});
    return pid_ > 0 && waitFor(folder + "held");
  }
  // Lets the record go; the holder's exit status.
  int release() {
    std::ofstream(folder_ + "done").put('1');
    return testing_support::waitChild(pid_);
  }

 private:
  static bool waitFor(const std::string& file) {
    const auto start = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
      QThread::msleep(20);
    return std::filesystem::exists(file);
  }
  std::string folder_;
  int pid_ = 0;
};

// The sample company "Sample" with a few hundred slips, and the installed folder with its
// timekeepers, opened in the host's session.
class SampleCompanyTest : public company::CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    if (!testing_support::childRole().empty()) return;  // a child works on its parent's files
    const std::filesystem::path installed = dir.path() / "installed", company = dir.path() / "sample";
    company::WriteTemplates(installed);
    company::WriteSampleStaff(installed);
    std::filesystem::create_directories(company);
    company::WriteSampleCompany(company, "Sample", {0, 300, false, 2002, data::EncodeDate(2025, 12, 31)});
    company::Session& s = host.session_;
    s.InstalledFolder = installed;
    s.CompanyFolder = company;
    s.CompanyPrefix = "Sample";
    s.Terms = {"Client", "Clients", "Activity", "Activities", "Project", "Projects", "Timekeeper", "Timekeepers"};
  }
  void TearDown() override {
    // A window closed by the test deletes itself later: before its company goes, not during
    // the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CatalogueFixture::TearDown();
  }
  std::string tablePath(const std::string& name) const { return host.session_.CompanyFolder / ("Sample_" + name + ".dbf"); }

  RecordingHost host;
};

}  // namespace timeentry_testing

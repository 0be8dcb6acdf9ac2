/*
 * Drives the export wizard with clicks and checks what it writes. The fixture's wizard() sends
 * warnings into the fixture's list instead of a box, and tests that click Browse set chooseFile to
 * answer the file dialog. The written file is checked as raw text, then read back through
 * ReadRemoteDataFile into a small sink. The cases are a full export, a destination that cannot be
 * created, non-ASCII names, and company tables that fail to open.
 */
#include "timeentry/remote_data_wizard.h"

#include <QPushButton>
#include <QTest>
#include <fstream>

#include "company/catalogue.h"
#include "company/remote_data_file.h"
#include "company/sample_company_testing.h"
#include "company/settings.h"
#include "timeentry/ui_remote_data_wizard.h"
#include "ui/ui_testing.h"
#include "ui/window_host.h"
#include "ui/window_host_testing.h"

namespace timeentry {
namespace {

// Reads the whole file as bytes, so the "\r\n" line ends checked below are seen as written.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using Host = ui_testing::RecordingHost;

class RemoteDataWizardTest : public ui_testing::KitTestOn<company::SampleCompanyFixture> {
 protected:
  // Every wizard in these tests reports its warnings into the fixture's list; chooseFile is left
  // to each test that clicks Browse.
  std::unique_ptr<TFrmCreateTim> wizard() {
    auto w = std::make_unique<TFrmCreateTim>(host);
    w->warn = [this](const QString& text) { warnings.push_back(text.toStdString()); };
    return w;
  }
  // Bound to the fixture's session, which tests change before building a wizard and read back
  // after it has run.
  Host host{session};
};

// With nothing chosen yet, the destination is Sample.tim in the installed folder, and the
// introduction uses the session's term for clients, here "Matters".
TEST_F(RemoteDataWizardTest, ThreePagesThenTheSampleCompanysFile) {
  session.Terms.TermClients = "Matters";
  auto w = wizard();
  Ui::TFrmCreateTim& f = w->form();
  showActive(*w);
  const std::string fallback = session.InstalledFolder / "Sample.tim";
  EXPECT_EQ(f.ExportFile->text().toStdString(), fallback);
  EXPECT_TRUE(f.MemoWiz1->toPlainText().contains("remote data file containing your Matters, Activities, Projects &\n"
                                                 "Timekeepers to be used by FieldCLOCK."));
  EXPECT_FALSE(f.BtnBack->isEnabled());
  // Next and Back move one page each: 1 to 2, back to 1, then 2 again for the destination page.
  QTest::mouseClick(f.BtnNext, Qt::LeftButton);
  EXPECT_EQ(w->Step(), 2);
  EXPECT_TRUE(f.BtnBack->isEnabled());
  EXPECT_EQ(f.BtnNext->text(), "&Next  >");
  QTest::mouseClick(f.BtnBack, Qt::LeftButton);
  EXPECT_EQ(w->Step(), 1);
  QTest::mouseClick(f.BtnNext, Qt::LeftButton);

  // A name chosen without an extension gets ".tim", also in a folder whose name holds a dot.
  const std::filesystem::path folder = dir.path() / "tmp.4xZ";
  std::filesystem::create_directory(folder);
  const std::filesystem::path target = folder / "out.tim";
  // The dialog starts from the current name, the fallback, and answers with a name that has no
  // extension. The wizard must add ".tim" by looking only at the last part of the path, not at the
  // "tmp.4xZ" folder.
  w->chooseFile = [&](const QString& start) {
    EXPECT_EQ(start.toStdString(), fallback);
    return QString::fromStdString((folder / "out").string());
  };
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  EXPECT_EQ(f.ExportFile->text().toStdString(), target.string());
  // On the third page Next turns into Finish, and nothing is written until it is clicked.
  QTest::mouseClick(f.BtnNext, Qt::LeftButton);
  EXPECT_EQ(f.BtnNext->text(), "&Finish");
  EXPECT_FALSE(std::filesystem::exists(target));
  QTest::mouseClick(f.BtnNext, Qt::LeftButton);

  // After Finish, Cancel reads Close, Next stays disabled, the progress bar is hidden again and
  // the memo names the file.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(f.BtnCancel->text(), "&Close");
  EXPECT_FALSE(f.BtnNext->isEnabled());
  EXPECT_FALSE(f.ProgressBar1->isVisible());
  EXPECT_EQ(f.Memo3->toPlainText().toStdString(),
            "The export process is complete.  A file called, " + target.string() + ", has been created.");
  const std::string file = contents(target);
  // rfind with position 0 checks that the file starts with the terminology section. The Client=
  // entry keeps the word "Client", while the session's "Matters" shows up as Clients=.
  EXPECT_EQ(file.rfind("[Terminology]\r\nClient=Client\r\n", 0), 0u) << file.substr(0, 200);
  EXPECT_NE(file.find("\r\nClients=Matters\r\n"), std::string::npos);
  EXPECT_NE(file.find("[Company Settings]\r\nCompanyName=Sample Company\r\n[Clients]\r\n"), std::string::npos);
  const auto slips = file.find("[Slips]\r\n");
  // "[Slips]\r\n" is 9 bytes, so finding it at size minus 9 means the heading ends the file and no
  // slip record follows it.
  EXPECT_EQ(slips, file.size() - 9);  // no slips leave the office
  // Every record is "O", and each list has the company's records.
  struct Statuses : company::RemoteDataSink {
    void Heading(const company::RemoteHeading&) override {}
    void Record(company::RemoteSection section, const company::RemoteRecord& record) override {
      letters += std::get<std::string>(record[company::RemoteStatusColumn(section)]);
      ++counts[static_cast<int>(section)];
    }
    std::string letters;
    int counts[5] = {};
  } read;
  ASSERT_TRUE(company::ReadRemoteDataFile(target, read).ok());
  EXPECT_EQ(read.letters, std::string(read.letters.size(), 'O'));
  // Only the first four section values must have records; the slips list is empty, as checked
  // above.
  for (int i = 0; i < 4; ++i) EXPECT_GT(read.counts[i], 0) << i;
  // The export stores its file under the session's last-remote-file key, and a new wizard proposes
  // that file next time.
  EXPECT_EQ(company::Read(company::ConfigFile(session), company::cfg_keys::LastRemoteFile(session)), target.string());
}

// A folder that does not exist makes Finish fail. Three Next clicks reach Finish, exactly one
// warning starting "Unable to create" with the path is given, and no completion text appears.
TEST_F(RemoteDataWizardTest, AFileThatCannotBeWrittenIsReported) {
  auto w = wizard();
  Ui::TFrmCreateTim& f = w->form();
  showActive(*w);
  const std::string target = (dir.path() / "no such folder" / "x.tim").string();
  f.ExportFile->setText(QString::fromStdString(target));
  for (int i = 0; i < 3; ++i) QTest::mouseClick(f.BtnNext, Qt::LeftButton);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Unable to create " + target, 0), 0u) << warnings[0];
  EXPECT_FALSE(f.Memo3->toPlainText().contains("complete"));
}

// The file lands under the name chosen, in a folder with accents and a euro sign, and the
// next export proposes it again.
TEST_F(RemoteDataWizardTest, NonAsciiFileNamesAreKept) {
  const std::filesystem::path folder = dir.path() / "Caf\u00e9 \u20ac";
  std::filesystem::create_directory(folder);
  const std::filesystem::path target = folder / "M\u00fcller.tim";
  {
    auto w = wizard();
    Ui::TFrmCreateTim& f = w->form();
    showActive(*w);
    // The answer again lacks ".tim", so the extension is added to a non-ASCII name.
    w->chooseFile = [&](const QString&) { return QString::fromStdString((folder / "M\u00fcller").string()); };
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(f.BtnNext, Qt::LeftButton);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(f.Memo3->toPlainText().toStdString(),
              "The export process is complete.  A file called, " + target.string() + ", has been created.");
  }
  // The folder holds exactly one entry, the target, so no copy was written under a differently
  // encoded name beside it.
  EXPECT_EQ(std::vector<std::filesystem::path>{target},
            std::vector<std::filesystem::path>(std::filesystem::directory_iterator(folder), {}));
  EXPECT_NE(contents(target).find("[Company Settings]\r\nCompanyName=Sample Company\r\n"), std::string::npos);
  // A new wizard reads the stored name back with its non-ASCII characters intact.
  auto again = wizard();
  EXPECT_EQ(again->form().ExportFile->text().toStdString(), target.string());
}

// With the company folder gone, the tables fail to open in the constructor: FormOpenFailed is set
// and a warning is given. Showing the wizard then makes it close itself, which QTRY_VERIFY waits
// for.
TEST_F(RemoteDataWizardTest, ATableThatDoesNotOpenClosesTheWizard) {
  std::filesystem::remove_all(session.CompanyFolder);
  auto w = wizard();
  EXPECT_TRUE(session.FormOpenFailed);
  EXPECT_FALSE(warnings.empty());
  w->show();
  QTRY_VERIFY(!w->isVisible());
}

}  // namespace
}  // namespace timeentry

// Real starts of HX2002 in folders the user cannot write or over crafted files: each start
// shows a clear message and goes on running, or refuses with a clear message; none aborts. The program runs as an
// unprivileged user (root writes anywhere), so the folders' modes take effect.
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <fstream>
#include <functional>

#include "company/settings.h"
#include "tests/testing.h"

namespace {

namespace fs = std::filesystem;

// Used as both the user ID and the group ID for setpriv and chown.
constexpr int kNobody = 65534;

// Starts the real HX2002 binary as a child process, with HOME and the XDG folders inside a scratch
// folder, and reads its stderr for expected messages.
class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
      GTEST_SKIP() << "running as root without setpriv: no unprivileged user to start the program as";
    // Running `test -x` through setpriv shows whether the unprivileged user can reach and run the
    // binary along its path; a nonzero exit skips the test.
    if (::geteuid() == 0 && QProcess::execute(QStringLiteral("setpriv"), unprivileged({QStringLiteral("test"),
                                                                                        QStringLiteral("-x"),
                                                                                        hx2002()})) != 0)
      GTEST_SKIP() << "the unprivileged user cannot reach the program in this build folder";
  }

  // Empty folders for a start, each one the program's user may write.
  void freshFolders() {
    fs::remove_all(dir.path());
    // The empty name recreates the scratch root itself first, so that folder too is chowned to the
    // program's user.
    for (const char* folder : {"", "home", "config", "data", "runtime"}) made(dir.path() / folder);
  }

  static QString hx2002() { return QStringLiteral(CORRINDEL_HX2002); }
  // setpriv's arguments that run `command` as nobody.
  static QStringList unprivileged(const QStringList& command) {
    // For a program p with argument a the list is --reuid=65534, --regid=65534, --clear-groups, p,
    // a; clearing the groups stops the starting user's supplementary groups from granting access.
    return QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                       QStringLiteral("--clear-groups")} +
           command;
  }
  // A folder or file the program's user may write.
  static void own(const fs::path& path) {
    // Without root the files already belong to the user who runs the program, so nothing is
    // changed.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
  }
  static void made(const fs::path& folder) {
    fs::create_directories(folder);
    own(folder);
  }

  // Starts HX2002 and waits until its stderr holds `expected` or it ends. Answers whether it
  // was still running then; the output so far is in `output`.
  bool startAndWaitFor(const std::string& expected, const QStringList& arguments = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const char* name, const fs::path& value) {
      environment.insert(QString::fromLatin1(name), QString::fromStdString(value.string()));
    };
    set("HOME", dir.path() / "home");
    set("XDG_CONFIG_HOME", dir.path() / "config");
    set("XDG_DATA_HOME", dir.path() / "data");
    set("XDG_RUNTIME_DIR", dir.path() / "runtime");
    // The offscreen platform lets the program build its windows without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    if (::geteuid() == 0)
      program.start(QStringLiteral("setpriv"), unprivileged(QStringList{hx2002()} + arguments));
    else
      program.start(hx2002(), arguments);
    EXPECT_TRUE(program.waitForStarted());
    // Only a fault makes this wait long: the program either shows the text or ends.
    for (int i = 0; i < 1200 && output.find(expected) == std::string::npos; ++i) {
      if (program.state() == QProcess::NotRunning) break;
      program.waitForReadyRead(100);
      output += program.readAllStandardError().toStdString();
    }
    // A final read catches stderr written between the last wait and the exit.
    output += program.readAllStandardError().toStdString();
    // A case passes only if the program is still running when the wait ends, so a program that
    // printed the text and then exited fails.
    return program.state() == QProcess::Running;
  }

  void TearDown() override {
    // The test bodies also call this between cases to end one start before the next; gtest's own
    // call afterwards finds nothing running.
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished();
    }
  }

  // The installed folder as an earlier run left it (seeded, the welcome seen), all the user's.
  void installedFolder(const fs::path& installed) {
    fs::copy(CORRINDEL_DATA_DIR, installed, fs::copy_options::recursive);
    ini::IniFile config(installed / "Corrindel.cfg");
    // Marks the welcome window as seen, so a start does not stop at it.
    company::Write(config, company::cfg_keys::IntroScreen, "46000");
    ownAll(installed);
  }
  static void ownAll(const fs::path& folder) {
    own(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) own(entry.path());
  }

  testing_support::ScratchDir dir;
  QProcess program;
  std::string output;
};

TEST_F(ProgramStartTest, UnwritableFoldersGiveAMessageNeverAnAbort) {
  const fs::path settingsFolder = dir.path() / "config" / "Corrindel";
  const fs::path installed = dir.path() / "data" / "Corrindel";
  const fs::path empty = dir.path() / "empty";
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::string shown;  // what the program says while it runs
  } cases[] = {
      {"the settings folder cannot be written",
       [&] {
         // The folder is made without own(), so under root it belongs to root; with only read and
         // execute for others, nobody cannot create Corrindel.ini in it.
         fs::create_directories(settingsFolder);
         fs::permissions(settingsFolder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
       },
       "Unable to write to " + (settingsFolder / "Corrindel.ini").string()},
      {"Corrindel.cfg cannot be written on the first run",
       [&] {
         made(installed);
         // The file exists but is read-only for its owner and others, so the program cannot write
         // to it.
         std::ofstream(installed / "Corrindel.cfg") << "[HXSettings]\n";
         fs::permissions(installed / "Corrindel.cfg", fs::perms::owner_read | fs::perms::others_read);
       },
       "Unable to write to " + (installed / "Corrindel.cfg").string()},
      {"[Drive] Path names a folder without Startfiles",
       [&] {
         made(empty);
         made(settingsFolder);
         // The settings point [Drive] Path at an empty folder, so there are no Startfiles to copy
         // and the program must refuse with the path in its message.
         std::ofstream(settingsFolder / "Corrindel.ini") << "[Drive]\nPath=" << empty.string() << "\n";
         own(settingsFolder / "Corrindel.ini");
       },
       "Corrindel Time Billing cannot run.\n\nCannot copy \"" + (empty / "Startfiles").string()},
      {"the single-instance lock file cannot be made",
       [&] {
         // With the runtime folder read-only, no lock file can be made there, yet the program is
         // expected to carry on to the login window.
         fs::permissions(dir.path() / "runtime", fs::perms::owner_read | fs::perms::owner_exec |
                                                     fs::perms::others_read | fs::perms::others_exec);
       },
       "HX2002 shows \"User Login\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty folders, so no files or modes carry over from the case before.
    freshFolders();
    c.prepare();
    output.clear();
    // On failure the exit code and the collected stderr are printed.
    EXPECT_TRUE(startAndWaitFor(c.shown)) << "exit " << program.exitCode() << "\n" << output;
    EXPECT_NE(output.find(c.shown), std::string::npos) << output;
    TearDown();
  }
}

TEST_F(ProgramStartTest, CraftedFilesAndPathsGiveAMessageNeverAnAbort) {
  const fs::path settingsFolder = dir.path() / "config" / "Corrindel";
  const fs::path installed = dir.path() / "data" / "Corrindel";
  const fs::path elsewhere = dir.path() / "elsewhere";
  // The folder name holds a newline, so the company path passed as an argument contains a line
  // break.
  const fs::path oddCompany = dir.path() / "two\nlines";
  const auto settings = [&](const std::string& text) {
    made(settingsFolder);
    std::ofstream(settingsFolder / "Corrindel.ini") << text;
    own(settingsFolder / "Corrindel.ini");
  };
  const struct {
    const char* name;
    std::function<void()> prepare;
    QStringList arguments;
    std::string shown;  // what the program says, running
  } cases[] = {
      {"a company path holding a line break",
       [&] {
         installedFolder(installed);
         // The copied Sample company is opened from the odd path; storing that path in the
         // recent-files list is expected to produce the profile-line message.
         fs::copy(installed / "Sample", oddCompany, fs::copy_options::recursive);
         ownAll(oddCompany);
       },
       {QString::fromStdString((oddCompany / "SampleCompany.hxf").string())},
       "A profile line cannot hold [MRUList] MRU1."},
      {"an installed folder without Menu.dbf and its template",
       [&] {
         installedFolder(elsewhere);
         // Both the working Menu files and the Startfiles template are removed, so the program has
         // nothing to copy Menu.dbf from.
         for (const char* file : {"Menu.dbf", "Menu.mdx", "Startfiles/Menu.dbf"}) fs::remove(elsewhere / file);
         settings("[Drive]\nPath=" + elsewhere.string() + "/\n");
       },
       {},
       "Corrindel Time Billing cannot run.\n\nCannot copy \"" + (elsewhere / "Startfiles" / "Menu.dbf").string()},
      {"a runtime folder others may write",
       [&] { fs::permissions(dir.path() / "runtime", fs::perms::all); },
       {},
       "The folder " + (dir.path() / "runtime").string() + ", which keeps a second copy of the program from running, "
       "is not yours alone"},
      {"a main window placement beyond any screen",
       [&] { settings("[Screens]\nMainForm=0,1,0,0,0,0,-2147483648,-2147483648,2147483647,2147483647\n"); },
       {},
       "HX2002 shows \"User Login\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshFolders();
    c.prepare();
    output.clear();
    EXPECT_TRUE(startAndWaitFor(c.shown, c.arguments)) << "exit " << program.exitCode() << "\n" << output;
    EXPECT_NE(output.find(c.shown), std::string::npos) << output;
    // These two texts are what sanitizer reports print, so finding either means the start hit
    // undefined behaviour or a memory fault even if the program kept running.
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    TearDown();
  }
}

}  // namespace

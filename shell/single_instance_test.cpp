#include "shell/single_instance.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <functional>
#include <fstream>
#include <thread>

#include "tests/testing.h"

namespace {

namespace fs = std::filesystem;
using testing_support::childArgs;
using testing_support::childRole;

const QString kName = QStringLiteral("Corrindel Time Billing");

bool waitFor(const fs::path& file) {
  for (int i = 0; i < 300 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(file);
}

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

// The first instance: takes the guard, says so in "<args>/ready", and ends when a later
// start asks it to raise its window, after noting that in "<args>/raised".
TEST(SingleInstanceChild, First) {
  if (childRole() != "first") GTEST_SKIP() << "runs as a child of the tests below";
  const fs::path folder = childArgs().at(0);
  shell::SingleInstance guard(kName);
  ASSERT_TRUE(guard.claim());
  QObject::connect(&guard, &shell::SingleInstance::raiseRequested, [&] {
    touch(folder / "raised");
    QCoreApplication::quit();
  });
  touch(folder / "ready");
  QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
  ASSERT_EQ(QCoreApplication::exec(), 0);
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }
  testing_support::ScratchDir dir;
};

TEST_F(SingleInstanceTest, TheProgramStartedAgainRaisesTheFirstAndEndsWithoutAWindow) {
  const int first = testing_support::startChild("SingleInstanceChild.First", "first", {dir.path().string()});
  ASSERT_TRUE(waitFor(dir.path() / "ready"));
  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir.path() / "config").string()));
  second.setProcessEnvironment(environment);
  second.start(QStringLiteral(CORRINDEL_HX2002), {});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(testing_support::waitChild(first), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "raised"));
  // It ended before its main window made the settings folder.
  EXPECT_FALSE(fs::exists(dir.path() / "config"));
}

TEST_F(SingleInstanceTest, AKilledFirstInstanceDoesNotBlockTheNextStart) {
  const int first = testing_support::startChild("SingleInstanceChild.First", "first", {dir.path().string()});
  ASSERT_TRUE(waitFor(dir.path() / "ready"));
  {
    shell::SingleInstance later(kName);
    EXPECT_FALSE(later.claim()) << "the first still runs";
  }
  ASSERT_TRUE(waitFor(dir.path() / "raised"));
  EXPECT_EQ(testing_support::waitChild(first), 0);

  fs::remove(dir.path() / "ready");
  const int killed = testing_support::startChild("SingleInstanceChild.First", "first", {dir.path().string()});
  ASSERT_TRUE(waitFor(dir.path() / "ready"));
  ::kill(killed, SIGKILL);
  EXPECT_EQ(testing_support::waitChild(killed), 128 + SIGKILL);
  shell::SingleInstance next(kName);
  EXPECT_TRUE(next.claim());
  // And a start after this one finds it.
  shell::SingleInstance another(kName);
  EXPECT_FALSE(another.claim());
}

// A lock file that cannot be made (a folder holds its name, which stops root too) says
// nothing of another instance: the program runs rather than ending without a word.
TEST_F(SingleInstanceTest, ALockFileThatCannotBeMadeLetsTheProgramRun) {
  fs::create_directory(dir.path() / "corrindel-time-billing.lock");
  shell::SingleInstance guard(kName);
  EXPECT_TRUE(guard.claim());
}

// Without a runtime folder the files go into the user's own folder under the temporary
// folder: made private, and refused when another user made the name first, when it is a link
// or when others may write it, so nobody else can plant the lock or keep the program out.
class FallbackFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", dir.path().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TMPDIR"); }
  fs::path folder() const { return dir.path() / ("corrindel-" + std::to_string(::geteuid())); }
  fs::path lock() const { return folder() / "corrindel-time-billing.lock"; }
  testing_support::ScratchDir dir;
};

TEST_F(FallbackFolderTest, OnlyAPrivateFolderOfTheUsersOwnHoldsTheGuard) {
  const fs::path elsewhere = dir.path() / "elsewhere";
  const struct {
    const char* what;
    std::function<void()> prepare;
    bool accepted;
    bool asRoot = false;  // only root can give a folder away
  } cases[] = {
      {"none yet: made private", [] {}, true},
      {"the user's own, readable by others", [&] { ::mkdir(folder().c_str(), 0755); }, true},
      {"writable by others",
       [&] {
         ::mkdir(folder().c_str(), 0700);
         ::chmod(folder().c_str(), 0777);
       },
       false},
      {"a link to a folder of the user's",
       [&] {
         fs::create_directory(elsewhere);
         fs::create_directory_symlink(elsewhere, folder());
       },
       false},
      {"another user's",
       [&] {
         ::mkdir(folder().c_str(), 0700);
         ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
       },
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRoot && ::geteuid() != 0) continue;
    fs::remove_all(folder());
    fs::remove_all(elsewhere);
    c.prepare();
    shell::SingleInstance guard(kName);
    EXPECT_EQ(guard.claim(), c.accepted);
    EXPECT_EQ(fs::exists(lock()), c.accepted);
    EXPECT_FALSE(fs::exists(elsewhere / lock().filename())) << "nothing made through the link";
    if (c.accepted) {
      EXPECT_TRUE(guard.refusal().isEmpty());
      struct stat st {};
      ASSERT_EQ(::lstat(folder().c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, ::geteuid());
      EXPECT_EQ(st.st_mode & 022, 0u);
    } else {
      EXPECT_TRUE(guard.refusal().contains(QString::fromStdString(folder().string()))) << guard.refusal().toStdString();
    }
  }
  // A fresh folder is 0700.
  fs::remove_all(folder());
  shell::SingleInstance fresh(kName);
  ASSERT_TRUE(fresh.claim());
  EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_all);
}

// A lock planted as a link in the user's own folder is not followed: no file appears where
// it points, and the program runs unguarded.
TEST_F(FallbackFolderTest, APlantedLinkIsNotFollowed) {
  ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
  const fs::path victim = dir.path() / "victim";
  fs::create_symlink(victim, lock());
  shell::SingleInstance guard(kName);
  EXPECT_TRUE(guard.claim());
  EXPECT_TRUE(guard.refusal().isEmpty());
  EXPECT_FALSE(fs::exists(victim));
}

}  // namespace

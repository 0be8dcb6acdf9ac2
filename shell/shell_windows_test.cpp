// The welcome window, the tutorial, the help window and the About box, each opened from
// the Help menu as a user opens them.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>

#include "shell/help_window.h"
#include "shell/main_window_testing.h"
#include "shell/tutorial_window.h"
#include "shell/welcome_window.h"

namespace {

// The main window runs with FrmNewCompany registered as a modal window under key F10, so the
// welcome screen's New Company option can be checked through what is made and what key is asked
// for.
class ShellWindowsTest : public main_window_testing::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    markSeen();
    registerWindow("FrmNewCompany", "F10", shell::WindowKind::Modal);
    start();
  }
  // Null when no sub-window of that name is open or its widget is not a W.
  template <typename W>
  W* child(const char* name) {
    QMdiSubWindow* sub = window->findChildWindow(name);
    return sub ? qobject_cast<W*>(sub->widget()) : nullptr;
  }
  // The move event is sent straight to the widget at (2, 2) in its own and global coordinates, so
  // hover handling runs without moving the real cursor.
  static void moveOver(QWidget* widget) {
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  }
};

TEST_F(ShellWindowsTest, TheWelcomeWindowLightsItsOptionsAndRunsThem) {
  // Filling the available screen lets the centring check below compare with the screen's centre.
  window->setGeometry(window->screen()->availableGeometry());
  settle();
  command("ShowWelcomeScreen1")->trigger();
  auto* welcome = child<shell::TFrmSampleInfo>("FrmSampleInfo");
  ASSERT_NE(welcome, nullptr);
  settle();
  const QMdiSubWindow* frame = window->findChildWindow("FrmSampleInfo");
  EXPECT_EQ(welcome->size(), QSize(560, 360)) << "the whole window shows";
  // Within two pixels, counted as the sum of the horizontal and vertical distances.
  EXPECT_LE((frame->mapToGlobal(frame->rect().center()) - window->screen()->availableGeometry().center()).manhattanLength(), 2)
      << "it opens in the middle of the screen";
  EXPECT_EQ(welcome->windowTitle(), "Welcome to Corrindel Time Billing");
  EXPECT_EQ(welcome->optionLabel(1)->text(), "Learn About Using Corrindel Time Billing");
  // Option 4 starts grey and turns black when lit; options 1 to 3 use these two colours.
  const QColor normal(0x8B, 0x8B, 0xB1), lit(0x46, 0x46, 0x68);
  EXPECT_EQ(welcome->textColor(2), normal);
  EXPECT_EQ(welcome->textColor(4), QColor(0x80, 0x80, 0x80));

  // From option 2 to option 3: both stay lit until the mouse crosses the background.
  moveOver(welcome->optionLabel(2));
  moveOver(welcome->optionLabel(3));
  EXPECT_EQ(welcome->textColor(2), lit);
  EXPECT_EQ(welcome->textColor(3), lit);
  // Crossing the welcome window's own background unlights both options.
  moveOver(welcome);
  EXPECT_EQ(welcome->textColor(2), normal);
  EXPECT_EQ(welcome->textColor(3), normal);
  moveOver(welcome->optionLabel(4));
  EXPECT_EQ(welcome->textColor(4), QColor(Qt::black));

  // Option 2 closes the open company and opens the sample; option 3 is New Company File.
  QTest::mouseClick(welcome->optionLabel(3), Qt::LeftButton);
  // The click's work goes through the event queue; processing it lets the window be made before
  // the checks.
  QApplication::processEvents();
  EXPECT_EQ(made, std::vector<std::string>{"FrmNewCompany"});
  // The new-company window was asked for by its key F10 before it was made.
  EXPECT_EQ(asked, std::vector<std::string>{"F10"});
  // Option 1 opens the tutorial, and restores it when it is open and minimised.
  QTest::mouseClick(welcome->optionLabel(1), Qt::LeftButton);
  ASSERT_NE(window->findChildWindow("FrmTutorial"), nullptr);
  window->findChildWindow("FrmTutorial")->showMinimized();
  QTest::mouseClick(welcome->optionLabel(1), Qt::LeftButton);
  EXPECT_FALSE(window->findChildWindow("FrmTutorial")->isMinimized());
  // Two sub-windows, the welcome and the tutorial: the second click restored the open tutorial and
  // made no new one.
  EXPECT_EQ(window->workArea()->subWindowList().size(), 2);
  // Option 4 closes the welcome window.
  QTest::mouseClick(welcome->optionLabel(4), Qt::LeftButton);
  settle();
  EXPECT_EQ(window->findChildWindow("FrmSampleInfo"), nullptr);
}

TEST_F(ShellWindowsTest, TheWelcomesSampleOptionClosesTheCompanyAndItsWindowsButTheTutorial) {
  command("QuickStartTutorial1")->trigger();
  command("ShowWelcomeScreen1")->trigger();
  QTest::mouseClick(child<shell::TFrmSampleInfo>("FrmSampleInfo")->optionLabel(2), Qt::LeftButton);
  QApplication::processEvents();
  // The company was closed once before the sample was opened.
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(opened.back(), installed.string() + "/Sample/SampleCompany.hxf");
  // The welcome window has closed as well, so only the tutorial is left.
  ASSERT_EQ(window->workArea()->subWindowList().size(), 1);
  EXPECT_NE(window->findChildWindow("FrmTutorial"), nullptr);
}

TEST_F(ShellWindowsTest, TheTutorialPagesThroughItsStepsAndStopsAtBothEnds) {
  command("QuickStartTutorial1")->trigger();
  auto* tutorial = child<shell::TFrmTutorial>("FrmTutorial");
  ASSERT_NE(tutorial, nullptr);
  ASSERT_TRUE(tutorial->tableOpen());
  EXPECT_EQ(tutorial->windowTitle(), "Quick Start Tutorial");
  EXPECT_TRUE(tutorial->stepText().startsWith("Step 1: Welcome")) << tutorial->stepText().toStdString();
  // The previous and next buttons are found by these names.
  auto* previous = tutorial->findChild<QToolButton*>("BtnSearch");
  auto* next = tutorial->findChild<QToolButton*>("ToolButton1");
  // At step 1, previous stays on step 1.
  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_TRUE(tutorial->stepText().startsWith("Step 1:"));
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_TRUE(tutorial->stepText().startsWith("Step 2: Open the sample company"));
  // Twenty clicks are more than the steps there are, so next must stop at step 9.
  for (int i = 0; i < 20; ++i) QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_TRUE(tutorial->stepText().startsWith("Step 9: Your own company")) << tutorial->stepText().toStdString();
  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_TRUE(tutorial->stepText().startsWith("Step 8:"));
}

TEST_F(ShellWindowsTest, WithoutItsTableTheTutorialSaysSoAndDoesNotStay) {
  std::filesystem::remove(installed / "Tutorial.dbf");
  QString shown;
  // The zero-delay shot runs inside the message box's own event loop, reads its text and closes
  // it.
  QTimer::singleShot(0, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  command("QuickStartTutorial1")->trigger();
  settle();
  EXPECT_EQ(shown, "Unable to open Tutorial.dbf");
  EXPECT_EQ(window->findChildWindow("FrmTutorial"), nullptr);
}

TEST_F(ShellWindowsTest, HelpOpensTheActiveWindowsPageAndSearchesThePages) {
  command("QuickStartTutorial1")->trigger();
  // F1 opens the help page named after the active child window, here the tutorial.
  QTest::keyClick(window.get(), Qt::Key_F1);
  auto* help = child<shell::HelpWindow>("FrmHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->currentFile(), "FrmTutorial.html");
  EXPECT_EQ(help->listedTitles().front(), "Contents");

  command("HelpHowToUseItem")->trigger();
  EXPECT_EQ(help->currentFile(), "FrmHelp.html");
  // How to Use Help reuses the help window; the other sub-window is the tutorial.
  EXPECT_EQ(window->workArea()->subWindowList().size(), 2) << "one help window";

  // Search for Help On puts the keyboard into the search box; typed words narrow the list.
  command("HelpSearchItem")->trigger();
  // The focus move into the search box is queued; processing it lets the typed keys reach the box.
  QApplication::processEvents();
  EXPECT_EQ(help->currentFile(), "index.html");
  auto* search = help->findChild<QLineEdit*>("searchEdit");
  QTest::keyClicks(search, "index files");
  EXPECT_EQ(help->listedTitles(), QStringList{"Repairing the Database Files"});
  // An added word that no page holds empties the list, so each word must match.
  QTest::keyClicks(search, " nonsenseword");
  EXPECT_TRUE(help->listedTitles().isEmpty());
}

TEST_F(ShellWindowsTest, AWindowWithoutAPageOpensTheContents) {
  // No page is named after this window, so help falls back to the contents.
  window->ShowHelp("FrmOddOne");
  EXPECT_EQ(child<shell::HelpWindow>("FrmHelp")->currentFile(), "index.html");
}

TEST_F(ShellWindowsTest, TheAboutBoxNamesTheProductAndItsVersion) {
  QTimer::singleShot(0, [] {
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A failing assertion here only returns from this callback; the box then stays open.
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->findChild<QLabel*>("Label2")->text(), "Corrindel Time Billing");
    EXPECT_EQ(about->findChild<QLabel*>("Label3")->text(), "Version 2002.13");
    about->accept();
  });
  command("HelpAboutItem")->trigger();
  // The About box is a modal dialog, not an MDI child, so the work area has no sub-window.
  EXPECT_EQ(window->workArea()->subWindowList().size(), 0);
}

}  // namespace

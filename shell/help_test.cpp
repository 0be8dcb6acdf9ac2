// The help of every window: F1 wherever the user is, and the shipped pages it opens.
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QRegularExpression>
#include <QWindow>
#include <functional>
#include <set>

#include "shell/help_pages.h"
#include "shell/help_window.h"
#include "shell/main_window_testing.h"

namespace {

namespace fs = std::filesystem;

// The shipped help folder is fixed at build time, so these tests check the pages that are
// installed, not test fixtures.
const QString kShippedHelp = QStringLiteral(CORRINDEL_DATA_DIR "/help");

class HelpTest : public main_window_testing::MainWindowFixture {
 protected:
  // The registry starts from the program's own windows, so each test adds its typing windows
  // beside the real ones.
  void SetUp() override {
    MainWindowFixture::SetUp();
    markSeen();
    registry = shell::ProgramWindows();
  }
  // A window of `name` with a box to type in; a dialog runs `whileUp` and closes.
  void registerTyping(const std::string& name, shell::WindowKind kind, std::function<void(QDialog&)> whileUp = {}) {
    // The zero-delay timer runs whileUp once the dialog's event loop is running; rejecting it
    // afterwards lets openWindow return.
    registry.add({name, "", kind, [whileUp](ui::WindowHost&) -> QWidget* {
                    // A non-empty whileUp is what makes the window a QDialog; without one a plain
                    // widget is registered.
                    QWidget* typing = whileUp ? new QDialog : new QWidget;
                    new QLineEdit(typing);
                    if (auto* dialog = qobject_cast<QDialog*>(typing))
                      QTimer::singleShot(0, dialog, [dialog, whileUp] {
                        whileUp(*dialog);
                        dialog->reject();
                      });
                    return typing;
                  }});
  }
  // The key goes to the window's line edit, where a user's keyboard focus would be.
  static void pressF1(QWidget* over) { QTest::keyClick(over->findChild<QLineEdit*>(), Qt::Key_F1); }
};

TEST_F(HelpTest, F1InADialogShowsItsPageInAHelpWindowTheDialogDoesNotBlock) {
  QPointer<shell::HelpWindow> help;
  QString shown, overSubDialog, inHelp, withoutPage;
  registerTyping("FrmInvoices", shell::WindowKind::Modal, [&](QDialog& dialog) {
    const QRect screen = dialog.screen()->availableGeometry();
    dialog.move(screen.bottomRight() - QPoint(dialog.width(), dialog.height()));  // no room beside it
    pressF1(&dialog);
    help = dialog.findChild<shell::HelpWindow*>();
    ASSERT_NE(help, nullptr);
    shown = help->currentFile();
    EXPECT_TRUE(help->isVisible() && help->isWindow());
    EXPECT_TRUE(screen.contains(help->frameGeometry())) << "wholly on the screen";
    EXPECT_GE(help->frameGeometry().bottom(), dialog.frameGeometry().top()) << "beside the dialog, not in a far corner";
    // Opening help must not take modality away from the dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    ASSERT_NE(help->windowHandle(), nullptr);
    EXPECT_EQ(help->windowHandle()->transientParent(), dialog.windowHandle())
        << "a modal dialog blocks every window but its own";
    // A dialog the window opens without a page of its own shows the window's page.
    QDialog options(&dialog);
    new QLineEdit(&options);
    options.show();
    pressF1(&options);
    ASSERT_NE(options.findChild<shell::HelpWindow*>(), nullptr);
    overSubDialog = options.findChild<shell::HelpWindow*>()->currentFile();
    // F1 in the help window itself tells how to use help, in the same window.
    QTest::keyClick(help->findChild<QLineEdit*>("searchEdit"), Qt::Key_F1);
    inHelp = help->currentFile();
    // Two help windows: one under the dialog and one under the options sub-dialog; F1 inside the
    // help window reused the first.
    EXPECT_EQ(dialog.findChildren<shell::HelpWindow*>().size(), 2);
  });
  registerTyping("FrmWithoutPage", shell::WindowKind::Modal, [&](QDialog& dialog) {
    pressF1(&dialog);
    ASSERT_NE(dialog.findChild<shell::HelpWindow*>(), nullptr);
    withoutPage = dialog.findChild<shell::HelpWindow*>()->currentFile();
  });
  // Each openWindow returns after its dialog's whileUp has run and rejected it, so the recorded
  // file names are ready to compare below.
  start();
  window->openWindow("FrmInvoices");
  window->openWindow("FrmWithoutPage");
  EXPECT_EQ(shown, "FrmInvoices.html");
  EXPECT_EQ(overSubDialog, "FrmInvoices.html");
  EXPECT_EQ(inHelp, "FrmHelp.html");
  // FrmWithoutPage has no page of its own, so its help falls back to the contents.
  EXPECT_EQ(withoutPage, "index.html");
  // After settle the QPointer must be null, because the help window was a child of the closed
  // dialog.
  settle();
  EXPECT_TRUE(help.isNull()) << "the dialog's help closes with it";
  EXPECT_EQ(window->findChildWindow("FrmHelp"), nullptr) << "the work area's help window is not used";
}

TEST_F(HelpTest, F1InAChildWindowShowsItsPageInTheWorkAreasHelpWindow) {
  registerTyping("FrmClients", shell::WindowKind::SingleChild);
  start();
  window->openWindow("FrmClients");
  QMdiSubWindow* clients = window->findChildWindow("FrmClients");
  ASSERT_NE(clients, nullptr);
  pressF1(clients->widget());
  // In a child window, F1 opens help as a separate FrmHelp child of the work area, not under the
  // pressed window.
  QMdiSubWindow* help = window->findChildWindow("FrmHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(static_cast<shell::HelpWindow*>(help->widget())->currentFile(), "FrmClients.html");
  // In the help window F1 stays there, on how to use help; with no child open, the main window's page.
  QTest::keyClick(help->widget()->findChild<QLineEdit*>("searchEdit"), Qt::Key_F1);
  EXPECT_EQ(static_cast<shell::HelpWindow*>(help->widget())->currentFile(), "FrmHelp.html");
  help->close();
  clients->close();
  settle();
  QTest::keyClick(window.get(), Qt::Key_F1);
  ASSERT_NE(window->findChildWindow("FrmHelp"), nullptr);
  EXPECT_EQ(static_cast<shell::HelpWindow*>(window->findChildWindow("FrmHelp")->widget())->currentFile(),
            "MainForm.html");
}

TEST_F(HelpTest, F1InAnOpenMenuLeavesTheMenuAlone) {
  start();
  // An open popup menu has the keyboard; F1 there must open no help window, either in the menu or
  // in the work area.
  QMenu menu(window.get());
  menu.addAction(QStringLiteral("Clients"));
  menu.popup(window->mapToGlobal(QPoint(20, 20)));
  QTest::keyClick(&menu, Qt::Key_F1);
  EXPECT_EQ(menu.findChild<shell::HelpWindow*>(), nullptr);
  EXPECT_EQ(window->findChildWindow("FrmHelp"), nullptr);
}

// A window added to the program without its page fails here.
TEST_F(HelpTest, EveryWindowOfTheProgramHasAPage) {
  start();
  // These names must still be registered, so the page check below covers them and cannot pass on
  // an empty list.
  const std::vector<std::string> names = window->registry().names();
  for (const char* name : {"FrmInvoices", "FrmReports", "FrmHelp", "AboutBox"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  for (const std::string& name : names)
    EXPECT_FALSE(shell::HelpPageFile(kShippedHelp, QString::fromStdString(name)).isEmpty()) << name;
  // MainForm and TFrmLogin are checked by name in addition to the registry names.
  for (const char* shellOwn : {"MainForm", "TFrmLogin"})
    EXPECT_FALSE(shell::HelpPageFile(kShippedHelp, QString::fromLatin1(shellOwn)).isEmpty()) << shellOwn;
}

// Every page has its title, its links lead to pages that are there, and the contents leads to every page.
TEST(HelpPages, EveryLinkLeadsToAPageAndTheContentsToEveryPage) {
  const std::vector<shell::HelpPage> pages = shell::LoadHelpPages(kShippedHelp);
  ASSERT_GT(pages.size(), 1U);
  std::map<QString, std::set<QString>> links;
  // Captures an href's target up to any '#': href="index.html#top" gives index.html, and
  // href="#top" gives an empty capture.
  const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)[^\"]*\""));
  for (const shell::HelpPage& page : pages) {
    // LoadHelpPages uses the file name when <title> is empty, so a title equal to the file name
    // means the title is missing.
    EXPECT_NE(page.title, page.file) << "no title: " << page.file.toStdString();
    QFile file(kShippedHelp + u'/' + page.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (const QRegularExpressionMatch& match : href.globalMatch(html)) {
      const QString target = match.captured(1);
      if (target.isEmpty()) continue;  // a place on the same page
      EXPECT_TRUE(QFile::exists(kShippedHelp + u'/' + target))
          << page.file.toStdString() << " links to " << target.toStdString();
      links[page.file].insert(target);
    }
    EXPECT_TRUE(page.file == "index.html" || links[page.file].count(QStringLiteral("index.html")))
        << page.file.toStdString() << " has no way back to the contents";
  }
  // This is a depth-first walk over the collected links from index.html. insert().second is false
  // for a page already reached, so each page is queued at most once and link cycles end.
  std::set<QString> reached{QStringLiteral("index.html")};
  std::vector<QString> toVisit{QStringLiteral("index.html")};
  while (!toVisit.empty()) {
    const QString page = toVisit.back();
    toVisit.pop_back();
    for (const QString& target : links[page])
      if (reached.insert(target).second) toVisit.push_back(target);
  }
  for (const shell::HelpPage& page : pages)
    EXPECT_TRUE(reached.count(page.file)) << page.file.toStdString() << " cannot be reached from the contents";
}

}  // namespace

#pragma once
// Test support of the shell's dialogs: an installed folder with its templates and a user's
// settings folder of their own, a host that records what it is asked, and an answerer for
// the message boxes (and other modal windows) a dialog brings up.
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "company/catalogue_testing.h"
#include "company/templates.h"
#include "ui/window_host.h"

// Failures show texts, not bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace shell_testing {

class TestHost : public ui::WindowHost {
 public:
  company::Session& session() override { return session_; }
  bool checkMenuRights(const std::string& key) override {
    checked.push_back(key);
    return true;
  }
  void openWindow(const std::string& name) override { opened.push_back(name); }
  const qn::TQnTable* loginStaff() override { return login; }
  std::vector<std::string> checked, opened;
  const qn::TQnTable* login = nullptr;  // the table the test logged its user in on

 private:
  company::Session session_;
};

// While it lives, every message box that shows is answered with `answer` (or its only
// button) and its text recorded; another modal window goes to `onModal`.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(QMessageBox::StandardButton reply = QMessageBox::Ok) : answer(reply) {
    timer_.callOnTimeout([this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        texts.push_back(box->text());
        QAbstractButton* button = box->button(this->answer);
        (button ? button : box->buttons().front())->click();
      } else if (modal && onModal) {
        onModal(modal);
      }
    });
    timer_.start(5);
  }
  QMessageBox::StandardButton answer;
  std::function<void(QWidget*)> onModal;
  std::vector<QString> texts;

 private:
  QTimer timer_;
};

class ShellTest : public company::CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    company::WriteTemplates(dir.path() / "Installed");
    company::Session& session = host.session();
    session.InstalledFolder = dir.file("Installed");
    session.EditionName = "Corrindel";
    session.SettingsIniName = "Corrindel.ini";
    session.Terms = {"Client", "Clients", "Activity", "Activities", "Project", "Projects", "Timekeeper", "Timekeepers"};
  }
  // Shows the window and gives it the keyboard, as a user's click would, so that focus moves.
  static void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Selects what the edit holds and types over it (letters outside ASCII come as an input
  // method sends them).
  static void retype(QWidget& window, const char* edit, const QString& text) {
    auto* box = window.findChild<QWidget*>(edit);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text)
      if (c.unicode() < 128)
        QTest::keyClick(box, c.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    CatalogueFixture::TearDown();
  }
  TestHost host;
};

}  // namespace shell_testing

#pragma once
// Test support of the control kit: the dataset fixture with the errors the controls show
// recorded instead of boxed, and user-like typing into a focused window.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "engine/dataset/dataset_testing.h"

namespace ui_testing {

// Types `text` into the widget with the focus where it is. QTest knows keys for ASCII only;
// other letters come as text, as an input method sends them.
inline void typeText(QWidget* box, const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 128)
      QTest::keyClick(box, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Over any fixture built on the indexed dataset fixture (a sample company, say).
template <class Fixture = dataset_testing::IndexedDatasetTest>
class KitTestOn : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    qn::StatusCallbacks callbacks = this->recorder();
    callbacks.handleException = [this](const std::exception& e) { errors.push_back(e.what()); };
    qn::SetStatusCallbacks(callbacks);
  }
  // Shows the window and gives it the keyboard, as a user's click would.
  static void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();  // the layout settles (scroll bars come and go)
  }
  // Selects what the box holds and types over it.
  static void retype(QWidget* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
  }
  std::vector<std::string> errors;
};
class KitTest : public KitTestOn<> {};

}  // namespace ui_testing

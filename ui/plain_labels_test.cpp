/*
 * Checks that a label shown before the filter keeps Qt's automatic format, while a label shown
 * after the filter keeps its markup as literal letters.
 */
#include "ui/plain_labels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <memory>

namespace {

TEST(PlainLabelsTest, ALabelShowsHtmlFromDataAsItsLetters) {
  const QString text = "<b>Smith</b> &amp; Co";
  QLabel before(text);
  before.show();
  EXPECT_EQ(before.textFormat(), Qt::AutoText) << "Qt's own rule, which the filter replaces";

  // The unique_ptr deletes the filter when the test ends, which removes the rule for later tests.
  const std::unique_ptr<QObject> filter(ui::ShowLabelsAsPlainText(*qApp));
  QWidget window;
  auto* label = new QLabel(&window);
  label->setText(text);
  window.show();
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), text);
  // The markup shows, so the label is wider than the rich rendering.
  EXPECT_GT(label->sizeHint().width(), before.sizeHint().width());
}

}  // namespace

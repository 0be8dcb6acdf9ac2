#include "ui/notes_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>

#include "company/layouts.h"

namespace ui {
namespace {

void paste(NotesEdit& editor, QMimeData* data) {
  QApplication::clipboard()->setMimeData(data);
  QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
}

// Rich text that fits goes in as it is; rich text whose RTF would pass the limit comes as its
// plain text cut to the room left, never laid out whole first.
TEST(NotesEdit, APasteStaysRichWhenItFitsAndIsCutToPlainTextWhenItDoesNot) {
  QString runs;
  for (int i = 0; i < 20000; ++i) runs += "<b>ab</b>cd";  // a run each 2 letters: about 5 times the limit as RTF
  struct Case {
    QString html;
    bool bold;
  };
  for (const Case& c : {Case{"<p>plain <b>bold</b></p>", true}, Case{"<p>" + runs + "</p>", false}}) {
    SCOPED_TRACE(c.html.size());
    NotesEdit editor;
    int mostInserted = 0;
    QObject::connect(editor.document(), &QTextDocument::contentsChange,
                     [&](int, int, int added) { mostInserted = std::max(mostInserted, added); });
    auto* data = new QMimeData;
    data->setHtml(c.html);
    QTextDocument source;
    source.setHtml(c.html);
    data->setText(source.toPlainText());
    paste(editor, data);
    EXPECT_TRUE(source.toPlainText().startsWith(editor.toPlainText()));
    EXPECT_GE(editor.toPlainText().size(), 10);
    EXPECT_EQ(editor.document()->find("b", editor.toPlainText().indexOf('b')).charFormat().fontWeight() >= QFont::Bold,
              c.bold);
    EXPECT_LE(editor.storedBytes(), company::kLongestMemo);
    EXPECT_LE(mostInserted, static_cast<int>(company::kLongestMemo));
  }
}

TEST(NotesEdit, TypingStopsAtTheLimit) {
  NotesEdit editor;
  auto* data = new QMimeData;
  data->setText(QString(2 * company::kLongestMemo, 'a'));
  paste(editor, data);
  const QString pasted = editor.toPlainText();
  EXPECT_GT(pasted.size(), static_cast<qsizetype>(company::kLongestMemo) - 200);
  QTest::keyClicks(&editor, QString(200, 'x'));
  EXPECT_EQ(editor.storedBytes(), company::kLongestMemo);
  EXPECT_TRUE(editor.toPlainText().startsWith(pasted));
}

}  // namespace
}  // namespace ui

// The printout of notes: long paragraphs wrap inside the margins without losing a word, bold
// runs stay bold, and a line break inside a paragraph starts a new line.
#include "timeentry/notes_page.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <map>

#include "report/canvas.h"
#include "report/fonts.h"

namespace timeentry {
namespace {

TEST(PrintNotes, ParagraphsWrapInsideTheMarginsAndKeepBoldAndLineBreaks) {
  QString words;
  for (int n = 1; n <= 80; ++n) words += QString("word%1 ").arg(n);
  QTextDocument document;
  document.setHtml("<p><b>Scope</b> of the lease</p><p>" + words.trimmed() + "</p><p>first<br>second</p>");
  report::TCanvas canvas(report::PageSetup{}, report::Margins{0.5, 0.5, 0.5, 0.5});
  canvas.Start();
  PrintNotes(document, canvas, "Arial");
  canvas.Finish();

  QString printed;
  std::map<double, QString> lines;  // by baseline
  for (const report::Item& item : canvas.document().pages.at(0).items) {
    const auto* text = std::get_if<report::TextItem>(&item);
    if (!text) continue;
    const QString s = QString::fromStdString(text->text);
    EXPECT_EQ(text->font.bold, s.trimmed() == "Scope") << s.toStdString();
    const double right = text->x + report::TextMeasure(text->font, report::kMeasureDpi).width(s.trimmed());
    EXPECT_LE(right, canvas.SectionRight() + 1e-9) << s.toStdString();
    printed += s + ' ';
    lines[text->y] += s;
  }
  EXPECT_EQ(printed.simplified().toStdString(), ("Scope of the lease " + words + "first second").simplified().toStdString())
      << "every word once, in order";
  EXPECT_GE(lines.size(), 6u) << "80 words take more than one line";
  EXPECT_EQ(lines.begin()->second.trimmed(), "Scope of the lease");
  EXPECT_EQ(std::prev(lines.end())->second, "second") << "the line break starts a line";
}

}  // namespace
}  // namespace timeentry

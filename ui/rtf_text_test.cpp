/*
 * Tests reading and writing of RTF memos against fixed inputs and against each other: escaping,
 * RichEdit output, a round trip of our own RTF, the plain Windows-1252 fallback, the length cut,
 * font-size clamping, damaged input, and exchange with LibreOffice and unrtf. runsOf flattens a
 * document into strings that compare directly with the expected runs and alignments. memo fills a
 * new heap document through MemoToDocument and ignores its result; each test takes ownership in a
 * unique_ptr.
 */
#include "ui/rtf_text.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <fstream>

#include "company/layouts.h"
#include "report/testing/tools.h"
#include "tests/scratch_dir.h"

namespace ui {
namespace {

// A document's runs as "text|family|points|b|i|u|#rrggbb", blocks as "[align]" lines.
std::vector<std::string> runsOf(const QTextDocument& document) {
  std::vector<std::string> runs;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // Only the horizontal bits count. Centre is tested before right, and every other alignment,
    // justified included, is reported as "[left]".
    const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    runs.push_back(align & Qt::AlignHCenter ? "[center]" : align & Qt::AlignRight ? "[right]" : "[left]");
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      const QStringList families = f.fontFamilies().toStringList();
      // Points are cut to an int, bold means a weight of at least QFont::Bold, and the family or
      // colour field is empty when the fragment sets none (a NoBrush foreground).
      runs.push_back(it.fragment().text().toStdString() + "|" +
                     (families.isEmpty() ? std::string() : families.front().toStdString()) + "|" +
                     std::to_string(static_cast<int>(f.fontPointSize())) + "|" + (f.fontWeight() >= QFont::Bold ? "b" : "") +
                     "|" + (f.fontItalic() ? "i" : "") + "|" + (f.fontUnderline() ? "u" : "") + "|" +
                     (f.foreground().style() != Qt::NoBrush ? f.foreground().color().name().toStdString() : ""));
    }
  }
  return runs;
}

// The caller owns the returned document. Whether the memo was shown whole is not checked here.
QTextDocument* memo(const std::string& bytes) {
  auto* document = new QTextDocument;
  MemoToDocument(bytes, *document);
  return document;
}

// Derived cases: € and é exist in Windows-1252, so they become \'80 and \'e9. U+FFFD (65533) is
// written as a signed 16-bit number, 65533 − 65536 = −3. 𝄞 is written as its UTF-16 pair D834
// DD1E, giving 55348 − 65536 = −10188 and 56606 − 65536 = −8930. A newline is dropped.
TEST(RtfText, EscapesWhatRtfReservesAndWritesOtherCharactersByCodePageOrUnicode) {
  const struct {
    QString text;
    std::string rtf;
  } cases[] = {
      {"plain 1.00", "plain 1.00"},
      {"a\\b{c}", "a\\\\b\\{c\\}"},
      {"one\ttwo", "one\\tab two"},
      {QString::fromUtf8("€ é"), "\\'80 \\'e9"},
      {QString::fromUtf8("Ā ω"), "\\u256? \\u969?"},
      {QString::fromUtf8("\uFFFD"), "\\u-3?"},
      {QString::fromUtf8("𝄞"), "\\u-10188?\\u-8930?"},
      {"line\nbreak", "linebreak"},
  };
  for (const auto& c : cases) EXPECT_EQ(RtfEscape(c.text), c.rtf) << c.text.toStdString();
}

// \fs counts half-points, so \fs20 is 10 pt and \fs28 is 14 pt. \cf1 is red because colour-table
// entry 0 is the empty "auto". \line becomes U+2028 in the run. The last \par opens an empty third
// block that keeps \qc, hence the closing "[center]".
TEST(RtfText, ReadsWhatRichEditWrites) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman "
      "Times New Roman;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Riched20 5.50.99.2050;}"
      "\\viewkind4\\uc1\\pard\\f0\\fs20 Caf\\'e9 \\b bold\\b0  \\cf1 red\\cf0\\par\r\n"
      "\\pard\\qc\\f1\\fs28\\i\\ul centred\\ulnone\\i0  \\u8364?\\tab x\\line y\\par\r\n}\r\n";
  std::unique_ptr<QTextDocument> document(memo(rtf));
  EXPECT_EQ(document->toPlainText().toStdString(), "Caf\xC3\xA9 bold red\ncentred \xE2\x82\xAC\tx\ny\n");
  const std::vector<std::string> expected{"[left]",   "Caf\xC3\xA9 |Arial|10||||", "bold|Arial|10|b|||",
                                          " |Arial|10||||", "red|Arial|10||||#ff0000", "[center]",
                                          "centred|Times New Roman|14||i|u|",
                                          " \xE2\x82\xAC\tx\xE2\x80\xA8y|Times New Roman|14||||", "[center]"};
  EXPECT_EQ(runsOf(*document), expected);
}

// Runs with no family of their own read back in the document's default font. Writing the read-back
// document again must give the same bytes, so the writer is stable on its own output.
TEST(RtfText, OurRtfReadsBackWithEveryFormat) {
  QTextDocument document;
  document.setDefaultFont(QFont("Liberation Sans", 10));
  QTextCursor cursor(&document);
  QTextCharFormat bold, italicRed, underlined;
  bold.setFontWeight(QFont::Bold);
  italicRed.setFontItalic(true);
  italicRed.setForeground(QColor(0x12, 0x34, 0x56));
  italicRed.setFontFamilies({"Liberation Serif"});
  italicRed.setFontPointSize(16);
  underlined.setFontUnderline(true);
  cursor.insertText("Plain {braces} \\ and ");
  cursor.insertText("bold", bold);
  cursor.insertBlock();
  QTextBlockFormat right;
  right.setAlignment(Qt::AlignRight);
  cursor.setBlockFormat(right);
  cursor.insertText(QString::fromUtf8("Müller € 𝄞"), italicRed);
  cursor.insertText(QString("\t") + QChar::LineSeparator + "under", underlined);

  const std::string rtf = DocumentToRtf(document);
  EXPECT_TRUE(IsRtf(rtf));
  for (unsigned char c : rtf) EXPECT_LT(c, 0x80) << "RTF is written in ASCII";
  std::unique_ptr<QTextDocument> back(memo(rtf));
  const std::vector<std::string> expected{
      "[left]", "Plain {braces} \\ and |Liberation Sans|10||||", "bold|Liberation Sans|10|b|||", "[right]",
      "M\xC3\xBCller \xE2\x82\xAC \xF0\x9D\x84\x9E|Liberation Serif|16||i||#123456",
      "\t\xE2\x80\xA8under|Liberation Sans|10|||u|"};
  EXPECT_EQ(runsOf(*back), expected);
  EXPECT_EQ(DocumentToRtf(*back), rtf) << "a memo read and saved again is unchanged";
}

TEST(RtfText, AMemoThatIsNotRtfIsPlainWindows1252Text) {
  // Not RTF: CR LF becomes one paragraph break and byte 0xFC is read as Windows-1252 ü.
  std::unique_ptr<QTextDocument> document(memo("Line one\r\nM\xFCller {not rtf}"));
  EXPECT_EQ(document->toPlainText().toStdString(), "Line one\nM\xC3\xBCller {not rtf}");
  // Leading blanks, CR and LF included, are skipped before "{\rtf". A truncated "{\rt" and an
  // empty memo are not RTF.
  EXPECT_TRUE(IsRtf("  \r\n{\\rtf1 x}"));
  EXPECT_FALSE(IsRtf("{\\rt"));
  EXPECT_FALSE(IsRtf(""));
}

// Up to the limit a memo is read whole, rich or plain; a longer one is never laid out whole:
// its beginning is shown as plain text (RTF codes and all) under the note that says so.
TEST(RtfText, AMemoLongerThanTheLimitIsShownCutAsPlainTextUnderANote) {
  constexpr std::size_t kLimit = company::kLongestMemo;
  const std::string rtfHead = "{\\rtf1{\\b ", rtfTail = "}}";
  struct Case {
    std::string memo;
    bool whole;
    QString shownStart;
  };
  // The two whole cases are exactly kLimit bytes long, one plain and one RTF. The two cut cases
  // are one byte over and four times over. A cut memo shows its raw bytes, RTF codes included, in
  // three blocks: the note, an empty line and the text.
  const Case cases[] = {
      {std::string(kLimit, 'p'), true, "ppp"},
      {rtfHead + std::string(kLimit - rtfHead.size() - rtfTail.size(), 'r') + rtfTail, true, "rrr"},
      {std::string(kLimit + 1, 'p'), false, ui::MemoCutNote() + "\n\nppp"},
      {rtfHead + std::string(4 * kLimit, 'r') + rtfTail, false, ui::MemoCutNote() + "\n\n{\\rtf1{\\b rrr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memo.size());
    QTextDocument document;
    EXPECT_EQ(ui::MemoToDocument(c.memo, document), c.whole);
    const QString shown = document.toPlainText();
    EXPECT_TRUE(shown.startsWith(c.shownStart)) << shown.left(200).toStdString();
    // The cut text is bounded by the limit plus the note plus the two line breaks after it.
    EXPECT_LE(shown.size(), static_cast<qsizetype>(kLimit) + ui::MemoCutNote().size() + 2);
    EXPECT_EQ(document.blockCount(), c.whole ? 1 : 3);
  }
}

// Each font size is a font laid out of its own: a note of a thousand sizes up to 1 000 points
// held the window for seconds. Sizes show within a note's range, and runs that then look alike
// are one run.
TEST(RtfText, FontSizesShowWithinTheRangeOfANoteAndRunsThatLookAlikeAreOne) {
  // Half-points clamped to 6–72 pt: \fs1 (0.5 pt) and \fs11 (5.5 pt) both show as 6, and \fs24 as
  // 12. \fs144, \fs145 (72.5) and \fs2000 (1000) all show as 72. Equal neighbours merge, so a+b
  // and d+e+f are single runs.
  const std::string rtf = "{\\rtf1 {\\fs1 a}{\\fs11 b}{\\fs24 c}{\\fs144 d}{\\fs145 e}{\\fs2000 f}}";
  std::unique_ptr<QTextDocument> document(memo(rtf));
  const std::vector<std::string> expected{"[left]", "ab||6||||", "c||12||||", "def||72||||"};
  EXPECT_EQ(runsOf(*document), expected);
}

TEST(RtfText, DamagedRtfGivesWhatCouldBeRead) {
  const struct {
    std::string rtf, text;
  } cases[] = {
      {"{\\rtf1 abc", "abc"},
      {"{\\rtf1 a\\'4", "a"},
      {"{\\rtf1 a\\'zz b}", "azz b"},
      {"{\\rtf1 a}}}}} b", "a b"},
      {"{\\rtf1 \\u99999999999999?x}", "x"},
      {"{\\rtf1 \\fs-5 \\uc999 \\u65 xyz}", "A"},
      {"{\\rtf1 {\\uc2 \\u65 x}yz}", "Ayz"},
      {"{\\rtf1 \\u-4064?\\u61472?}", "\xEF\x80\xA0\xEF\x80\xA0"},
      {"{\\rtf1 {\\colortbl;\\red999\\green-4;}{\\cf7 c}\\", "c"},
      {"{\\rtf1 " + std::string(60000, '{') + "deep", ""},
      {"{\\rtf1 before" + std::string(300, '{') + "deep", "before"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<QTextDocument> document(memo(c.rtf));
    EXPECT_EQ(document->toPlainText().toStdString(), c.text) << c.rtf.substr(0, 40);
  }
}

// Our memo as LibreOffice and unrtf read it, and LibreOffice's RTF as we read it.
TEST(RtfText, LibreOfficeAndUnrtfReadOurMemosAndWeReadLibreOffices) {
  using namespace report::testing;
  // Both external programs are needed; without either the test is skipped, not failed.
  if (!HaveProgram("soffice") || !HaveProgram("unrtf")) GTEST_SKIP() << "LibreOffice or unrtf is not installed";
  testing_support::ScratchDir dir;
  QTextDocument document;
  QTextCursor cursor(&document);
  QTextCharFormat plain, bold, italic, underline;
  bold.setFontWeight(QFont::Bold);
  italic.setFontItalic(true);
  underline.setFontUnderline(true);
  cursor.insertText(QString::fromUtf8("Called Müller about "), plain);
  cursor.insertText("strongword", bold);
  cursor.insertText(" and ", plain);
  cursor.insertText("slantword", italic);
  cursor.insertBlock();
  cursor.insertText("lineword", underline);
  // Written in binary so the RTF bytes reach the converters untranslated.
  std::ofstream(dir.file("memo.rtf"), std::ios::binary) << DocumentToRtf(document);

  ASSERT_EQ(report::testing::ConvertWithLibreOffice(dir.path(), "memo.rtf", "html"), 0);
  std::ifstream htmlFile(dir.file("memo.html"));
  const std::string html((std::istreambuf_iterator<char>(htmlFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("M\xC3\xBCller"), std::string::npos) << html;
  EXPECT_NE(html.find("<b>strongword</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("<i>slantword</i>"), std::string::npos) << html;
  EXPECT_NE(html.find("<u>lineword</u>"), std::string::npos) << html;

  int status = 0;
  const std::string unrtf = report::testing::Run("unrtf --html " + Quote(dir.file("memo.rtf")) + " 2>/dev/null", status);
  ASSERT_EQ(status, 0);
  // unrtf writes ü as an HTML entity, while LibreOffice's HTML carries it as UTF-8.
  EXPECT_NE(unrtf.find("M&uuml;ller"), std::string::npos) << unrtf;
  EXPECT_NE(unrtf.find("<b>strongword</b>"), std::string::npos) << unrtf;
  EXPECT_NE(unrtf.find("<i>slantword</i>"), std::string::npos) << unrtf;
  EXPECT_NE(unrtf.find("<u>lineword</u>"), std::string::npos) << unrtf;

  // LibreOffice's own RTF, made from an HTML page, read by our reader.
  std::ofstream(dir.file("lo.html")) << "<html><body><p>From <b>LibreOffice</b> with <i>style</i></p>"
                                        "<p align=\"center\"><u>second</u> line &euro;</p></body></html>";
  ASSERT_EQ(report::testing::ConvertWithLibreOffice(dir.path(), "lo.html", "rtf:Rich Text Format"), 0);
  std::ifstream rtfFile(dir.file("lo.rtf"), std::ios::binary);
  const std::string rtf((std::istreambuf_iterator<char>(rtfFile)), std::istreambuf_iterator<char>());
  std::unique_ptr<QTextDocument> read(memo(rtf));
  // Trimmed so blank lines the converter puts around the text do not matter.
  EXPECT_EQ(read->toPlainText().trimmed().toStdString(), "From LibreOffice with style\nsecond line \xE2\x82\xAC");
  bool sawBold = false, sawItalic = false, sawUnderline = false, sawCentre = false;
  for (QTextBlock block = read->begin(); block.isValid(); block = block.next()) {
    // Each check needs a fragment whose text is exactly the word, so the format must have been
    // read as a run of its own.
    sawCentre |= block.text().startsWith("second") && (block.blockFormat().alignment() & Qt::AlignHCenter);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      sawBold |= it.fragment().text() == "LibreOffice" && f.fontWeight() >= QFont::Bold;
      sawItalic |= it.fragment().text() == "style" && f.fontItalic();
      sawUnderline |= it.fragment().text() == "second" && f.fontUnderline();
    }
  }
  EXPECT_TRUE(sawBold && sawItalic && sawUnderline && sawCentre) << rtf;
}

}  // namespace
}  // namespace ui

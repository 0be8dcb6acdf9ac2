/*
 * Converts between notes and RTF. DocumentToRtf walks the blocks and fragments and lets RtfTables
 * collect fonts and colours while it writes. It adds the header only at the end, because only then
 * are all tables known. RtfBytesOfTextAt estimates, per character, how many bytes typing adds at a
 * cursor. RtfReader parses RTF back into a document through a single cursor. MemoToDocument
 * chooses between the RTF reader, plain text and a cut, read-only view, depending on the size and
 * content of the bytes.
 */
#include "ui/rtf_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "company/layouts.h"
#include "ui/table_text.h"

namespace ui {

// Works on code points, so a character beyond the Basic Multilingual Plane arrives whole rather
// than as two halves.
std::string RtfEscape(const QString& text) {
  std::string out;
  for (const char32_t c : text.toUcs4()) {
    // Control characters other than tab match no branch and are dropped; callers write line and
    // paragraph breaks as \line and \par.
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (const std::string ansi = toTable(QString::fromUcs4(&c, 1)); c >= 0x80 && ansi != "?") {
      // As RichEdit writes: the document's code page first, which every reader knows.
      static const char hex[] = "0123456789abcdef";
      // The first byte of the table conversion is written as \' followed by two lower-case hex
      // digits.
      const auto byte = static_cast<unsigned char>(ansi[0]);
      out += std::string("\\'") + hex[byte >> 4] + hex[byte & 15];
    } else if (c >= 0x80 && c <= 0xFFFF) {
      // \u takes a signed 16-bit number; "?" is what a reader without Unicode shows.
      out += "\\u" + std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(c))) + "?";
    } else if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      for (const char32_t unit : {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)})
        out += "\\u" + std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(unit))) + "?";
    }
  }
  return out;
}

// A family gets its index on first use, and equal names share it, so each \fN in the body matches
// the position of that font in the header.
int RtfTables::font(const std::string& family) {
  auto it = std::find(fonts_.begin(), fonts_.end(), family);
  if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
  fonts_.push_back(family);
  return static_cast<int>(fonts_.size() - 1);
}

// Black (0) is never stored and maps to entry 0, the bare ';' auto entry that the header writes
// first. Stored colours therefore count from 1: the first new colour returns 1, and asking for it
// again returns 1 again.
int RtfTables::color(std::uint32_t rgb) {
  if (rgb == 0) return 0;
  auto it = std::find(colors_.begin(), colors_.end(), rgb);
  if (it != colors_.end()) return static_cast<int>(it - colors_.begin()) + 1;
  colors_.push_back(rgb);
  return static_cast<int>(colors_.size());
}

std::string RtfTables::header() const {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  const std::vector<std::string> fonts = fonts_.empty() ? std::vector<std::string>{"Arial"} : fonts_;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    out += "{\\f" + std::to_string(i) + "\\fswiss\\fcharset0 " + RtfEscape(QString::fromStdString(fonts[i])) + ";}";
  out += "}\n{\\colortbl;";
  for (const std::uint32_t rgb : colors_)
    out += "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
           std::to_string(rgb & 0xFF) + ";";
  return out + "}\n";
}

// Leading blanks are allowed; an empty or all-blank text is not RTF.
bool IsRtf(std::string_view bytes) {
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && bytes.substr(start, 5) == "{\\rtf";
}

// Each fragment becomes a group of its own that restates font, size and style, so no formatting
// carries over between runs. The outer group closes after the body.
std::string DocumentToRtf(const QTextDocument& document) {
  RtfTables tables;
  const QFont base = document.defaultFont();
  std::string body;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    body += "\\pard";
    // Left alignment writes no word, because \pard already resets a paragraph to left.
    const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter) body += "\\qc";
    else if (align & Qt::AlignRight) body += "\\qr";
    else if (align & Qt::AlignJustify) body += "\\qj";
    body += ' ';
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat f = fragment.charFormat();
      const QStringList families = f.fontFamilies().toStringList();
      const QString family = families.isEmpty() ? base.family() : families.front();
      // RTF sizes are half points: a fragment of 10.5 pt writes \fs21, and a fragment without its
      // own size takes the document default.
      const double points = f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF();
      body += "{\\f" + std::to_string(tables.font(family.toStdString())) + "\\fs" +
              std::to_string(std::lround(points * 2));
      if (f.fontWeight() >= QFont::Bold) body += "\\b";
      if (f.fontItalic()) body += "\\i";
      if (f.fontUnderline()) body += "\\ul";
      // Only an explicitly set foreground writes \cf. Alpha is masked off, and black maps to 0,
      // which writes nothing.
      if (f.foreground().style() != Qt::NoBrush)
        if (const int color = tables.color(f.foreground().color().rgb() & 0xFFFFFF)) body += "\\cf" + std::to_string(color);
      body += ' ';
      const QStringList lines = fragment.text().split(QChar::LineSeparator);
      for (qsizetype i = 0; i < lines.size(); ++i) body += (i ? "\\line " : "") + RtfEscape(lines[i]);
      body += '}';
    }
    // There is no \par after the last block, so reading the RTF back yields the same number of
    // paragraphs rather than an extra empty one.
    if (block.next().isValid()) body += "\\par\n";
  }
  return tables.header() + body + "}\n";
}

// A paragraph break is priced once, as written("x\nx") minus written("xx") in the cursor's block
// and character format. That difference covers \par plus the new \pard and fragment group. The
// returned function keeps only this number, not the cursor.
std::function<std::size_t(QChar)> RtfBytesOfTextAt(const QTextCursor& cursor) {
  const auto written = [&cursor](const QString& text) {
    QTextDocument scratch;
    scratch.setDefaultFont(cursor.document()->defaultFont());
    QTextCursor at(&scratch);
    at.setBlockFormat(cursor.blockFormat());
    at.insertText(text, cursor.charFormat());
    return DocumentToRtf(scratch).size();
  };
  const std::size_t paragraph = written("x\nx") - written("xx");
  return [paragraph](QChar c) {
    if (c == '\n' || c == QChar::ParagraphSeparator) return paragraph;
    if (c.isSurrogate()) return std::size_t{9};  // \uN? each half, N down to -32768
    // Characters that RtfEscape drops still count as 1, so no character costs zero.
    return std::max<std::size_t>(1, RtfEscape(QString(c)).size());
  };
}

namespace {

// Reads RTF into a cursor: groups carry the character state, destinations other than the
// text, the font table and the colour table are skipped.
class RtfReader {
 public:
  // The reader keeps a view of rtf, so the bytes must stay alive through run(); the cursor starts
  // at the beginning of the document.
  RtfReader(std::string_view rtf, QTextDocument& document) : in_(rtf), cursor_(&document) {}

  void run() {
    // One edit block: the layout runs once at the end instead of after every run of text.
    cursor_.beginEditBlock();
    // The bottom group holds the defaults, and endGroup never pops it, so an unbalanced '}' cannot
    // empty the stack.
    groups_.push_back({});
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (c == '{' || c == '}') skip_ = 0;  // the characters after \u end with their group
      if (c == '{') {
        // When reading stops at this depth, the text gathered so far is still flushed below.
        if (groups_.size() >= kMaxDepth) break;  // nesting no real document needs
        // A new group starts as a copy of its parent's state, so formatting set inside it ends at
        // its '}'.
        groups_.push_back(groups_.back());
      } else if (c == '}') {
        endGroup();
      } else if (c == '\\') {
        controlWord();
      } else if (c != '\r' && c != '\n') {
        character(static_cast<unsigned char>(c));
      }
    }
    flush();
    cursor_.endEditBlock();
  }

 private:
  enum class Dest { Text, FontTable, ColorTable, Skip };
  struct State {
    Dest dest = Dest::Text;
    int font = 0, halfPoints = 24, color = 0, uc = 1;
    bool bold = false, italic = false, underline = false;
  };
  static constexpr std::size_t kMaxDepth = 200;
  // Half points. Every size needs a font of its own laid out: a note of a thousand sizes up to
  // 1 000 points took seconds to show. Runs beyond the range merge with their neighbours.
  static constexpr int kSmallestShown = 2 * kSmallestShownPoints, kLargestShown = 2 * kLargestShownPoints;

  State& state() { return groups_.back(); }

  // A font entry that lacks a closing ';' is still taken when its group closes.
  void endGroup() {
    if (state().dest == Dest::FontTable && !fontName_.empty()) addFont();
    if (groups_.size() > 1) groups_.pop_back();
  }

  // A letter after the backslash starts a word of up to 32 letters, followed by an optional '-',
  // digits and one space that belongs to the word. For example, "\fs24 x" gives fs with 24, and x
  // is then read as text. A non-letter after the backslash is a control symbol instead.
  void controlWord() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      symbol(c);
      return;
    }
    std::string word;
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) && word.size() < 32) word += in_[pos_++];
    bool hasParam = false, negative = false;
    long long param = 0;
    if (pos_ < in_.size() && in_[pos_] == '-') negative = true, ++pos_;
    for (int digits = 0; pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_])); ++pos_, ++digits)
      if (digits < 9) param = param * 10 + (in_[pos_] - '0'), hasParam = true;
    if (negative) param = -param;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    apply(word, hasParam, static_cast<int>(param));
  }

  // \\, \{ and \} are literal text; \~ and \_ are the non-breaking space and the non-breaking
  // hyphen.
  void symbol(char c) {
    switch (c) {
      case '\\': case '{': case '}': character(static_cast<unsigned char>(c)); break;
      case '~': text(QChar(0xA0)); break;
      case '_': text(QChar(0x2011)); break;
      case '*': state().dest = Dest::Skip; break;  // an optional destination we do not know
      case '\'': hexCharacter(); break;
      // A backslash before a raw line break is read as \par.
      case '\n': case '\r': paragraph(); break;
      default: break;  // \- optional hyphen and the like
    }
  }

  // Example: \'4a gives 4 × 16 + 10 = 74, which is passed through character() like any other byte.
  // On a bad digit, no character is produced: the digits before it are consumed, and the bad byte
  // is read again as ordinary input.
  void hexCharacter() {
    int value = 0;
    for (int i = 0; i < 2; ++i, ++pos_) {
      if (pos_ >= in_.size() || !std::isxdigit(static_cast<unsigned char>(in_[pos_]))) return;
      const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(in_[pos_])));
      value = value * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
    }
    character(static_cast<unsigned char>(value));
  }

  // on is true for a bare word or any nonzero parameter, so \b turns bold on and \b0 turns it off.
  // Inside the font and colour tables, words only set table values; any other word outside the
  // text is ignored.
  void apply(const std::string& w, bool hasParam, int n) {
    State& s = state();
    const bool on = !hasParam || n != 0;
    if (w == "fonttbl") s.dest = Dest::FontTable;
    else if (w == "colortbl") s.dest = Dest::ColorTable;
    else if (isSkipped(w)) s.dest = Dest::Skip;
    else if (s.dest == Dest::ColorTable) {
      if (w == "red") red_ = n;
      else if (w == "green") green_ = n;
      else if (w == "blue") blue_ = n;
    } else if (w == "f") {
      if (s.dest == Dest::FontTable) fontNumber_ = n;
      else s.font = n;
    } else if (s.dest != Dest::Text) {
      return;
    } else if (w == "deff") defaultFont_ = n, s.font = n;
    else if (w == "fs") s.halfPoints = hasParam && n > 0 ? n : 24;
    else if (w == "b") s.bold = on;
    else if (w == "i") s.italic = on;
    else if (w == "ul") s.underline = on;
    else if (w == "ulnone") s.underline = false;
    else if (w == "cf") s.color = n;
    else if (w == "uc") s.uc = std::clamp(n, 0, 10);
    else if (w == "plain") s = State{Dest::Text, defaultFont_, 24, 0, s.uc};
    else if (w == "pard") alignment_ = Qt::AlignLeft;
    else if (w == "ql") alignment_ = Qt::AlignLeft;
    else if (w == "qc") alignment_ = Qt::AlignHCenter;
    else if (w == "qr") alignment_ = Qt::AlignRight;
    else if (w == "qj") alignment_ = Qt::AlignJustify;
    else if (w == "par") paragraph();
    else if (w == "line") text(QChar(QChar::LineSeparator));
    else if (w == "tab") text(QChar('\t'));
    else if (w == "u") unicode(n);
    else if (w == "emdash") text(QChar(0x2014));
    else if (w == "endash") text(QChar(0x2013));
    else if (w == "lquote") text(QChar(0x2018));
    else if (w == "rquote") text(QChar(0x2019));
    else if (w == "ldblquote") text(QChar(0x201C));
    else if (w == "rdblquote") text(QChar(0x201D));
    else if (w == "bullet") text(QChar(0x2022));
  }

  // A group opened by one of these words is dropped whole, nested groups included, because they
  // copy the Skip destination.
  static bool isSkipped(const std::string& w) {
    static const char* const skipped[] = {"stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf",
                                          "footer", "footerl", "footerr", "footerf", "object", "fldinst", "listtable",
                                          "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata",
                                          "colorschememapping", "latentstyles", "datastore", "pgdsctbl", "filetbl",
                                          "revtbl", "footnote", "pntext", "pntxta", "pntxtb", "bkmkstart", "bkmkend"};
    return std::find(std::begin(skipped), std::end(skipped), w) != std::end(skipped);
  }

  void unicode(int n) {
    // \u is a signed 16-bit number; some writers give the unsigned form.
    if (n >= -32768 && n <= 65535) text(QChar(static_cast<char16_t>(n < 0 ? n + 65536 : n)));
    skip_ = state().uc;
  }

  // A byte of the text: Windows-1252, as \ansicpg1252 and our tables have it.
  void character(unsigned char byte) {
    // In the font table, bytes up to ';' form the font's name; in the colour table only ';'
    // matters, and it ends the colour built from \red, \green and \blue.
    if (state().dest == Dest::FontTable) {
      if (byte == ';') addFont();
      else fontName_ += static_cast<char>(byte);
      return;
    }
    if (state().dest == Dest::ColorTable) {
      if (byte == ';') addColor();
      return;
    }
    if (state().dest != Dest::Text) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    // Each byte is converted through the table on its own.
    text(fromTable(std::string(1, static_cast<char>(byte))));
  }

  // Text in the same format gathers in pending_ and goes in with one insertText; a change of
  // format flushes the earlier run first.
  void text(const QString& t) {
    if (state().dest != Dest::Text) return;
    const QTextCharFormat f = format();
    if (!pending_.isEmpty() && f != pendingFormat_) flush();
    pendingFormat_ = f;
    pending_ += t;
  }

  // An unknown font number leaves the family unset, so the document default shows. A size outside
  // the shown range becomes the nearest end, so neighbouring runs can share a format and merge.
  QTextCharFormat format() {
    const State& s = state();
    QTextCharFormat f;
    auto font = fonts_.find(s.font);
    if (font != fonts_.end()) f.setFontFamilies({font->second});
    f.setFontPointSize(std::clamp(s.halfPoints, kSmallestShown, kLargestShown) / 2.0);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    // Index 0, the auto entry, and numbers past the table leave the colour unset.
    if (s.color > 0 && s.color < static_cast<int>(colors_.size())) f.setForeground(colors_[s.color]);
    return f;
  }

  // The alignment in force when text or \par arrives is applied to the current paragraph,
  // including an empty one.
  void flush() {
    QTextBlockFormat block = cursor_.blockFormat();
    block.setAlignment(alignment_);
    cursor_.setBlockFormat(block);
    if (!pending_.isEmpty()) cursor_.insertText(pending_, pendingFormat_);
    pending_.clear();
  }

  // Flushing first keeps pending text and alignment in the paragraph being ended.
  void paragraph() {
    if (state().dest != Dest::Text) return;
    flush();
    cursor_.insertBlock();
  }

  // Spaces are trimmed at both ends, and a name made only of spaces adds nothing. A later entry
  // with the same number replaces the earlier one.
  void addFont() {
    std::string name = fontName_;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (const std::size_t start = name.find_first_not_of(' '); start != std::string::npos)
      fonts_[fontNumber_] = fromTable(name.substr(start));
    fontName_.clear();
  }

  // Components are clamped and then reset, so an entry that names only \red gets 0 for green and
  // blue.
  void addColor() {
    colors_.push_back(QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255)));
    red_ = green_ = blue_ = 0;
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  QTextCursor cursor_;
  // One State per open group; the back entry is the current state.
  std::vector<State> groups_;
  std::map<int, QString> fonts_;
  std::vector<QColor> colors_;  // entry 0 is "auto": no colour set
  std::string fontName_;
  int fontNumber_ = 0, defaultFont_ = 0, red_ = 0, green_ = 0, blue_ = 0, skip_ = 0;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  QString pending_;
  QTextCharFormat pendingFormat_;
};

}  // namespace

QString MemoCutNote() {
  return QString("[This note is longer than the %1 bytes a note may hold: only its beginning is shown, as plain "
                 "text, and it cannot be changed here.]")
      .arg(company::kLongestMemo);
}

// Returns false when the bytes exceed the limit. The document then shows the note followed by the
// first kLongestMemo bytes as unparsed plain text, so RTF words appear as letters. Exactly
// kLongestMemo bytes still loads normally, and bytes that are not RTF are read as Windows-1252
// plain text.
bool MemoToDocument(std::string_view bytes, QTextDocument& document) {
  // Clearing first lets RtfReader's cursor start in an empty document.
  document.clear();
  if (bytes.size() > company::kLongestMemo) {
    document.setPlainText(MemoCutNote() + "\n\n" + fromTable(std::string(bytes.substr(0, company::kLongestMemo))));
    return false;
  }
  if (IsRtf(bytes))
    RtfReader(bytes, document).run();
  else
    document.setPlainText(fromTable(std::string(bytes)));
  return true;
}

}  // namespace ui

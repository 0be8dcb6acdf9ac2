/*
 * Wraps Hunspell. The constructor checks that the affix and dictionary files open, converts the
 * dictionary's encoding name to one Qt knows, and adds the shipped word lists and the user's list
 * as extra words. Words are checked with plain apostrophes and encoded into the dictionary's
 * character set; words that set cannot hold are kept in a set of their own. SharedSpellChecker
 * creates one checker on first use, and NextWord finds each word of a paragraph, passing over
 * e-mail and web addresses.
 */
#include "ui/spell_checker.h"

#include <hunspell.hxx>

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "company/settings.h"
#include "platform/os/replacing_file.h"
#include "ui/path_text.h"
#include "ui/shipped_data.h"

namespace fs = std::filesystem;

namespace ui {

namespace {

// ASCII apostrophe, right single quotation mark and modifier letter apostrophe.
bool isApostrophe(QChar c) { return c == u'\'' || c == u'\u2019' || c == u'\u02BC'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

// Plain apostrophes, as the dictionaries and our lists spell them.
QString normalized(const QString& word) {
  QString plain = word;
  for (QChar& c : plain)
    if (isApostrophe(c)) c = u'\'';
  return plain;
}

// "NDA", "LLCs", "CPA's".
bool isAbbreviation(QStringView word) {
  // One trailing "'s" or "s" is dropped, then no lower-case letter may remain and at least two
  // letters must: "CPA's" and "LLCs" pass, but "Is" leaves "I" and fails.
  if (word.endsWith(u"'s")) word.chop(2);
  else if (word.endsWith(u's')) word.chop(1);
  int letters = 0;
  for (QChar c : word) {
    if (c.isLower()) return false;
    letters += c.isLetter();
  }
  return letters >= 2;
}

// One word a line; blank lines, surrounding blanks and a byte-order mark are passed over.
QStringList readWordList(const fs::path& path) {
  QFile file(fromPath(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList words;
  // The byte-order mark is removed wherever it occurs, and trimmed() also removes the CR of CR LF
  // lines.
  for (const QString& line : QString::fromUtf8(file.readAll()).remove(u'\uFEFF').split(u'\n')) {
    const QString word = normalized(line.trimmed());
    if (!word.isEmpty()) words.append(word);
  }
  return words;
}

}  // namespace

SpellChecker::SpellChecker(const Files& files) : userWordsPath_(files.userWords) {
  // Only checks that each file opens, so a missing package gives this message instead of an empty
  // Hunspell.
  for (const fs::path& path : {files.affix, files.dictionary}) {
    QFile file(fromPath(path));
    if (!file.open(QIODevice::ReadOnly))
      throw SpellingError("The spelling dictionary " + path.string() +
                          " cannot be read. Install the package hunspell-en-us.");
  }
  hunspell_ = std::make_unique<Hunspell>(files.affix.c_str(), files.dictionary.c_str());
  // Hunspell names the Windows code pages its own way ("microsoft-cp1251").
  encoding_ = QString::fromStdString(hunspell_->get_dict_encoding())
                  .replace(QStringLiteral("microsoft-cp"), QStringLiteral("windows-"), Qt::CaseInsensitive);
  if (!QStringEncoder(encoding_.toLatin1().constData()).isValid())
    throw SpellingError("The spelling dictionary " + files.dictionary.string() + " uses the character set " +
                        encoding_.toStdString() + ", which cannot be read here.");
  for (const fs::path& path : files.wordLists)
    for (const QString& word : readWordList(path)) learn(word);
  // The user's list is kept as read, so addWord can rewrite the whole file.
  userWords_ = readWordList(userWordsPath_);
  for (const QString& word : userWords_) learn(word);
}

SpellChecker::~SpellChecker() = default;

std::optional<std::string> SpellChecker::encoded(const QString& word) const {
  QStringEncoder encoder(encoding_.toLatin1().constData());
  const QByteArray bytes = encoder.encode(word);
  // A character the dictionary's set cannot hold makes the word unencodable.
  if (encoder.hasError()) return std::nullopt;
  return bytes.toStdString();
}

void SpellChecker::learn(const QString& word) {
  // Unencodable words are matched exactly in isCorrect, since Hunspell cannot be given them.
  if (const auto bytes = encoded(word))
    hunspell_->add(*bytes);
  else
    unencodable_.insert(word);
}

bool SpellChecker::isCorrect(const QString& word) const {
  const QString plain = normalized(word);
  // Empty text, abbreviations, ignored words and any word with a digit (e.g. "3rd") pass before
  // Hunspell is asked.
  if (plain.isEmpty() || isAbbreviation(plain) || ignored_.contains(plain)) return true;
  for (QChar c : plain)
    if (c.isDigit()) return true;
  const auto bytes = encoded(plain);
  return bytes ? hunspell_->spell(*bytes) : unencodable_.contains(plain);
}

QStringList SpellChecker::suggestions(const QString& word) const {
  const auto bytes = encoded(normalized(word));
  if (!bytes) return {};
  QStringList found;
  for (const std::string& suggestion : hunspell_->suggest(*bytes)) {
    // At most kMaxSuggestions are returned. Each suggestion gets a fresh decoder, so no decoding
    // state carries from one to the next.
    if (found.size() == kMaxSuggestions) break;
    QStringDecoder decoder(encoding_.toLatin1().constData());
    found.append(decoder.decode(QByteArray::fromStdString(suggestion)));
  }
  return found;
}

bool SpellChecker::addWord(const QString& word) {
  const QString plain = normalized(word.trimmed());
  // Empty or already listed words succeed without writing.
  if (plain.isEmpty() || userWords_.contains(plain)) return true;
  learn(plain);
  userWords_.append(plain);
  std::error_code ignored;  // a folder that cannot be made shows as a failed write
  fs::create_directories(userWordsPath_.parent_path(), ignored);
  // The whole list is rewritten, one word per line with a final newline; success is a zero result.
  return os::replaceFileContents(userWordsPath_, (userWords_.join(u'\n') + u'\n').toUtf8().toStdString()) == 0;
}

void SpellChecker::ignoreAll(const QString& word) { ignored_.insert(normalized(word)); }

SpellChecker::Files DefaultSpellingFiles() {
  const fs::path shipped = ShippedDataFolder();
  return {"/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic",
          {shipped / "LEGAL.DCT", shipped / "CUSTOM.DCT"}, company::SettingsFolder() / "CUSTOMDic.DIC"};
}

SpellChecker& SharedSpellChecker() {
  // If the constructor throws, the pointer stays null, so the next call tries to load the
  // dictionaries again.
  static std::unique_ptr<SpellChecker> checker;
  if (!checker) checker = std::make_unique<SpellChecker>(DefaultSpellingFiles());
  return *checker;
}

std::optional<WordSpan> NextWord(QStringView text, int from) {
  const int size = int(text.size());
  int i = from;
  while (i < size) {
    while (i < size && !isWordChar(text[i])) ++i;
    if (i == size) break;
    const int start = i;
    // An apostrophe stays inside a word only when a word character follows: "client's" is one
    // word, while "clients'" ends before the apostrophe.
    while (i < size && (isWordChar(text[i]) || (isApostrophe(text[i]) && i + 1 < size && isWordChar(text[i + 1]))))
      ++i;
    // The blank-separated piece around the word: an address is no prose.
    int pieceStart = start;
    while (pieceStart > 0 && !text[pieceStart - 1].isSpace()) --pieceStart;
    int pieceEnd = i;
    while (pieceEnd < size && !text[pieceEnd].isSpace()) ++pieceEnd;
    const QStringView piece = text.sliced(pieceStart, pieceEnd - pieceStart);
    if (piece.contains(u'@') || piece.contains(u"://") || piece.startsWith(u"www.", Qt::CaseInsensitive)) {
      i = pieceEnd;
      continue;
    }
    // Start and length count UTF-16 units of `text`.
    return WordSpan{start, i - start};
  }
  return std::nullopt;
}

}  // namespace ui

#pragma once
// ui::SpellChecker: the spelling of note texts, through Hunspell's main dictionary, our own
// word lists and the words the user adds.
//
// Our word lists (the legal terms, the billing words) and the user's list are UTF-8 text,
// one word a line. A word is accepted when it contains a digit (dates, amounts, "3rd"), is
// an abbreviation in capitals ("NDA", "LLC"), was ignored with ignoreAll(), or is in one of
// the dictionaries; a typographic apostrophe counts as a plain one.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class Hunspell;

namespace ui {

// The main dictionary cannot be read; what() is the message for the user.
class SpellingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SpellChecker {
 public:
  static constexpr int kMaxSuggestions = 10;

  struct Files {
    std::filesystem::path affix;                   // the main dictionary's .aff
    std::filesystem::path dictionary;              // and its .dic
    std::vector<std::filesystem::path> wordLists;  // our shipped lists, read only
    std::filesystem::path userWords;               // the user's own list, written by addWord()
  };

  // Throws SpellingError when the main dictionary is missing or unreadable. A word list
  // that does not exist yet (no word added so far) is simply empty.
  explicit SpellChecker(const Files& files);
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  bool isCorrect(const QString& word) const;
  // The dictionary's best corrections, at most kMaxSuggestions.
  QStringList suggestions(const QString& word) const;
  // Accepts the word from now on and keeps it in the user's list. The word is accepted for
  // this run even when the list cannot be written; that returns false.
  bool addWord(const QString& word);
  // Accepts the word for as long as this checker lives.
  void ignoreAll(const QString& word);

 private:
  void learn(const QString& word);
  std::optional<std::string> encoded(const QString& word) const;

  std::unique_ptr<Hunspell> hunspell_;
  QString encoding_;
  QSet<QString> unencodable_;  // our words the dictionary's character set cannot hold
  QSet<QString> ignored_;
  std::filesystem::path userWordsPath_;
  QStringList userWords_;
};

// The program's files: en_US from /usr/share/hunspell, "LEGAL.DCT" and "CUSTOM.DCT" from
// the shipped data beside the program, "CUSTOMDic.DIC" in the user's settings folder.
SpellChecker::Files DefaultSpellingFiles();

// The checker of this process over DefaultSpellingFiles(), loaded at its first use. Throws
// SpellingError while the main dictionary cannot be read (and tries again on the next call).
SpellChecker& SharedSpellChecker();

// Where a word of `text` starts at or after `from`, and its length: letters and digits, with
// apostrophes inside (a hyphen splits). Web and mail addresses are passed over whole.
struct WordSpan {
  int start = 0;
  int length = 0;
};
std::optional<WordSpan> NextWord(QStringView text, int from);

}  // namespace ui

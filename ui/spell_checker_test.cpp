/*
 * Tests ui::SpellChecker and ui::NextWord against the system's en_US Hunspell files. Each checker
 * is built from files(), whose user list lies under the fixture's scratch directory. Several tests
 * build a second checker over the same files to see what was written to disk. Most cases are
 * tables checked in a loop, and the offending word is streamed into each failure message.
 */
#include "ui/spell_checker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using ui::SpellChecker;

class SpellCheckerTest : public ::testing::Test {
 protected:
  // Every test builds its checker from here. The user's list sits in a "settings" folder that need
  // not exist yet, which the constructor treats as an empty list. Passing false leaves out the
  // shipped legal and billing lists.
  SpellChecker::Files files(bool withOurLists = true) const {
    SpellChecker::Files f = {"/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic", {},
                             scratch.path() / "settings" / "CUSTOMDic.DIC"};
    if (withOurLists) {
      const fs::path words = fs::path(CORRINDEL_SOURCE_DIR) / "data" / "words";
      f.wordLists = {words / "LEGAL.DCT", words / "CUSTOM.DCT"};
    }
    return f;
  }
  testing_support::ScratchDir scratch;
};

TEST_F(SpellCheckerTest, JudgesWordsAsAUserExpects) {
  // The two checkers differ only in the shipped lists. A row whose two expectations differ, such
  // as "indemnitor" {true, false}, shows that a shipped list supplies the word.
  const SpellChecker checker(files());
  const SpellChecker plain(files(false));
  struct Case {
    const char* word;
    bool correct;
    bool correctWithoutOurLists;
  };
  // The expectations draw the abbreviation rule: "LLCs" and "CPA's" are accepted even without our
  // lists, but "Nda", with only its first letter in capitals, is rejected by both checkers.
  const Case cases[] = {
      {"invoice", true, true},
      {"Invoice", true, true},     // a sentence's first word
      {"client's", true, true},
      {"client\u2019s", true, true},  // a typographic apostrophe
      {"recieve", false, false},
      {"Recieve", false, false},
      {"clent's", false, false},
      {"indemnitor", true, false},  // the legal terms
      {"Certworthy", true, false},
      {"voir", true, false},
      {"prebill", true, false},  // the billing words
      {"timeslips", true, false},
      {"3rd", true, true},  // digits: dates, amounts, ordinals, file numbers
      {"2024", true, true},
      {"A17b", true, true},
      {"NDA", true, true},  // abbreviations in capitals
      {"LLCs", true, true},
      {"CPA's", true, true},
      {"Nda", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checker.isCorrect(QString::fromUtf8(c.word)), c.correct) << c.word;
    EXPECT_EQ(plain.isCorrect(QString::fromUtf8(c.word)), c.correctWithoutOurLists) << c.word;
  }
}

TEST_F(SpellCheckerTest, SuggestsTheLikelyWordsAndAtMostTen) {
  const SpellChecker checker(files());
  struct Case {
    const char* word;
    const char* expected;
  };
  // Each expected word need only appear somewhere among the suggestions. The "Recieve" case
  // expects the capital to be kept, and "indemnitr" needs a word that only the shipped legal list
  // holds.
  const Case cases[] = {{"recieve", "receive"}, {"Recieve", "Receive"}, {"conferance", "conference"},
                        {"indemnitr", "indemnitor"}, {"clent's", "client's"}};
  for (const Case& c : cases) {
    const QStringList found = checker.suggestions(c.word);
    EXPECT_TRUE(found.contains(c.expected)) << c.word << ": " << found.join(", ").toStdString();
  }
  // The test expects a short misspelling to yield enough candidates to reach the cap exactly, so
  // it checks the limit and not merely "some".
  EXPECT_EQ(checker.suggestions("ste").size(), SpellChecker::kMaxSuggestions) << "a short word has many";
}

TEST_F(SpellCheckerTest, AnAddedWordIsKeptForTheNextRunAndAnIgnoredOneIsNot) {
  {
    SpellChecker checker(files());
    // These preconditions make sure the later true results come from addWord() and ignoreAll(),
    // not from the dictionary.
    ASSERT_FALSE(checker.isCorrect("Blorfington"));
    ASSERT_FALSE(checker.isCorrect("zqxwv"));
    EXPECT_TRUE(checker.addWord("Blorfington"));
    EXPECT_TRUE(checker.addWord("Quenbrook\u2019s"));
    checker.ignoreAll("zqxwv");
    EXPECT_TRUE(checker.isCorrect("Blorfington"));
    EXPECT_TRUE(checker.isCorrect("zqxwv"));
  }
  std::ifstream list(scratch.path() / "settings" / "CUSTOMDic.DIC");
  std::stringstream text;
  text << list.rdbuf();
  // The list holds one word per line with a plain newline, and the typographic apostrophe of
  // "Quenbrook’s" is stored as a plain one.
  EXPECT_EQ(text.str(), "Blorfington\nQuenbrook's\n");

  // A new checker over the same files shows what persisted: added words come back, an ignored one
  // does not.
  const SpellChecker reloaded(files());
  EXPECT_TRUE(reloaded.isCorrect("Blorfington"));
  EXPECT_TRUE(reloaded.isCorrect("Quenbrook's"));
  EXPECT_FALSE(reloaded.isCorrect("zqxwv")) << "Ignore All lasts one run";
}

TEST_F(SpellCheckerTest, AUserListWrittenElsewhereIsReadWithItsBomAndLineEnds) {
  fs::create_directories(scratch.path() / "settings");
  // The file mimics another editor's output: a UTF-8 byte-order mark, CRLF line ends, an empty
  // line and blanks around a word. All of these must be stripped when the list is read.
  std::ofstream(scratch.path() / "settings" / "CUSTOMDic.DIC") << "\xEF\xBB\xBFZeebrook\r\n\r\n  Caf\xC3\xA9lot  \r\n";
  SpellChecker checker(files());
  EXPECT_TRUE(checker.isCorrect("Zeebrook"));
  EXPECT_TRUE(checker.isCorrect(QString::fromUtf8("Caf\xC3\xA9lot")));
  // Rejecting the unaccented spelling shows the accented entry matches only as written.
  EXPECT_FALSE(checker.isCorrect("Cafelot"));
}

TEST_F(SpellCheckerTest, ADictionaryInLatin1IsSpokenToInLatin1) {
  SpellChecker::Files latin1 = files(false);
  latin1.affix = scratch.path() / "fr.aff";
  latin1.dictionary = scratch.path() / "fr.dic";
  // The affix file declares a Latin-1 character set, and the dictionary bytes are written in that
  // set, so the checker must convert each QString into it before asking Hunspell.
  std::ofstream(latin1.affix) << "SET ISO8859-1\nTRY esianrtolcdugmfphbyvkw\xE9\n";
  std::ofstream(latin1.dictionary) << "2\ncaf\xE9\nd\xE9j\xE0\n";
  SpellChecker checker(latin1);
  const QString cafe = QString::fromUtf8("caf\xC3\xA9");
  EXPECT_TRUE(checker.isCorrect(cafe));
  EXPECT_TRUE(checker.isCorrect(QString::fromUtf8("d\xC3\xA9j\xC3\xA0")));
  EXPECT_FALSE(checker.isCorrect("cafe"));
  // value(0) yields an empty QString when there are no suggestions, so a miss fails the comparison
  // instead of indexing out of range.
  EXPECT_EQ(checker.suggestions("cafe").value(0), cafe);
  // A word the character set cannot hold is unknown to the dictionary, yet can be added.
  const QString lodz = QString::fromUtf8("\xC5\x81\xC3\xB3""d\xC5\xBA");
  // Expected: a word the dictionary's character set cannot hold gets no verdict and no suggestions
  // from Hunspell, yet addWord() still succeeds and a fresh checker over the same files accepts
  // it.
  EXPECT_FALSE(checker.isCorrect(lodz));
  EXPECT_TRUE(checker.suggestions(lodz).isEmpty());
  EXPECT_TRUE(checker.addWord(lodz));
  EXPECT_TRUE(SpellChecker(latin1).isCorrect(lodz));
}

TEST_F(SpellCheckerTest, AMissingMainDictionaryIsAClearError) {
  SpellChecker::Files missing = files();
  missing.dictionary = scratch.path() / "en_US.dic";
  // FAIL() is reached only if the constructor returns. The message is then required to name the
  // missing dictionary's path.
  try {
    SpellChecker checker(missing);
    FAIL() << "no error";
  } catch (const ui::SpellingError& e) {
    EXPECT_NE(std::string(e.what()).find(missing.dictionary.string()), std::string::npos) << e.what();
  }
}

TEST(SpellingWordsTest, FindsTheWordsOfProseAndPassesAddressesBy) {
  struct Case {
    const char* text;
    std::vector<const char*> words;
  };
  // The cases expect these rules: a hyphen splits ("e-mail", "3rd-party"); quotes and a trailing
  // typographic apostrophe are not part of a word; addresses are skipped whole even when they
  // contain a hyphen; a dotless i is a letter; empty or punctuation-only text gives no word.
  const Case cases[] = {
      {"Call re: client's e-mail.", {"Call", "re", "client's", "e", "mail"}},
      {"  'Quoted' words\u2019 end", {"Quoted", "words", "end"}},
      {"Sent to bob@example.com and http://x.org/a-b, then www.court.gov today",
       {"Sent", "to", "and", "then", "today"}},
      {"Caf\u00e9 na\u0131ve 3rd-party", {"Caf\u00e9", "na\u0131ve", "3rd", "party"}},
      {"", {}},
      {"--- ...", {}},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    QStringList found;
    // Each search resumes at the end of the previous span, so NextWord must return a span that
    // starts at or after `from` for the loop to end.
    for (auto span = ui::NextWord(text, 0); span; span = ui::NextWord(text, span->start + span->length))
      found.append(text.mid(span->start, span->length));
    QStringList expected;
    for (const char* word : c.words) expected.append(QString::fromUtf8(word));
    EXPECT_EQ(found, expected) << c.text;
  }
}

}  // namespace

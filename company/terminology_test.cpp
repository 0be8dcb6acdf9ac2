/*
 * Checks that typed words are trimmed, cut, saved and read back, that accepting unchanged words
 * reports no change, and that fixed texts take the user's words.
 */
#include "company/terminology.h"

#include <gtest/gtest.h>

#include "company/settings.h"
#include "tests/scratch_dir.h"

namespace company {
namespace {

// Each term is set to the default word that ForEachTerm passes as its key.
Terminology defaults() {
  Terminology terms;
  ForEachTerm(terms, [](const char* key, std::string& word) { word = key; });
  return terms;
}

TEST(TerminologyTest, WordsAreTrimmedCutAndSavedAndAChangeIsNoted) {
  testing_support::ScratchDir dir;
  Session session;
  session.InstalledFolder = dir.path();
  session.SettingsIniName = "Corrindel.ini";
  LoadTerminology(session);
  // A scratch folder has no saved words, so loading gives the defaults.
  EXPECT_EQ(session.Terms, defaults());

  EXPECT_FALSE(AcceptTerminology(session, defaults())) << "OK without changes";
  Terminology typed = defaults();
  typed.TermClient = "  Customer ";
  typed.TermClients = "Customers of the firm, all";  // 26 characters
  typed.TermProject = "";
  EXPECT_TRUE(AcceptTerminology(session, typed));
  EXPECT_EQ(session.Terms.TermClient, "Customer");
  // The 26 characters are cut to the first 20.
  EXPECT_EQ(session.Terms.TermClients, "Customers of the fir");
  EXPECT_EQ(session.Terms.TermProject, "");

  // A copy with its words cleared reads back what the accept saved; accepting those same words
  // again reports no change.
  Session reloaded = session;
  reloaded.Terms = {};
  LoadTerminology(reloaded);
  EXPECT_EQ(reloaded.Terms, session.Terms);
  EXPECT_FALSE(AcceptTerminology(reloaded, reloaded.Terms));
}

TEST(TerminologyTest, DefaultWordsInFixedTextsBecomeTheUsersWords) {
  Terminology terms = defaults();
  EXPECT_EQ(SubstituteTerms("Print Client Statements", terms), "Print Client Statements");
  terms.TermClient = "Customer";
  terms.TermClients = "Patrons";
  terms.TermTimekeeper = "Lawyer";
  terms.TermProject = "Case";
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"Print Client Statements", "Print Customer Statements"},
      {"Clients List", "Customers List"},  // the singular goes first
      {"Add a New Timekeeper", "Add a New Lawyer"},
      {"Projects List", "Cases List"},
      {"Add a New Activity", "Add a New Activity"},
  };
  // "Clients List" shows Customers, not Patrons, because the singular Client is replaced first;
  // Activity stays as it is because its word is still the default.
  for (const Case& c : cases) EXPECT_EQ(SubstituteTerms(c.text, terms), c.shown);
}

}  // namespace
}  // namespace company

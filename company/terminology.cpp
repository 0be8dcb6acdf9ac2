/*
 * Moves the session's words between the session and its configuration file, takes over words typed
 * in the dialog, and puts the user's words in place of the defaults in fixed texts.
 */
#include "company/terminology.h"

#include "company/helpers.h"
#include "company/settings.h"

namespace company {

void LoadTerminology(Session& session) { session.Terms = ReadTerminology(ConfigFile(session)); }

void SaveTerminology(const Session& session) {
  ini::IniFile config = ConfigFile(session);
  WriteTerminology(config, session.Terms);
}

bool AcceptTerminology(Session& session, const Terminology& typed) {
  Terminology words = typed;
  ForEachTerm(words, [](const char*, std::string& word) { word = Trim(word); });
  // The change is judged on the trimmed words before they are cut to kMaxTermLength.
  const bool changed = words != session.Terms;
  ForEachTerm(words, [](const char*, std::string& word) { word = LeftText(word, kMaxTermLength); });
  session.Terms = words;
  SaveTerminology(session);
  return changed;
}

std::string SubstituteTerms(std::string_view text, const Terminology& terms) {
  std::string result(text);
  ForEachTerm(terms, [&](const char* defaultWord, const std::string& word) {
    // Terms are replaced in ForEachTerm's order, so with Client changed, "Clients List" becomes
    // "Customers List" before the plural is looked for.
    if (word != defaultWord) result = ReplaceAll(defaultWord, word, result);
  });
  return result;
}

}  // namespace company

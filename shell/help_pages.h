#pragma once
// The program's help: HTML pages in the installed folder's "help/", one per window (named
// by the window, "FrmClients.html") and some on their own ("index.html" the contents,
// "HowToUseHelp.html"). Titles come from each page's <title>.
#include <QString>
#include <vector>

namespace shell {

struct HelpPage {
  QString file;   // file name in the help folder
  QString title;
  QString text;   // the page's words without markup, for the search
};

// Every page of `folder`, the contents page first, the others by title.
std::vector<HelpPage> LoadHelpPages(const QString& folder);
// The pages holding every word of `query` (case-insensitive), in the order of `pages`; all
// pages for an empty query.
std::vector<const HelpPage*> SearchHelp(const std::vector<HelpPage>& pages, const QString& query);

}  // namespace shell

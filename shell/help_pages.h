#pragma once
// The program's help: HTML pages in the installed folder's "help/", one per window (named
// by the window, "FrmClients.html"; the help window's own page tells how to use help) and the
// contents, "index.html". Titles come from each page's <title>.
#include <QString>
#include <vector>

namespace shell {

struct HelpPage {
  QString file;   // file name in the help folder
  QString title;
  QString text;   // the page's words without markup, for the search
};

// The file of `topic`'s page ("FrmClients.html"), or an empty text when `folder` has none.
QString HelpPageFile(const QString& folder, const QString& topic);
// Every page of `folder`, the contents page first, the others by title.
std::vector<HelpPage> LoadHelpPages(const QString& folder);
// The pages holding every word of `query` (case-insensitive), in the order of `pages`; all
// pages for an empty query.
std::vector<const HelpPage*> SearchHelp(const std::vector<HelpPage>& pages, const QString& query);

}  // namespace shell

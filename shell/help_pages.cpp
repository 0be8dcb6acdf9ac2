/*
 * Reads the help folder and answers lookups on it. HelpPageFile returns "<topic>.html" only when
 * that file exists. LoadHelpPages parses each .html file with QTextDocument into its file name,
 * title and plain text, falls back to the file name when the title is empty, skips files that fail
 * to open, and sorts the result. SearchHelp then filters those pages by the words typed.
 */
#include "shell/help_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>
#include <algorithm>

namespace shell {

QString HelpPageFile(const QString& folder, const QString& topic) {
  const QString file = topic + QStringLiteral(".html");
  return !topic.isEmpty() && QFileInfo::exists(QDir(folder).filePath(file)) ? file : QString();
}

std::vector<HelpPage> LoadHelpPages(const QString& folder) {
  std::vector<HelpPage> pages;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files)) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    QString title = document.metaInformation(QTextDocument::DocumentTitle);
    pages.push_back({name, title.isEmpty() ? name : title, document.toPlainText()});
  }
  std::stable_sort(pages.begin(), pages.end(), [](const HelpPage& a, const HelpPage& b) {
    const bool aIndex = a.file == QLatin1String("index.html"), bIndex = b.file == QLatin1String("index.html");
    // index.html comes before every other page; the rest go by locale-aware title, and stable_sort
    // keeps directory order for equal titles.
    if (aIndex != bIndex) return aIndex;
    return a.title.localeAwareCompare(b.title) < 0;
  });
  return pages;
}

std::vector<const HelpPage*> SearchHelp(const std::vector<HelpPage>& pages, const QString& query) {
  const QStringList words = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  std::vector<const HelpPage*> found;
  for (const HelpPage& page : pages)
    if (std::all_of(words.begin(), words.end(), [&](const QString& word) {
          return page.text.contains(word, Qt::CaseInsensitive) || page.title.contains(word, Qt::CaseInsensitive);
        }))
      found.push_back(&page);
  return found;
}

}  // namespace shell

#include "ui/table_text.h"

#include <QList>
#include <algorithm>

namespace ui {

std::string toTableExactly(const QString& text) {
  std::string bytes = toTable(text);
  // One byte per character: the first one that does not come back is the one refused.
  const QList<uint> typed = text.toUcs4();
  const QList<uint> stored = fromTable(bytes).toUcs4();
  for (qsizetype i = 0; i < typed.size(); ++i) {
    if (i < stored.size() && stored[i] == typed[i]) continue;
    // The text before it is storable, so the message can quote it.
    const QString before = QString::fromUcs4(reinterpret_cast<const char32_t*>(typed.constData()) + std::max<qsizetype>(0, i - 12),
                                             std::min<qsizetype>(i, 12));
    const std::string where = before.isEmpty() ? "at the start" : "after \"" + toTable(before) + "\"";
    throw UnstorableText("The character U+" + QString::number(typed[i], 16).toUpper().rightJustified(4, '0').toStdString() +
                         " (" + where + ") cannot be stored: this field holds Western European (Windows-1252) text only. "
                         "Remove or replace it.");
  }
  return bytes;
}

std::optional<std::string> TypedTableText(const QString& typed) {
  std::string bytes = toTable(typed);
  if (fromTable(bytes) != typed) return std::nullopt;
  return bytes;
}

std::string WithoutOuterBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace ui

/*
 * Writes a grid's columns as a header line followed by one tab-separated line per column, and
 * reads such text back into a reordered column list. RestoreGridLayout checks every line into a
 * Saved list before touching columns, so a refused text leaves them unchanged; only then does it
 * match saved entries to columns by field name. The file functions wrap the text ones: saving goes
 * through replaceFileContents, and reading stops one byte past the size limit so the restore check
 * can still refuse an oversized file.
 */
#include "ui/grid_layout.h"

#include <charconv>
#include <fstream>

#include "platform/os/replacing_file.h"

namespace ui {

namespace {

constexpr std::string_view kHeader = "Corrindel grid layout 1";
constexpr std::size_t kMaxBytes = 64 * 1024;
constexpr int kMaxWidth = 10000;

struct Saved {
  std::string field;
  int width;
  QString title;
};

// Always returns at least one part: an empty text gives one empty part, and a trailing separator a
// trailing empty part, e.g. splitting "a,b," on a comma gives "a", "b" and "".
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::string SaveGridLayout(const std::vector<GridColumn>& columns) {
  std::string text(kHeader);
  text += '\n';
  for (const GridColumn& c : columns) {
    QString title = c.title;
    // Tabs and line breaks in a title would break the line format, so each becomes a space.
    title.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
    text += c.field + '\t' + std::to_string(c.width) + '\t' + title.toStdString() + '\n';
  }
  return text;
}

bool RestoreGridLayout(const std::string& text, std::vector<GridColumn>& columns, std::string& error) {
  if (text.size() > kMaxBytes) return error = "The grid layout is too large", false;
  std::vector<std::string_view> lines = split(text, '\n');
  // Drops the empty part left by the final newline that SaveGridLayout writes.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty() || lines[0] != kHeader) return error = "This is not a grid layout", false;
  std::vector<Saved> saved;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> parts = split(lines[i], '\t');
    int width = -1;
    // The width must fill its whole field: from_chars stopping early, as on "12px", fails the
    // line; a leading minus parses, so the range check below refuses negatives.
    const bool number = parts.size() == 3 &&
                        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), width).ptr ==
                            parts[1].data() + parts[1].size();
    if (!number || parts[0].empty() || width < 0 || width > kMaxWidth)
      return error = "Line " + std::to_string(i + 1) + " of the grid layout cannot be read", false;
    saved.push_back({std::string(parts[0]), width,
                     QString::fromUtf8(parts[2].data(), static_cast<qsizetype>(parts[2].size()))});
  }
  std::vector<GridColumn> ordered;
  std::vector<bool> taken(columns.size(), false);
  // Each column is claimed at most once, so a field saved twice goes to a second like-named column
  // or is skipped.
  for (const Saved& s : saved)
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (!taken[c] && columns[c].field == s.field) {
        taken[c] = true;
        ordered.push_back(columns[c]);
        ordered.back().width = s.width;
        ordered.back().title = s.title;
        break;
      }
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (!taken[c]) ordered.push_back(columns[c]);
  columns = std::move(ordered);
  return true;
}

bool SaveGridLayoutFile(const std::filesystem::path& file, const std::vector<GridColumn>& columns, std::string& error) {
  if (os::replaceFileContents(file, SaveGridLayout(columns)) == 0) return true;
  error = "The grid layout could not be written to " + file.string();
  return false;
}

bool RestoreGridLayoutFile(const std::filesystem::path& file, std::vector<GridColumn>& columns, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return error = "The grid layout " + file.string() + " cannot be opened", false;
  std::string text(kMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return RestoreGridLayout(text, columns, error);
}

}  // namespace ui

/*
 * Turns recorded pages into RTF by grouping each page's items into rows and writing each row as
 * one paragraph, placed by its space before. rowsOf gathers texts by baseline, makes horizontal
 * rules and pictures rows of their own, and hangs each tab box on a row it frames; writeRow turns
 * a row into tab stops and runs, a border or a picture. ExportRtf drives the pages in order
 * through one RtfWriter and parks each page's body in a temporary file. Only at the end does it
 * write the head, whose font and colour tables the runs have filled, then the body and the
 * closing.
 */
#include "report/rtf_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/os/replacing_file.h"
#include "report/fonts.h"
#include "report/rtf_writer.h"

namespace report {

namespace {

// Everything on one baseline, or one horizontal rule.
struct Row {
  // Inches from the page top; for text the top is the highest ascent and the height reaches down
  // to the lowest descent.
  double top = 0, height = 0;
  std::vector<TextItem> texts;  // the page count filled in
  std::vector<const BoxItem*> boxes;
  const LineItem* rule = nullptr;
  const ImageItem* image = nullptr;
};

constexpr double kRtfMargin = 0.25;
// The report places every line itself, footers included, down to near the paper's edge; a
// bottom margin on the RTF page would push a low footer onto a page of its own.
constexpr double kRtfBottomMargin = 0;
constexpr double kRuleHeight = 1 / 72.0;

std::vector<Row> rowsOf(const Page& page, int pageCount) {
  // Texts whose y rounds to the same thousandth share a row; the map keeps rows in baseline order,
  // which the box pass below depends on.
  std::map<long, Row> byBaseline;  // thousandths of an inch
  std::vector<Row> rules;
  for (const Item& item : page.items) {
    if (const auto* t = std::get_if<TextItem>(&item)) {
      Row& row = byBaseline[std::lround(t->y * 1000)];
      const TextMeasure measure(t->font, kMeasureDpi);
      // The first text sets the top and later ones can only raise it. Example: a text at y 2.0
      // with ascent 0.15 and descent 0.05 gives top 1.85 and height 2.05 - 1.85 = 0.2.
      row.top = row.texts.empty() ? t->y - measure.ascent() : std::min(row.top, t->y - measure.ascent());
      row.height = std::max(row.height, t->y + measure.descent() - row.top);
      row.texts.push_back(*t);
      row.texts.back().text = ResolveText(t->text, pageCount);
    } else if (const auto* l = std::get_if<LineItem>(&item); l && std::fabs(l->y1 - l->y2) < 1e-6) {
      // A one-point height makes the cursor move past the rule.
      rules.push_back(Row{l->y1, kRuleHeight, {}, {}, l, nullptr});
    } else if (const auto* i = std::get_if<ImageItem>(&item)) {
      rules.push_back(Row{i->y, i->height, {}, {}, nullptr, i});
    }
  }
  // A tab box belongs to the line whose text it frames.
  for (const Item& item : page.items) {
    // Each box goes to the first row, lowest baseline first, whose baseline lies strictly inside
    // it; a box framing no baseline is dropped, and one framing several lines marks only the
    // topmost.
    if (const auto* b = std::get_if<BoxItem>(&item)) {
      for (auto& [key, row] : byBaseline) {
        const double baseline = key / 1000.0;
        if (baseline > b->y && baseline < b->y + b->height) {
          row.boxes.push_back(b);
          break;
        }
      }
    }
  }
  std::vector<Row> rows = std::move(rules);
  for (auto& [key, row] : byBaseline) rows.push_back(std::move(row));
  // Stable, so at equal tops the rules and pictures, placed first, stay ahead of text rows.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.top < b.top; });
  return rows;
}

RtfTabKind kindOf(Justify j) {
  return j == Justify::Right ? RtfTabKind::Right : j == Justify::Center ? RtfTabKind::Center : RtfTabKind::Left;
}

void writeRow(RtfWriter& rtf, const Row& row, double spaceBefore, double pageWidth) {
  RtfParagraph paragraph;
  paragraph.spaceBefore = spaceBefore;
  paragraph.exactLineHeight = row.height;
  if (row.rule) {
    // Indents are measured from the margins. Example: on 8.5-inch paper a rule from x 1 to 7.5
    // gets left 1 - 0.25 = 0.75 and right 8.5 - 0.25 - 7.5 = 0.75.
    paragraph.leftIndent = std::max(0.0, std::min(row.rule->x1, row.rule->x2) - kRtfMargin);
    paragraph.rightIndent = std::max(0.0, pageWidth - kRtfMargin - std::max(row.rule->x1, row.rule->x2));
    paragraph.borderBottom = true;
    rtf.BeginParagraph(paragraph);
    rtf.EndParagraph();
    return;
  }
  if (row.image) {
    paragraph.leftIndent = std::max(0.0, row.image->x - kRtfMargin);
    rtf.BeginParagraph(paragraph);
    rtf.Picture(row.image->data, row.image->width, row.image->height);
    rtf.EndParagraph();
    return;
  }
  std::vector<TextItem> texts = row.texts;
  std::stable_sort(texts.begin(), texts.end(), [](const TextItem& a, const TextItem& b) { return a.x < b.x; });
  // One stop per text in x order, so the n-th Tab below reaches the n-th text's stop; the kind
  // lines up right- and centre-placed text as it was drawn.
  for (const TextItem& t : texts) paragraph.tabs.push_back({std::max(0.0, t.x - kRtfMargin), kindOf(t.justify)});
  for (const BoxItem* b : row.boxes) {
    // The borders of every box on the row are combined and the darkest shade wins.
    paragraph.borderTop |= (b->sides & BoxItem::Top) != 0;
    paragraph.borderBottom |= (b->sides & BoxItem::Bottom) != 0;
    paragraph.shade = std::max<int>(paragraph.shade, b->shade);
  }
  rtf.BeginParagraph(paragraph);
  for (const TextItem& t : texts) {
    // Every text, the first included, starts with a tab, since its place is its stop and not the
    // left margin.
    rtf.Tab();
    rtf.Run(RtfRun{t.font.name, t.font.points, t.font.bold, t.font.color}, QString::fromStdString(t.text));
  }
  rtf.EndParagraph();
}

}  // namespace

void ExportRtf(const PageSetup& setup, int pageCount, const std::function<Page(int)>& pageAt,
               const std::function<void(std::string_view)>& write) {
  // The temporary file is closed on every way out, thrown errors included.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> body(std::tmpfile(), std::fclose);
  if (!body) throw std::runtime_error("The RTF text cannot be written: no temporary file can be made.");
  const auto keep = [&body](const std::string& piece) {
    if (std::fwrite(piece.data(), 1, piece.size(), body.get()) != piece.size())
      throw std::runtime_error("The RTF text cannot be written: the temporary file is full.");
  };
  RtfWriter rtf;
  const bool landscape = setup.orientation == Orientation::Landscape;
  rtf.SetPage(setup.width, setup.height, landscape);
  rtf.SetMargins(kRtfMargin, kRtfMargin, kRtfMargin, kRtfBottomMargin);
  for (int n = 0; n < pageCount; ++n) {
    if (n > 0) rtf.PageBreak();
    // The cursor is how far down the page the written paragraphs reach, starting at the top
    // margin.
    double cursor = kRtfMargin;
    const Page page = pageAt(n + 1);
    const std::vector<Row> rows = rowsOf(page, pageCount);
    // The page break is only written on the next paragraph, so without this one an empty page's
    // break and the next page's would fold into one and the page would vanish.
    if (rows.empty()) {
      rtf.BeginParagraph({});
      rtf.EndParagraph();
    }
    for (const Row& row : rows) {
      // The space closes the gap from the cursor to the row's top; an overlapping row gets none
      // and is pushed down. Example: cursor 0.25, top 1.0, height 0.2 give space 0.75 and then a
      // cursor of 1.2.
      writeRow(rtf, row, std::max(0.0, row.top - cursor), setup.width);
      cursor = std::max(cursor, row.top) + row.height;
    }
    // At most one page's body is held in memory.
    keep(rtf.TakeBody());
  }
  // The head is written only now because its tables grow with every run written.
  write(rtf.Head());
  std::rewind(body.get());
  std::array<char, 1 << 16> chunk;
  while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), body.get())) write({chunk.data(), got});
  if (std::ferror(body.get())) throw std::runtime_error("The RTF text cannot be written: the temporary file cannot be read.");
  write(RtfWriter::kDocumentEnd);
}

std::string ExportRtf(const Document& document) {
  std::string rtf;
  // pageAt counts from 1, so page n is pages[n - 1].
  ExportRtf(document.setup, static_cast<int>(document.pages.size()), [&](int n) { return document.pages[n - 1]; },
            [&rtf](std::string_view piece) { rtf += piece; });
  return rtf;
}

void WriteRtfFile(const std::filesystem::path& path, const PageSetup& setup, int pageCount,
                  const std::function<Page(int)>& pageAt) {
  os::ReplacingFile file;
  // error keeps the first non-zero code from open, write or commit; once set, later pieces are
  // skipped while the export runs on, and the file is committed only when every step succeeded.
  int error = file.open(path);
  if (error == 0) {
    ExportRtf(setup, pageCount, pageAt, [&](std::string_view piece) {
      if (error == 0) error = file.write(piece);
    });
    if (error == 0) error = file.commit();
  }
  if (error != 0)
    throw std::runtime_error("The RTF file \"" + path.string() + "\" cannot be written (error " +
                             std::to_string(error) + ").");
}

void WriteRtfFile(const std::filesystem::path& path, const Document& document) {
  WriteRtfFile(path, document.setup, static_cast<int>(document.pages.size()),
               [&](int n) { return document.pages[n - 1]; });
}

}  // namespace report

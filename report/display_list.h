#pragma once
// What a report draws, page by page: the display list every engine records and every output
// (painter, report file, RTF) replays. Lengths are inches from the paper's top-left corner.
// Text keeps its anchor and justification rather than a measured left edge, so each output
// places it with the metrics of its own device.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace report {

enum class Justify : std::uint8_t { Left, Center, Right };
enum class Orientation : std::uint8_t { Portrait, Landscape };

struct FontSpec {
  std::string name = "Arial";
  double points = 10;
  bool bold = false;
  std::uint32_t color = 0;  // 0xRRGGBB
  bool operator==(const FontSpec&) const = default;
};

// `y` is the baseline; `x` the left edge, centre or right edge by `justify`. UTF-8 text.
struct TextItem {
  double x = 0, y = 0;
  Justify justify = Justify::Left;
  FontSpec font;
  std::string text;
  bool operator==(const TextItem&) const = default;
};

struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint32_t color = 0;
  double width = 0.01;
  bool operator==(const LineItem&) const = default;
};

// A tab cell's frame: `shade` per cent grey fill, then the chosen sides.
struct BoxItem {
  enum Side : std::uint8_t { Left = 1, Right = 2, Top = 4, Bottom = 8 };
  double x = 0, y = 0, width = 0, height = 0;
  std::uint8_t sides = 0;
  std::uint8_t shade = 0;
  std::uint32_t color = 0;
  double penWidth = 0.01;
  bool operator==(const BoxItem&) const = default;
};

// A picture (PNG or JPEG bytes as stored) scaled into its rectangle.
struct ImageItem {
  double x = 0, y = 0, width = 0, height = 0;
  std::string data;
  bool operator==(const ImageItem&) const = default;
};

using Item = std::variant<TextItem, LineItem, BoxItem, ImageItem>;

struct Page {
  std::vector<Item> items;
  bool operator==(const Page&) const = default;
};

// Paper as the pages are laid out: width and height already follow the orientation.
// `paperCode` is the Windows paper code handed to a printer (0: custom size).
struct PageSetup {
  double width = 8.5, height = 11;
  Orientation orientation = Orientation::Portrait;
  int paperCode = 1;
  bool operator==(const PageSetup&) const = default;
};

struct Document {
  std::string title;
  PageSetup setup;
  std::vector<Page> pages;
  bool operator==(const Document&) const = default;
};

// Stands in a text for the number of pages, which is known only when the report has ended;
// outputs replace it (ResolveText) as they draw.
inline constexpr char kPageCountToken[] = "\xEE\x80\x80";  // U+E000, private use
std::string ResolveText(const std::string& text, int pageCount);

}  // namespace report

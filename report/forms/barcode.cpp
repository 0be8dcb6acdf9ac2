#include "report/forms/barcode.h"

#include <zint.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

namespace report::forms {

namespace {

int Symbology(BarcodeKind kind) {
  switch (kind) {
    case BarcodeKind::PostNet: return BARCODE_POSTNET;
    case BarcodeKind::Interleaved2of5: return BARCODE_C25INTER;
    case BarcodeKind::Code39: return BARCODE_CODE39;
    case BarcodeKind::Code128: return BARCODE_CODE128;
    case BarcodeKind::UPC: return BARCODE_UPCA;
    case BarcodeKind::EAN: return BARCODE_EANX;
  }
  return BARCODE_CODE128;
}

// The data as a message quotes it: its first characters only, whatever its length (a
// character of UTF-8 is never cut).
std::string Quoted(const std::string& data) {
  constexpr std::size_t kShown = 16;
  if (data.size() <= kShown) return "\"" + data + "\"";
  std::size_t end = kShown;
  while (end > 0 && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80) --end;
  return "\"" + data.substr(0, end) + "...\"";
}

struct SymbolFree {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

void DrawBarcode(BarcodeKind kind, const std::string& data, const BarcodeBox& box, bool showText,
                 const FontSpec& font, std::vector<Item>& out) {
  if (data.empty()) throw BarcodeError(std::string("No data for the ") + BarcodeKindName(kind) + " bar code.");
  const std::unique_ptr<zint_symbol, SymbolFree> symbol(ZBarcode_Create());
  if (!symbol) throw std::bad_alloc();
  symbol->symbology = Symbology(kind);
  symbol->show_hrt = 0;  // the readable line is ours, in the form's font
  symbol->input_mode = DATA_MODE;
  const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                                   static_cast<int>(data.size()), 0);
  if (rc >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0)
    throw BarcodeError(Quoted(data) + " cannot be a " + BarcodeKindName(kind) + " bar code: " + symbol->errtxt);

  // The bars as a picture of whole pixels (zint's vector units doubled land on whole
  // numbers), drawn scaled without smoothing: every output keeps the exact bar pattern.
  const zint_vector& v = *symbol->vector;
  const auto px = [](float units) { return static_cast<int>(std::lround(units * 2)); };
  QImage bars(px(v.width), px(v.height), QImage::Format_Grayscale8);
  bars.fill(Qt::white);
  {
    QPainter painter(&bars);
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next)
      painter.fillRect(px(r->x), px(r->y), px(r->width), px(r->height), Qt::black);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  bars.save(&buffer, "PNG");
  const double text = showText ? font.points / 72.0 * 1.25 : 0;
  const double barsHeight = std::max(box.height - text, box.height / 2);
  out.push_back(ImageItem{box.x, box.y, box.width, barsHeight, png.toStdString()});
  // The readable line as libzint gives it: with the check digit of UPC and EAN, Code 39
  // between its asterisks.
  if (showText) {
    const std::string readable = reinterpret_cast<const char*>(symbol->text);
    out.push_back(TextItem{box.x + box.width / 2, box.y + barsHeight + font.points / 72.0, Justify::Center, font,
                           readable.empty() ? data : readable});
  }
}

}  // namespace report::forms

#pragma once
// Bar codes of a form as display-list items: the bars as a picture scaled into the item's
// rectangle (encoded by libzint), and the readable text centred under them when asked.
#include <stdexcept>
#include <string>
#include <vector>

#include "report/display_list.h"
#include "report/forms/form.h"

namespace report::forms {

// Data the symbology cannot encode (letters in a ZIP code, a wrong check digit, ...).
class BarcodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BarcodeBox {
  double x, y, width, height;  // inches, the whole symbol including the readable text
};

// Appends the symbol's items to `out`; throws BarcodeError for data the kind cannot hold.
void DrawBarcode(BarcodeKind kind, const std::string& data, const BarcodeBox& box, bool showText,
                 const FontSpec& font, std::vector<Item>& out);

}  // namespace report::forms

// Reads arbitrary bytes as a window placement from the settings file and places it as a
// restore does: refused or placed, never undefined behaviour, and a placed window meets a screen.
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ui/window_placement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto placement = ui::ParsePlacement(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!placement) return 0;
  const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(-1280, -200, 1280, 1024)};
  const QRect placed = ui::OntoScreen(ui::NormalRect(*placement, 300), screens);
  if (!placed.isValid() || !(placed.intersects(screens[0]) || placed.intersects(screens[1]))) std::abort();
  return 0;
}

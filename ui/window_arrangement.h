#pragma once
// The Window menu's arrangements of a work area's child windows. They place the windows
// inside the work area and never ask it to grow: a child that cannot shrink to its place
// keeps its own minimum size.
#include <QRect>
#include <vector>

class QMdiArea;

namespace ui {

// Places for `count` windows side by side filling `area`: as many columns as the square root
// of the count rounded up, the windows of a short last row sharing its width.
std::vector<QRect> TiledPlaces(int count, const QRect& area);
// Places for `count` windows of one size (three quarters of `area`), each `step` right of and
// below the one before, so that every title bar stays in sight; when the next would pass the
// area's edge a new run starts at the top, half a step further right than the run before.
std::vector<QRect> CascadedPlaces(int count, const QRect& area, int step);

// Window > Tile and Window > Cascade over the child windows that are not minimised; Cascade
// keeps their stacking order, so the active window ends on top.
void TileChildWindows(QMdiArea& area);
void CascadeChildWindows(QMdiArea& area);

}  // namespace ui

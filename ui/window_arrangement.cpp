/*
 * Computes window rectangles with pure functions (TiledPlaces, CascadedPlaces) and applies them to
 * the visible, non-minimised child windows of an MDI area, measured within its viewport. Keeping
 * the geometry separate from the widgets lets it be tested without windows.
 */
#include "ui/window_arrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

std::vector<QMdiSubWindow*> shownChildren(QMdiArea& area, QMdiArea::WindowOrder order) {
  std::vector<QMdiSubWindow*> children;
  for (QMdiSubWindow* child : area.subWindowList(order))
    if (child->isVisible() && !child->isMinimized()) children.push_back(child);
  return children;
}

// A maximised child leaves that state before it takes its place.
void place(QMdiSubWindow* child, const QRect& rect) {
  if (child->isMaximized()) child->showNormal();
  child->setGeometry(rect);
}

}  // namespace

std::vector<QRect> TiledPlaces(int count, const QRect& area) {
  std::vector<QRect> places;
  if (count <= 0) return places;
  // For 3 windows: columns = ceil(sqrt 3) = 2, rows = (3 + 1) / 2 = 2, and the last row has 3 − 2
  // = 1 window, which spans the full width.
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  const int rows = (count + columns - 1) / columns;
  for (int i = 0; i < count; ++i) {
    const int row = i / columns, column = i % columns;
    const int across = row == rows - 1 ? count - row * columns : columns;  // the last row may be short
    // Both edges come from the same integer formula, so neighbours share an edge exactly and the
    // widths of a row add up to the area's width with no gap or overlap.
    const int left = area.left() + area.width() * column / across;
    const int right = area.left() + area.width() * (column + 1) / across;
    const int top = area.top() + area.height() * row / rows;
    const int bottom = area.top() + area.height() * (row + 1) / rows;
    places.emplace_back(left, top, right - left, bottom - top);
  }
  return places;
}

std::vector<QRect> CascadedPlaces(int count, const QRect& area, int step) {
  std::vector<QRect> places;
  const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
  // A step below 1 is raised to 1, which keeps the division below from being by zero.
  step = std::max(step, 1);
  // The run length is the room to spare divided by the step. For an 800×600 area, size 600×450 and
  // step 30: min(200, 150) / 30 + 1 = 6 windows a run.
  const int perRun = std::max(1, std::min(area.width() - size.width(), area.height() - size.height()) / step + 1);
  for (int i = 0; i < count; ++i) {
    const int run = i / perRun, k = i % perRun;
    // Run 1, window 0 gets x = 0 + 30 / 2 = 15. The clamp keeps later runs from passing the right
    // edge, and y = k·step stays within the spare height because k < perRun.
    const int x = std::min(k * step + run * step / 2, area.width() - size.width());
    places.emplace_back(QPoint(area.left() + x, area.top() + k * step), size);
  }
  return places;
}

void TileChildWindows(QMdiArea& area) {
  // Tiling follows creation order, so windows keep stable places across repeated tiles.
  const std::vector<QMdiSubWindow*> children = shownChildren(area, QMdiArea::CreationOrder);
  const std::vector<QRect> places = TiledPlaces(static_cast<int>(children.size()), area.viewport()->rect());
  for (std::size_t i = 0; i < children.size(); ++i) place(children[i], places[i]);
}

void CascadeChildWindows(QMdiArea& area) {
  // The stacking-order list is walked in order, and each window is raised as it is placed, so the
  // window that was on top ends on top again.
  const std::vector<QMdiSubWindow*> children = shownChildren(area, QMdiArea::StackingOrder);
  if (children.empty()) return;
  // One title bar and the frame's edge: what stays in sight of each window below another.
  const QStyle* style = children.front()->style();
  const int step = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, children.front()) +
                   style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, children.front());
  const std::vector<QRect> places = CascadedPlaces(static_cast<int>(children.size()), area.viewport()->rect(), step);
  for (std::size_t i = 0; i < children.size(); ++i) {
    place(children[i], places[i]);
    children[i]->raise();
  }
}

}  // namespace ui

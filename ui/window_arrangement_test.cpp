#include "ui/window_arrangement.h"

#include <gtest/gtest.h>

namespace {

// Tiled places cover the area exactly: inside it, no two overlapping, their areas adding up.
TEST(WindowArrangementTest, TiledPlacesShareTheAreaWithoutOverlap) {
  const QRect area(0, 0, 1003, 701);
  for (int count = 1; count <= 10; ++count) {
    SCOPED_TRACE(count);
    const std::vector<QRect> places = ui::TiledPlaces(count, area);
    ASSERT_EQ(places.size(), static_cast<std::size_t>(count));
    long long covered = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
      EXPECT_TRUE(area.contains(places[i])) << i;
      for (std::size_t j = i + 1; j < places.size(); ++j) EXPECT_FALSE(places[i].intersects(places[j])) << i << j;
      covered += static_cast<long long>(places[i].width()) * places[i].height();
    }
    EXPECT_EQ(covered, static_cast<long long>(area.width()) * area.height());
  }
  // Three windows: two above, the third as wide as the area below them.
  EXPECT_EQ(ui::TiledPlaces(3, QRect(0, 0, 800, 600)),
            (std::vector<QRect>{QRect(0, 0, 400, 300), QRect(400, 0, 400, 300), QRect(0, 300, 800, 300)}));
  EXPECT_TRUE(ui::TiledPlaces(0, area).empty());
}

TEST(WindowArrangementTest, CascadedPlacesStepDownAndStartAgainWithinTheArea) {
  const QRect area(0, 0, 800, 600);
  const std::vector<QRect> places = ui::CascadedPlaces(9, area, 30);
  ASSERT_EQ(places.size(), 9u);
  // 150 pixels of height to spare: six windows a run, each 30 below and right of the last.
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].size(), QSize(600, 450)) << i;
    EXPECT_TRUE(area.contains(places[i])) << i;
  }
  EXPECT_EQ(places[5].topLeft(), QPoint(150, 150));
  EXPECT_EQ(places[6].topLeft(), QPoint(15, 0)) << "a new run, half a step right of the first";
  for (std::size_t i = 0; i < places.size(); ++i)
    for (std::size_t j = i + 1; j < places.size(); ++j) EXPECT_NE(places[i].topLeft(), places[j].topLeft());
}

}  // namespace

#include "ui/window_placement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <fstream>

#include "platform/ini/ini_file.h"
#include "tests/scratch_dir.h"

namespace {

using ui::WindowPlacement;

TEST(WindowPlacementTest, TheStoredTextAndItsReading) {
  struct Case {
    WindowPlacement placement;
    const char* text;
  };
  const Case cases[] = {
      {{0, 1, -1, -1, -1, -1, 201, 106, 787, 504}, "0,1,-1,-1,-1,-1,201,106,787,504"},
      {{2, 3, -1, -1, -8, -8, 0, 0, 640, 480}, "2,3,-1,-1,-8,-8,0,0,640,480"},
      // Beyond 40 characters the text is cut: here inside the last field.
      {{0, 1, -32000, -32000, -1, -1, 12345, 23456, 34567, 45678}, "0,1,-32000,-32000,-1,-1,12345,23456,3456"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::PlacementText(c.placement), c.text);

  struct ReadCase {
    std::string text;
    std::optional<WindowPlacement> placement;
  };
  const ReadCase reads[] = {
      {"0,1,-1,-1,-1,-1,201,106,787,504", WindowPlacement{0, 1, -1, -1, -1, -1, 201, 106, 787, 504}},
      {"0,1,-32000,-32000,-1,-1,12345,23456,34567,45678", std::nullopt},  // cut: right below left
      {"0,1,-32000,-32000,-1,-1,100,200,30000,400000",
       WindowPlacement{0, 1, -32000, -32000, -1, -1, 100, 200, 30000, 40}},  // cut bottom
      {"0,1,-1,-1,-1,-1,-5000,10,1000,20,99", WindowPlacement{0, 1, -1, -1, -1, -1, -5000, 10, 1000, 20}},
      {"0,1,-1,-1,-1,-1,10,20,300,4x5", WindowPlacement{0, 1, -1, -1, -1, -1, 10, 20, 300, 4}},
      {"0,3,,,,,10,20,300", WindowPlacement{0, 3, 0, 0, 0, 0, 10, 20, 300, 0}},
      {"0,1,a,b,c,d,10,20,30,40", WindowPlacement{0, 1, 0, 0, 0, 0, 10, 20, 30, 40}},
      {"", std::nullopt},
      {"0,1,-1,-1,-1,-1,500,106,500,504", std::nullopt},  // left not less than right
      {"1,2,3", std::nullopt},
      {"garbage", std::nullopt},
      {"0,1,-1,-1,-1,-1,1,2,16777215,4", WindowPlacement{0, 1, -1, -1, -1, -1, 1, 2, 16777215, 4}},
      // Coordinates no screen has are damage (their differences would overflow).
      {"0,1,-1,-1,-1,-1,1,2,16777216,4", std::nullopt},
      {"0,1,-1,-1,-1,-1,1,2,99999999999,4", std::nullopt},
      {"0,1,0,0,0,0,-2147483648,0,2147483647,9", std::nullopt},
      {"0,1,0,0,0,0,0,-2147483648,9,2147483647", std::nullopt},
  };
  auto fields = [](const WindowPlacement& p) {
    return std::vector<int>{p.flags, p.showCmd, p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom};
  };
  for (const ReadCase& c : reads) {
    const auto got = ui::ParsePlacement(c.text);
    ASSERT_EQ(got.has_value(), c.placement.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(fields(*got), fields(*c.placement)) << c.text;
    }
  }
}

TEST(WindowPlacementTest, APlacementIsKeptWhollyOnOneScreen) {
  const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const QMargins titleBar(0, 19, 0, 0);
  struct Case {
    QRect stored;
    QMargins frame;
    QRect placed;
  };
  const Case cases[] = {
      {QRect(100, 100, 600, 400), {}, QRect(100, 100, 600, 400)},
      {QRect(-500, -100, 600, 400), {}, QRect(0, 0, 600, 400)},            // partly off: moved on
      {QRect(5000, 300, 600, 400), {}, QRect(2600, 300, 600, 400)},        // right of the second screen
      {QRect(-3000, -2000, 600, 400), {}, QRect(0, 0, 600, 400)},          // far up-left
      {QRect(2600, 1500, 600, 400), {}, QRect(2600, 624, 600, 400)},       // below the second screen
      {QRect(2000, 1500, 600, 400), {}, QRect(1320, 680, 600, 400)},       // nearer the first one's corner
      {QRect(100, 5000, 4000, 3000), {}, QRect(0, 0, 1920, 1080)},         // larger than the screen
      {QRect(1800, 100, 600, 400), {}, QRect(1920, 100, 600, 400)},        // mostly on the second screen
      {QRect(0, 19, 1920, 1322), titleBar, QRect(0, 19, 1920, 1061)},      // the screen's height and more
      {QRect(0, 0, 1920, 1080), titleBar, QRect(0, 19, 1920, 1061)},       // the frame needs its room too
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::OntoScreen(c.stored, screens, c.frame), c.placed) << c.stored.x() << "," << c.stored.y();
  EXPECT_EQ(ui::OntoScreen(QRect(9000, 9000, 10, 10), {}), QRect(9000, 9000, 10, 10));
}

// The help over a dialog: beside it where there is room, else narrowed to the wider side;
// where no side has the least width the dialog moves aside, as far as the screen lets it.
TEST(WindowPlacementTest, AWindowBesideAnotherTakesTheSideWithRoom) {
  const QRect screen(0, 0, 1600, 1000);
  const QMargins titleBar(1, 20, 1, 1);
  const QSize help(700, 450);
  struct Case {
    QRect served;  // the frame of the window served
    QRect placed;
    QRect moved;  // the served frame afterwards
  };
  const Case cases[] = {
      {QRect(100, 300, 400, 200), QRect(509, 320, 700, 450), QRect(100, 300, 400, 200)},    // room on the right
      {QRect(1000, 300, 400, 200), QRect(291, 320, 700, 450), QRect(1000, 300, 400, 200)},  // room on the left only
      {QRect(630, 300, 340, 200), QRect(979, 320, 620, 450), QRect(630, 300, 340, 200)},    // narrowed to the right
      {QRect(700, 300, 340, 200), QRect(1, 320, 690, 450), QRect(700, 300, 340, 200)},      // the left is wider
      {QRect(500, 300, 800, 200), QRect(1, 320, 490, 450), QRect(500, 300, 800, 200)},      // narrowed to the left
      // A dialog centred with too little room on both sides moves left, just enough.
      {QRect(370, 220, 860, 560), QRect(1149, 240, 450, 450), QRect(280, 220, 860, 560)},
      {QRect(200, 300, 1200, 200), QRect(1149, 320, 450, 450), QRect(0, 300, 1200, 200)},  // to the edge, and over it
      {QRect(100, 700, 400, 200), QRect(509, 549, 700, 450), QRect(100, 700, 400, 200)},    // raised onto the screen
  };
  for (const Case& c : cases) {
    const ui::SideBySide placed = ui::BesideWindow(c.served, help, screen, titleBar, 450);
    EXPECT_EQ(placed.beside, c.placed) << c.served.x() << "," << c.served.width();
    EXPECT_EQ(placed.served, c.moved) << c.served.x() << "," << c.served.width();
  }
}

class PlacedWindowTest : public ::testing::Test {
 protected:
  std::string stored(const QString& entry) {
    return ini::IniFile(path).ReadString("Screens", entry.toStdString(), "<none>");
  }
  testing_support::ScratchDir dir;
  std::filesystem::path path = dir.path() / "Corrindel.ini";
};

TEST_F(PlacedWindowTest, SavesAndRestoresTheNormalPlaceAndState) {
  {
    QWidget window;
    window.setObjectName("FrmClients");
    ui::TPOAPlace placement(&window);
    EXPECT_EQ(placement.Entry, "FrmClients");
    placement.IniFileName = path;
    window.setGeometry(201, 106, 586, 398);
    window.show();
    placement.SavePlacement();
    EXPECT_EQ(stored("FrmClients"), "0,1,-1,-1,-1,-1,201,106,787,504");
    window.showMaximized();
    placement.SavePlacement();
    EXPECT_EQ(stored("FrmClients"), "0,3,-1,-1,-1,-1,201,106,787,504") << "the normal place is kept";
  }
  QWidget window;
  window.setObjectName("FrmClients");
  ui::TPOAPlace placement(&window);
  placement.IniFileName = path;
  placement.RestorePlacement();
  window.show();
  EXPECT_TRUE(window.isMaximized());
  window.showNormal();
  EXPECT_EQ(window.geometry(), QRect(201, 106, 586, 398));
}

// A child window of a work area that restores its place when it shows, as the lists do.
class ChildWindow : public QWidget {
 public:
  explicit ChildWindow(const std::filesystem::path& ini) : placement(this) {
    setObjectName("FrmProject");
    placement.Entry = "FrmProject";
    placement.IniFileName = ini;
  }
  ui::TPOAPlace placement;

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    placement.RestorePlacement();
  }
};

TEST_F(PlacedWindowTest, AChildOfAWorkAreaKeepsItsFramesPlace) {
  QMdiArea area;
  area.resize(900, 700);
  area.show();
  auto* first = new ChildWindow(path);
  QMdiSubWindow* frame = area.addSubWindow(first);
  frame->show();
  frame->setGeometry(40, 30, 300, 200);
  first->placement.SavePlacement();
  EXPECT_EQ(stored("FrmProject"), "0,1,-1,-1,-1,-1,40,30,340,230");
  delete first;
  delete frame;

  auto* second = new ChildWindow(path);
  QMdiSubWindow* again = area.addSubWindow(second);
  again->show();
  EXPECT_EQ(again->geometry(), QRect(40, 30, 300, 200));
}

TEST_F(PlacedWindowTest, NothingStoredOrUnusableLeavesTheDesignPlace) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* text;  // nullptr: no key at all
    QRect placed;
  };
  const Case cases[] = {
      {nullptr, QRect(30, 40, 200, 100)},
      {"", QRect(30, 40, 200, 100)},
      {"0,1,-1,-1,-1,-1,300,40,300,140", QRect(30, 40, 200, 100)},
      {"0,1,0,0,0,0,-2147483648,-2147483648,2147483647,2147483647", QRect(30, 40, 200, 100)},
      {"0,1,-1,-1,-1,-1,90000,90000,90200,90100", QRect(screen.right() + 1 - 200, screen.bottom() + 1 - 100, 200, 100)},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    if (c.text) ini::IniFile(path).WriteString("Screens", "FrmProject", c.text);
    QWidget window;
    window.setObjectName("FrmProject");
    window.setGeometry(30, 40, 200, 100);
    ui::TPOAPlace placement(&window);
    placement.IniFileName = path;
    placement.RestorePlacement();
    EXPECT_EQ(window.geometry(), c.placed) << (c.text ? c.text : "no key");
  }
  // Without a file name nothing is read or written.
  QWidget window;
  ui::TPOAPlace placement(&window);
  placement.IniFileName.clear();
  placement.Entry = "FrmProject";
  placement.SavePlacement();
  EXPECT_EQ(stored("FrmProject"), "0,1,-1,-1,-1,-1,90000,90000,90200,90100");
}

}  // namespace

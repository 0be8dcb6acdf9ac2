/*
 * Saves and restores a window's placement as comma-separated text in a settings file, and works
 * out where windows fit on screens. PlacementText and ParsePlacement convert the record to and
 * from text cut to kStoredLength characters. RestorePlacement parses the stored text, builds the
 * normal rectangle with NormalRect and, for a top-level window, fits it onto a screen with
 * OntoScreen before setting geometry and state. SavePlacement reads the normal geometry of the
 * window, or of its QMdiSubWindow frame. BesideWindow also uses OntoScreen to keep a second window
 * on screen.
 */
#include "ui/window_placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <charconv>

#include "company/settings.h"
#include "ui/settings_writes.h"

namespace ui {
namespace {

// Writing and reading both cut at this length, so a parse sees exactly what was written.
constexpr std::size_t kStoredLength = 40;
// No screen reaches beyond what a widget may measure; a coordinate further out is damage, and
// sums of such coordinates would overflow.
constexpr int kMaxCoordinate = QWIDGETSIZE_MAX;

// A field's number: an optional sign and the digits up to the first other character.
int fieldValue(std::string_view field) {
  const bool negative = !field.empty() && field[0] == '-';
  long long value = 0;
  // Each value is capped at 2147483648, so the long long never overflows; "99999999999" gives
  // 2147483647 after the clamp, "4x5" gives 4, and "" or "-" give 0.
  for (std::size_t i = negative ? 1 : 0; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = std::min(value * 10 + (field[i] - '0'), 2147483648LL);
  return static_cast<int>(std::clamp(negative ? -value : value, -2147483648LL, 2147483647LL));
}

// Squared gap between two rectangles, using inclusive right and bottom edges; an axis on which
// they overlap adds 0. For (5000,300,600,400) against (1920,0,1280,1024), dx is 5000-3199 = 1801
// and dy is 0.
long long distance(const QRect& a, const QRect& b) {
  const long long dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
  const long long dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
  return dx * dx + dy * dy;
}

}  // namespace

// Right and bottom are exclusive (left plus width), and a long record loses the end of its last
// field.
std::string PlacementText(const WindowPlacement& p) {
  std::string text;
  for (int value : {p.flags, p.showCmd, p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom})
    text += (text.empty() ? "" : ",") + std::to_string(value);
  return text.substr(0, kStoredLength);
}

std::optional<WindowPlacement> ParsePlacement(std::string_view text) {
  text = text.substr(0, kStoredLength);
  if (text.empty()) return std::nullopt;
  int values[10] = {};
  for (int i = 0; i < 10 && !text.empty(); ++i) {
    // The last field is read without a comma search, so text after a tenth comma, as in "20,99",
    // is ignored. Fields after the text runs out stay 0.
    const std::size_t comma = i == 9 ? std::string_view::npos : text.find(',');
    values[i] = fieldValue(i == 9 ? text.substr(0, 10) : text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  const WindowPlacement p{values[0], values[1], values[2], values[3], values[4],
                          values[5], values[6], values[7], values[8], values[9]};
  // Only a zero or negative width is rejected here; a bad height is left to NormalRect.
  if (p.left >= p.right) return std::nullopt;
  // Bounding every coordinate by QWIDGETSIZE_MAX keeps right-left and bottom-top within int.
  for (const int coordinate : {p.left, p.top, p.right, p.bottom})
    if (coordinate < -kMaxCoordinate || coordinate > kMaxCoordinate) return std::nullopt;
  return p;
}

QRect NormalRect(const WindowPlacement& p, int height) {
  QRect rect(p.left, p.top, p.right - p.left, p.bottom - p.top);
  // A bottom cut short, such as 40 under a top of 200, gives a negative height, which is replaced
  // by `height`.
  if (rect.height() <= 0) rect.setHeight(height);
  return rect;
}

QRect OntoScreen(const QRect& rect, const std::vector<QRect>& screens, const QMargins& frame) {
  if (screens.empty()) return rect;
  const auto overlap = [&rect](const QRect& s) {
    const QRect common = s.intersected(rect);
    // The area is taken as long long, because width times height can exceed int.
    return common.isEmpty() ? 0LL : static_cast<long long>(common.width()) * common.height();
  };
  const auto best = std::max_element(screens.begin(), screens.end(), [&](const QRect& a, const QRect& b) {
    return overlap(a) < overlap(b);
  });
  // With no overlap, the nearest screen by distance is used; on ties both max_element and
  // min_element keep the first screen.
  const QRect screen = overlap(*best) > 0 ? *best : *std::min_element(screens.begin(), screens.end(),
      [&](const QRect& a, const QRect& b) { return distance(rect, a) < distance(rect, b); });
  // The room inside the frame: the window's own rectangle must leave space for it.
  const QRect room = screen.marginsRemoved(frame);
  QRect placed(rect.topLeft(), rect.size().boundedTo(room.size()));
  // Because boundedTo made the width at most the room's width, the upper bound is never below the
  // lower. On a room whose right edge is 3199, a 600-wide window can start no further right than
  // 2600.
  placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() + 1 - placed.width()));
  placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() + 1 - placed.height()));
  return placed;
}

SideBySide BesideWindow(QRect served, QSize size, const QRect& screen, const QMargins& frame, int minWidth) {
  constexpr int kGap = 8;
  const int frames = frame.left() + frame.right();
  const int needed = std::min(size.width(), minWidth);
  // Worked case: served (370,220,860,560) on a 1600-wide screen has 370 free on each side, so
  // lacking = 450-370+8+2 = 90, and the served frame moves left by 90 to 280.
  if (const int lacking = needed - std::max(screen.right() - served.right(), served.left() - screen.left()) + kGap + frames;
      lacking > 0) {
    // Towards the nearer edge, which leaves the wider side wider.
    const int leftFree = served.left() - screen.left(), rightFree = screen.right() - served.right();
    if (rightFree >= leftFree)
      served.translate(std::min(lacking, std::max(leftFree, 0)) * -1, 0);
    else
      served.translate(std::min(lacking, std::max(rightFree, 0)), 0);
  }
  const int rightRoom = screen.right() - served.right() - kGap - frames;
  const int leftRoom = served.left() - screen.left() - kGap - frames;
  // The right side is taken when the window fits there. Otherwise the left is taken if the window
  // fits there, and otherwise the wider side, with right winning a tie.
  const bool right = rightRoom >= size.width() || (leftRoom < size.width() && rightRoom >= leftRoom);
  const int room = right ? rightRoom : leftRoom;
  // The width shrinks to the room but never below minWidth. Anything still too wide is moved or
  // shrunk by OntoScreen.
  if (room < size.width()) size.setWidth(std::min(size.width(), std::max(room, minWidth)));
  const int x =
      right ? served.right() + 1 + kGap + frame.left() : served.left() - kGap - frame.right() - size.width();
  // The new window's top is the served frame's top plus the title bar, so both contents start
  // level.
  return {served, OntoScreen(QRect(QPoint(x, served.top() + frame.top()), size), {screen}, frame)};
}

int CaptionWidth(const QString& caption) {
  constexpr int kIconAndButtons = 140;
  QFont bold = QApplication::font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(caption) + kIconAndButtons;
}

TPOAPlace::TPOAPlace(QWidget* window)
    : QObject(window), Entry(window->objectName()), IniFileName(company::SettingsFolder() / "MRVWIN.INI"),
      window_(window) {}

QWidget* TPOAPlace::placed() const {
  // A child window of a work area is placed by its frame.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window_->parentWidget())) return frame;
  return window_;
}

void TPOAPlace::SavePlacement() {
  if (IniFileName.empty()) return;
  QWidget* window = placed();
  // A top-level window knows its normal geometry; a child window (in a workspace) has only
  // its geometry.
  QRect normal = window->isWindow() ? window->normalGeometry() : QRect();
  // The plain geometry is the fallback when there is no valid normal geometry.
  if (!normal.isValid()) normal = window->geometry();
  if (!normal.isValid()) return;  // no placement to keep: the stored one stays
  WindowPlacement p;
  // Only showCmd and the normal rectangle are set; flags and the minimised and maximised points
  // keep the defaults 0 and -1.
  p.showCmd = window->isMinimized() ? kShowMinimized : window->isMaximized() ? kShowMaximized : kShowNormal;
  p.left = normal.left();
  p.top = normal.top();
  p.right = normal.left() + normal.width();
  p.bottom = normal.top() + normal.height();
  ini::IniFile file(IniFileName);
  company::Write(file, company::ini_keys::Placement(Entry.toStdString()), PlacementText(p));
}

void TPOAPlace::RestorePlacement() {
  if (IniFileName.empty()) return;
  const ini::IniFile file(IniFileName);
  const std::optional<WindowPlacement> p = ParsePlacement(company::Read(file, company::ini_keys::Placement(Entry.toStdString())));
  if (!p) return;
  QWidget* window = placed();
  QRect rect = NormalRect(*p, window->height());
  // Only top-level windows are fitted to screens; a frame in a work area keeps the stored
  // rectangle.
  if (window->isWindow()) {
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
    // The frame's room as far as it is known (a window not yet decorated has none).
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    rect = OntoScreen(rect, screens, margins);
  }
  // Geometry is set before the state, so the stored rectangle is the one a maximised window
  // returns to when shown normally.
  window->setGeometry(rect);
  if (p->showCmd == kShowMaximized) window->setWindowState(Qt::WindowMaximized);
  else if (p->showCmd == kShowMinimized) window->setWindowState(Qt::WindowMinimized);
}

void UseSettingsFile(TPOAPlace& placement, const company::Session& session) {
  // An empty path makes SavePlacement and RestorePlacement return at once.
  placement.IniFileName = session.SettingsIniName.empty() ? std::filesystem::path()
                                                          : company::SettingsFolder() / session.SettingsIniName;
}

void SavePlacementNoThrow(TPOAPlace& placement) noexcept {
  WriteSettingsNoThrow([&placement] { placement.SavePlacement(); });
}

}  // namespace ui

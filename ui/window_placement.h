#pragma once
// TPOAPlace: keeps a window's position, size and state in the settings file, under
// [Screens] <Entry>, as ten integers: flags, show command, minimised x y, maximised x y,
// and the normal left, top, right, bottom (right and bottom exclusive), cut to 40 characters.
//
// The window's owner sets IniFileName (the settings file) and calls RestorePlacement when
// it shows and SavePlacement when it goes. A window shown in a work area (a QMdiSubWindow's
// widget) is placed by its frame, which must still be whole when SavePlacement runs. A
// top-level window's stored placement is kept wholly on one screen (moved onto the nearest,
// shrunk when larger), so a window never opens where nobody sees it nor past the screen's edges.
#include <QObject>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace company {
struct Session;
}

namespace ui {

// The placement record as stored. Show commands: 1 normal, 2 minimised, 3 maximised.
struct WindowPlacement {
  int flags = 0;
  int showCmd = 1;
  int minX = -1, minY = -1, maxX = -1, maxY = -1;
  int left = 0, top = 0, right = 0, bottom = 0;
};
constexpr int kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3;

std::string PlacementText(const WindowPlacement& placement);
// The stored text read field by field (a missing or bad field is 0, the digits before a
// bad character count); nothing for an empty text, a normal rectangle with left >= right or
// one with a coordinate beyond what a widget may measure (QWIDGETSIZE_MAX).
std::optional<WindowPlacement> ParsePlacement(std::string_view text);
// The normal rectangle of a parsed placement; a cut or damaged bottom keeps `height`.
QRect NormalRect(const WindowPlacement& placement, int height);
// `rect` moved, and shrunk where it is larger, so that it and its `frame` lie wholly on one
// screen: the one it overlaps most, or the nearest when it meets none. No screens: unchanged.
QRect OntoScreen(const QRect& rect, const std::vector<QRect>& screens, const QMargins& frame = {});
// A window of `size` (with `frame`, as the window it serves has) beside the window framed by
// `served`, level with it: on its right where there is room, else on its left, else on the
// side with more room, narrowed to that room but not below `minWidth`; wholly on `screen`.
// Where neither side has room for `minWidth`, the served window moves aside as far as the
// screen lets it, so that the two overlap as little as they can.
struct SideBySide {
  QRect served;  // the served window's frame, moved or not
  QRect beside;  // the new window's own rectangle
};
SideBySide BesideWindow(QRect served, QSize size, const QRect& screen, const QMargins& frame, int minWidth);

// The least width of a window whose caption is to show whole in its title bar: the caption in
// a bold face of the program's font (the window manager's own is not known) with room for the
// bar's icon and buttons.
int CaptionWidth(const QString& caption);

class TPOAPlace : public QObject {
 public:
  // Entry defaults to the window's object name.
  explicit TPOAPlace(QWidget* window);
  QString Entry;
  std::filesystem::path IniFileName;  // nothing is read or written while empty

  virtual void SavePlacement();
  virtual void RestorePlacement();

 private:
  QWidget* placed() const;

  QWidget* window_;
};

// Keeps the placement in the session's settings file (SettingsFolder() + SettingsIniName);
// nowhere while the session names none, as in tests.
void UseSettingsFile(TPOAPlace& placement, const company::Session& session);
// SavePlacement for a destructor: a settings file that cannot be written is shown, not thrown.
void SavePlacementNoThrow(TPOAPlace& placement) noexcept;

}  // namespace ui

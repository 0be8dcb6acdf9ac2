#pragma once
// The windows the main program can open, by name. Every menu command, toolbar button and
// window that opens another window goes through here, so the rights check, the single
// instance of a list window and the modal run of a dialog are decided in one place.
//
// A window's name is its object name ("FrmClients"); the main window finds an open
// single-instance window by it. The factory gets the host and returns the window; the host
// owns it from then on (a child is put into the work area, a dialog is run and deleted).
#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace ui {
class WindowHost;
}

namespace shell {

enum class WindowKind {
  SingleChild,  // one at most: asking again restores and raises the open one
  NewChild,     // a new child window on every call
  Modal,        // a QDialog run modally, deleted when it closes
};

struct RegisteredWindow {
  std::string name;
  std::string rightsKey;  // checked before the window is made; empty: no check
  WindowKind kind = WindowKind::SingleChild;
  std::function<QWidget*(ui::WindowHost& host)> make;
  int level = 0;  // the user's security level it needs besides the key; 0: any
};

class WindowRegistry {
 public:
  // Registers `window`, replacing one of the same name.
  void add(RegisteredWindow window);
  // The window registered under `name`, or nullptr.
  const RegisteredWindow* find(const std::string& name) const;
  // Every registered name, in order.
  std::vector<std::string> names() const;

 private:
  std::map<std::string, RegisteredWindow> windows_;
};

// The registry of the program: the shell's own windows and those of the other folders.
WindowRegistry ProgramWindows();

}  // namespace shell

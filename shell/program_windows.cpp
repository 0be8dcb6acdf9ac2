#include "shell/window_registry.h"

namespace shell {

// The windows of the other folders, each under the name its commands ask for. The shell's
// own windows (welcome, tutorial, help, About) are added by the main window.
WindowRegistry ProgramWindows() {
  WindowRegistry windows;
  return windows;
}

}  // namespace shell

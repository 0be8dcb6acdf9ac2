#pragma once
// The engine's status callbacks as the programs install them at start: warnings in a plain
// message box, long work in a TQnProgress100, waits that keep the windows painted without
// letting user input through, and exceptions that may not cross the event loop shown as
// errors.
namespace ui {

void InstallStatusWindows();
// Waits until the time has passed or the application is quitting, repainting and running
// timers but passing no user input, so no command starts inside another.
void DelayWithMessages(int milliseconds);

}  // namespace ui

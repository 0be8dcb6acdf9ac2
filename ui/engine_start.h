#pragma once
// The engine and every layer over it, started as both programs run them: ANSI tables (the
// office's files and Fieldclock's memory tables hold Windows-1252 text), errors returned to
// the caller rather than shown by a halt box, and the status windows of long works.

namespace ui {

void StartEngineLayers();

}  // namespace ui

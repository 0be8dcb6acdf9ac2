/*
 * Starts the engine, then its memo, virtual file, expression and index layers, turns error
 * checking off, selects ANSI tables and installs the status windows.
 */
#include "ui/engine_start.h"

#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"
#include "engine/storage/vfile.h"
#include "ui/status_windows.h"

namespace ui {

void StartEngineLayers() {
  qn::StartEngine();
  qn::StartMemo();
  qn::StartVirtualFiles();
  qn::StartExpressions();
  qn::IndexInit();
  qn::SetErrorCheck(false);
  qn::AnsiTables = true;
  InstallStatusWindows();
}

}  // namespace ui

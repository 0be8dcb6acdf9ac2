// Fieldclock: slip entry away from the office on a remote data file made by HX2002.
#include <QApplication>

#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dates.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"
#include "engine/storage/vfile.h"
#include "fieldclock/remote_window.h"
#include "ui/status_windows.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Field Clock");
  qn::StartEngine();
  qn::StartMemo();
  qn::StartVirtualFiles();
  qn::StartExpressions();
  qn::IndexInit();
  // Engine errors are reported by the tables and shown by the window, not by a halt box.
  qn::SetErrorCheck(false);
  qn::DateStyleFromLanguage();
  ui::InstallStatusWindows();

  fieldclock::TFrmRemote window(fieldclock::FileArgument(QApplication::arguments()));
  window.show();
  return QApplication::exec();
}

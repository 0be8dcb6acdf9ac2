// Fieldclock: slip entry away from the office on a remote data file made by HX2002.
#include "engine/storage/dates.h"
#include "fieldclock/remote_window.h"
#include "ui/command_runner.h"
#include "ui/engine_start.h"
#include "ui/plain_labels.h"

int main(int argc, char* argv[]) {
  ui::GuardedApplication app(argc, argv);
  QApplication::setApplicationName("Field Clock");
  ui::ShowLabelsAsPlainText(app);
  ui::StartEngineLayers();
  qn::DateStyleFromLanguage();

  fieldclock::TFrmRemote window(fieldclock::FileArgument(QApplication::arguments()));
  window.show();
  return QApplication::exec();
}

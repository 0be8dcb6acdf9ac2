#pragma once
// What the table components share: the engine's resource texts, warnings, the progress
// window and the message-pumping wait, and the engine's number and date settings taken from
// the user's conventions at start.
//
// The engine reaches the screen only through StatusCallbacks, which the programs install at
// start (message box, progress window, an event-pumping wait that lets no user input
// through) and tests replace with recording versions. Without them warnings go to stderr,
// progress is not shown and Delay only sleeps.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/date_time.h"

namespace qn {

// A long operation's progress window: Step advances its bar by one hundredth.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual void Step() = 0;
};

struct StatusCallbacks {
  std::function<void(const std::string& text)> warning;
  std::function<std::unique_ptr<ProgressWindow>(const std::string& caption)> progress;
  std::function<void(int milliseconds)> delay;
  // An exception that may not pass on (it would cross the event loop).
  std::function<void(const std::exception& error)> handleException;
};
void SetStatusCallbacks(StatusCallbacks callbacks);
// A progress window with the caption, or nullptr when the front end shows none.
std::unique_ptr<ProgressWindow> ShowProgress(const std::string& caption);
void HandleException(const std::exception& error);

// Engine texts by number.
constexpr int kDatabaseNotOpen = 57364;
constexpr int kFieldNotIn = 57365;
constexpr int kFieldTypeExpected = 57366;
constexpr int kCouldNotCreate = 57601;
constexpr int kFieldListNil = 57604;
constexpr int kFieldListEmpty = 57605;
constexpr int kLockFailed = 57620;

std::string LoadEngineStr(int ident);
// %s and %d are replaced by the arguments in order.
std::string FormatText(const std::string& format, const std::vector<std::string>& args);
std::string FmtLoadEngineStr(int ident, const std::vector<std::string>& args);
void ShowEngineWarning(int ident);
void ShowEngineWarningFmt(int ident, const std::vector<std::string>& args);
void ShowWarningFmt(const std::string& format, const std::vector<std::string>& args);

// Switches the engine's immediate error display off; the previous setting.
bool DisableErrorChecks();
// Waits, keeping the windows painted.
void Delay(int milliseconds);
// DecimalPoint, ThousandsSep, CenturyOn and the date style from the user's conventions.
void EngineSettingsFromLocale(const data::FormatSettings& settings);

}  // namespace qn

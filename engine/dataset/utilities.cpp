/*
 * Routes the engine's warnings, progress windows, uncaught exceptions and waits to the
 * StatusCallbacks that SetStatusCallbacks installs. When a callback is empty, text goes to stderr,
 * no progress window is shown and the wait is a plain sleep. Engine texts are looked up by number
 * and filled in by FormatText. EngineSettingsFromLocale copies the number separators and chooses
 * the date style from the user's short date format.
 */
#include "engine/dataset/utilities.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/index/mdx_index.h"
#include "engine/storage/dates.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"

namespace qn {

namespace {

// A function-local static, so it exists on first use whatever the order of start-up, and every
// function here reads the same installed set.
StatusCallbacks& callbacks() {
  static StatusCallbacks installed;
  return installed;
}

}  // namespace

void SetStatusCallbacks(StatusCallbacks c) {
  // The whole set is replaced, so a callback left empty in `c` falls back to its default.
  callbacks() = std::move(c);
  // The repair of a shared index shows its status window while the others wait.
  SetRepairWindow([](const std::string& caption) -> std::shared_ptr<void> { return ShowProgress(caption); });
}

std::unique_ptr<ProgressWindow> ShowProgress(const std::string& caption) {
  // Null when no progress callback is installed; callers must check before calling Step.
  return callbacks().progress ? callbacks().progress(caption) : nullptr;
}

void HandleException(const std::exception& error) {
  if (callbacks().handleException)
    callbacks().handleException(error);
  else
    std::fprintf(stderr, "%s\n", error.what());
}

std::string LoadEngineStr(int ident) {
  // An unknown number gives an empty text, and formatting that text gives an empty warning.
  switch (ident) {
    case kDatabaseNotOpen: return "Database is not open";
    case kFieldNotIn: return "Field '%s' not in '%s'";
    case kFieldTypeExpected: return "'%s()' expects field '%s' to be of type:\r\n'%s'.'%s' actually is: '%s'";
    case kCouldNotCreate: return "Could not create '%s'";
    case kFieldListNil: return "DbfFieldList is Nil trying to create a database";
    case kFieldListEmpty: return "FieldList.Count is <= 0 trying to create a database";
    case kLockFailed: return "Lock failed [%s]";
    default: return {};
  }
}

std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Both %s and %d take the next argument as it is. Any other '%' and a trailing '%' are copied
    // unchanged.
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      // A placeholder with no argument left is dropped: "%s has %d, %s" with {"a","2"} gives "a
      // has 2, ".
      if (next < args.size()) out += args[next++];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string FmtLoadEngineStr(int ident, const std::vector<std::string>& args) {
  return FormatText(LoadEngineStr(ident), args);
}

void ShowWarningFmt(const std::string& format, const std::vector<std::string>& args) {
  const std::string text = FormatText(format, args);
  if (callbacks().warning)
    callbacks().warning(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

void ShowEngineWarning(int ident) { ShowWarningFmt(LoadEngineStr(ident), {}); }
void ShowEngineWarningFmt(int ident, const std::vector<std::string>& args) { ShowWarningFmt(LoadEngineStr(ident), args); }

bool DisableErrorChecks() { return SetErrorCheck(false); }

void Delay(int milliseconds) {
  if (callbacks().delay)
    callbacks().delay(milliseconds);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void EngineSettingsFromLocale(const data::FormatSettings& settings) {
  ThousandsSep = settings.thousandSeparator;
  DecimalPoint = settings.decimalSeparator;
  // The test ignores case, so "dd.MM.yyyy" turns the century on and "MM/dd/yy" turns it off.
  CenturyOn = Upper(settings.shortDateFormat).find("YYYY") != std::string::npos;
  // Style 0 is kept when the format starts with neither D nor Y, for example month-first or empty.
  SetDateStyle(0);
  // Only the first letter and the separator choose the style: "dd.MM.yyyy" with '.' gives 5,
  // "d-M-yy" with '-' gives 3, and any other separator after a D gives 2.
  const char first = settings.shortDateFormat.empty() ? ' ' : UpperChar(settings.shortDateFormat[0]);
  if (first == 'D')
    SetDateStyle(settings.dateSeparator == '-' ? 3 : settings.dateSeparator == '.' ? 5 : 2);
  else if (first == 'Y')
    SetDateStyle(1);
}

}  // namespace qn

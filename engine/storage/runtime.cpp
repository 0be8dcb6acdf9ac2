/*
 * Holds the engine's process-wide error state and switches, together with the routines that set,
 * report and react to errors, plus a monotonic millisecond clock and its 18.2 Hz tick form.
 * SetError records a code in both ErrorCode and LastError along with its detail text. With
 * ErrorCheck on, it then calls ErrorHandler, which either throws EQuenError or passes the message
 * to the halt handler and ends the process. GetErrorText and TakeErrorDetail read LastError and
 * ErrorDetail and then clear them, so each detail is handed out once. StartEngine puts every
 * switch back to its starting value, sets CenturyPivot from the local year, resets the hooks and
 * sets the date style.
 */
#include "engine/storage/runtime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "engine/storage/dates.h"
#include "engine/storage/hooks.h"

namespace qn {

// Cleared by each engine routine at its start, so it reflects only the latest call.
std::uint16_t ErrorCode = 0;
// Outlives ErrorCode until TakeErrorDetail or GetErrorText takes it, or ErrorHandler copies
// ErrorCode over it.
std::uint16_t LastError = 0;
std::string ErrorDetail;
bool ErrorCheck = true;
bool ExceptionMode = false;
bool EngineHalted = false;
bool HideDeleted = false;
bool AnsiTables = false;
int OpenModeOverride = -1;
bool AutoFixRecCountOn = false;
// Kept only until StartEngine replaces it with the local year less 70.
std::int16_t CenturyPivot = 1956;
int FindResult = 0;
int DefaultOpenMode = kOpenReadWriteDenyNone;

namespace {

// Built on first use, so the default handler is there whenever SetHaltHandler or ErrorHandler
// first reaches it, whatever the order of static initialization.
HaltHandler& haltHandler() {
  static HaltHandler handler = [](const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
  };
  return handler;
}

// The whole range 1203 to 1299 shares one text before the switch is tried; any code without a case
// gives "Undefined error".
const char* messageOf(std::uint16_t code) {
  if (code >= 1203 && code <= 1299) return "Network Error";
  switch (code) {
    case 1: return "Invalid DOS function code";
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Invalid file handle";
    case 8: return "Not enough memory";
    case 9: return "Memory block address invalid";
    case 10: return "Environment invalid";
    case 11: return "Format invalid";
    case 12: return "Invalid file access code";
    case 13: return "Data invalid";
    case 14: return "Unknown unit";
    case 15: return "Invalid drive number";
    case 16: return "Cannot remove current directory";
    case 17: return "Cannot rename across drives";
    case 18: return "Too many open files";
    case 19: return "Disk write-protected";
    case 20: return "Unknown unit";
    case 21: return "Drive not ready";
    case 22: return "Unknown command";
    case 23: return "CRC error in data";
    case 24: return "Bad drive request structure length";
    case 25: return "Disk seek error";
    case 26: return "Unknown media type";
    case 27: return "Disk sector not found";
    case 28: return "Printer out of paper";
    case 29: return "Device write fault";
    case 30: return "Device read fault";
    case 31: return "General failure";
    case 32: return "File sharing violation";
    case 33: return "File lock violation";
    case 34: return "Disk change invalid";
    case 35: return "File Control Block unavailable";
    case 36: return "File sharing buffer overflow";
    case 50: return "Unsupported network request";
    case 51: return "Remote machine not listening";
    case 52: return "Duplicate name on network";
    case 53: return "Network name not found";
    case 54: return "Network busy";
    case 55: return "Device no longer exists on network";
    case 56: return "Net-Bios command limit exceeded";
    case 57: return "Error in network adapter hardware";
    case 58: return "Incorrect response from network";
    case 59: return "Unexpected network error";
    case 60: return "Remote adapter incompatible";
    case 100: return "Disk read error";
    case 101: return "Disk write error (probable cause: Disk Full).";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Invalid numeric format";
    case 150: return "Disk write-protected";
    case 151: return "Unknown unit";
    case 152: return "Drive not ready";
    case 153: return "Unknown command";
    case 154: return "CRC error in data";
    case 155: return "Bad drive request structure length";
    case 156: return "Disk seek error";
    case 157: return "Unknown media type";
    case 158: return "Disk sector not found";
    case 159: return "Printer out of paper";
    case 160: return "Device write fault";
    case 161: return "Device read fault";
    case 162: return "File sharing violation";
    case 200: return "Division by zero error";
    case 201: return "Range check error";
    case 202: return "Stack overflow error";
    case 203: return "Heap overflow error";
    case 204: return "Invalid pointer operation";
    case 205: return "Floating point overflow";
    case 206: return "Floating point underflow";
    case 207: return "Invalid floating point operation";
    case 208: return "Overlay-manager not installed";
    case 209: return "Overlay file read error";
    case 210: return "Not a dBASE data file";
    case 211: return "Invalid database field type encountered";
    case 212: return "Request beyond range";
    case 213: return "End of file found unexpectedly";
    case 214: return "File already in use";
    case 215: return "No database in use";
    case 216: return "GP Fault";
    case 217: return "Insufficient memory";
    case 218: return "Invalid pointer specified";
    case 219: return "Cannot duplicate file handle";
    case 220: return "Invalid parameter";
    case 221: return "Index file not open";
    case 222: return "Corrupted index file";
    case 223: return "Index version mismatch";
    case 224: return "Cyclical relationship detected";
    case 225: return "Exclusive Use() required";
    case 226: return "BROWSE not active";
    case 227: return "Insufficient disk space ";
    case 228: return "Unbalanced Push/Pop operation ";
    case 229: return "dBASE IV memo files not supported";
    case 230: return "No dBASE memory variables loaded";
    case 231: return "Screen library not open";
    case 239: return "Missing colon in time";
    case 240: return "Non-numeric character in time";
    case 241: return "Invalid time specified";
    case 242: return "Negative time specified";
    case 243: return "TimeDiff result negative";
    case 254: return "Quen internal error";
    case 266: return "Invalid size";
    case 1003: return "Invalid memo address";
    case 1004: return "Disk full";
    case 1005: return "Memo file write error";
    case 1007: return "Memo file is already open";
    case 1012: return "Insufficient disk space to pack memo file";
    case 1017: return "Cannot lock memo file";
    case 1018: return "Cannot unlock memo file";
    case 1019: return "Invalid memo operation: database not open or no memo field in database";
    case 1100: return "Not a valid operation on Linked List";
    case 1101: return "Virtual File Manager Unit not Linked in";
    case 1102: return "Virtual File Memory Management Error";
    case 1103: return "Invalid Operation ";
    case 1200: return "Record not locked";
    case 1201: return "File not locked";
    case 1202:
      return "Semaphore file error. Possible solutions: log into network or load SHARE.EXE "
             "before running Windows";
    case 1300: return "File format not supported";
    default: return "Undefined error";
  }
}

}  // namespace

// Both codes are set; with ErrorCheck off nothing else happens, and the caller reads ErrorCode
// after the call.
void SetError(std::uint16_t code, const std::string& detail) {
  ErrorCode = code;
  LastError = code;
  ErrorDetail = detail;
  if (ErrorCheck) ErrorHandler();
}

void ErrorHandler() {
  // Once halted no further error is reported; StartEngine clears the flag.
  if (EngineHalted) return;
  // LastError follows ErrorCode even when that is 0, so a call with no pending error also clears
  // LastError.
  LastError = ErrorCode;
  if (ErrorCode == 0) return;
  // TakeErrorDetail empties ErrorDetail and sets LastError back to 0 before the throw or the halt;
  // ErrorCode keeps the code.
  const std::string text = ErrorText(ErrorCode) + "\r\n" + TakeErrorDetail();
  if (ExceptionMode) throw EQuenError(text);
  // The text is cut to its first 255 characters for the halt box.
  haltHandler()("Program halted.", text.substr(0, 255));
  // Set before std::exit, so an error raised while static objects are destroyed returns at once;
  // the exit status is the code itself when it is 1 to 255 (5 exits with 5), otherwise 255 (1200
  // exits with 255).
  EngineHalted = true;
  // A failure must never look like success to whoever started us.
  std::exit(ErrorCode >= 1 && ErrorCode <= 255 ? ErrorCode : 255);
}

std::string ErrorText(std::uint16_t code) {
  // Code 0 gives an empty text; code 2, for example, gives "Error # 2 (File not found)".
  if (code == 0) return {};
  return "Error # " + std::to_string(code) + " (" + messageOf(code) + ")";
}

// Reports LastError, not ErrorCode, and takes it with its detail, so a second call returns an
// empty text.
std::string GetErrorText() {
  if (LastError == 0) return {};
  std::string text = ErrorText(LastError);
  return text + "\r\n" + TakeErrorDetail();
}

std::string TakeErrorDetail() {
  // A moved-from string has no guaranteed contents, so clear() leaves it empty for the next
  // SetError.
  std::string detail = std::move(ErrorDetail);
  ErrorDetail.clear();
  LastError = 0;
  return detail;
}

// Each setter returns the previous setting, so a caller can put it back after a block of calls.
bool SetErrorCheck(bool on) { return std::exchange(ErrorCheck, on); }
bool SetExceptionMode(bool on) { return std::exchange(ExceptionMode, on); }

void RaiseEngineError(const std::string& text) { throw EQuenError(text); }

void SetHaltHandler(HaltHandler handler) { haltHandler() = std::move(handler); }

// Every switch is given its starting value here, so a test that calls it again starts from the
// same state as a fresh process.
void StartEngine() {
  ErrorCode = 0;
  LastError = 0;
  ErrorDetail.clear();
  ErrorCheck = true;
  ExceptionMode = false;
  EngineHalted = false;
  HideDeleted = false;
  AnsiTables = false;
  OpenModeOverride = -1;
  AutoFixRecCountOn = false;
  FindResult = 0;
  DefaultOpenMode = kOpenReadWriteDenyNone;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so adding 1900 gives the calendar year; the pivot is that year less
  // 70.
  CenturyPivot = static_cast<std::int16_t>(local.tm_year + 1900 - 70);
  ResetHooks();
  DateStyleFromLanguage();
}

// steady_clock is not moved by changes to the wall clock; only differences between two readings
// have meaning.
std::uint64_t TickMilliseconds() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t DosTicksAt(std::uint64_t milliseconds) {
  // Milliseconds become seconds times the tick rate, rounded to the nearest tick, so 1000 ms gives
  // 18 and 10000 ms gives 182.
  return static_cast<std::uint32_t>(std::llround(static_cast<double>(milliseconds) / 1000.0 * 18.20648193));
}

// Uses the same clock as TickMilliseconds, so tick counts from both can be compared.
std::uint32_t DosTicks() { return DosTicksAt(TickMilliseconds()); }

}  // namespace qn

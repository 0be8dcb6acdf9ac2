#pragma once
// The engine's process-wide error state and switches.
//
// Engine routines do not return error codes: they leave a number in ErrorCode and a detail
// text (the object, then the routine's name in brackets), and the caller looks at ErrorCode
// after the call. With ErrorCheck on, SetError reacts at once: it raises EQuenError in
// ExceptionMode, otherwise it shows the halt box through the installed HaltHandler and ends
// the process with the error number.
//
// All of this state belongs to the main thread; nothing here is guarded.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/os/codepage.h"

namespace qn {

class EQuenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

extern std::uint16_t ErrorCode;
extern std::uint16_t LastError;
extern std::string ErrorDetail;
extern bool ErrorCheck;
extern bool ExceptionMode;
extern bool EngineHalted;

// Engine switches that the calling layers change (see each user for its meaning).
extern bool HideDeleted;
extern bool AnsiTables;
extern int OpenModeOverride;     // -1: none; else an open mode of the kOpen* values
extern bool AutoFixRecCountOn;  // every open counts from the file size; kept for its setters
extern std::int16_t CenturyPivot;  // year of start - 70
extern int FindResult;

// Open modes as the engine names them: access in the low bits, share mode above.
constexpr int kOpenReadWriteExclusive = 18;
constexpr int kOpenReadWriteDenyNone = 66;
extern int DefaultOpenMode;

constexpr bool NetworkOn = true;
constexpr std::uint64_t LockBase = 0x40000000;
constexpr std::uint8_t MemoType = 0x8B;
constexpr std::uint16_t MemoBlockSize = 512;

void SetError(std::uint16_t code, const std::string& detail);
void ErrorHandler();
std::string ErrorText(std::uint16_t code);
std::string GetErrorText();
std::string TakeErrorDetail();
bool SetErrorCheck(bool on);
bool SetExceptionMode(bool on);
[[noreturn]] void RaiseEngineError(const std::string& text);

// Text of OEM tables: code page 437 <-> Windows-1252, same length.
inline std::string AnsiToOemStr(std::string_view s) { return os::ansiToOem(s); }
inline std::string OemToAnsiStr(std::string_view s) { return os::oemToAnsi(s); }

// The halt box. The programs install a modal message box; the default writes to stderr.
// After it returns the process ends with the error number (255 when it is not 1..255).
using HaltHandler = std::function<void(const std::string& caption, const std::string& text)>;
void SetHaltHandler(HaltHandler handler);

// Runs once before any engine call (and again by tests to start from a clean state):
// resets the error state, the switches and the century pivot, and empties the hook tables.
void StartEngine();

// Milliseconds since an arbitrary start, and the same as 18.2 Hz ticks.
std::uint64_t TickMilliseconds();
std::uint32_t DosTicks();
// The 18.2 Hz tick count of a millisecond count, rounded.
std::uint32_t DosTicksAt(std::uint64_t milliseconds);

}  // namespace qn

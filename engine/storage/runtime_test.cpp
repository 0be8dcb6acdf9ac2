/*
 * Tests the engine runtime's error reporting, halting, state reset and tick clock. It checks
 * ErrorText against a full table of numbers, then how SetError behaves under ErrorCheck and
 * ExceptionMode: leaving the number for the caller, throwing EQuenError, or halting the process
 * with the number as its exit code. RuntimeTest uses the shared EngineTest fixture, while death
 * tests get their own fixture and call StartEngine for a fresh state. The last test pins
 * DosTicksAt to the 18.2 Hz PC clock and checks that DosTicks falls between two readings of
 * TickMilliseconds.
 */
#include "engine/storage/runtime.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "tests/testing.h"

namespace qn {
namespace {

using RuntimeTest = testing_support::EngineTest;

// Every number has its own text; numbers outside the table read "Undefined error".
TEST(Runtime, ErrorTextNamesEveryNumber) {
  // Numbers missing from this table, such as 7 or 37 to 49, must read "Undefined error". The
  // exception is 1203 to 1299, which the loop below maps to "Network Error".
  const std::map<std::uint16_t, std::string> texts = {
      {1, "Invalid DOS function code"}, {2, "File not found"}, {3, "Path not found"}, {4, "Too many open files"},
      {5, "File access denied"}, {6, "Invalid file handle"}, {8, "Not enough memory"},
      {9, "Memory block address invalid"}, {10, "Environment invalid"}, {11, "Format invalid"},
      {12, "Invalid file access code"}, {13, "Data invalid"}, {14, "Unknown unit"}, {15, "Invalid drive number"},
      {16, "Cannot remove current directory"}, {17, "Cannot rename across drives"}, {18, "Too many open files"},
      {19, "Disk write-protected"}, {20, "Unknown unit"}, {21, "Drive not ready"}, {22, "Unknown command"},
      {23, "CRC error in data"}, {24, "Bad drive request structure length"}, {25, "Disk seek error"},
      {26, "Unknown media type"}, {27, "Disk sector not found"}, {28, "Printer out of paper"},
      {29, "Device write fault"}, {30, "Device read fault"}, {31, "General failure"},
      {32, "File sharing violation"}, {33, "File lock violation"}, {34, "Disk change invalid"},
      {35, "File Control Block unavailable"}, {36, "File sharing buffer overflow"},
      {50, "Unsupported network request"}, {51, "Remote machine not listening"}, {52, "Duplicate name on network"},
      {53, "Network name not found"}, {54, "Network busy"}, {55, "Device no longer exists on network"},
      {56, "Net-Bios command limit exceeded"}, {57, "Error in network adapter hardware"},
      {58, "Incorrect response from network"}, {59, "Unexpected network error"},
      {60, "Remote adapter incompatible"}, {100, "Disk read error"},
      {101, "Disk write error (probable cause: Disk Full)."}, {102, "File not assigned"}, {103, "File not open"},
      {104, "File not open for input"}, {105, "File not open for output"}, {106, "Invalid numeric format"},
      {150, "Disk write-protected"}, {151, "Unknown unit"}, {152, "Drive not ready"}, {153, "Unknown command"},
      {154, "CRC error in data"}, {155, "Bad drive request structure length"}, {156, "Disk seek error"},
      {157, "Unknown media type"}, {158, "Disk sector not found"}, {159, "Printer out of paper"},
      {160, "Device write fault"}, {161, "Device read fault"}, {162, "File sharing violation"},
      {200, "Division by zero error"}, {201, "Range check error"}, {202, "Stack overflow error"},
      {203, "Heap overflow error"}, {204, "Invalid pointer operation"}, {205, "Floating point overflow"},
      {206, "Floating point underflow"}, {207, "Invalid floating point operation"},
      {208, "Overlay-manager not installed"}, {209, "Overlay file read error"}, {210, "Not a dBASE data file"},
      {211, "Invalid database field type encountered"}, {212, "Request beyond range"},
      {213, "End of file found unexpectedly"}, {214, "File already in use"}, {215, "No database in use"},
      {216, "GP Fault"}, {217, "Insufficient memory"}, {218, "Invalid pointer specified"},
      {219, "Cannot duplicate file handle"}, {220, "Invalid parameter"}, {221, "Index file not open"},
      {222, "Corrupted index file"}, {223, "Index version mismatch"}, {224, "Cyclical relationship detected"},
      {225, "Exclusive Use() required"}, {226, "BROWSE not active"}, {227, "Insufficient disk space "},
      {228, "Unbalanced Push/Pop operation "}, {229, "dBASE IV memo files not supported"},
      {230, "No dBASE memory variables loaded"}, {231, "Screen library not open"}, {239, "Missing colon in time"},
      {240, "Non-numeric character in time"}, {241, "Invalid time specified"}, {242, "Negative time specified"},
      {243, "TimeDiff result negative"}, {254, "Quen internal error"}, {266, "Invalid size"},
      {1003, "Invalid memo address"}, {1004, "Disk full"}, {1005, "Memo file write error"},
      {1007, "Memo file is already open"}, {1012, "Insufficient disk space to pack memo file"},
      {1017, "Cannot lock memo file"}, {1018, "Cannot unlock memo file"},
      {1019, "Invalid memo operation: database not open or no memo field in database"},
      {1100, "Not a valid operation on Linked List"}, {1101, "Virtual File Manager Unit not Linked in"},
      {1102, "Virtual File Memory Management Error"}, {1103, "Invalid Operation "}, {1200, "Record not locked"},
      {1201, "File not locked"},
      {1202, "Semaphore file error. Possible solutions: log into network or load SHARE.EXE before running Windows"},
      {1300, "File format not supported"},
  };
  // The counter is 32-bit so the loop can reach 65535 and then stop; a 16-bit counter would wrap
  // to 0 and never end.
  for (std::uint32_t code = 1; code <= 65535; ++code) {
    const auto n = static_cast<std::uint16_t>(code);
    const auto listed = texts.find(n);
    // Listed texts are checked first, so 1200 to 1202 keep their own text while the rest of 1203
    // to 1299 fall to the network text. For example, 1250 expects "Error # 1250 (Network Error)".
    const std::string text = listed != texts.end()         ? listed->second
                             : code >= 1203 && code <= 1299 ? "Network Error"
                                                             : "Undefined error";
    // ASSERT stops the test at the first mismatch, so one broken range reports one failure instead
    // of thousands.
    ASSERT_EQ(ErrorText(n), "Error # " + std::to_string(code) + " (" + text + ")");
  }
  // Zero means no error and gets no text at all, not even the "Error # 0" frame.
  EXPECT_EQ(ErrorText(0), "");
}

TEST_F(RuntimeTest, ErrorStaysForTheCallerWhenChecksAreOff) {
  // With checks off, SetError only records the error; it neither throws nor halts.
  SetError(212, "CLIENTS.DBF [GO]");
  EXPECT_EQ(ErrorCode, 212);
  // The report joins the number's text and the detail with CR LF. Reading it consumes it, so the
  // second call gets an empty string.
  EXPECT_EQ(GetErrorText(), "Error # 212 (Request beyond range)\r\nCLIENTS.DBF [GO]");
  EXPECT_EQ(GetErrorText(), "");
  EXPECT_EQ(ErrorCode, 212);  // only the report is taken; the number stays for the caller

  SetError(33, "detail");
  // TakeErrorDetail returns only the detail and also clears LastError and ErrorDetail, so a second
  // take is empty.
  EXPECT_EQ(TakeErrorDetail(), "detail");
  EXPECT_EQ(LastError, 0);
  EXPECT_EQ(ErrorDetail, "");
  EXPECT_EQ(TakeErrorDetail(), "");
}

TEST_F(RuntimeTest, SwitchesReturnTheirPreviousValue) {
  // Each setter returns the previous value so a caller can restore it. The first calls return
  // false, so this fixture starts with both switches off.
  EXPECT_FALSE(SetErrorCheck(true));
  EXPECT_TRUE(SetErrorCheck(false));
  EXPECT_FALSE(SetExceptionMode(true));
  EXPECT_TRUE(SetExceptionMode(false));
  EXPECT_FALSE(ExceptionMode);
}

TEST_F(RuntimeTest, ExceptionModeRaisesWithNumberTextAndDetail) {
  SetErrorCheck(true);
  SetExceptionMode(true);
  try {
    SetError(220, "[DateFrom(2026, 2,30)]");
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    // The handler catches the base std::runtime_error, so the cast checks that the thrown object
    // really is an EQuenError.
    EXPECT_NE(dynamic_cast<const EQuenError*>(&error), nullptr);
    // what() carries the same text GetErrorText would return: the number's text, CR LF, then the
    // detail.
    EXPECT_STREQ(error.what(), "Error # 220 (Invalid parameter)\r\n[DateFrom(2026, 2,30)]");
  }
  // Throwing consumes the report, clearing the detail and LastError, but ErrorCode keeps 220 for
  // the caller.
  EXPECT_EQ(ErrorDetail, "");
  EXPECT_EQ(LastError, 0);
  EXPECT_EQ(ErrorCode, 220);
  // RaiseEngineError throws an engine error from a message alone, with no number given.
  EXPECT_THROW(RaiseEngineError("Table is read only"), EQuenError);
}

TEST_F(RuntimeTest, HandlerIgnoresNoErrorAndAnEngineAlreadyHalted) {
  SetErrorCheck(true);
  SetExceptionMode(true);
  // With ErrorCode 0 the handler has nothing to raise even though exceptions are on, yet it still
  // clears the stale LastError of 7.
  ErrorCode = 0;
  LastError = 7;
  EXPECT_NO_THROW(ErrorHandler());
  EXPECT_EQ(LastError, 0);

  // Once the engine is halted, SetError neither throws nor halts again, but it still records the
  // number and the detail.
  EngineHalted = true;
  EXPECT_NO_THROW(SetError(5, "after the halt"));
  EXPECT_EQ(ErrorCode, 5);
  EXPECT_EQ(ErrorDetail, "after the halt");
}

// No scratch folder here: the process a death test starts ends inside the test, so nothing
// it made would be cleaned up.
class RuntimeDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style re-executes the test binary for each death test rather than forking the
  // running process. StartEngine gives that child a fresh engine state.
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartEngine();
  }
};

TEST_F(RuntimeDeathTest, HaltEndsTheProcessWithTheErrorNumber) {
  // Checks on with exceptions off makes SetError halt. Stderr gets "Program halted.", a newline
  // and the report, and the process exits with the error number.
  EXPECT_EXIT(
      {
        SetErrorCheck(true);
        SetError(33, "CLIENTS.DBF [LOCK]");
      },
      testing::ExitedWithCode(33),
      "Program halted\\.\nError # 33 \\(File lock violation\\)\r\nCLIENTS\\.DBF \\[LOCK\\]");
}

// An exit status keeps only its low byte, so exit(256) would read as 0 (success) and exit(1300) as
// 20. Every number from 255 up must exit with 255.
TEST_F(RuntimeDeathTest, HaltExitCodeIs255AboveByteRange) {
  for (const std::uint16_t code : {std::uint16_t{255}, std::uint16_t{256}, std::uint16_t{1300}}) {
    EXPECT_EXIT(
        {
          SetErrorCheck(true);
          SetError(code, "x");
        },
        testing::ExitedWithCode(255), "Program halted")
        << code;
  }
}

// The handler replaces the default halt output and prints the caption, the text's length and its
// first 16 characters for the regex to match. The 400-character detail is cut so the whole text,
// prefix included, is 255 characters.
TEST_F(RuntimeDeathTest, HaltBoxGetsTheCaptionAndAtMost255Characters) {
  EXPECT_EXIT(
      {
        SetHaltHandler([](const std::string& caption, const std::string& text) {
          std::fprintf(stderr, "[%s] %zu %s", caption.c_str(), text.size(),
                       text.substr(0, 16).c_str());
        });
        SetErrorCheck(true);
        SetError(5, std::string(400, 'x'));
      },
      testing::ExitedWithCode(5), "\\[Program halted\\.\\] 255 Error # 5 \\(File");
}

TEST_F(RuntimeTest, StartEngineResetsTheState) {
  // Every setting below is dirtied first, so each check after StartEngine proves a reset rather
  // than a default left untouched.
  SetError(5, "x");
  ExceptionMode = true;
  EngineHalted = true;
  HideDeleted = AnsiTables = AutoFixRecCountOn = true;
  OpenModeOverride = kOpenReadWriteExclusive;
  CenturyPivot = 1800;
  StartEngine();
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_EQ(LastError, 0);
  EXPECT_EQ(ErrorDetail, "");
  EXPECT_TRUE(ErrorCheck);
  EXPECT_FALSE(ExceptionMode);
  EXPECT_FALSE(EngineHalted);
  EXPECT_FALSE(HideDeleted || AnsiTables || AutoFixRecCountOn);
  // StartEngine sets the override to -1 and the default open mode to read-write deny-none.
  EXPECT_EQ(OpenModeOverride, -1);
  EXPECT_EQ(DefaultOpenMode, kOpenReadWriteDenyNone);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, hence the + 1900. The pivot sits 70 years before the current local
  // year.
  EXPECT_EQ(CenturyPivot, local.tm_year + 1900 - 70);
}

// The PC clock's 18.2 Hz: 1 573 040 ticks a day, 65 543 an hour, one every 54.9 ms.
TEST(Runtime, DosTicksRunAt18Point2PerSecond) {
  struct Case {
    std::uint64_t milliseconds;
    std::uint32_t ticks;
  };
  // These cases fit ms × 1 573 040 / 86 400 000 rounded to the nearest tick. For example, 27 ms
  // gives 0.49, so 0 ticks, while 28 ms gives 0.51, so 1 tick.
  for (const Case& c : {Case{0, 0}, Case{27, 0}, Case{28, 1}, Case{55, 1}, Case{1000, 18}, Case{10000, 182},
                        Case{3'600'000, 65'543}, Case{86'400'000, 1'573'040}}) {
    EXPECT_EQ(DosTicksAt(c.milliseconds), c.ticks) << c.milliseconds;
  }
  // DosTicks is read between two TickMilliseconds readings, so it must lie between their tick
  // counts. This bounds the live clock without freezing it.
  const std::uint64_t before = TickMilliseconds();
  const std::uint32_t now = DosTicks();
  EXPECT_GE(now, DosTicksAt(before));
  EXPECT_LE(now, DosTicksAt(TickMilliseconds()));
}

}  // namespace
}  // namespace qn

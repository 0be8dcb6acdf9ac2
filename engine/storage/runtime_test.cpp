#include "engine/storage/runtime.h"

#include <cstdio>
#include <ctime>

#include "tests/testing.h"

namespace qn {
namespace {

using RuntimeTest = testing_support::EngineTest;

TEST(Runtime, ErrorTextNamesEveryNumber) {
  struct Case {
    std::uint16_t code;
    const char* text;
  };
  for (const Case& c : {
           Case{215, "Error # 215 (No database in use)"},
           Case{1250, "Error # 1250 (Network Error)"},
           Case{1203, "Error # 1203 (Network Error)"},
           Case{1299, "Error # 1299 (Network Error)"},
           Case{1202,
                "Error # 1202 (Semaphore file error. Possible solutions: log into network "
                "or load SHARE.EXE before running Windows)"},
           Case{1300, "Error # 1300 (File format not supported)"},
           Case{101, "Error # 101 (Disk write error (probable cause: Disk Full).)"},
           Case{227, "Error # 227 (Insufficient disk space )"},
           Case{7, "Error # 7 (Undefined error)"},
           Case{1301, "Error # 1301 (Undefined error)"},
           Case{65535, "Error # 65535 (Undefined error)"},
           Case{0, ""},
       }) {
    EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
  }
}

TEST_F(RuntimeTest, ErrorStaysForTheCallerWhenChecksAreOff) {
  SetError(212, "CLIENTS.DBF [GO]");
  EXPECT_EQ(ErrorCode, 212);
  EXPECT_EQ(GetErrorText(), "Error # 212 (Request beyond range)\r\nCLIENTS.DBF [GO]");
  EXPECT_EQ(GetErrorText(), "");
  EXPECT_EQ(ErrorCode, 212);  // only the report is taken; the number stays for the caller

  SetError(33, "detail");
  EXPECT_EQ(TakeErrorDetail(), "detail");
  EXPECT_EQ(LastError, 0);
  EXPECT_EQ(ErrorDetail, "");
  EXPECT_EQ(TakeErrorDetail(), "");
}

TEST_F(RuntimeTest, SwitchesReturnTheirPreviousValue) {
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
    EXPECT_NE(dynamic_cast<const EQuenError*>(&error), nullptr);
    EXPECT_STREQ(error.what(), "Error # 220 (Invalid parameter)\r\n[DateFrom(2026, 2,30)]");
  }
  EXPECT_EQ(ErrorDetail, "");
  EXPECT_EQ(LastError, 0);
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_THROW(RaiseEngineError("Table is read only"), EQuenError);
}

TEST_F(RuntimeTest, HandlerIgnoresNoErrorAndAnEngineAlreadyHalted) {
  SetErrorCheck(true);
  SetExceptionMode(true);
  ErrorCode = 0;
  LastError = 7;
  EXPECT_NO_THROW(ErrorHandler());
  EXPECT_EQ(LastError, 0);

  EngineHalted = true;
  EXPECT_NO_THROW(SetError(5, "after the halt"));
  EXPECT_EQ(ErrorCode, 5);
  EXPECT_EQ(ErrorDetail, "after the halt");
}

class RuntimeDeathTest : public RuntimeTest {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RuntimeTest::SetUp();
  }
};

TEST_F(RuntimeDeathTest, HaltEndsTheProcessWithTheErrorNumber) {
  EXPECT_EXIT(
      {
        SetErrorCheck(true);
        SetError(33, "CLIENTS.DBF [LOCK]");
      },
      testing::ExitedWithCode(33),
      "Program halted\\.\nError # 33 \\(File lock violation\\)\r\nCLIENTS\\.DBF \\[LOCK\\]");
}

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
  EXPECT_EQ(OpenModeOverride, -1);
  EXPECT_EQ(DefaultOpenMode, kOpenReadWriteDenyNone);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(CenturyPivot, local.tm_year + 1900 - 70);
}

TEST(Runtime, DosTicksRunAt18Point2PerSecond) {
  const double before = static_cast<double>(TickMilliseconds());
  const double ticks = DosTicks();
  const double after = static_cast<double>(TickMilliseconds());
  EXPECT_GE(ticks, before / 1000.0 * 18.20648193 - 1);
  EXPECT_LE(ticks, after / 1000.0 * 18.20648193 + 1);
}

}  // namespace
}  // namespace qn

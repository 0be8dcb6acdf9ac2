// Every test program with windows runs with one application on the offscreen platform, the
// programs' own (an exception that escapes a slot is shown, not fatal); link this file into it.
#include <gtest/gtest.h>

#include <memory>

#include "ui/command_runner.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "corrindel_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<ui::GuardedApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<ui::GuardedApplication> app_;
};

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

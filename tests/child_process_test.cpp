// The child processes of the multi-process tests get their arguments as given, whatever bytes
// they hold, and never the arguments of the process that started their parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing.h"

namespace {

const std::vector<std::string> kArguments = {
    "/tmp/tmp Société ü €/company/", "", "two  blanks ", "it's \"quoted\" \\ $HOME ; *", "line\none\ttab", "=", "x"};

// The child's exit status: 0 when it got `expected`, 1 otherwise.
int childGot(const std::vector<std::string>& expected) { return testing_support::childArgs() == expected ? 0 : 1; }

TEST(ChildProcessTest, ArgumentsArriveWholeAndOnlyInTheChildTheyWereGivenTo) {
  const std::string test = "ChildProcessTest.ArgumentsArriveWholeAndOnlyInTheChildTheyWereGivenTo";
  const std::string role = testing_support::childRole();
  if (role == "grandchild") std::_Exit(childGot({"own"}));
  if (role == "child") {
    if (childGot(kArguments) != 0) std::_Exit(1);
    std::_Exit(testing_support::waitChild(testing_support::startChild(test, "grandchild", {"own"})) == 0 ? 0 : 2);
  }
  EXPECT_TRUE(testing_support::childArgs().empty());
  EXPECT_EQ(testing_support::waitChild(testing_support::startChild(test, "child", kArguments)), 0)
      << "1: the child's arguments changed on the way, 2: its own child's did";
}

}  // namespace

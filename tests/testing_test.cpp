// The shared test support where it hands text to other processes: a child of a multi-process
// test gets its arguments as given, whatever bytes they hold, and never the arguments of the
// process that started its parent; a path reaches python3 as it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/testing.h"

namespace {

// `words` and, last, this process's pid: the child that reads them checks it against its
// parent's, so a process given arguments meant for another ends at once.
std::vector<std::string> fromMe(std::vector<std::string> words) {
  words.push_back(std::to_string(::getpid()));
  return words;
}

const std::vector<std::string> kArguments = {
    "/tmp/tmp Société ü €/company/", "", "two  blanks ", "it's \"quoted\" \\ $HOME ; *", "line\none\ttab", "=", "x"};

TEST(ChildProcessTest, ArgumentsArriveWholeAndOnlyInTheChildTheyWereGivenTo) {
  const std::string test = "ChildProcessTest.ArgumentsArriveWholeAndOnlyInTheChildTheyWereGivenTo";
  const std::string role = testing_support::childRole();
  std::vector<std::string> args = testing_support::childArgs();
  if (!role.empty()) {
    if (args.empty() || args.back() != std::to_string(::getppid())) std::_Exit(3);
    args.pop_back();
  }
  if (role == "grandchild") std::_Exit(args == std::vector<std::string>{"own"} ? 0 : 1);
  if (role == "child") {
    if (args != kArguments) std::_Exit(1);
    const int grandchild = testing_support::startChild(test, "grandchild", fromMe({"own"}));
    std::_Exit(testing_support::waitChild(grandchild) == 0 ? 0 : 2);
  }
  EXPECT_TRUE(args.empty());
  EXPECT_EQ(testing_support::waitChild(testing_support::startChild(test, "child", fromMe(kArguments))), 0)
      << "1: the child's arguments changed on the way, 2: its own child's did, 3: it got another's";
}

TEST(PythonQuoteTest, PythonReadsTheTextBackByteForByte) {
  for (const std::string text : {"", "/tmp/tmp Société ü €/Sample_", "it's", "a\\b\\'", "\"x\"", "line\nnext\r\t",
                                 "\x7f\x01 {0} %s"}) {
    SCOPED_TRACE(text);
    int status = 0;
    const std::string out = testing_support::runPython(
        "import sys\nsys.stdout.buffer.write(" + testing_support::pythonQuote(text) + ".encode('utf-8'))\n", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, text);
  }
}

}  // namespace

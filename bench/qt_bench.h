#pragma once
// What the window benchmarks share: Google Benchmark run inside an offscreen QApplication,
// and a host for the windows that grants every right and opens nothing.
#include <functional>
#include <string>

#include "company/session.h"
#include "ui/window_host.h"

namespace bench {

// Starts an offscreen QApplication (Qt's platform notes silenced) and the engine's layers,
// calls `registerBenchmarks` with the arguments Google Benchmark left, then runs what it
// registered. A non-zero answer of `registerBenchmarks` ends the program with that code
// before anything runs.
int RunQtBenchmarks(int argc, char** argv, const std::function<int(int argc, char** argv)>& registerBenchmarks);

class BenchHost : public ui::WindowHost {
 public:
  BenchHost();
  company::Session& session() override { return session_; }
  bool checkMenuRights(const std::string&) override { return true; }
  void openWindow(const std::string&) override {}
  company::Session session_;  // the default words for the records
};

}  // namespace bench

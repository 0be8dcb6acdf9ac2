#pragma once
// The way reports ran before they were written page by page: every page of the run held,
// the report file written from them at its end. The benchmarks' measure of what streaming saves.
#include <filesystem>

#include "report/engine.h"
#include "report/report_file.h"

namespace bench {

class HeldPagesFiler : public report::TReportEngine {
 public:
  explicit HeldPagesFiler(std::filesystem::path file) : file_(std::move(file)) {}

 protected:
  void output(const report::Document& document) override { report::WriteReportFile(file_, document); }

 private:
  std::filesystem::path file_;
};

}  // namespace bench

// The slip review window over the large company's 1 000 000 slips: opening it in each of its
// five orders, jumping to the last slip and paging down, with the memory the process holds.
// The grid reads only the rows it shows, so none of these should grow with the table.
// Write the company first: cmake --build <dir> --target large_company.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "bench/bench_support.h"
#include "bench/qt_bench.h"
#include "engine/storage/runtime.h"
#include "timeentry/slip_review_window.h"
#include "ui/db_grid.h"

namespace {

bench::BenchHost host;

// The window showing the slips in order `position` (0 slip number ... 4 invoice).
struct Review {
  explicit Review(int position) : window(std::make_unique<timeentry::TFrmSlipReview>(host)) {
    window->resize(1000, 700);
    window->show();
    auto* orders = window->findChild<QComboBox*>("SlipTypestoView");
    orders->setCurrentIndex(position);
    emit orders->activated(position);
    QApplication::processEvents();
  }
  ui::DbGrid& grid() { return *window->findChild<ui::DbGrid*>("DBGridSlips"); }
  std::unique_ptr<timeentry::TFrmSlipReview> window;
};

void Open(benchmark::State& state) {
  const double before = bench::ResidentMegabytes("VmRSS:");
  for (auto _ : state) {
    Review review(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(review.grid().model()->rowCount());
    state.PauseTiming();
    state.counters["rows"] = review.grid().model()->rowCount();
    state.counters["window_MB"] = bench::ResidentMegabytes("VmRSS:") - before;
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = bench::ResidentMegabytes("VmHWM:");
}

void LastSlip(benchmark::State& state) {
  Review review(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    review.window->table().Last();
    state.PauseTiming();
    review.window->table().First();
    state.ResumeTiming();
  }
}

void PageDown(benchmark::State& state) {
  Review review(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    review.window->table().MoveBy(review.grid().windowRows());
    if (review.window->table().Eof()) {
      state.PauseTiming();
      review.window->table().First();
      state.ResumeTiming();
    }
  }
  state.counters["page_rows"] = review.grid().windowRows();
  state.counters["peak_MB"] = bench::ResidentMegabytes("VmHWM:");
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunQtBenchmarks(argc, argv, [](int args, char** arg) {
    const std::filesystem::path company = args > 1 ? arg[1] : LARGE_COMPANY;
    if (!std::filesystem::exists(company / "LargeCompany_Slip.dbf")) {
      std::fprintf(stderr, "no large company in %s: cmake --build <dir> --target large_company\n", company.c_str());
      return 2;
    }
    qn::AnsiTables = true;
    host.session_.CompanyFolder = company;
    host.session_.CompanyPrefix = "LargeCompany";
    std::printf("resident before the window: %.1f MB\n", bench::ResidentMegabytes("VmRSS:"));
    const char* const names[] = {"slip_number", "client", "activity", "timekeeper", "invoice"};
    for (int position = 0; position < 5; ++position) {
      const std::string name = names[position];
      benchmark::RegisterBenchmark(("open/" + name).c_str(), Open)->Arg(position)->Unit(benchmark::kMillisecond)
          ->Iterations(10);
      benchmark::RegisterBenchmark(("last_slip/" + name).c_str(), LastSlip)->Arg(position)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("page_down/" + name).c_str(), PageDown)->Arg(position)
          ->Unit(benchmark::kMicrosecond);
    }
    return 0;
  });
}

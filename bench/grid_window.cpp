// A grid over a table of 1 000 000 slips: opening it, jumping to the last row and scrolling
// a page, in record order and in client order, with the memory the process holds. The grid
// reads only the rows it shows, so none of these should grow with the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/bench_support.h"
#include "bench/qt_bench.h"
#include "bench/slip_data.h"
#include "engine/dataset/qn_table.h"
#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dbf.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "ui/db_grid.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kRecords = 1'000'000;
constexpr int kRows = 25;  // the grid shows 25 rows

const fs::path& scratch() { return bench::ScratchFolder("grid-bench"); }

void makeTable() {
  const std::string path = (scratch() / "SLIP.dbf").string();
  qn::TWorkArea created;
  qn::CreateDbf(created, path, bench::slipFields());
  qn::UseOptions options;
  options.exclusive = true;
  qn::UseTable(path, options);
  bench::appendSlips(kRecords);
  qn::CloseAll();
}

// The slips in a grid kRows high, in record order or by client.
struct Window {
  explicit Window(bool byClient) {
    table.SetTable(scratch().string(), "SLIP.dbf");
    table.TableLanguage = qn::TQnTableLanguage::tlAnsi;
    table.IndexList = {"SL_CLIENT,F,F,SL_CLIENT", ""};
    table.SetIndexName(byClient ? "SL_CLIENT" : "");
    table.Open();
    grid = std::make_unique<ui::DbGrid>();
    grid->resize(900, (kRows + 2) * grid->view()->verticalHeader()->defaultSectionSize() + 8);
    grid->setDataSet(&table);
    grid->show();
    QApplication::processEvents();
  }
  ~Window() {
    grid.reset();
    table.Close();
  }
  qn::TQnTable table{"TblSlip"};
  std::unique_ptr<ui::DbGrid> grid;
};

void Open(benchmark::State& state) {
  const double before = bench::ResidentMegabytes("VmRSS:");
  for (auto _ : state) {
    Window window(state.range(0) != 0);
    benchmark::DoNotOptimize(window.grid->model()->rowCount());
    state.PauseTiming();
    state.counters["rows"] = window.grid->model()->rowCount();
    state.counters["grid_MB"] = bench::ResidentMegabytes("VmRSS:") - before;
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = bench::ResidentMegabytes("VmHWM:");
}

void LastRow(benchmark::State& state) {
  Window window(state.range(0) != 0);
  for (auto _ : state) {
    window.table.Last();
    state.PauseTiming();
    state.counters["last_row"] = window.grid->model()->currentRow();
    window.table.First();
    state.ResumeTiming();
  }
}

void PageDown(benchmark::State& state) {
  Window window(state.range(0) != 0);
  for (auto _ : state) {
    window.table.MoveBy(window.grid->windowRows());
    if (window.table.Eof()) {
      state.PauseTiming();
      window.table.First();
      state.ResumeTiming();
    }
  }
  state.counters["page_rows"] = window.grid->windowRows();
}

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::RunQtBenchmarks(argc, argv, [](int, char**) {
    std::printf("making a table of %lld slips...\n", static_cast<long long>(kRecords));
    makeTable();
    { Window indexBuilt(true); }  // the client tag is built here, outside the measures
    std::printf("resident before any grid: %.1f MB\n", bench::ResidentMegabytes("VmRSS:"));
    for (const int byClient : {0, 1}) {
      benchmark::RegisterBenchmark(byClient ? "open/by_client" : "open/record_order", Open)->Arg(byClient)
          ->Unit(benchmark::kMillisecond)->Iterations(20);
      benchmark::RegisterBenchmark(byClient ? "last_row/by_client" : "last_row/record_order", LastRow)->Arg(byClient)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(byClient ? "page_down/by_client" : "page_down/record_order", PageDown)
          ->Arg(byClient)->Unit(benchmark::kMicrosecond);
    }
    return 0;
  });
  std::error_code ignored;
  fs::remove_all(scratch(), ignored);
  return result;
}

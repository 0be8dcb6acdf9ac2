#pragma once
// Test support of the dataset components: a typed-record dataset over a DBF table that takes
// the engine's locks for its writes, recording status callbacks, and a fixture with the
// memo and virtual-file layers started and a pinned date style.
#include <string>
#include <vector>

#include "engine/dataset/qn_c_data_set.h"
#include "engine/dataset/utilities.h"
#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dates.h"
#include "engine/storage/locks.h"
#include "engine/storage/memo.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/vfile.h"
#include "engine/storage/work_area.h"
#include "tests/testing.h"

namespace dataset_testing {

class TableDataSet : public qn::TQnCDataSet {
 public:
  using qn::TQnCDataSet::TQnCDataSet;
  ~TableDataSet() override { Close(); }

 protected:
  bool OpenArea(const std::string& fileName) override {
    qn::UseTable(fileName, {Name()});
    return qn::ErrorCode == 0;
  }
  void s_AppendWithLock() override { locked("s_AppendWithLock", qn::ALock, qn::Append); }
  void s_DeleteWithLock() override { locked("s_DeleteWithLock", qn::RLock, qn::DeleteRec); }
  void s_RestoreWithLock() override { locked("s_RestoreWithLock", qn::RLock, qn::RecallRec); }
  void s_ReplaceWithLock() override { locked("s_ReplaceWithLock", qn::RLock, qn::Replace); }

 private:
  void locked(const char* name, bool (*lock)(), void (*operation)()) {
    SelectArea(name);
    if (!lock()) return qn::ShowEngineWarningFmt(qn::kLockFailed, {name});
    operation();
    qn::Unlock();
  }
};

// What the front end was asked to show.
struct RecordedStatus {
  std::vector<std::string> warnings;
  std::vector<std::string> progress;  // captions, then "step" per step
};

class DatasetTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    qn::StartMemo();
    qn::StartVirtualFiles();
    qn::CenturyOn = true;
    qn::SetDateStyle(0);
    data::DefaultFormatSettings() = data::FormatSettings{};
    data::DefaultFormatSettings().shortDateFormat = "MM/dd/yyyy";
    qn::SetStatusCallbacks(recorder());
  }
  void TearDown() override {
    qn::SetStatusCallbacks({});
    EngineTest::TearDown();
  }

  qn::StatusCallbacks recorder() {
    struct Progress : qn::ProgressWindow {
      explicit Progress(RecordedStatus& s) : status(s) {}
      void Step() override { status.progress.push_back("step"); }
      RecordedStatus& status;
    };
    qn::StatusCallbacks callbacks;
    callbacks.warning = [this](const std::string& text) { status.warnings.push_back(text); };
    callbacks.progress = [this](const std::string& caption) {
      status.progress.push_back(caption);
      return std::make_unique<Progress>(status);
    };
    callbacks.delay = [](int) {};
    return callbacks;
  }

  // A table with the given rows, values as testing_support::appendRecord takes them.
  std::string table(const std::string& name, const std::vector<qn::TFieldDef>& fields,
                    const std::vector<std::vector<std::string>>& rows) {
    const std::string path = dir.file(name + ".dbf");
    testing_support::createTable(path, fields);
    qn::Select(0);
    qn::UseTable(path, {});
    for (const auto& row : rows) EXPECT_TRUE(testing_support::appendRecord(row));
    qn::CloseArea();
    return path;
  }

  RecordedStatus status;
};

// With the expression and index layers started too, for the DBF table components.
class IndexedDatasetTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    qn::StartExpressions();
    qn::IndexInit();
  }
};

}  // namespace dataset_testing

// Several real processes append, edit (with new memos) and delete on one shared table with
// five tags through the table component for a bounded time; afterwards every post that
// returned is there with its memo, nothing else is, and every tag holds what a rebuild of
// it holds. A post that raised must have been told to its writer and left nothing behind.
//
// CORRINDEL_LOAD_PROCESSES and CORRINDEL_LOAD_SECONDS set the load (8 processes, 4 seconds
// by default).
#include <cstdlib>

#include "engine/dataset/dataset_testing.h"
#include "tests/table_writer.h"

namespace {

int fromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  const int number = value ? std::atoi(value) : 0;
  return number > 0 ? number : fallback;
}

const int kLoadProcesses = fromEnvironment("CORRINDEL_LOAD_PROCESSES", 8);
const int kLoadSeconds = fromEnvironment("CORRINDEL_LOAD_SECONDS", 4);

TEST(LoadChild, Work) {
  if (testing_support::childRole() != "load") GTEST_SKIP() << "runs only as a child of the load test";
  std::_Exit(testing_support::RunWriterChild(0));
}

class LoadTest : public dataset_testing::IndexedDatasetTest {};

TEST_F(LoadTest, ProcessesShareOneTableWithMemos) {
  const std::string folder = dir.file("shared");
  std::filesystem::create_directory(folder);
  testing_support::CreateWriterTable(folder);
  std::vector<int> children;
  for (int owner = 1; owner <= kLoadProcesses; ++owner)
    children.push_back(testing_support::StartWriterChild("LoadChild.Work", "load", folder, owner,
                                                         dir.file(std::to_string(owner) + ".txt"), kLoadSeconds));
  const auto statuses = testing_support::waitChildren(children, std::chrono::seconds(kLoadSeconds * 4 + 120));
  for (const int exitStatus : statuses) EXPECT_EQ(exitStatus, 0);

  testing_support::PostedRecords posted;
  int returned = 0, refused = 0;
  for (int owner = 1; owner <= kLoadProcesses; ++owner) {
    const auto run = testing_support::LoadRun(dir.file(std::to_string(owner) + ".txt"));
    EXPECT_FALSE(run.posted.empty()) << "writer " << owner << " posted nothing";
    posted.insert(run.posted.begin(), run.posted.end());
    returned += run.returned;
    refused += run.refused;
  }
  std::printf("%d processes, %d s: %d writes returned (%zu records), %d refused\n", kLoadProcesses, kLoadSeconds, returned,
              posted.size(), refused);
  testing_support::CheckTable(folder, posted, dir.file("rebuilt"));
}

}  // namespace

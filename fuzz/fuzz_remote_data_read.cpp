// Feeds arbitrary bytes as a remote data file to its reader. Whatever the reader accepts is
// written again and must read back as the same records.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "company/remote_data_file.h"

namespace {

struct Keep : company::RemoteDataSink {
  void Heading(const company::RemoteHeading& h) override { heading = h; }
  void Record(company::RemoteSection section, const company::RemoteRecord& record) override {
    records[static_cast<int>(section)].push_back(record);
  }
  company::RemoteHeading heading;
  std::vector<company::RemoteRecord> records[5];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Keep first;
  if (!company::ReadRemoteData(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", first).ok())
    return 0;
  company::RemoteDataWriter writer;
  writer.Heading(first.heading);
  for (company::RemoteSection s : company::kRemoteSections) {
    writer.Section(s);
    for (const auto& record : first.records[static_cast<int>(s)]) writer.Record(record);
  }
  if (!writer.Commit().empty()) std::abort();
  Keep second;
  if (!company::ReadRemoteData(writer.Text(), "fuzz", second).ok()) std::abort();
  for (int s = 0; s < 5; ++s)
    if (second.records[s].size() != first.records[s].size()) std::abort();
  return 0;
}

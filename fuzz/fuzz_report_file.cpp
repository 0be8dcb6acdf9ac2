// The report file reader over any bytes: every page read must succeed or throw
// ReportFileError, never crash or run away.
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/report_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto file = report::ReportFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    for (int n = 1; n <= file.pageCount(); ++n) {
      try {
        file.page(n);
      } catch (const report::ReportFileError&) {
      }
    }
  } catch (const report::ReportFileError&) {
  }
  return 0;
}

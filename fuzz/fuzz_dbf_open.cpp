// Opens arbitrary bytes as a DBF table and walks every record and field.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The path is built once per process. The process id keeps parallel fuzzing jobs from sharing
  // one file.
  static const std::string path = "/tmp/fuzz_dbf_open_" + std::to_string(getpid()) + ".dbf";
  qn::StartEngine();
  qn::SetErrorCheck(false);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // The low bit of the first byte switches the record-count repair, so the corpus covers both
  // settings. An empty input leaves it off.
  qn::AutoFixRecCountOn = size > 0 && (data[0] & 1);
  qn::USE(path + " exclusive");
  if (qn::ErrorCode == 0) {
    // Stops after 1000 records or the first error, so one input cannot run long.
    for (int steps = 0; !qn::dEOF() && steps < 1000 && qn::ErrorCode == 0; ++steps) {
      for (int n = 1; n <= qn::FieldCount(); ++n) (void)qn::FieldAsText(n);
      qn::SKIP(1);
    }
    qn::GoBottom();
    qn::SKIP(-1);
  }
  qn::CloseAll();
  return 0;
}

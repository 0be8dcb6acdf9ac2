// Builds an MDX for a table of records, lets the fuzzer overwrite bytes of it, then walks
// every tag both ways and appends and replaces through it.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/index/expressions.h"
#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string base = "/tmp/fuzz_mdx_walk_" + std::to_string(getpid());
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartExpressions();
  qn::IndexInit();
  {
    qn::TWorkArea scratch;
    qn::CreateDbf(scratch, base + ".dbf", {{"NAME", 'C', 6, 0, 0}});
  }
  qn::USE(base + ".dbf exclusive");
  for (int i = 0; i < 300; ++i) {
    qn::ClearRecord();
    qn::Append();
  }
  qn::MakeIndex({{"NAME", "NAME", "", false, false}, {"DESC", "NAME", "", true, false}}, "");
  {
    // Input: pairs of (offset in 1024-byte units of the first 64 pages, byte) to overwrite.
    std::fstream f(base + ".mdx", std::ios::in | std::ios::out | std::ios::binary);
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
      f.seekp(static_cast<std::streamoff>((data[i] | data[i + 1] << 8) % (64 * 1024)));
      f.put(static_cast<char>(data[i + 2]));
    }
  }
  qn::SetIndexTo("");
  for (int tag = 1; qn::ErrorCode == 0 && tag <= 2; ++tag) {
    qn::Set_Order_To(tag);
    for (qn::GoTop(); !qn::dEOF() && qn::ErrorCode == 0; qn::SKIP(1)) {
    }
    for (qn::GoBottom(); !qn::dBOF() && qn::ErrorCode == 0; qn::SKIP(-1)) {
    }
    qn::ErrorCode = 0;
    qn::Append();
    qn::GO(5);
    qn::Replace();
  }
  qn::CloseAll();
  return 0;
}

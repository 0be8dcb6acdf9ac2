// Opens arbitrary bytes as the MDX of a small table and walks every tag.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dbf.h"
#include "engine/storage/navigation.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string base = "/tmp/fuzz_mdx_open_" + std::to_string(getpid());
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartExpressions();
  qn::IndexInit();
  static bool created = false;
  if (!created) {
    qn::TWorkArea scratch;
    qn::CreateDbf(scratch, base + ".dbf", {{"NAME", 'C', 10, 0, 0}, {"AMOUNT", 'N', 10, 2, 0}});
    created = true;
  }
  std::ofstream(base + ".mdx", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  qn::USE(base + ".dbf exclusive");
  qn::SetIndexTo(base + ".mdx");
  for (int tag = 1; qn::ErrorCode == 0 && tag <= 47 && !qn::TagName(tag).empty(); ++tag) {
    qn::Set_Order_To(tag);
    qn::GoTop();
    qn::GoBottom();
    qn::Find("A");
  }
  qn::CloseAll();
  return 0;
}

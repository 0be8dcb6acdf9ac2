// Opens arbitrary bytes as the MDX of a 500-record table whose 60-character keys give a
// built index three levels (the seeds are such files), then walks, seeks and replaces
// through every tag. The table is built once and restored for each input.
#include <cstdint>
#include <string>

#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "fuzz/fuzz_files.h"

namespace {

const std::string kBase = fuzz::scratchName("fuzz_mdx_open");

const fuzz::Bytes& pristineTable() {
  static const fuzz::Bytes table = [] {
    fuzz::startEngine();
    {
      qn::TWorkArea scratch;
      qn::CreateDbf(scratch, kBase + ".dbf", {{"NAME", 'C', 60, 0, 0}, {"AMOUNT", 'N', 10, 2, 0}});
    }
    qn::USE(kBase + ".dbf exclusive");
    for (int i = 0; i < 500; ++i) {
      qn::ClearRecord();
      qn::SetSlotString(qn::FieldAddress(1), "N" + std::to_string(i * 7919 % 500), 60);
      qn::SetSlotDouble(qn::FieldAddress(2), i % 97);
      qn::Append();
    }
    qn::MakeIndex({{"NAME", "NAME", "", false, false},
                   {"AMT", "AMOUNT", "", true, false},
                   {"BIG", "NAME", "AMOUNT > 50", false, false}},
                  "");
    qn::CloseAll();
    fuzz::offerSeed(fuzz::contents(kBase + ".MDX"));
    return fuzz::contents(kBase + ".dbf");
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeFile(kBase + ".dbf", pristineTable());
  fuzz::writeFile(kBase + ".MDX", reinterpret_cast<const char*>(data), size);
  fuzz::startEngine();
  qn::USE(kBase + ".dbf exclusive");
  qn::SetIndexTo(kBase + ".MDX");
  for (int tag = 1; qn::ErrorCode == 0 && tag <= 47 && !qn::TagName(tag).empty(); ++tag) {
    qn::Set_Order_To(tag);
    int steps = 0;
    for (qn::GoTop(); !qn::dEOF() && qn::ErrorCode == 0 && steps < 600; qn::SKIP(1)) ++steps;
    qn::GoBottom();
    qn::SKIP(-1);
    qn::Find("N4");
    qn::ErrorCode = 0;
    qn::GO(7);
    qn::Replace();
  }
  qn::CloseAll();
  return 0;
}

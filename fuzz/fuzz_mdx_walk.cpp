// Lets the fuzzer overwrite bytes of the MDX of a 100-record table (100-character keys, so
// its tags have three levels), then walks every tag both ways and appends and replaces
// through it. The table and its index are built once; each input starts again from the
// same bytes of both files.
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

const std::string kBase = fuzz::scratchName("fuzz_mdx_walk");

// The files as built, kept in memory.
struct Pristine {
  fuzz::Bytes dbf, mdx;
};

const Pristine& pristine() {
  static const Pristine files = [] {
    fuzz::startEngine();
    {
      qn::TWorkArea scratch;
      qn::CreateDbf(scratch, kBase + ".dbf", {{"NAME", 'C', 100, 0, 0}});
    }
    qn::USE(kBase + ".dbf exclusive");
    for (int i = 0; i < 100; ++i) {
      qn::ClearRecord();
      qn::SetSlotString(qn::FieldAddress(1), "N" + std::to_string(i * 37 % 60), 100);
      qn::Append();
    }
    qn::MakeIndex({{"NAME", "NAME", "", false, false}, {"DESC", "NAME", "", true, false}}, "");
    qn::CloseAll();
    return Pristine{fuzz::contents(kBase + ".dbf"), fuzz::contents(kBase + ".MDX")};
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Pristine& files = pristine();
  fuzz::Bytes mdx = files.mdx;
  // Input: triples (offset low, offset high, byte) that overwrite bytes of the file.
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    const std::size_t at = (data[i] | data[i + 1] << 8) % (64 * 1024);
    if (at < mdx.size()) mdx[at] = static_cast<char>(data[i + 2]);
  }
  fuzz::writeFile(kBase + ".dbf", files.dbf);
  fuzz::writeFile(kBase + ".MDX", mdx);
  fuzz::startEngine();
  qn::USE(kBase + ".dbf exclusive");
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

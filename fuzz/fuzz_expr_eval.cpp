// Compiles arbitrary text and evaluates it against the records of a small table with a
// field of every type, made once in a temporary folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/index/expr_compiler.h"
#include "engine/index/expr_eval.h"
#include "engine/index/expressions.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace {

// The table's folder, removed when the fuzzer ends.
struct Folder {
  // The process id keeps parallel fuzzing jobs in separate folders.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fuzz_expr_eval." + std::to_string(getpid()));
  Folder() { std::filesystem::create_directories(path); }
  ~Folder() {
    // The table is closed before its folder is removed. The error_code overload keeps the
    // destructor from throwing if removal fails.
    qn::CloseAll();
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Builds a two-record table once, through the static in LLVMFuzzerTestOneInput. The static Folder
// lives until the process exits.
void OpenTable() {
  static Folder folder;
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartExpressions();
  const std::string path = (folder.path / "t.dbf").string();
  qn::TWorkArea scratch;
  qn::CreateDbf(scratch, path, {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5, 0},
                                {"PAID", 'L', 1, 0}, {"DUE", 'D', 8, 0}, {"NOTES", 'M', 10, 0}});
  qn::USE(path + " alias t exclusive");
  for (int i = 0; i < 2; ++i) {
    qn::ClearRecord();
    // Record 1 gets "Smith", 12.5, 7, a zero logical byte and a filled date. Record 2 gets "abc",
    // -4.25, 0, a one byte and a blank date. The memo field stays empty in both.
    qn::SetSlotString(qn::FieldAddress(1), i ? "abc" : "Smith", 10);
    qn::SetSlotDouble(qn::FieldAddress(2), i ? -4.25 : 12.5);
    qn::SetSlotInt(qn::FieldAddress(3), i ? 0 : 7);
    // Writes the raw byte 0 or 1 straight into the logical field's slot.
    qn::FieldAddress(4)[0] = static_cast<std::uint8_t>(i);
    qn::SetSlotString(qn::FieldAddress(5), i ? "  /  /  " : "03/09/26", 10);
    qn::Append();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The comma expression makes the table build run exactly once per process.
  static const bool opened = (OpenTable(), true);
  (void)opened;
  qn::TExprRec* expr = qn::AssignExpr(std::string(reinterpret_cast<const char*>(data), size));
  // A null result means the text did not compile, so there is nothing to evaluate.
  if (!expr) return 0;
  // Each record is evaluated under both field sources, so an expression goes through each
  // field-reading path.
  for (qn::FieldSource source : {qn::FieldSource::Typed, qn::FieldSource::Raw}) {
    qn::ExprFieldSource = source;
    for (int record = 1; record <= 2; ++record) {
      qn::GO(record);
      qn::Evaluate(expr);
    }
  }
  qn::FreeExpr(expr);
  // Clears any error from evaluation so the next input starts without one.
  qn::ErrorCode = 0;
  return 0;
}

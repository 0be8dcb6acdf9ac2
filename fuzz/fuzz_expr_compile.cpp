// Compiles arbitrary text as a dBase expression: every input must end in a compiled
// expression or in a reported error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/index/expr_compiler.h"
#include "engine/storage/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    qn::StartEngine();
    qn::SetErrorCheck(false);
    return true;
  }();
  (void)started;
  const std::string text(reinterpret_cast<const char*>(data), size);
  qn::FreeExpr(qn::AssignExpr(text));
  qn::CheckExpr(text, true);
  return 0;
}

// The form file reader over any bytes: a form or FormFileError, never a crash, a hang or
// unbounded memory; what it accepts writes back to bytes that read as the same form. The
// same for the items the designer's clipboard carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/forms/form_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace report::forms;
  try {
    const Form form = ParseForm(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.inv");
    if (!(ParseForm(SerializeForm(form), "again.inv") == form)) std::abort();
  } catch (const FormFileError&) {
  }
  try {
    const std::vector<FormItem> items =
        ParseItems(std::string_view(reinterpret_cast<const char*>(data), size), "clipboard");
    if (!(ParseItems(SerializeItems(items), "again") == items)) std::abort();
  } catch (const FormFileError&) {
  }
  return 0;
}

// Reads arbitrary bytes as a saved grid layout: refused or applied, never a crash, and an
// applied layout keeps every column exactly once.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/grid_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<ui::GridColumn> columns(3);
  columns[0].field = "NUMBER";
  columns[1].field = "NAME";
  columns[2].field = "RATE";
  std::string error;
  if (ui::RestoreGridLayout(std::string(reinterpret_cast<const char*>(data), size), columns, error)) {
    if (columns.size() != 3) std::abort();
    std::string fields;
    for (const auto& c : columns) fields += c.field + ";";
    for (const char* name : {"NUMBER;", "NAME;", "RATE;"})
      if (fields.find(name) == std::string::npos) std::abort();
  }
  return 0;
}

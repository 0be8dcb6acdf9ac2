#pragma once
// A grid's layout (column order, titles, widths) as text of our own, to keep between runs:
//
//   Corrindel grid layout 1
//   <field> TAB <width in pixels> TAB <title>      one line per column, in the order shown
//
// UTF-8, lines ended by LF. Restoring puts the named columns first, in the saved order,
// with their titles and widths; columns the layout does not name follow in their own order,
// and names the grid does not have are skipped. A text that is not such a layout is refused
// with a reason and changes nothing.
#include <filesystem>
#include <string>
#include <vector>

#include "ui/dataset_table_model.h"

namespace ui {

std::string SaveGridLayout(const std::vector<GridColumn>& columns);
bool RestoreGridLayout(const std::string& text, std::vector<GridColumn>& columns, std::string& error);

// The same through a file, replaced whole (temporary file and rename).
bool SaveGridLayoutFile(const std::filesystem::path& file, const std::vector<GridColumn>& columns, std::string& error);
bool RestoreGridLayoutFile(const std::filesystem::path& file, std::vector<GridColumn>& columns, std::string& error);

}  // namespace ui

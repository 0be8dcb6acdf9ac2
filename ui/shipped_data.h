#pragma once
// Where the programs find the data they ship (templates, help, word lists).
#include <filesystem>

namespace ui {

// The shipped data beside the running program: installed under <prefix>/share/corrindel, in
// the build tree under <build>/data. Needs the QCoreApplication.
std::filesystem::path ShippedDataFolder();

}  // namespace ui

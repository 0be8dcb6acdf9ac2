#pragma once
// What the benchmark programs share besides their data: a scratch folder, the engine's start
// and memory figures.
#include <filesystem>
#include <string>

namespace bench {

// A folder of this process under the temporary folder ("corrindel-<name>-<pid>"), made on
// first use; the program removes it when it ends.
const std::filesystem::path& ScratchFolder(const std::string& name);

// Starts the engine with its memo, expression and index layers and error checks off, as the
// programs run it.
void StartEngineLayers();

// Resident memory of the process in MB: now ("VmRSS:") or at its peak ("VmHWM:").
double ResidentMegabytes(const char* which);

}  // namespace bench

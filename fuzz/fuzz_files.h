#pragma once
// What the fuzz targets share: file bytes in and out, the engine started with its index
// layer, and writing a target's pristine files as a seed input.
//
// Seeds: run a target with CORRINDEL_FUZZ_SEED=<file> to write the input that reproduces
// the files it builds (see fuzz/seeds/).
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"

namespace fuzz {

using Bytes = std::vector<char>;

inline std::string scratchName(const std::string& target) { return "/tmp/" + target + "_" + std::to_string(getpid()); }

inline Bytes contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const char* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(data, static_cast<std::streamsize>(size));
}
inline void writeFile(const std::string& path, const Bytes& bytes) { writeFile(path, bytes.data(), bytes.size()); }

inline void startEngine() {
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartMemo();
  qn::StartExpressions();
  qn::IndexInit();
}

// Writes `seed` where CORRINDEL_FUZZ_SEED says, once.
inline void offerSeed(const Bytes& seed) {
  if (const char* path = std::getenv("CORRINDEL_FUZZ_SEED")) writeFile(path, seed);
}

}  // namespace fuzz

#pragma once
// The sort of one tag build: (key, record) pairs ordered by the tag's key order and then by
// record number. Runs of kRunItems are sorted in memory; when more arrive, each full run is
// written to a temporary "QNP" file and the runs are merged at the end.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/index/mdx_tree.h"
#include "platform/os/file.h"

namespace qn::mdx {

constexpr std::size_t kRunItems = 8189;

class KeySorter {
 public:
  KeySorter(std::size_t keyLength, KeyCompare compare) : keyLength_(keyLength), compare_(std::move(compare)) {}
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  void add(const std::string& key, std::uint32_t record);
  // Hands every pair to `out` in order. Spill and merge I/O errors raise their code.
  void drain(const std::function<void(const std::string& key, std::uint32_t record)>& out);
  std::size_t runsSpilled() const { return runs_.size(); }

 private:
  struct Pair {
    std::string key;
    std::uint32_t record;
  };
  bool less(const Pair& a, const Pair& b) const;
  void spill();
  void merge(const std::function<void(const std::string&, std::uint32_t)>& out);

  std::size_t keyLength_;
  KeyCompare compare_;
  std::vector<Pair> run_;
  std::vector<std::pair<std::uint64_t, std::size_t>> runs_;  // offset and count of each spilled run
  std::filesystem::path tempPath_;
  os::File temp_;
  std::uint64_t tempEnd_ = 0;
};

}  // namespace qn::mdx

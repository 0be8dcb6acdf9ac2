// Writes the installed folder's shipped tables with our engine: the templates, the Tutorial
// table, the timekeepers and the sample company. With --large it writes instead a company
// of 10 000 clients and 1 000 000 slips for the benchmarks (or of the clients given, with a
// hundred slips each).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "company/sample_company.h"
#include "company/templates.h"
#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dates.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "platform/os/codepage.h"

namespace {

// The tutorial's steps: the .html files of `folder` in the order of their names, in 1252.
std::vector<std::string> ReadTutorialSteps(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".html") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> steps;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error("cannot read " + file.string());
    steps.push_back(os::utf8To1252(text.str()));
  }
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  const bool large = (argc == 3 || argc == 4) && std::strcmp(argv[1], "--large") == 0;
  const int clients = argc == 4 ? std::atoi(argv[3]) : 10'000;
  if ((argc != 3 && !large) || clients <= 0) {
    std::cerr << "usage: make_data <installed folder> <tutorial steps folder> | make_data --large <folder> [clients]\n";
    return 2;
  }
  const std::filesystem::path out = large ? argv[2] : argv[1];
  qn::StartEngine();
  qn::StartMemo();
  qn::StartExpressions();
  qn::IndexInit();
  qn::SetErrorCheck(false);
  qn::SetDateStyle(0);
  qn::CenturyOn = true;
  qn::AnsiTables = true;
  try {
    if (large) {
      company::WriteSampleCompany(out, "LargeCompany", {clients, clients * 100, false, 2002});
    } else {
      company::WriteTemplates(out);
      company::WriteTutorial(out, ReadTutorialSteps(argv[2]));
      company::WriteSampleStaff(out);
      company::WriteSampleCompany(out / "Sample", "SampleCompany", {});
    }
  } catch (const std::exception& e) {
    std::cerr << "make_data: " << e.what() << '\n';
    qn::CloseAll();
    return 1;
  }
  qn::CloseAll();
  return 0;
}

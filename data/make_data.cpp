// Writes the installed folder's shipped tables with our engine: the templates, the Tutorial
// table, the timekeepers and the sample company. With --large it writes instead a company
// of 10 000 clients and 1 000 000 slips for the benchmarks.
#include <cstring>
#include <exception>
#include <iostream>

#include "company/sample_company.h"
#include "company/templates.h"
#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dates.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

int main(int argc, char** argv) {
  const bool large = argc == 3 && std::strcmp(argv[1], "--large") == 0;
  if (argc != 2 && !large) {
    std::cerr << "usage: make_data <installed folder> | make_data --large <folder>\n";
    return 2;
  }
  const std::filesystem::path out = argv[argc - 1];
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
      company::WriteSampleCompany(out, "LargeCompany", {10'000, 1'000'000, false, 2002});
    } else {
      company::WriteTemplates(out);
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

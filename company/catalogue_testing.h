#pragma once
// Test support of the company tables: the engine with every layer started, as the programs
// run it on Windows-1252 tables, and the catalogue's boxes recorded.
#include <string>
#include <vector>

#include "company/catalogue.h"
#include "company/file_copy.h"
#include "company/layouts.h"
#include "company/templates.h"
#include "engine/dataset/dataset_testing.h"
#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"

namespace company {

// A child process of a multi-process test: the session of the company "Acme" in the folder
// that is the child's first argument, and the engine started with every layer as the
// programs run it.
inline Session StartCompanyChild(const std::vector<std::string>& args) {
  Session session;
  session.CompanyFolder = args.at(0);
  session.CompanyPrefix = "Acme";
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartMemo();
  qn::StartExpressions();
  qn::IndexInit();
  qn::AnsiTables = true;
  return session;
}

class CatalogueFixture : public dataset_testing::IndexedDatasetTest {
 protected:
  void SetUp() override {
    IndexedDatasetTest::SetUp();
    qn::AnsiTables = true;
    SetCatalogueMessages({[this](const std::string& t) { warnings.push_back(t); },
                          [this](const std::string& t) { informations.push_back(t); }});
  }
  void TearDown() override {
    SetCatalogueMessages({});
    IndexedDatasetTest::TearDown();
  }
  std::vector<std::string> warnings, informations;
};

// The installed folder with its templates, and the company "Acme" made from them the way a
// new company is made: by copying the templates, with no index files.
class CompanyFixture : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    installed = dir.path() / "installed";
    WriteTemplates(installed);
    company = dir.path() / "acme";
    std::filesystem::create_directories(company);
    for (Table table : CompanyTables()) copyTemplate(Layout(table).name, Layout(table).name);
    copyTemplate("Invoice", "ArchiveH");
    copyTemplate("Slip", "ArchiveD");
    session.InstalledFolder = installed;
    session.CompanyFolder = company;
    session.CompanyPrefix = "Acme";
  }
  void copyTemplate(const std::string& from, const std::string& to) {
    for (const char* ext : {".dbf", ".dbt"}) {
      const std::filesystem::path source = installed / "Startfiles" / (from + ext);
      if (std::filesystem::exists(source)) CopyFileContents(source, company / ("Acme_" + to + ext));
    }
  }
  std::filesystem::path file(const std::string& name) const { return company / ("Acme_" + name); }

  std::filesystem::path installed, company;
  Session session;
};

}  // namespace company

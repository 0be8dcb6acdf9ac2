#pragma once
// Test support of the company tables: the engine with every layer started, as the programs
// run it on Windows-1252 tables, and the catalogue's boxes recorded.
#include <string>
#include <vector>

#include "company/catalogue.h"
#include "engine/dataset/dataset_testing.h"

namespace company {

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

}  // namespace company

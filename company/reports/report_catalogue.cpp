/*
 * Marks indices 0, 8, 14 and 17, the four group headings, as group nodes and renders each node's
 * text with the company's terms.
 */
#include "company/reports/report_catalogue.h"

#include "company/terminology.h"

namespace company::reports {

bool IsGroupNode(int index) { return index == 0 || index == 8 || index == 14 || index == 17; }

std::vector<std::string> ReportNodeTexts(const Terminology& terms) {
  std::vector<std::string> texts;
  for (std::string_view node : kReportNodes) texts.push_back(SubstituteTerms(node, terms));
  return texts;
}

}  // namespace company::reports

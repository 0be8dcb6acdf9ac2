#pragma once
// The catalogue of built-in reports as the "Print Reports" window lists them: four group
// nodes, each followed by its reports. A report menu command names its report by its node's
// index here.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "company/session.h"

namespace company::reports {

inline constexpr std::array<std::string_view, 23> kReportNodes{
    "Slip Analysis Reports",      "Slip Listing by Client",
    "Slip Listing by Activity",   "Slip Listing by Number",
    "Slip Listing by Timekeeper", "Slip Summary by Client",
    "Slip Summary by Activity",   "Slip Summary by Timekeeper",
    "Client Analysis Reports",    "Aged Receivables Report - Detailed",
    "Aged Receivables Report - Summary", "Invoice Report",
    "Payment Report",             "Client Listing",
    "Project Analysis Reports",   "Project Listing",
    "Project Budget to Actual",   "Miscellaneous Reports",
    "Activity Listing",           "Activity Totals",
    "Timekeeper Listing",         "Time Entry Worksheet",
    "Sales Tax Report",
};

// The node a catalogue opened without a report starts on.
inline constexpr int kFirstReportNode = 1;

bool IsGroupNode(int index);

// The nodes' texts with the company's words in place of the default ones.
std::vector<std::string> ReportNodeTexts(const Terminology& terms);

// The longest report name the run carries.
inline constexpr std::size_t kMaxReportNameLength = 50;

}  // namespace company::reports

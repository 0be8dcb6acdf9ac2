#pragma once
// A recorded report as an RTF document: each line of text a paragraph with tab stops at the
// texts' anchors (left, centre or right as they were placed), spaced down to its place on
// the page; horizontal rules and the top and bottom lines and shade of tab boxes become
// paragraph borders and shading across the line. Vertical lines have no place in running
// RTF and are left out. Pictures become paragraphs of their own at their place.
#include <filesystem>
#include <functional>
#include <string>

#include "report/display_list.h"

namespace report {

std::string ExportRtf(const Document& document);
// The same from pages read one at a time (from a report file); `pageAt` is 1-based.
std::string ExportRtf(const PageSetup& setup, int pageCount, const std::function<Page(int)>& pageAt);
// Writes it through a replacing file; throws std::runtime_error on failure.
void WriteRtfFile(const std::filesystem::path& path, const Document& document);
void WriteRtfFile(const std::filesystem::path& path, const std::string& rtf);

}  // namespace report

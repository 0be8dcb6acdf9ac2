#pragma once
// A recorded report as an RTF document: each line of text a paragraph with tab stops at the
// texts' anchors (left, centre or right as they were placed), spaced down to its place on
// the page; horizontal rules and the top and bottom lines and shade of tab boxes become
// paragraph borders and shading across the line. Vertical lines have no place in running
// RTF and are left out. Pictures become paragraphs of their own at their place.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "report/display_list.h"

namespace report {

// The RTF of pages read one at a time (from a report file; `pageAt` is 1-based), handed to
// `write` in order. The body waits in a temporary file until the font and colour tables that
// head it are known, so no more than a page is held. Throws std::runtime_error when the
// temporary file fails.
void ExportRtf(const PageSetup& setup, int pageCount, const std::function<Page(int)>& pageAt,
               const std::function<void(std::string_view)>& write);
std::string ExportRtf(const Document& document);
// Writes it through a replacing file; throws std::runtime_error on failure.
void WriteRtfFile(const std::filesystem::path& path, const PageSetup& setup, int pageCount,
                  const std::function<Page(int)>& pageAt);
void WriteRtfFile(const std::filesystem::path& path, const Document& document);

}  // namespace report

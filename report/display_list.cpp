/*
 * Replaces every page-count token in a text with the page count, resuming each search past the
 * inserted number so its digits are never rescanned.
 */
#include "report/display_list.h"

namespace report {

std::string ResolveText(const std::string& text, int pageCount) {
  std::string result = text;
  const std::string token = kPageCountToken, count = std::to_string(pageCount);
  for (auto at = result.find(token); at != std::string::npos; at = result.find(token, at + count.size()))
    result.replace(at, token.size(), count);
  return result;
}

}  // namespace report

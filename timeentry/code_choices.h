#pragma once
// The items of a mapped drop-down from one of the company's code lists: the text shown, the
// code stored.
#include <string>
#include <vector>

#include "company/slip_rules.h"
#include "ui/db_choice.h"
#include "ui/table_text.h"

namespace timeentry {

inline std::vector<ui::ChoiceItem> CodeChoices(const std::vector<company::CodeItem>& items) {
  std::vector<ui::ChoiceItem> out;
  for (const company::CodeItem& item : items) out.push_back({ui::fromTable(item.text), std::to_string(item.code)});
  return out;
}

}  // namespace timeentry

/*
 * Sets up combo boxes as editable lookups on the client table, one at a time or as a
 * first-and-last range on the number index.
 */
#include "billing/client_range.h"

#include <QCompleter>

#include "company/catalogue.h"
#include "ui/table_text.h"

namespace billing {

// With no insert policy, a typed ID never becomes a list entry; completion starts case-sensitive.
void SetUpClientLookup(const company::Session& session, qn::TQnTable& clients, ui::DbLookupCombo& box) {
  box.setEditable(true);
  box.setInsertPolicy(QComboBox::NoInsert);
  box.completer()->setCaseSensitivity(Qt::CaseSensitive);
  box.setList(&clients, "NUMBER", {{"NUMBER", "ID", 110}, {"NAME", "Name", 240}});
  box.setToolTip(ui::fromTable(session.Terms.TermClient + " Lookup"));
}

bool SetUpClientRange(const company::Session& session, qn::TQnTable& clients, ui::DbLookupCombo& first,
                      ui::DbLookupCombo& last) {
  if (!company::OpenClientTable(session, clients)) return false;
  clients.SetIndexName("NUMBER");
  SetUpClientLookup(session, clients, first);
  SetUpClientLookup(session, clients, last);
  const int count = first.count();
  // On an empty table the count is 0, so both boxes get index -1 and show no client.
  first.setCurrentIndex(count > 0 ? 0 : -1);
  last.setCurrentIndex(count - 1);
  return true;
}

}  // namespace billing

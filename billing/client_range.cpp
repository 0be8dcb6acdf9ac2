#include "billing/client_range.h"

#include <QCompleter>

#include "company/catalogue.h"
#include "ui/table_text.h"

namespace billing {

bool SetUpClientRange(const company::Session& session, qn::TQnTable& clients, ui::DbLookupCombo& first,
                      ui::DbLookupCombo& last) {
  if (!company::OpenClientTable(session, clients)) return false;
  clients.SetIndexName("NUMBER");
  const QString lookup = ui::fromTable(session.Terms.TermClient + " Lookup");
  for (ui::DbLookupCombo* box : {&first, &last}) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->completer()->setCaseSensitivity(Qt::CaseSensitive);
    box->setList(&clients, "NUMBER", {{"NUMBER", "ID", 110}, {"NAME", "Name", 240}});
    box->setToolTip(lookup);
  }
  const int count = first.count();
  first.setCurrentIndex(count > 0 ? 0 : -1);
  last.setCurrentIndex(count - 1);
  return true;
}

}  // namespace billing

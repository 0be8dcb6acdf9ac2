#pragma once
// Client boxes: lookups on the Client table in ID order, listing ID and Name, in which any ID
// may still be typed (a range compares the text as it stands; a single client is looked up).
#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "ui/db_lookup_combo.h"

namespace billing {

// `box` as a lookup on `clients`, open in ID order: any ID may be typed, the list shows ID and
// Name.
void SetUpClientLookup(const company::Session& session, qn::TQnTable& clients, ui::DbLookupCombo& box);

// Opens `clients` (the lists' dataset) and shows the first client in `first` and the last in
// `last`; false when the table cannot be opened (its open has said why).
bool SetUpClientRange(const company::Session& session, qn::TQnTable& clients, ui::DbLookupCombo& first,
                      ui::DbLookupCombo& last);

}  // namespace billing

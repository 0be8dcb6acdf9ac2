/*
 * Builds the form-letter data module by running ClientDataModule in Letters mode.
 */
#include "billing/client_forms_data.h"

namespace billing {

TDMClientForms::TDMClientForms(const company::Session& session, data::TDateTime today)
    : ClientDataModule(session, company::billing::ClientRun::Letters, today) {}

}  // namespace billing

#pragma once
// TDMClientForms: the data module of form letters (see statement_data.h): the company block
// and the clients with their address lines and open and past-due balance.
#include "billing/statement_data.h"

namespace billing {

class TDMClientForms : public ClientDataModule {
 public:
  explicit TDMClientForms(const company::Session& session, data::TDateTime today);
};

}  // namespace billing

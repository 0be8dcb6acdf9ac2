#pragma once
// The forms the program ships into the installed folder: the six system invoice forms and
// the three statement forms in "Forms", and the form letters in "Letters". Laid out in code,
// written at build time as form files.
//
// Invoice forms read the connections Company, Invoice and Detail and the parameters
// ProjectReference, DCurrDate, BeginningDate and EndingDate; statement forms Company, Client
// (one statement each) and Invoice (its open invoices) and DCurrDate; letters Company and
// Client and DCurrDate. Field names are the data modules' form names (InvoiceTotal, DueDate,
// AgingColumn1, CustomerAddressLine1, ...).
#include <filesystem>
#include <string>
#include <vector>

#include "report/forms/form.h"

namespace report::forms {

struct ShippedForm {
  std::string path;  // relative to the installed folder: "Forms/….inv", "Letters/….ltr"
  Form form;
};

std::vector<ShippedForm> ShippedForms();

// Writes every shipped form below `installedFolder`, replacing old copies.
void WriteShippedForms(const std::filesystem::path& installedFolder);

}  // namespace report::forms

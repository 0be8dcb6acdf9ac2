#pragma once
// "ReprintInvoice": the archived invoice the session's ReprintInvoiceNumber names, printed
// again through the invoice form last chosen in "Print Invoices" ([Invoices]
// SelectedFormName) into the report viewer. The client window opens it by name.
#include <functional>
#include <string>

#include "company/session.h"

class QWidget;

namespace report::forms {
class FormRunner;
}
namespace ui {
class WindowHost;
}

namespace billing {

// Copies the archived invoice into the user's reprint tables, fills the form from them and
// hands the runner to `run`; the tables are deleted afterwards. Returns the text to warn
// with, empty on success.
std::string RunInvoiceReprint(const company::Session& session, long number,
                              const std::function<void(report::forms::FormRunner&)>& run);

// The report viewer on the reprinted invoice (it deletes its report file when it goes), or
// nullptr once the user was told why there is none.
QWidget* MakeInvoiceReprint(ui::WindowHost& host);

}  // namespace billing

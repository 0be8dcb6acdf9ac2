#pragma once
// The steps the main window runs through: login, rights check, opening and closing a
// company, and the message boxes.
#include "company/session.h"
#include "shell/shell_services.h"

namespace shell {

ShellServices ProgramServices(company::Session& session);

}  // namespace shell

#pragma once
// The program's own start of the engine and the steps the main window runs through: login,
// rights check, opening and closing a company, and the message boxes.
#include "company/session.h"
#include "shell/shell_services.h"

namespace shell {

// Starts the engine and every layer over it, as the program runs them.
void StartEngineLayers();

ShellServices ProgramServices(company::Session& session);

}  // namespace shell

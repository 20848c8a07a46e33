// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own start-up, as app/main.cpp, ending once the main window
// has been shown.
#include "app/startup.h"
#include "bench/exitonexpose.h"

int main(int argc, char* argv[])
{
    ExitOnFirstExposeApplication application(argc, argv, QStringLiteral("HoofdVenster"));
    return kv::runProgram(application);
}

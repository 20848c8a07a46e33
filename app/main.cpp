// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "app/startup.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Returns the exit status that runProgram reports when its event loop ends.
    return kv::runProgram(application);
}

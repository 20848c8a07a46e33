// SPDX-License-Identifier: GPL-3.0-or-later
// kwisvinder-setup: prepares a machine for Kwisvinder (database, account,
// word table, word list, stored configuration). The work is in kv_setup.

#include <iostream>

#include <QCoreApplication>

#include "setup/commandline.h"
#include "setup/commands.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    kv::setup::hidePasswordArguments(argc, argv);
    return kv::setup::runSetupTool(arguments, std::cout, std::cerr);
}

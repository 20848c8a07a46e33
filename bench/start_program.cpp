// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own start-up, as app/main.cpp, ending once the main window
// has been shown.
#include <QApplication>

#include "app/startup.h"
#include "bench/exitonexpose.h"
#include "platform/translations.h"
#include "resources/kvresources.h"
#include "resources/version.h"

int main(int argc, char* argv[])
{
    ExitOnFirstExposeApplication application(argc, argv, QStringLiteral("HoofdVenster"));
    QApplication::setApplicationName(QString::fromLatin1(kv::ApplicationTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(kv::FileVersion));
    QApplication::setWindowIcon(kv::programIcon());
    kv::installQtDutchTexts(application);
    kv::Kwisvinder windows(QApplication::arguments());
    return QApplication::exec();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "app/startup.h"
#include "platform/translations.h"
#include "resources/kvresources.h"
#include "resources/version.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kv::ApplicationTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(kv::FileVersion));
    QApplication::setWindowIcon(kv::programIcon());
    // Before any window exists, so every text Qt shows is Dutch from the start.
    kv::installQtDutchTexts(application);
    kv::Kwisvinder windows(QApplication::arguments());
    return QApplication::exec();
}

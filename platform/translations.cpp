// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace kv {

QString qtDutchTranslationsFile()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_nl.qm"));
}

bool installQtDutchTexts(QCoreApplication& application)
{
    // Owned by the application, so it lives exactly as long as the texts are asked for.
    auto* translator = new QTranslator(&application);
    if (!translator->load(qtDutchTranslationsFile()) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace kv

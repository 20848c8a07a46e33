// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <QApplication>

#include "app/hoofdvenster.h"
#include "engine/search.h"
#include "engine/wordquery.h"
#include "forms/addtodb.h"
#include "forms/foto.h"
#include "forms/info.h"
#include "forms/kvopties.h"
#include "forms/uitgebreidzoeken.h"
#include "platform/coredumps.h"
#include "platform/translations.h"
#include "platform/windowplacement.h"
#include "resources/kvresources.h"
#include "resources/version.h"

namespace kv {

Kwisvinder::Kwisvinder(const QStringList& arguments, Splash splash)
{
    // Before any window can read the stored password into memory.
    disableCoreDumps();
    HoofdVenster = std::make_unique<THoofdVenster>(arguments);
    HoofdVenster->show();
    if (splash == Splash::Shown) {
        StartFoto = std::make_unique<TStartFoto>();
        StartFoto->show();
    }
    AboutBox = std::make_unique<TAboutBox>();
    WordDatabase& database = HoofdVenster->database();
    optiesForm = std::make_unique<ToptiesForm>(database, *HoofdVenster);
    add2db = std::make_unique<Tadd2db>(database, *HoofdVenster, [this] { return HoofdVenster->OpenDatabase(); });
    // A word added is a word of the extended search too.
    database.setAlsoOnAdd(searchFormInsert);
    HoofdVenster->setWindows(optiesForm.get(), add2db.get(), AboutBox.get());
    HoofdVenster->setExtendedSearch([this]() -> QWidget* {
        if (!UitgebreidZoeken) {
            engine = std::make_unique<SearchEngine>(HoofdVenster->database());
            UitgebreidZoeken = std::make_unique<TUitgebreidZoeken>(*engine, WindowPlacement::frameOf(HoofdVenster.get()));
        }
        return UitgebreidZoeken.get();
    });
}

// The dialogs refer to the main window, so they go first.
Kwisvinder::~Kwisvinder()
{
    UitgebreidZoeken.reset();
    engine.reset();
    add2db.reset();
    optiesForm.reset();
    AboutBox.reset();
    StartFoto.reset();
    HoofdVenster.reset();
}

int runProgram(QApplication& application)
{
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(FileVersion));
    QApplication::setWindowIcon(programIcon());
    // Before any window exists, so every text Qt shows is Dutch from the start.
    installQtDutchTexts(application);
    Kwisvinder windows(QApplication::arguments());
    return QApplication::exec();
}

} // namespace kv

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/hoofdvenster.h"
#include "engine/search.h"
#include "engine/wordquery.h"
#include "forms/addtodb.h"
#include "forms/foto.h"
#include "forms/info.h"
#include "forms/kvopties.h"
#include "forms/uitgebreidzoeken.h"
#include "platform/coredumps.h"
#include "platform/windowplacement.h"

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

} // namespace kv

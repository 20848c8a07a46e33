// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/hoofdvenster.h"
#include "db/coredumps.h"
#include "forms/addtodb.h"
#include "forms/foto.h"
#include "forms/info.h"
#include "forms/kvopties.h"
#include "forms/uitgebreidzoeken.h"
#include "platform/windowplacement.h"

namespace kv {

Kwisvinder::Kwisvinder(const QStringList& arguments)
{
    // Before any window can read the stored password into memory.
    disableCoreDumps();
    HoofdVenster = std::make_unique<THoofdVenster>(arguments);
    HoofdVenster->show();
    StartFoto = std::make_unique<TStartFoto>();
    StartFoto->show();
    AboutBox = std::make_unique<TAboutBox>();
    optiesForm = std::make_unique<ToptiesForm>(HoofdVenster->database(), *HoofdVenster);
    add2db = std::make_unique<Tadd2db>(HoofdVenster->database(), *HoofdVenster);
    HoofdVenster->setWindows(optiesForm.get(), add2db.get(), AboutBox.get());
    HoofdVenster->setExtendedSearch([this]() -> QWidget* {
        if (!UitgebreidZoeken)
            UitgebreidZoeken =
                std::make_unique<TUitgebreidZoeken>(HoofdVenster->database(), WindowPlacement::frameOf(HoofdVenster.get()));
        return UitgebreidZoeken.get();
    });
}

// The dialogs refer to the main window, so they go first.
Kwisvinder::~Kwisvinder()
{
    UitgebreidZoeken.reset();
    add2db.reset();
    optiesForm.reset();
    AboutBox.reset();
    StartFoto.reset();
    HoofdVenster.reset();
}

} // namespace kv

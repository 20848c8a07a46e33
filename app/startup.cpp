#include "startup.h"

#include "addtodb.h"
#include "coredumps.h"
#include "foto.h"
#include "hoofdvenster.h"
#include "info.h"
#include "kvopties.h"
#include "uitgebreidzoeken.h"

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
            UitgebreidZoeken = std::make_unique<TUitgebreidZoeken>(HoofdVenster->database());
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

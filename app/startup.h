// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QStringList>

class QApplication;

namespace kv {

class THoofdVenster;
class TStartFoto;
class TAboutBox;
class ToptiesForm;
class Tadd2db;
class TUitgebreidZoeken;
class SearchEngine;

// The program's five windows, created once in a fixed order and kept until
// the end: the main window first (closing it ends the program), then the
// splash window, the about box, the options dialog and the add-word dialog;
// and what each of them is given. The tests' windows are made here too.
class Kwisvinder {
public:
    enum class Splash { Shown, LeftOut };

    explicit Kwisvinder(const QStringList& arguments, Splash splash = Splash::Shown);
    ~Kwisvinder();

    std::unique_ptr<THoofdVenster> HoofdVenster;
    std::unique_ptr<TStartFoto> StartFoto; // none when left out
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<ToptiesForm> optiesForm;
    std::unique_ptr<Tadd2db> add2db;
    // Made, with the window's engine, when first opened from the Extra menu.
    std::unique_ptr<SearchEngine> engine;
    std::unique_ptr<TUitgebreidZoeken> UitgebreidZoeken;
};

// The application title: the name on the task bar and the caption of message boxes.
inline constexpr const char* ApplicationTitle = "Kwisvinder";

// The program's run: names the application, gives it its icon and Qt's texts
// in Dutch, makes the windows and runs the event loop until the main window
// closes. Returns the exit status.
int runProgram(QApplication& application);

} // namespace kv

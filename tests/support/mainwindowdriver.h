// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "app/hoofdvenster.h"
#include "app/startup.h"
#include "forms/addtodb.h"
#include "forms/kvopties.h"

class QLineEdit;
class QListView;
class QPushButton;
class QTabBar;
class QWidget;

namespace kvtest {

// Drives a main window as a person does: the count, the letter boxes and
// "&Zoeken", and reads back the list of words found.
class MainWindowDriver {
public:
    explicit MainWindowDriver(kv::THoofdVenster& window);

    QLineEdit* count() const;
    QLineEdit* letter(int box) const; // 1..10
    QPushButton* searchButton() const;
    QListView* list() const;
    QTabBar* tabs() const;
    QWidget* inputPage() const; // "&Invoer"
    QWidget* outputPage() const; // "&Uitvoer"

    // Sets the count and the first letters.size() boxes (an empty string
    // empties a box, the others keep what they hold) and clicks "&Zoeken".
    void search(const QString& count, const QStringList& letters = {}) const;
    // Clicks "&Zoeken" again, the boxes as they are.
    void searchAgain() const;
    // The lines of the list, as shown.
    QStringList listed() const;
    // search(), then listed().
    QStringList found(const QString& count, const QStringList& letters = {}) const;

private:
    kv::THoofdVenster& window_;
};

namespace detail {
// Made before the driver that refers to it, destroyed after it.
struct ProgramHolder {
    explicit ProgramHolder(const QStringList& arguments)
        : program(arguments, kv::Kwisvinder::Splash::LeftOut)
    { }
    kv::Kwisvinder program;
};
} // namespace detail

// The program's windows as start-up makes and wires them, the splash window
// left out, and the main window shown.
class ProgramWindows : public detail::ProgramHolder, public MainWindowDriver {
public:
    explicit ProgramWindows(const QStringList& arguments = {});

    // Extra, Opties; picks configuration n (1..5) from the list as a person
    // does, with the keys, and presses "&OK". False when the dialog did not
    // open or close.
    bool chooseConfiguration(int n);

    kv::THoofdVenster& main;
    kv::ToptiesForm& options;
    kv::Tadd2db& add;
};

} // namespace kvtest

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "db/worddatabase.h"
#include "engine/search.h"
#include "forms/uitgebreidzoeken.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeView;

namespace kvtest {

// Drives "Uitgebreid zoeken" as a person does: its three fields, its two
// switches, the list and the result line.
class ExtendedSearchDriver {
public:
    explicit ExtendedSearchDriver(kv::TUitgebreidZoeken& window);

    QLineEdit* pattern() const; // "Patroon"
    QLineEdit* clue() const; // "Omschrijving"
    QLineEdit* letters() const; // "Letters"
    QCheckBox* ijOneBox() const; // "IJ als één vakje"
    QCheckBox* commonOnly() const; // "Alleen gangbare woorden"
    QTreeView* list() const;
    QLabel* result() const;

    // Column c of the list as shown: 0 the words, 1 their meanings.
    QStringList column(int c) const;
    QStringList words() const { return column(0); }

private:
    kv::TUitgebreidZoeken& window_;
};

namespace detail {
// Made before the driver that refers to it, destroyed after it.
struct ExtendedSearchHolder {
    ExtendedSearchHolder()
        : engine(database)
        , window(engine)
    { }
    kv::WordDatabase database;
    kv::SearchEngine engine;
    kv::TUitgebreidZoeken window;
};
} // namespace detail

// The window with a database and an engine of its own, as the Extra menu
// makes it, and shown.
class ExtendedSearchWindow : public detail::ExtendedSearchHolder, public ExtendedSearchDriver {
public:
    ExtendedSearchWindow();
};

} // namespace kvtest

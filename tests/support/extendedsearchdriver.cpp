// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/extendedsearchdriver.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include "tests/support/widgettest.h"

namespace kvtest {

// Looks up the extended-search window's widgets by object name through the child helper on every
// call, so each accessor reflects the window as it is now rather than a stored pointer; column()
// reads the list's model through the shared column helper. ExtendedSearchWindow gets its database,
// engine and window from the holder base, which is constructed first because it is declared first,
// then hands that window to the driver and shows it.
ExtendedSearchDriver::ExtendedSearchDriver(kv::TUitgebreidZoeken& window)
    : window_(window)
{ }

QLineEdit* ExtendedSearchDriver::pattern() const
{
    return child<QLineEdit>(window_, QStringLiteral("Patroon"));
}

QLineEdit* ExtendedSearchDriver::clue() const
{
    return child<QLineEdit>(window_, QStringLiteral("Omschrijving"));
}

QLineEdit* ExtendedSearchDriver::letters() const
{
    return child<QLineEdit>(window_, QStringLiteral("Letters"));
}

QCheckBox* ExtendedSearchDriver::ijOneBox() const
{
    return child<QCheckBox>(window_, QStringLiteral("IJEenVakje"));
}

QCheckBox* ExtendedSearchDriver::commonOnly() const
{
    return child<QCheckBox>(window_, QStringLiteral("AlleenGangbaar"));
}

QTreeView* ExtendedSearchDriver::list() const
{
    return child<QTreeView>(window_, QStringLiteral("Resultaten"));
}

QLabel* ExtendedSearchDriver::result() const
{
    return child<QLabel>(window_, QStringLiteral("Uitkomst"));
}

QStringList ExtendedSearchDriver::column(int c) const
{
    return kvtest::column(list()->model(), c);
}

ExtendedSearchWindow::ExtendedSearchWindow()
    : ExtendedSearchDriver(window)
{
    window.show();
}

} // namespace kvtest

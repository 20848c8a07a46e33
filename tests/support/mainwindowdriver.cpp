// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/mainwindowdriver.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "tests/support/widgettest.h"

namespace kvtest {

MainWindowDriver::MainWindowDriver(kv::THoofdVenster& window)
    : window_(window)
{ }

QLineEdit* MainWindowDriver::count() const
{
    return child<QLineEdit>(window_, QStringLiteral("AantalLetters"));
}

QLineEdit* MainWindowDriver::letter(int box) const
{
    return child<QLineEdit>(window_, QStringLiteral("Letter%1").arg(box));
}

QPushButton* MainWindowDriver::searchButton() const
{
    return child<QPushButton>(window_, QStringLiteral("ZoekKnop"));
}

QListView* MainWindowDriver::list() const
{
    return child<QListView>(window_, QStringLiteral("Gevonden"));
}

QTabBar* MainWindowDriver::tabs() const
{
    return child<QTabBar>(window_, QStringLiteral("tabBar"));
}

QWidget* MainWindowDriver::inputPage() const
{
    return child(window_, QStringLiteral("GroupBox1"));
}

QWidget* MainWindowDriver::outputPage() const
{
    return child(window_, QStringLiteral("GroupBox2"));
}

void MainWindowDriver::search(const QString& count, const QStringList& letters) const
{
    this->count()->setText(count);
    for (int i = 0; i < letters.size(); ++i)
        letter(i + 1)->setText(letters.at(i));
    searchAgain();
}

void MainWindowDriver::searchAgain() const
{
    QTest::mouseClick(searchButton(), Qt::LeftButton);
}

QStringList MainWindowDriver::listed() const
{
    QAbstractItemModel* model = list()->model();
    QStringList words;
    for (int row = 0; row < model->rowCount(); ++row)
        words << model->index(row, 0).data().toString();
    return words;
}

QStringList MainWindowDriver::found(const QString& count, const QStringList& letters) const
{
    search(count, letters);
    return listed();
}

ProgramWindows::ProgramWindows(const QStringList& arguments)
    : ProgramHolder(arguments)
    , MainWindowDriver(*program.HoofdVenster)
    , main(*program.HoofdVenster)
    , options(*program.optiesForm)
    , add(*program.add2db)
{ }

} // namespace kvtest

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/mainwindowdriver.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "tests/support/widgettest.h"

namespace kvtest {

// Drives the main window through its widgets, looked up by object name on each call. search()
// fills the count and the first letter boxes, then clicks the search button with QTest so the
// window's own click handling runs; listed() then reads column 0 of the list's model row by row.
// ProgramWindows builds the program in the holder base before the driver and its references bind
// to the windows that program made; chooseConfiguration() works the options dialog with
// keystrokes.
MainWindowDriver::MainWindowDriver(kv::THoofdVenster& window)
    : window_(window)
{ }

QLineEdit* MainWindowDriver::count() const
{
    return child<QLineEdit>(window_, QStringLiteral("AantalLetters"));
}

QLineEdit* MainWindowDriver::letter(int box) const
{
    // The box number is used as given, so letter(3) finds the widget named Letter3.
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
    // letters[0] goes to box 1, so {"a", "", "c"} fills boxes 1 and 3 and empties box 2.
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

// Opens the dialog through the window's Opties1Click handler, opens the combo's popup and presses
// Home and then Down n - 1 times, so n = 3 selects index 2. Success needs both that index and the
// dialog hidden after OK.
bool ProgramWindows::chooseConfiguration(int n)
{
    main.Opties1Click();
    if (!options.isVisible() || !activate(&options))
        return false;
    auto* combo = child<QComboBox>(options, QStringLiteral("configComboBox"));
    combo->setFocus(Qt::OtherFocusReason);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 1; i < n; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::mouseClick(child<QPushButton>(options, QStringLiteral("okButton")), Qt::LeftButton);
    return combo->currentIndex() == n - 1 && !options.isVisible();
}

} // namespace kvtest

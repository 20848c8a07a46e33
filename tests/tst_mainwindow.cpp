// SPDX-License-Identifier: GPL-3.0-or-later
// The main window without a server: its start state, pages, menus,
// accelerators, and the letter count and letter boxes.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "app/hoofdvenster.h"
#include "app/updown.h"
#include "platform/messagebox.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/widgettest.h"

using namespace kv;
using kvtest::child;
using kvtest::ProgramWindows;

// Every slot builds its own ProgramWindows or main window, so no widget state carries over from
// one test to the next. Widgets are reached by object name through child, and all input goes
// through QtTest's simulated mouse and key events.
class TestMainWindow : public QObject {
    Q_OBJECT

    static QLineEdit* letter(QWidget& w, int i) { return child<QLineEdit>(w, QStringLiteral("Letter%1").arg(i)); }
    // Letter box i is paired with the label Tel i, and visibleBoxes reads both names for i from 1
    // to 10.
    static QLabel* tel(QWidget& w, int i) { return child<QLabel>(w, QStringLiteral("Tel%1").arg(i)); }
    // Returns the highest numbered box that would be visible once the window is shown; with boxes
    // 1 to 4 shown it returns 4. isVisibleTo gives the answer even before the window is on screen.
    // The test stops outright if a box and its label disagree, because the count assumes the two
    // are shown or hidden together.
    static int visibleBoxes(QWidget& w)
    {
        int n = 0;
        for (int i = 1; i <= 10; ++i) {
            const bool shown = letter(w, i)->isVisibleTo(&w);
            if (shown != tel(w, i)->isVisibleTo(&w))
                qFatal("box %d and its label disagree", i);
            // A later visible box overwrites n, so the result is the highest number shown, not how
            // many boxes are shown. The two agree only while the visible boxes run unbroken from
            // 1.
            if (shown)
                n = i;
        }
        return n;
    }

private slots:
    void startState()
    {
        // The list holds only the program name, as in the no-argument row of the Extra menu test,
        // so maintenance is off.
        ProgramWindows w({QStringLiteral("kwisvinder")});
        // Waiting until the window is exposed lets the visibility and focus checks below see the
        // window as it is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&w.main));
        QCOMPARE(w.main.windowTitle(), QStringLiteral("Kwisvinder"));
        auto* tabs = w.tabs();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("&Invoer"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("&Uitvoer"));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), tabs);
        QVERIFY(w.inputPage()->isVisible());
        QVERIFY(!w.outputPage()->isVisible());
        QCOMPARE(child<QGroupBox>(w.main, QStringLiteral("GroupBox1"))->title(), QStringLiteral(" Te zoeken woord "));
        auto* count = w.count();
        // The text shown and letterCount must both be 2, and visibleBoxes confirms that two boxes
        // are shown to match.
        QCOMPARE(count->text(), QStringLiteral("2"));
        QVERIFY(count->font().bold());
        QCOMPARE(count->toolTip(), QStringLiteral("Geef hier het aantal gewenste letters aan."));
        QCOMPARE(visibleBoxes(w.main), 2);
        QCOMPARE(w.main.letterCount(), 2);
        // The ampersand in "1&0" makes 0 the mnemonic of the tenth label, so Alt+0 reaches box 10,
        // as Alt+2 reaches box 2 in the accelerators test.
        QCOMPARE(tel(w.main, 10)->text(), QStringLiteral("1&0"));
        QCOMPARE(w.searchButton()->text(), QStringLiteral("&Zoeken"));
        QVERIFY(!w.searchButton()->isDefault());
        // Boxes sit 32 pixels apart starting at x = 8, so box 5 is at 8 + 32 × 4 = 136 and y 80,
        // and is 25 by 21 pixels.
        QCOMPARE(w.letter(5)->geometry(), QRect(8 + 32 * 4, 80, 25, 21));
    }

    void tabsToggleThePages()
    {
        ProgramWindows w;
        auto* tabs = w.tabs();
        auto* input = w.inputPage();
        auto* output = w.outputPage();
        // Clicking the tab that is already current leaves the output page showing. A tab click
        // selects its own page; it does not flip between the two.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QVERIFY(!input->isVisible() && output->isVisible());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QVERIFY(!input->isVisible() && output->isVisible());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QVERIFY(input->isVisible() && !output->isVisible());
    }

    void extraMenuShowsOptionsAlone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("maintenance");
        // Only the exact second argument "bever" turns maintenance on. A capital letter, a suffix,
        // or the word in third place all leave it off.
        QTest::newRow("no argument") << QStringList{QStringLiteral("kv")} << false;
        QTest::newRow("Bever") << QStringList{QStringLiteral("kv"), QStringLiteral("Bever")} << false;
        QTest::newRow("bever2") << QStringList{QStringLiteral("kv"), QStringLiteral("bever2")} << false;
        QTest::newRow("second argument") << QStringList{QStringLiteral("kv"), QStringLiteral("x"), QStringLiteral("bever")}
                                         << false;
        QTest::newRow("bever") << QStringList{QStringLiteral("kv"), QStringLiteral("bever")} << true;
    }
    void extraMenuShowsOptionsAlone()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, maintenance);
        ProgramWindows w(arguments);
        auto* extra = child<QMenu>(w.main, QStringLiteral("Extra1"));
        auto* add = w.main.findChild<QAction*>(QStringLiteral("Toevoegenindatabase1"));
        auto* separator = w.main.findChild<QAction*>(QStringLiteral("N2"));
        auto* options = w.main.findChild<QAction*>(QStringLiteral("Opties1"));
        // The add action reports hidden before the menu opens, even in the maintenance row. Its
        // visibility is settled when the menu pops up, so it is compared only after that.
        QVERIFY(!add->isVisible());
        extra->popup(w.main.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(extra));
        QCOMPARE(add->isVisible(), maintenance);
        // Opties has room in the menu in every row. An empty action geometry means the entry is
        // not drawn.
        QVERIFY(!extra->actionGeometry(options).isEmpty());
        // Without the add entry the separator would come first, and is not drawn.
        QCOMPARE(extra->actionGeometry(separator).isEmpty(), !maintenance);
        QCOMPARE(extra->actionGeometry(add).isEmpty(), !maintenance);
        extra->close();
    }

    void accelerators()
    {
        ProgramWindows w;
        // The window is activated first, so the Alt mnemonics below are matched in this window.
        QVERIFY(kvtest::activate(&w.main));
        QTest::keyClick(&w.main, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), w.count());
        QTest::keyClick(&w.main, Qt::Key_2, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), w.letter(2));
        QTest::keyClick(&w.main, Qt::Key_U, Qt::AltModifier);
        QVERIFY(w.outputPage()->isVisible());
        QTest::keyClick(&w.main, Qt::Key_I, Qt::AltModifier);
        QVERIFY(w.inputPage()->isVisible());
    }

    // The lenient reading of the count, then clamping into 2..10.
    void countIsClamped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<QString>("shown");
        // Worked cases. "15" is held at 10 and rewritten as "10". Empty, "1", "-3" and "abc" all
        // fall to 2 and are rewritten as "2". "7x" is read as 7 and "$A" as hex 10; since both lie
        // in range, their typed text is left as it is.
        QTest::newRow("4") << "4" << 4 << "4";
        QTest::newRow("15") << "15" << 10 << "10";
        QTest::newRow("deleted") << "" << 2 << "2";
        QTest::newRow("1") << "1" << 2 << "2";
        QTest::newRow("-3") << "-3" << 2 << "2";
        QTest::newRow("7x keeps its text") << "7x" << 7 << "7x";
        QTest::newRow("hex") << "$A" << 10 << "$A";
        QTest::newRow("abc") << "abc" << 2 << "2";
    }
    void countIsClamped()
    {
        QFETCH(QString, text);
        QFETCH(int, boxes);
        QFETCH(QString, shown);
        ProgramWindows w;
        auto* count = w.count();
        // Focus plus a full selection make the insert below replace the whole text, so each row's
        // text is the only input the count sees.
        count->setFocus();
        count->selectAll();
        // Typed text is clamped after every key; the table replaces the text
        // in one change, as a paste does.
        if (text.isEmpty())
            QTest::keyClick(count, Qt::Key_Delete);
        else
            count->insert(text);
        QCOMPARE(count->text(), shown);
        QCOMPARE(visibleBoxes(w.main), boxes);
        QCOMPARE(w.main.letterCount(), boxes);
    }

    void typedCountIsClampedAtEveryKey()
    {
        ProgramWindows w;
        auto* count = w.count();
        count->setFocus();
        count->selectAll();
        // "1" alone is below the range and becomes "2" at once, so the "5"
        // that follows makes "25", held at 10.
        QTest::keyClicks(count, QStringLiteral("1"));
        QCOMPARE(count->text(), QStringLiteral("2"));
        QCOMPARE(visibleBoxes(w.main), 2);
        QTest::keyClicks(count, QStringLiteral("5"));
        QCOMPARE(count->text(), QStringLiteral("10"));
        // The boxes follow the clamped value, so 25 held at 10 shows all ten boxes.
        QCOMPARE(visibleBoxes(w.main), 10);
    }

    void arrowsStayInRange()
    {
        ProgramWindows w;
        auto* count = w.count();
        auto* arrows = child<UpDown>(w.main, QStringLiteral("UpDown1"));
        QSignalSpy clicks(arrows, &UpDown::clicked);
        QSignalSpy edits(count, &QLineEdit::textChanged);
        // press steps the control directly. At the minimum of 2 it changes nothing and emits no
        // clicked signal.
        arrows->press(UpDown::Button::Down);
        QCOMPARE(count->text(), QStringLiteral("2"));
        QCOMPARE(clicks.count(), 0);
        // Twelve clicks from 2 can move only 8 steps before reaching 10. So clicked and
        // textChanged each fire 8 times, and the last four clicks do nothing.
        for (int i = 0; i < 12; ++i)
            QTest::mouseClick(child(*arrows, QStringLiteral("up")), Qt::LeftButton);
        QCOMPARE(count->text(), QStringLiteral("10"));
        QCOMPARE(visibleBoxes(w.main), 10);
        QCOMPARE(clicks.count(), 8);
        QCOMPARE(edits.count(), 8);
        // Typing does not move the arrows' position: one step down from 10 is 9.
        count->setText(QStringLiteral("4"));
        arrows->press(UpDown::Button::Down);
        QCOMPARE(count->text(), QStringLiteral("9"));
    }

    void focusAdvancesAsLettersAreTyped()
    {
        ProgramWindows w;
        QVERIFY(kvtest::activate(&w.main));
        w.count()->setText(QStringLiteral("4"));
        w.letter(1)->setFocus(Qt::MouseFocusReason);
        const QString word = QStringLiteral("kaës");
        // Each character typed into the focused box sends the focus to the next box. With the
        // count at 4, the fourth letter leaves the focus on box 4, as checked below.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(QApplication::focusWidget(), w.letter(i + 1));
            kvtest::type(QApplication::focusWidget(), word.mid(i, 1));
        }
        QCOMPARE(QApplication::focusWidget(), w.letter(4));
        // The lower-case ë typed into box 3 is stored as the capital Ë.
        QCOMPARE(w.letter(3)->text(), QStringLiteral("Ë"));

        // Delete in box 1 also moves on, and entering box 2 that way selects its letter.
        w.letter(1)->setFocus(Qt::MouseFocusReason);
        w.letter(1)->selectAll();
        QTest::keyClick(w.letter(1), Qt::Key_Delete);
        QCOMPARE(QApplication::focusWidget(), w.letter(2));
        QTest::keyClicks(w.letter(2), QStringLiteral("o"));
        QCOMPARE(w.letter(2)->text(), QStringLiteral("O"));

        // At count 10, a letter in box 10 moves on to the search button.
        w.count()->setText(QStringLiteral("10"));
        w.letter(10)->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w.letter(10), QStringLiteral("s"));
        QCOMPARE(QApplication::focusWidget(), w.searchButton());
    }

    // The window is placed by its frame on the screen it starts on; a window
    // moved by code before it is shown stays where it was put.
    void centredOnItsScreen()
    {
        THoofdVenster w({});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The offset between the frame's centre and the centre of the screen's available area may
        // total one pixel across x and y, which allows for halving an odd size.
        const QPoint off = w.frameGeometry().center() - w.screen()->availableGeometry().center();
        QVERIFY2(off.manhattanLength() <= 1, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));

        THoofdVenster moved({});
        // The window is moved before show, so the centring checked above must not apply to it.
        moved.move(20, 30);
        moved.show();
        QVERIFY(QTest::qWaitForWindowExposed(&moved));
        QCOMPARE(moved.pos(), QPoint(20, 30));
    }

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages wherever the focus is, as a
    // click on the other tab does.
    void ctrlTabTurnsThePages()
    {
        ProgramWindows w;
        QVERIFY(kvtest::activate(&w.main));
        auto* tabs = w.tabs();
        auto* input = w.inputPage();
        auto* output = w.outputPage();

        w.letter(1)->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w.letter(1), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(!input->isVisible() && output->isVisible());

        // Gevonden is on the output page, so Ctrl+Shift+Tab is tried from a widget on the second
        // page.
        auto* list = child(w.main, QStringLiteral("Gevonden"));
        list->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(list, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(input->isVisible() && !output->isVisible());

        // From the tab strip itself too, and round past the last tab.
        tabs->setFocus(Qt::MouseFocusReason);
        // From index 0, two Ctrl+Tab presses go to index 1 and then wrap round to 0.
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(input->isVisible() && !output->isVisible());
    }

    // After the tenth letter the focus is on Zoeken, and Enter searches; Enter
    // in a box does not, as Zoeken is not a default button.
    void enterPressesTheFocusedSearchButton()
    {
        kvtest::MessageRecorder messages;
        ProgramWindows w;
        QVERIFY(kvtest::activate(&w.main));
        auto* zoek = w.searchButton();
        QSignalSpy clicks(zoek, &QPushButton::clicked);
        w.count()->setText(QStringLiteral("10"));
        w.letter(1)->setFocus(Qt::MouseFocusReason);
        // Neither Return nor keypad Enter in a letter box clicks Zoeken.
        QTest::keyClick(w.letter(1), Qt::Key_Return);
        QTest::keyClick(w.letter(1), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicks.count(), 0);

        // Each "a" goes into whichever box has the focus, and the focus moves on after each
        // letter. Ten letters therefore fill boxes 1 to 10 and leave the focus on Zoeken.
        for (int i = 1; i <= 10; ++i)
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a"));
        QCOMPARE(QApplication::focusWidget(), zoek);
        QTest::keyClick(zoek, Qt::Key_Return);
        QCOMPARE(clicks.count(), 1);
        // The click made by Return ends with the output page showing.
        QVERIFY(w.outputPage()->isVisible());
    }

    void hiddenBoxesKeepTheirLetters()
    {
        ProgramWindows w;
        auto* count = w.count();
        count->setText(QStringLiteral("6"));
        for (int i = 4; i <= 6; ++i)
            w.letter(i)->setText(QStringLiteral("Q"));
        // Lowering the count to 3 hides boxes 4 to 6 without clearing them, so raising it back
        // shows the Q each box held.
        count->setText(QStringLiteral("3"));
        QCOMPARE(visibleBoxes(w.main), 3);
        count->setText(QStringLiteral("6"));
        QCOMPARE(visibleBoxes(w.main), 6);
        for (int i = 4; i <= 6; ++i)
            QCOMPARE(w.letter(i)->text(), QStringLiteral("Q"));
    }
};

// QTEST_MAIN creates the application object and runs the private slots. Each _data slot feeds its
// rows to the test of the same name.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

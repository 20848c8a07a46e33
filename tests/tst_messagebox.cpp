// SPDX-License-Identifier: GPL-3.0-or-later
// The program's two message windows: the real boxes, closed by the test,
// and the error box's full-stop rule.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "platform/messagebox.h"
#include "tests/support/widgettest.h"

using namespace kv;

// The box tests call answerWith before the call that shows a box, so the queued check runs inside
// that box's modal loop, records what it sees and closes it. fullStopRule checks the text rule
// alone, with no window.
class TestMessageBox : public QObject {
    Q_OBJECT

    struct Seen {
        // answerWith's lambda fills these fields. If no QMessageBox is the active modal widget
        // they keep their defaults (empty, NoIcon, false), so the test fails on its comparisons
        // instead of waiting on a box.
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        bool modal = false;
        // True only when the key click by itself hid the box.
        bool closedByKey = false;
    };

    // Looks at the box once it is up, then closes it with the given key.
    static void answerWith(Qt::Key key, Seen& seen)
    {
        // A zero-delay single shot runs at the next event-loop turn, which is inside the blocking
        // box call. That is why answerWith must come before that call. seen is captured by
        // reference and outlives it, since the call blocks until the box closes.
        QTimer::singleShot(0, [key, &seen] {
            // qobject_cast gives null when the modal widget is not a QMessageBox, and then nothing
            // is recorded.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.caption = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.modal = box->isModal();
            // Button texts are kept in the box's own order, so a test can compare the exact list,
            // such as {"OK"}.
            for (QAbstractButton* b : box->buttons())
                seen.buttons << b->text();
            // keyClick sends press and release at once, so isVisible read on the next line already
            // shows whether the key closed the box.
            QTest::keyClick(box, key);
            seen.closedByKey = !box->isVisible();
            // A key that did not close the box fails the test rather than hanging it.
            if (!seen.closedByKey)
                box->done(0);
        });
    }

private slots:
    // The caption comparisons below expect this application name as the box's window title, so it
    // is set before any box is shown.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Kwisvinder")); }

    void informationBoxIsClosedByEnterOrEscape_data()
    {
        // The key is stored as an int and turned back into Qt::Key when the test passes it to
        // answerWith.
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void informationBoxIsClosedByEnterOrEscape()
    {
        QFETCH(int, key);
        Seen seen;
        answerWith(Qt::Key(key), seen);
        // This blocks until the box closes, and by then the queued lambda has filled seen.
        MessageBox::information(QStringLiteral("Kan de mySQL server niet vinden!"));
        QCOMPARE(seen.caption, QStringLiteral("Kwisvinder"));
        QCOMPARE(seen.text, QStringLiteral("Kan de mySQL server niet vinden!"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(seen.modal);
        QVERIFY(seen.closedByKey);
    }

    void errorBoxHasAStopIcon()
    {
        Seen seen;
        answerWith(Qt::Key_Return, seen);
        // The message ends in 'e', which sorts after '.', so the box shows it with a full stop
        // appended, as the "word" row of fullStopRule expects.
        reportError(std::runtime_error("'7x' is not a valid integer value"));
        QCOMPARE(seen.caption, QStringLiteral("Kwisvinder"));
        QCOMPARE(seen.text, QStringLiteral("'7x' is not a valid integer value."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    }

    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Failed to set data for 'Host'"
                                << "Failed to set data for 'Host'";
        QTest::newRow("word") << "Invalid data type"
                              << "Invalid data type.";
        QTest::newRow("digit") << "regel 7"
                               << "regel 7.";
        QTest::newRow("full stop") << "klaar."
                                   << "klaar.";
        QTest::newRow("exclamation") << "Fout!"
                                     << "Fout!";
        QTest::newRow("closing bracket") << "(regel 7)"
                                         << "(regel 7)";
        // '/' sorts just after '.', so it gets the full stop. '!', ')' and a quote sort before '.'
        // and, like '.' itself, are left alone.
        QTest::newRow("slash sorts after") << "a/"
                                           << "a/.";
        // With no last character to test, an empty text stays empty.
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(MessageBox::errorText(message), shown);
    }

    // A handler wired as the windows wire theirs, whose second step fails on
    // the first click: the steps after it are left undone, the error shows
    // once in the error box, the click still reaches its other receivers, and
    // the next click runs the whole handler.
    void guardedHandlerStopsAtTheErrorAndReportsIt()
    {
        // The checks below read what the guarded handler reported through messages' texts() and
        // shown list.
        kvtest::MessageRecorder messages;
        QPushButton button;
        QStringList steps;
        // Captured by reference, so setting it to false before the second click lets write
        // succeed.
        bool failing = true;
        const auto write = [&](const char* name) {
            if (failing)
                throw std::runtime_error(std::string("Failed to set data for '") + name + "'");
            steps << QString::fromLatin1(name);
        };
        // On the first click write throws after "begin", so "end" is never appended to steps.
        connectGuarded(&button, &QPushButton::clicked, &button, [&] {
            steps << QStringLiteral("begin");
            write("Configuratie");
            steps << QStringLiteral("end");
        });
        QStringList others;
        // This lambda is connected after the guarded slot, so it runs after it. Its entry proves
        // the exception did not escape into the signal emission.
        QObject::connect(&button, &QPushButton::clicked, &button, [&] { others << QStringLiteral("clicked"); });

        button.click();
        QCOMPARE(steps, QStringList{QStringLiteral("begin")});
        // The text is unchanged: it ends in a quote, which sorts before '.', so errorText adds no
        // full stop.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Failed to set data for 'Configuratie'")});
        QCOMPARE(messages.shown.at(0).kind, MessageBox::Kind::Error);
        QCOMPARE(others, QStringList{QStringLiteral("clicked")});

        failing = false;
        // The second click is queued, and QTRY_COMPARE spins the event loop until the other
        // receiver has counted two clicks.
        QTimer::singleShot(0, &button, &QPushButton::click);
        QTRY_COMPARE(others.size(), 2);
        QCOMPARE(steps,
                 (QStringList{QStringLiteral("begin"), QStringLiteral("begin"), QStringLiteral("Configuratie"),
                              QStringLiteral("end")}));
        // Still one box, because the second, successful run reported nothing.
        QCOMPARE(messages.shown.size(), 1);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"

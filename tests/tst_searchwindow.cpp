// SPDX-License-Identifier: GPL-3.0-or-later
// "Uitgebreid zoeken" as a window a user works with beside the main window:
// where it opens, what a screen reader is told, what it keeps between starts
// and says when it cannot, how it takes text that cannot be a word, and how
// long meanings and the commonness bar read. On a private server.
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include "engine/schema.h"
#include "forms/uitgebreidzoeken.h"
#include "platform/messagebox.h"
#include "platform/windowplacement.h"
#include "setup/commonness.h"
#include "tests/support/extendedsearchdriver.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/privateserver.h"
#include "tests/support/widgettest.h"

using namespace kv;

namespace {

const char* const Lexicon = "300 krant N():300\n"
                            "120 klaar ADJ():120\n";

// The hive as its bytes, to see what was kept.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // An unreadable hive gives an empty array, so the contains checks in keptBetweenStarts fail
    // with the empty text shown instead of stopping the run.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every test runs against the one PrivateServer started in initTestCase, while init gives each
// test a freshly written hive, so no switch or file mode carries from one test to the next.
class TestSearchWindow : public QObject {
    Q_OBJECT

    PrivateServer server;
    QTemporaryDir home;
    // The same path is put in KWISVINDER_REGISTRY, so every window made by these tests reads and
    // keeps its settings in this temporary file.
    QString hive;

    void writeHive()
    {
        // readOnlyHiveSaidOnce leaves the file with only owner read, so write permission is given
        // back before the file is removed and written again.
        QFile::setPermissions(hive, QFile::ReadOwner | QFile::WriteOwner);
        // Removed first so that no key a previous test stored, such as AlleenGangbaar, is still in
        // the hive the next test starts with.
        QFile::remove(hive);
        // One connection, to localhost as puzzelaar, the account initTestCase creates, so each
        // window connects to the private server.
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Hier"), QStringLiteral("localhost"),
                                                QStringLiteral("puzzelaar"), QStringLiteral("geheim")}});
    }

private slots:
    void initTestCase()
    {
        server.start();
        server.createUser(QStringLiteral("puzzelaar"), QStringLiteral("geheim"));
        hive = home.filePath(QStringLiteral("registry.reg"));
        // Set before any window exists, so no setting goes to the real registry.
        qputenv("KWISVINDER_REGISTRY", hive.toLocal8Bit());
        server.createWordTable();
        server.insertWords({QStringLiteral("krant"), QStringLiteral("klaar"), QStringLiteral("kraan")});
        const QString lexicon = home.filePath(QStringLiteral("test.lex"));
        QFile file(lexicon);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Lexicon);
        file.close();
        // A root connection on kv: the lexicon's commonness is imported first and the search forms
        // are built after it in the same session; kraan is not in the lexicon.
        Connection admin;
        ConnectParams params = server.rootParams();
        params.database = "kv";
        QVERIFY(admin.connect(params));
        setup::ConnectionSession session(admin);
        setup::importCommonness(session, "test.lex", lexicon.toStdString());
        setup::buildSearchForms(session);
        // The schemas name their tables without a database, so the prefix is put in to create them
        // in kv.
        for (const char* schema : MeaningTableSchemas)
            server.exec(QString::fromLatin1(schema).replace(QStringLiteral("TABLE IF NOT EXISTS "),
                                                            QStringLiteral("TABLE IF NOT EXISTS kv.")));
        // A message box fails the test with its text, so nothing meant for a user waits for a
        // click during a run.
        MessageBox::setRecorder([](MessageBox::Kind, const QString& text) { QFAIL(qPrintable(text)); });
    }

    // Runs before every test function, giving each a fresh hive.
    void init() { writeHive(); }

    // Beside where the screen allows; where it does not, the place that
    // covers least of the other window, always on the screen.
    void besidePlace_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QSize>("smallest");
        QTest::addColumn<QRect>("place");
        // Screen 1000×800 (see besidePlace): the anchor ends at x 400 and 400 + 400 = 800 fits, so
        // the window goes right of it, top-aligned.
        QTest::newRow("right") << QRect(100, 100, 300, 300) << QSize(400, 300) << QSize() << QRect(400, 100, 400, 300);
        QTest::newRow("left: no room on the right")
            << QRect(500, 100, 300, 300) << QSize(400, 300) << QSize() << QRect(100, 100, 400, 300);
        QTest::newRow("below: no room on either side")
            << QRect(300, 0, 400, 300) << QSize(400, 400) << QSize() << QRect(300, 300, 400, 400);
        QTest::newRow("above") << QRect(300, 500, 400, 300) << QSize(400, 400) << QSize() << QRect(300, 100, 400, 400);
        // Beside at y 600 a height of 300 would end at 900, past 800, so it is moved up to y 500.
        QTest::newRow("kept on the screen beside")
            << QRect(100, 600, 300, 200) << QSize(400, 300) << QSize() << QRect(400, 500, 400, 300);
        // Right ends at 1300, left starts at -300, below ends at 1200 and above starts at -400;
        // the place at x 500 overlaps the anchor 300 × 500.
        QTest::newRow("fits nowhere: covers least")
            << QRect(200, 100, 600, 600) << QSize(500, 500) << QSize() << QRect(500, 100, 500, 500);
        QTest::newRow("larger than the screen")
            << QRect(100, 100, 300, 300) << QSize(1200, 900) << QSize() << QRect(0, 0, 1200, 900);
        // Right of the anchor are 300 pixels (700 to 1000); the smallest width 250 fits, so the
        // window is narrowed to 300.
        QTest::newRow("narrowed to the room on the right")
            << QRect(300, 100, 400, 400) << QSize(400, 300) << QSize(250, 200) << QRect(700, 100, 300, 300);
        // Room on the right is 200 and on the left 250, both under the smallest width 260, so the
        // full size is placed on the screen instead.
        QTest::newRow("too little room even when narrowed")
            << QRect(250, 150, 550, 550) << QSize(400, 300) << QSize(260, 200) << QRect(0, 150, 400, 300);
    }
    void besidePlace()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, outer);
        QFETCH(QSize, smallest);
        // A fixed screen of 1000×800 at the origin keeps the rows independent of the machine's
        // screen.
        QTEST(WindowPlacement::besidePlace(anchor, outer, QRect(0, 0, 1000, 800), smallest), "place");
    }

    // Opened from the main window, it is put beside it, not over it.
    void opensBesideTheMainWindow()
    {
        kvtest::ProgramWindows windows;
        auto* entry = windows.program.HoofdVenster->findChild<QAction*>(QStringLiteral("UitgebreidZoeken1"));
        QVERIFY(entry);
        entry->trigger();
        QWidget* search = windows.program.UitgebreidZoeken.get();
        QVERIFY(search && search->isVisible());
        const QRect main = windows.program.HoofdVenster->frameGeometry();
        const QRect available = search->screen()->availableGeometry();
        // Checked against the placement function itself on the real screen's available area, with
        // no smallest size given.
        QCOMPARE(search->frameGeometry(), WindowPlacement::besidePlace(main, search->frameGeometry().size(), available));
        QVERIFY(!search->frameGeometry().contains(main));
    }

    void announcedAsAWindow()
    {
        kvtest::ExtendedSearchWindow w;
        // A screen reader hears the window's role and its title as the name.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&w.window);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Window);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Uitgebreid zoeken"));
    }

    // Both switches and the size are as the user left them at the next start.
    void keptBetweenStarts()
    {
        {
            // Inside a block so the window is closed and destroyed before the hive is read below.
            kvtest::ExtendedSearchWindow w;
            QVERIFY(!w.commonOnly()->isChecked());
            QVERIFY(!w.ijOneBox()->isChecked());
            w.commonOnly()->click();
            w.ijOneBox()->click();
            w.window.resize(700, 520);
            w.window.close();
        }
        const QByteArray kept = bytesOf(hive);
        // The hive is checked as text for the stored values, not through the window that wrote
        // them.
        QVERIFY2(kept.contains("\"AlleenGangbaar\"=\"1\""), kept.constData());
        QVERIFY2(kept.contains("\"IJEenVakje\"=\"1\""), kept.constData());
        kvtest::ExtendedSearchWindow again;
        QVERIFY(again.commonOnly()->isChecked());
        QVERIFY(again.ijOneBox()->isChecked());
        QCOMPARE(again.window.size(), QSize(700, 520));
    }

    // A hive it cannot write: the switch still works, and the user is told,
    // once, that it will not be kept.
    void readOnlyHiveSaidOnce()
    {
        // Made read-only before the window opens, so the window finds it cannot keep anything.
        QVERIFY(QFile::setPermissions(hive, QFile::ReadOwner));
        kvtest::ExtendedSearchWindow w;
        w.pattern()->setText(QStringLiteral("K?A??"));
        w.ijOneBox()->click();
        QVERIFY(w.ijOneBox()->isChecked());
        // Clicking the switch searches again; the count comes first, the warning after it.
        QTRY_VERIFY(w.result()->text().startsWith(QStringLiteral("3 woorden gevonden.")));
        const QString first = w.result()->text();
        QVERIFY2(first.contains(QStringLiteral("Uw keuzes in dit venster worden niet bewaard.")), qPrintable(first));
        QVERIFY2(first.contains(QStringLiteral("is alleen-lezen.")), qPrintable(first));
        QVERIFY2(first.startsWith(QStringLiteral("3 woorden gevonden.")), qPrintable(first));
        w.commonOnly()->click();
        QVERIFY(w.commonOnly()->isChecked());
        // Waits for the second switch's new result, which must come without the warning.
        QTRY_VERIFY(!w.result()->text().isEmpty() && w.result()->text() != first);
        QVERIFY2(!w.result()->text().contains(QStringLiteral("niet bewaard")), qPrintable(w.result()->text()));
    }

    // Pasted text is taken whole; what cannot be a word is said, with the
    // character named as typed.
    void pastedTextTakenWhole_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said");
        // K plus ten question marks is 11 characters against the limit of 10.
        QTest::newRow("eleven boxes") << "Patroon"
                                      << "K??????????"
                                      << "Een woord heeft hoogstens 10 letters; dit patroon telt er 11.";
        QTest::newRow("a pattern of 45 characters")
            << "Patroon" << QString(45, u'a') << "Een woord heeft hoogstens 10 letters; dit patroon telt er 45.";
        QTest::newRow("a clue of 230 characters")
            << "Omschrijving" << QString(230, u'b') << "De omschrijving is te lang: hoogstens 200 tekens, deze telt er 230.";
        QTest::newRow("letters, 25") << "Letters" << QString(25, u'c')
                                     << "Een woord heeft hoogstens 10 letters; bij Letters staan er 25.";
        QTest::newRow("an emoji") << "Patroon" << QString::fromUtf8("KR\xF0\x9F\x98\x80NT")
                                  << QString::fromUtf8("Het patroon mag alleen letters, ? of . (één letter) en * (een "
                                                       "reeks letters) bevatten, geen '\xF0\x9F\x98\x80'.");
    }
    void pastedTextTakenWhole()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, said);
        kvtest::ExtendedSearchWindow w;
        auto* edit = kvtest::child<QLineEdit>(w.window, field);
        // Pasting through the clipboard with Ctrl+V goes through the field's own input handling,
        // and the comparison below shows nothing was cut off.
        QApplication::clipboard()->setText(text);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), text);
        // Only the message, and no list rows, is the answer to text that cannot be a word.
        QTRY_COMPARE(w.result()->text(), said);
        QCOMPARE(w.list()->model()->rowCount(), 0);
    }

    // The window speaks to the user as the help does: "u", never "je".
    void addressesTheUserAsU()
    {
        kvtest::ExtendedSearchWindow w;
        // A digit among the letters brings up an error line, so that text is checked as well.
        w.letters()->setText(QStringLiteral("kr4nt"));
        // Waits until the result line is no longer the opening prompt that starts with "Typ".
        QTRY_VERIFY(!w.result()->text().startsWith(QStringLiteral("Typ")));
        QStringList texts{w.result()->text()};
        for (QWidget* widget : w.window.findChildren<QWidget*>()) {
            texts << widget->toolTip();
            if (auto* label = qobject_cast<QLabel*>(widget))
                texts << label->text();
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                texts << edit->placeholderText();
            if (auto* box = qobject_cast<QCheckBox*>(widget))
                texts << box->text();
        }
        // Whole words only, so Dutch words that merely begin with "je" do not match.
        static const QRegularExpression informal(QStringLiteral("\\b(je|jij|jou|jouw)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        for (const QString& text : texts)
            QVERIFY2(!informal.match(text).hasMatch(), qPrintable(text));
    }

    // A meaning cut short in the list is whole in its tool tip, wrapped to
    // stay on the screen.
    void longMeaningReadInAToolTip()
    {
        QString meaning;
        // Builds a meaning of at least 600 characters ending in a distinct phrase, so the tool tip
        // can be checked for its end.
        for (int i = 0; meaning.size() < 600; ++i)
            meaning += QStringLiteral("dagblad nummer %1 met nieuws, ").arg(i);
        meaning += QStringLiteral("en het slot.");
        // Emptied first so krant has this one meaning only.
        server.exec(QStringLiteral("DELETE FROM kv.betekenis"));
        server.exec(QStringLiteral("INSERT INTO kv.betekenis VALUES ('krant', 1, '%1')").arg(meaning));
        kvtest::ExtendedSearchWindow w;
        // A small window makes the meaning column too narrow for the text.
        w.window.resize(520, 380);
        w.pattern()->setText(QStringLiteral("KRANT"));
        QTRY_COMPARE(w.words(), QStringList{QStringLiteral("KRANT")});
        // Waits until the shown meaning ends in an ellipsis, the sign that it was cut.
        QTRY_VERIFY(w.column(1).value(0).endsWith(QChar(0x2026)));
        QTreeView* list = w.list();
        const QRect cell = list->visualRect(list->model()->index(0, 1));
        // Sent straight to the viewport at the cell's centre, as hovering there would.
        QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(QStringLiteral("en het slot.")), qPrintable(QToolTip::text()));
        QWidget* tip = nullptr;
        // QTipLabel is the top-level widget Qt shows a tool tip in.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = top;
        QVERIFY(tip);
        // Wide enough for all of it on the screen, not cut at the screen's edge.
        const int screenWidth = list->screen()->geometry().width();
        QVERIFY2(tip->sizeHint().width() <= screenWidth, qPrintable(QString::number(tip->sizeHint().width())));
        QVERIFY2(tip->width() <= screenWidth, qPrintable(QString::number(tip->width())));
        QToolTip::hideText();
    }

    // The commonness bar fits its column whole, whatever the font's size.
    void barFitsItsColumn_data()
    {
        QTest::addColumn<int>("pixels");
        // 0 leaves the window's own font; the other rows set a pixel size.
        QTest::newRow("the window's font") << 0;
        QTest::newRow("half as large again") << 18;
        QTest::newRow("twice as large") << 24;
    }
    void barFitsItsColumn()
    {
        QFETCH(int, pixels);
        kvtest::ExtendedSearchWindow w;
        if (pixels > 0) {
            QFont font = w.window.font();
            font.setPixelSize(pixels);
            w.window.setFont(font);
        }
        w.pattern()->setText(QStringLiteral("KRANT"));
        QTRY_COMPARE(w.words(), QStringList{QStringLiteral("KRANT")});
        QTreeView* list = w.list();
        const QModelIndex bar = list->model()->index(0, 2);
        // The bar is the pixmap in column 2's decoration role.
        const QPixmap pixmap = bar.data(Qt::DecorationRole).value<QPixmap>();
        QVERIFY(!pixmap.isNull());
        // Device-independent size, rounded up, is in the same logical pixels as the column width.
        const int barWidth = qCeil(pixmap.deviceIndependentSize().width());
        // Room for the bar and the delegate's margins on either side.
        QVERIFY2(barWidth + 8 <= list->columnWidth(2),
                 qPrintable(QStringLiteral("%1 in %2").arg(barWidth).arg(list->columnWidth(2))));
        // The header's own size hint fits as well, so resizing to contents does not cut the bar.
        QVERIFY(list->header()->sectionSizeHint(2) <= list->columnWidth(2));
        // A block as tall as a third of a line at least, so it is seen.
        QVERIFY(pixmap.deviceIndependentSize().height() * 3 >= QFontMetrics(list->font()).height());
        // A ten-letter word in the list font fits the word column.
        QVERIFY(QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("WIJNKELDER")) <= list->columnWidth(0));
    }
};

QTEST_MAIN(TestSearchWindow)
#include "tst_searchwindow.moc"

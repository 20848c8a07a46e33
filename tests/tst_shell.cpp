// SPDX-License-Identifier: GPL-3.0-or-later
// The program's shell around the search: the splash window, the about box,
// the icon, the help layer and the start-up order of the windows.
#include <QAccessible>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "app/hoofdvenster.h"
#include "app/startup.h"
#include "forms/addtodb.h"
#include "forms/foto.h"
#include "forms/info.h"
#include "forms/kvopties.h"
#include "platform/controls.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "resources/kvresources.h"
#include "resources/version.h"
#include "tests/support/widgettest.h"

using namespace kv;
using kvtest::child;

namespace {

// Writes all of contents to path, replacing any earlier file there. A failed open or a short write
// stops the whole run with qFatal, so a later lookup never fails for an unclear reason.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // write returns the number of bytes written, or -1 on error. Comparing it with contents.size()
    // catches both a failure and a partial write.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Runs body inside the next modal loop, once it has started.
void whenModal(std::function<void(QWidget*)> body)
{
    // A zero-delay single shot only fires from a running event loop. If it is set before exec(),
    // it fires inside the dialog's own modal loop, where activeModalWidget is that dialog. If it
    // were set after exec(), it would only run once exec had returned.
    QTimer::singleShot(0, [body] { body(QApplication::activeModalWidget()); });
}

// The windows in the order they are made and shown, as seen by an
// application-wide event filter. A widget is made (QEvent::Create) inside
// QWidget's constructor, before its own class has named it, so the windows are
// told apart by address once they all exist.
class WindowEvents : public QObject {
public:
    // Installed on the application object, the filter sees the events of every object. This
    // includes windows made inside the Kwisvinder constructor, provided the WindowEvents object
    // exists first.
    WindowEvents() { qApp->installEventFilter(this); }
    // Removed on destruction, so no later test delivers events to a filter that is gone.
    ~WindowEvents() override { qApp->removeEventFilter(this); }

    // "made <name>" and "shown <name>" for the named windows, in order. An
    // address made again belonged to a window gone by then, so what it did
    // before is forgotten.
    QStringList of(const QMap<const QWidget*, QString>& names) const
    {
        // Entries are kept with their address so that a Create seen again for the same address can
        // drop what was recorded for that address before. Example: A made, A shown, then A made
        // again gives just "made X" for the newer window.
        QList<std::pair<const QWidget*, QString>> seen;
        for (const auto& [type, window] : events_) {
            // Windows not named, such as temporary or helper windows, are skipped. The names are
            // only known after every window exists, so the matching happens here rather than in
            // the filter.
            if (!names.contains(window))
                continue;
            if (type == QEvent::Create)
                seen.removeIf([window](const auto& e) { return e.first == window; });
            // A Show never removes anything, so a window shown twice yields two "shown" entries in
            // order.
            seen.append({window, (type == QEvent::Create ? QStringLiteral("made ") : QStringLiteral("shown ")) + names[window]});
        }
        QStringList list;
        for (const auto& e : seen)
            list << e.second;
        return list;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Only Create and Show events of top-level widgets are kept. isWindow is read when the
        // event arrives, which is also inside the QWidget constructor for Create.
        if ((event->type() == QEvent::Create || event->type() == QEvent::Show) && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow())
            events_.append({event->type(), static_cast<QWidget*>(object)});
        // Returning false lets every event carry on to its object unchanged.
        return false;
    }

private:
    // Addresses are only compared, never dereferenced, because the windows they belonged to may
    // already be destroyed.
    QList<std::pair<QEvent::Type, const QWidget*>> events_;
};

// Puts the current directory back after a test moves it.
struct CurrentDirectory {
    // The path is taken when the object is made, so the object must be declared before the test
    // calls QDir::setCurrent.
    QString saved = QDir::currentPath();
    // Runs when the test function returns, also on an early return from a failed QVERIFY or
    // QCOMPARE.
    ~CurrentDirectory() { QDir::setCurrent(saved); }
};

// Text before the first "#" line, two topics, and a second topic with CRLF endings. The topics
// test expects exactly two titles, the first topic's two lines read as "regel een regel twee", and
// the second topic's text without a trailing carriage return getting in the way.
const QByteArray fixture = "Notes for the editor, not a topic.\n"
                           "# Eerste\n"
                           "regel een\n"
                           "regel twee\n"
                           "\n"
                           "- een punt\n"
                           "# Tweede\r\n"
                           "Tekst van het tweede onderwerp.\r\n";

} // namespace

// Each private slot is one test run by QTEST_MAIN. helpFileSearchOrder_data supplies the rows for
// helpFileSearchOrder.
class TestShell : public QObject {
    Q_OBJECT

private slots:
    void splashClosesOnItsTimerForGood()
    {
        TStartFoto splash;
        splash.show();
        auto* timer = child<QTimer>(splash, QStringLiteral("Timer1"));
        // A repeating 3000 ms timer must already be running once the splash is shown.
        QCOMPARE(timer->interval(), 3000);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        QVERIFY(splash.isVisible());

        QSignalSpy ticks(timer, &QTimer::timeout);
        // Shortening the interval to 1 ms makes the timer fire within QTRY's polling time instead
        // of after three seconds.
        timer->setInterval(1);
        QTRY_VERIFY(!ticks.isEmpty());
        QVERIFY(!splash.isVisible());
        // Waiting for at least three ticks shows that later firings of the still-repeating timer
        // do not bring the splash back.
        QTRY_VERIFY(ticks.size() >= 3);
        QVERIFY(!splash.isVisible());
    }

    void splashLooks()
    {
        TStartFoto splash;
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QCOMPARE(splash.objectName(), QStringLiteral("StartFoto"));
        QCOMPARE(splash.size(), QSize(461, 374));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!splash.testAttribute(Qt::WA_QuitOnClose));
        // The splash must be centred on the whole screen geometry. The about box test below uses
        // the available geometry instead.
        QCOMPARE(splash.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());

        auto* image = child<QLabel>(splash, QStringLiteral("Image1"));
        // The label (465x377) and its pixmap (461x375) are larger than the 461x374 window, so
        // their right and bottom edges are cut off.
        QCOMPARE(image->geometry(), QRect(0, 0, 465, 377));
        QCOMPARE(image->pixmap().size(), QSize(461, 375));
        // Drawn unscaled from the top left.
        const QImage picture = splashPicture().toImage();
        const QImage shown = splash.grab().toImage();
        // The three sample points lie inside both the window and the picture; x=460 is the
        // window's last column. Equal colours there show no scaling or offset.
        for (const QPoint p : {QPoint(0, 0), QPoint(200, 150), QPoint(460, 300)})
            QCOMPARE(shown.pixelColor(p), picture.pixelColor(p));

        auto* caption = child<QLabel>(splash, QStringLiteral("Label1"));
        QCOMPARE(caption->geometry(), QRect(0, 344, 465, 31));
        QCOMPARE(caption->text(), QStringLiteral("Kwisvinder"));
        QVERIFY(caption->alignment() & Qt::AlignHCenter);
        QVERIFY(caption->font().bold());
        QCOMPARE(caption->font().pixelSize(), 27);
        const QString family = QFontInfo(caption->font()).family();
        // QFontInfo reports the family actually resolved on this system, so either serif family
        // passes. The name found is printed on failure.
        QVERIFY2(family == QLatin1String("Times New Roman") || family == QLatin1String("Liberation Serif"), qPrintable(family));
        // Black behind, the light cyan text somewhere in the middle.
        const QImage label = caption->grab().toImage();
        // (2,2) lies in the corner, away from the centred caption text.
        QCOMPARE(label.pixelColor(2, 2), QColor(Qt::black));
        bool cyan = false;
        // The scan stops at the first pixel of exactly that colour. Anti-aliased edge pixels
        // differ, so one fully inked pixel in the middle span is enough.
        for (int x = 150; x < 315 && !cyan; ++x)
            for (int y = 0; y < 31 && !cyan; ++y)
                cyan = label.pixelColor(x, y) == QColor(128, 255, 255);
        QVERIFY(cyan);
    }

    void mainWindowTakesInputWhileSplashShows()
    {
        THoofdVenster main({QStringLiteral("kwisvinder")});
        main.show();
        TStartFoto splash;
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        // The splash must not block input, and nothing may be modal while it shows.
        QCOMPARE(splash.windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Key events go to the focus widget of the active window, so the main window is made
        // active first and the test waits for it.
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));

        // Alt+A must move the focus to the line edit. This is checked before typing, because the
        // digit goes to whatever has focus.
        QTest::keyClick(&main, Qt::Key_A, Qt::AltModifier);
        auto* count = child<QLineEdit>(main, QStringLiteral("AantalLetters"));
        QCOMPARE(QApplication::focusWidget(), count);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QCOMPARE(count->text(), QStringLiteral("5"));
        // The typed "5" must reach the window's letter count, not just the edit text.
        QCOMPARE(main.letterCount(), 5);
        QVERIFY(splash.isVisible());
    }

    void iconHasSixteenColoursAtMost()
    {
        const QImage icon = programIconPixmap().toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        QSet<QRgb> colours;
        // Only fully opaque pixels are counted. Edge pixels with partial alpha can carry blended
        // colours that are not part of the icon's own palette.
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (qAlpha(icon.pixel(x, y)) == 255)
                    colours.insert(icon.pixel(x, y));
        // More than four colours rules out a blank or near-monochrome picture. At most sixteen is
        // the limit under test.
        QVERIFY(colours.size() > 4);
        QVERIFY(colours.size() <= 16);

        // The windows' icon, decoded only when asked for, is this picture,
        // also when a window system asks for another size or draws it.
        const QIcon windowIcon = programIcon();
        QVERIFY(!windowIcon.isNull());
        // Only the 32x32 size is provided. A 16x16 request must still yield a 16x16 pixmap.
        QCOMPARE(windowIcon.availableSizes(), QList<QSize>{QSize(32, 32)});
        // The pixmap's image format may differ from the source, so it is converted before an exact
        // compare.
        QCOMPARE(windowIcon.pixmap(32, 32).toImage().convertToFormat(icon.format()), icon);
        QCOMPARE(windowIcon.pixmap(16, 16).size(), QSize(16, 16));
        // Painted into a transparent premultiplied buffer of the same size. It is then compared
        // only at opaque pixels, since blended pixels may differ after premultiplication.
        QImage drawn(32, 32, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        windowIcon.paint(&painter, drawn.rect());
        painter.end();
        const QImage drawnPlain = drawn.convertToFormat(icon.format());
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (qAlpha(icon.pixel(x, y)) == 255)
                    QCOMPARE(drawnPlain.pixel(x, y), icon.pixel(x, y));
    }

    void aboutBoxIsModalAndTheSameEachTime()
    {
        TAboutBox about;
        QCOMPARE(about.objectName(), QStringLiteral("AboutBox"));
        QCOMPARE(about.windowTitle(), QStringLiteral("Info Kwisvinder"));
        QCOMPARE(about.size(), QSize(298, 213));
        // Equal minimum and maximum sizes make the dialog's size fixed.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);

        const QString version = QStringLiteral("Versie %1.%2").arg(VersionMajor).arg(VersionMinor);
        // version.mid(7) drops the seven characters of "Versie ". With major 2 and minor 1 that
        // leaves "2.1", so both version strings must start with "2.1.".
        QVERIFY(QString::fromLatin1(FileVersion).startsWith(version.mid(7) + QLatin1Char('.')));
        QVERIFY(QString::fromLatin1(ProductVersion).startsWith(version.mid(7) + QLatin1Char('.')));

        QList<QStringList> seen;
        QList<QPoint> places;
        // The same dialog object is shown twice. Each pass queues its body before exec so that the
        // body runs inside that pass's modal loop.
        for (int showing = 0; showing < 2; ++showing) {
            whenModal([&](QWidget* modal) {
                QCOMPARE(modal, &about);
                QStringList texts;
                for (const char* name : {"ProductName", "Version", "Copyright", "Comments"})
                    texts << child<QLabel>(about, QString::fromLatin1(name))->text();
                seen << texts;
                places << about.pos();
                auto* ok = child<QPushButton>(about, QStringLiteral("OKButton"));
                QCOMPARE(ok->geometry(), QRect(111, 180, 75, 25));
                QVERIFY(ok->isDefault());
                // Only the first showing is moved, so the second shows whether the box comes back
                // where it was left or is centred again.
                if (showing == 0)
                    about.move(about.pos() + QPoint(40, 30));
                // Clicking OK is what ends exec with Accepted. Without it, exec would not return.
                QTest::mouseClick(ok, Qt::LeftButton);
            });
            QCOMPARE(about.exec(), int(QDialog::Accepted));
            QVERIFY(!about.isVisible());
        }
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0), seen.at(1));
        QCOMPARE(seen.at(0).at(0), QStringLiteral("Kwisvinder"));
        QCOMPARE(seen.at(0).at(1), version);
        QVERIFY(seen.at(0).at(2).contains(QStringLiteral("Copyright")));
        QVERIFY(!seen.at(0).at(3).isEmpty());
        // Centred the first time, then where it was left.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Only the horizontal centre is checked, against the available geometry. It is allowed one
        // pixel for halving an odd width.
        QVERIFY(qAbs(places.at(0).x() + about.width() / 2 - screen.center().x()) <= 1);
        // The second showing must sit exactly 40,30 away from the first, where the move left it.
        QCOMPARE(places.at(1), places.at(0) + QPoint(40, 30));
        QVERIFY(!child<QLabel>(about, QStringLiteral("ProgramIcon"))->pixmap().isNull());
    }

    // holders lists the directories that get a copy of the file. found names the one resolve must
    // pick, or is empty when no copy exists. Together the rows fix the order as current, then
    // program, then data.
    void helpFileSearchOrder_data()
    {
        QTest::addColumn<QStringList>("holders");
        QTest::addColumn<QString>("found");
        QTest::newRow("current directory") << QStringList{"current"} << "current";
        QTest::newRow("program directory") << QStringList{"program"} << "program";
        QTest::newRow("data directory") << QStringList{"data"} << "data";
        QTest::newRow("program before data") << QStringList{"program", "data"} << "program";
        QTest::newRow("current before all") << QStringList{"current", "program", "data"} << "current";
        QTest::newRow("nowhere") << QStringList{} << "";
    }
    void helpFileSearchOrder()
    {
        QFETCH(QStringList, holders);
        QFETCH(QString, found);
        QTemporaryDir current, data;
        CurrentDirectory restore;
        // A fresh temporary current directory, so no help file from elsewhere is found there.
        QVERIFY(QDir::setCurrent(current.path()));
        const QMap<QString, QString> directories{
            {"current", current.path()}, {"program", QCoreApplication::applicationDirPath()}, {"data", data.path()}};
        // The process id in the name keeps the copy written beside the test binary apart from real
        // files and from other runs.
        const QString name = QStringLiteral("tst_shell_%1.hlp").arg(QCoreApplication::applicationPid());
        for (const QString& holder : holders)
            writeFile(QDir(directories[holder]).filePath(name), "# " + holder.toUtf8() + "\n");

        HelpSystem help;
        help.setDataDirectory(data.path());
        const QString resolved = help.resolve(name);
        // The copies are removed right after resolve, before any compare can return early and
        // leave one in the program directory.
        for (const QString& holder : holders)
            QFile::remove(QDir(directories[holder]).filePath(name));
        if (found.isEmpty())
            QCOMPARE(resolved, QString());
        else
            QCOMPARE(QFileInfo(resolved).absolutePath(), QFileInfo(directories[found]).absoluteFilePath());
    }

    void missingHelpFileIsNamedInANotice()
    {
        kvtest::MessageRecorder messages;
        QTemporaryDir empty;
        CurrentDirectory restore;
        // Both the current and the data directory are one empty temporary directory, so neither
        // holds the file.
        QVERIFY(QDir::setCurrent(empty.path()));
        HelpSystem help;
        help.setDataDirectory(empty.path());
        help.setHelpFile(QStringLiteral("ontbreekt.hlp"));
        // HelpFinder fails for a missing file and yields exactly one notice naming it, with no
        // window made.
        QVERIFY(!help.command(HelpSystem::HelpFinder, 0));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Het helpbestand 'ontbreekt.hlp' is niet gevonden.")});
        QCOMPARE(help.window(), nullptr);
        // An unknown command number also returns false, and it adds no second notice.
        QVERIFY(!help.command(12345, 0));
        QCOMPARE(messages.texts().size(), 1);
    }

    void topicsWindowListsAndShowsTopics()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fixture.hlp"));
        writeFile(path, fixture);
        HelpSystem help;
        // A full path is given, so no search directory is needed.
        help.setHelpFile(path);
        QVERIFY(help.command(HelpSystem::HelpFinder, 0));
        HelpWindow* window = help.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        auto* list = child<QListWidget>(*window, QStringLiteral("Onderwerpen"));
        auto* text = child<QTextBrowser>(*window, QStringLiteral("Tekst"));
        QStringList titles;
        for (int i = 0; i < list->count(); ++i)
            titles << list->item(i)->text();
        QCOMPARE(titles, (QStringList{QStringLiteral("Eerste"), QStringLiteral("Tweede")}));
        // The first topic's two lines are expected to appear joined by a space, and the item line
        // without needing its dash.
        QVERIFY(text->toPlainText().contains(QStringLiteral("regel een regel twee")));
        QVERIFY(text->toPlainText().contains(QStringLiteral("een punt")));

        // visualItemRect is in viewport coordinates, so the click goes to the viewport at the
        // second row's centre. It must replace the text with the second topic's.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QVERIFY(text->toPlainText().contains(QStringLiteral("Tekst van het tweede onderwerp.")));
        QVERIFY(!text->toPlainText().contains(QStringLiteral("regel een")));

        // Asking again brings back the same window.
        QVERIFY(help.command(HelpSystem::HelpFinder, 0));
        // A repeated HelpFinder brings back the same window object instead of making a new one.
        QCOMPARE(help.window(), window);
        QVERIFY(help.command(HelpSystem::HelpQuit, 0));
        // HelpQuit hides the window.
        QVERIFY(!window->isVisible());
    }

    // The menu entry names kv.hlp and opens its topics.
    void helpMenuOpensTheTopicsOfKvHlp()
    {
        QTemporaryDir dir;
        // kv.hlp is placed in the directory made current below, the first place the search order
        // looks.
        writeFile(dir.filePath(QStringLiteral("kv.hlp")), fixture);
        CurrentDirectory restore;
        QVERIFY(QDir::setCurrent(dir.path()));
        kvtest::MessageRecorder messages;
        THoofdVenster main({QStringLiteral("kwisvinder")});
        main.show();
        // trigger runs the action's handlers at once, so the results can be checked on the next
        // lines.
        main.findChild<QAction*>(QStringLiteral("HelpOnderwerpen1"))->trigger();
        QCOMPARE(messages.texts(), QStringList());
        // The menu works on the shared instance, whose state outlives this test. HelpQuit at the
        // end hides its window again for later tests.
        HelpSystem& help = HelpSystem::instance();
        QCOMPARE(help.helpFile(), QStringLiteral("kv.hlp"));
        QVERIFY(help.window() && help.window()->isVisible());
        QCOMPARE(child<QListWidget>(*help.window(), QStringLiteral("Onderwerpen"))->count(), 2);
        help.command(HelpSystem::HelpQuit, 0);
    }

    // The shipped help covers what a user meets.
    void shippedHelpFileCoversTheProgram()
    {
        // QFINDTESTDATA gives an empty string when the file cannot be found, which fails the next
        // check.
        const QString path = QFINDTESTDATA("../resources/kv.hlp");
        QVERIFY(!path.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<HelpTopic> topics = parseHelpFile(QString::fromUtf8(file.readAll()));
        QVERIFY(topics.size() >= 6);
        QString all;
        for (const HelpTopic& topic : topics) {
            // Each topic needs a body that is not just whitespace; the topic's title is printed on
            // failure.
            QVERIFY2(!topic.lines.join(QString()).trimmed().isEmpty(), qPrintable(topic.title));
            all += topic.lines.join(QLatin1Char('\n'));
        }
        for (const char* needed :
             {"%", "_", "AUTO'S", "bever", "Toevoegen in database", "Annuleren", "Kan de mySQL server niet vinden!",
              "Kan database \"KV\" niet openen!", "Het zoeken is mislukt!", "Het woord is niet toegevoegd!", "Ctrl+Tab"})
            QVERIFY2(all.contains(QString::fromUtf8(needed)), needed);
        // Things the program does not do: store added words in capitals, go
        // to Zoeken after any last box, switch an open connection.
        for (const char* wrong : {"in hoofdletters opgeslagen", "Na het laatste hokje", "gebruikt haar voortaan"})
            QVERIFY2(!all.contains(QString::fromUtf8(wrong)), wrong);
    }

    // Every label of every window shows its whole caption in the font in
    // use: at least as wide and high as its text, at the place the layout
    // gives it, and not under another control.
    void everyCaptionIsWhole()
    {
        kvtest::MessageRecorder messages;
        Kwisvinder program({QStringLiteral("kwisvinder"), QStringLiteral("bever")});
        const QList<QWidget*> windows{program.HoofdVenster.get(), program.StartFoto.get(), program.AboutBox.get(),
                                      program.optiesForm.get(), program.add2db.get()};
        int checked = 0;
        for (QWidget* window : windows) {
            for (QLabel* label : window->findChildren<QLabel*>()) {
                // Wrapped labels, picture labels and empty labels are skipped, since a one-line
                // width rule does not fit them.
                if (label->wordWrap() || !label->pixmap().isNull() || label->text().isEmpty())
                    continue;
                const QString where = window->objectName() + QLatin1Char('.') + label->objectName();
                QString shown = label->text();
                // Only labels that turn "&" into an underline have it removed before measuring.
                // Other labels keep it as shown text.
                if (label->buddy() || qobject_cast<AccelLabel*>(label))
                    shown.remove(QLatin1Char('&'));
                const QFontMetrics metrics(label->font());
                // The wider of the advance and the ink bounds is used, since glyphs can overhang
                // their advance. For example, advance 60 and ink 62 need 62.
                const int needed = std::max(metrics.horizontalAdvance(shown), metrics.boundingRect(shown).width());
                QVERIFY2(label->contentsRect().width() >= needed,
                         qPrintable(QStringLiteral("%1: %2 < %3").arg(where).arg(label->contentsRect().width()).arg(needed)));
                QVERIFY2(label->contentsRect().height() >= metrics.height(), qPrintable(where));
                // Direct children of the same parent are checked for overlap. Other labels, plain
                // QFrame bevels and hidden widgets are allowed.
                for (QWidget* sibling : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    // Labels may lie on a bevel drawn over the whole panel.
                    const bool bevel = sibling->metaObject() == &QFrame::staticMetaObject;
                    if (sibling != label && !qobject_cast<QLabel*>(sibling) && !bevel && !sibling->isHidden())
                        QVERIFY2(!sibling->geometry().intersects(label->geometry()),
                                 qPrintable(where + QStringLiteral(" under ") + sibling->objectName()));
                }
                ++checked;
            }
        }
        // At least twenty labels must be checked, so the loop cannot pass with nothing in it.
        QVERIFY(checked >= 20);

        // Fixed label positions, in the coordinates of each label's parent.
        const QList<std::tuple<QWidget*, const char*, QPoint>> places{
            {program.HoofdVenster.get(), "Label1", {8, 24}},        {program.HoofdVenster.get(), "Tel1", {16, 64}},
            {program.HoofdVenster.get(), "Tel10", {304, 64}},       {program.optiesForm.get(), "configuratieLabel", {16, 24}},
            {program.optiesForm.get(), "hostLabel", {16, 56}},      {program.optiesForm.get(), "userLabel", {16, 88}},
            {program.optiesForm.get(), "passwordLabel", {16, 120}}, {program.add2db.get(), "addWoordLb", {24, 24}},
            {program.add2db.get(), "addLengteLb", {24, 52}},        {program.AboutBox.get(), "ProductName", {88, 16}},
            {program.AboutBox.get(), "Version", {88, 40}},          {program.AboutBox.get(), "Copyright", {8, 80}},
            {program.AboutBox.get(), "Comments", {8, 104}}};
        for (const auto& [window, name, place] : places)
            QCOMPARE(child<QLabel>(*window, QString::fromLatin1(name))->pos(), place);
    }

    // A caption with an accelerator but no control to focus is drawn as a
    // label tied to a control draws it: the letter underlined, no "&".
    void untiedAcceleratorIsUnderlinedNotShownRaw()
    {
        kvtest::MessageRecorder messages;
        Kwisvinder program({QStringLiteral("kwisvinder"), QStringLiteral("bever")});
        for (const char* name : {"addWoordLb", "addLengteLb"}) {
            auto* label = child<QLabel>(*program.add2db, QString::fromLatin1(name));
            // These captions start with an accelerator but have no buddy.
            QVERIFY(label->text().startsWith(QLatin1Char('&')));
            QCOMPARE(label->buddy(), nullptr);
            QWidget target;
            // The copy takes over the font, palette, alignment and size, so only the accelerator
            // handling can differ. RGB32 makes the compare ignore alpha.
            auto drawn = [&](QLabel& like) {
                like.setFont(label->font());
                like.setPalette(label->palette());
                like.setAlignment(label->alignment());
                like.resize(label->size());
                return like.grab().toImage().convertToFormat(QImage::Format_RGB32);
            };
            QLabel tied(label->text());
            tied.setBuddy(&target);
            QLabel raw(label->text());
            const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The label must look like a QLabel with a buddy, which underlines the letter. It must
            // also differ from a plain QLabel without a buddy, which shows the "&" itself.
            QCOMPARE(shown, drawn(tied));
            QVERIFY(shown != drawn(raw));
            // The window is shown before the accessible name is read, and hidden again after it so
            // that the next pass starts hidden.
            program.add2db->show();
            // mid(1) drops the leading "&", so the accessible name is the caption without it.
            QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text().mid(1));
            program.add2db->hide();
        }
    }

    // Enter presses whichever push button has the focus, in every window.
    void everyButtonIsPressedByEnter()
    {
        kvtest::MessageRecorder messages;
        Kwisvinder program({QStringLiteral("kwisvinder"), QStringLiteral("bever")});
        const QList<QWidget*> windows{program.HoofdVenster.get(), program.AboutBox.get(), program.optiesForm.get(),
                                      program.add2db.get()};
        QStringList pressed;
        for (QWidget* window : windows) {
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                // Only the key is under test here, not what the button does.
                QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
                QSignalSpy clicks(button, &QPushButton::clicked);
                QTest::keyClick(button, Qt::Key_Return);
                // Return and keypad Enter must each click the button once, which gives two clicks.
                QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
                QVERIFY2(clicks.count() == 2, qPrintable(button->objectName()));
                pressed << button->objectName();
            }
        }
        pressed.sort();
        // The sorted list must be exactly these six, so a button that is added or missing fails
        // the test.
        QCOMPARE(pressed, (QStringList{"AfsluitenBt", "OKButton", "VoegToeBt", "ZoekKnop", "annulerenButton", "okButton"}));
    }

    void startUpCreatesTheWindowsInOrder()
    {
        kvtest::MessageRecorder messages;
        // The filter has to exist before the program is constructed, so that every Create and Show
        // during start-up is recorded.
        WindowEvents events;
        Kwisvinder program({QStringLiteral("kwisvinder")});
        // The main window first, shown before the splash window is made (so
        // the splash lies on top), then the three hidden ones.
        const QMap<const QWidget*, QString> names{{program.HoofdVenster.get(), QStringLiteral("HoofdVenster")},
                                                  {program.StartFoto.get(), QStringLiteral("StartFoto")},
                                                  {program.AboutBox.get(), QStringLiteral("AboutBox")},
                                                  {program.optiesForm.get(), QStringLiteral("optiesForm")},
                                                  {program.add2db.get(), QStringLiteral("add2db")}};
        // The names are filled in only after construction, because Create comes before the windows
        // can be told apart.
        QCOMPARE(
            events.of(names),
            (QStringList{QStringLiteral("made HoofdVenster"), QStringLiteral("shown HoofdVenster"),
                         QStringLiteral("made StartFoto"), QStringLiteral("shown StartFoto"), QStringLiteral("made AboutBox"),
                         QStringLiteral("made optiesForm"), QStringLiteral("made add2db")}));
        // Names are checked separately, since the event log could only tell the windows apart by
        // address.
        QCOMPARE(program.HoofdVenster->objectName(), QStringLiteral("HoofdVenster"));
        QCOMPARE(program.StartFoto->objectName(), QStringLiteral("StartFoto"));
        QCOMPARE(program.AboutBox->objectName(), QStringLiteral("AboutBox"));
        QCOMPARE(program.optiesForm->objectName(), QStringLiteral("optiesForm"));
        QVERIFY(program.HoofdVenster->isVisible());
        QVERIFY(program.StartFoto->isVisible());
        QVERIFY(!program.AboutBox->isVisible());
        QVERIFY(!program.optiesForm->isVisible());
        QVERIFY(!program.add2db->isVisible());
        // The splash is waited on until exposed before its window type and the modal state are
        // read.
        QVERIFY(QTest::qWaitForWindowExposed(program.StartFoto.get()));
        // Shown after the main window, as the kind of window kept above it,
        // and the main window stays usable.
        QCOMPARE(program.StartFoto->windowType(), Qt::SplashScreen);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(program.HoofdVenster->isEnabled());
        // Start-up must raise no notice at all.
        QCOMPARE(messages.texts(), QStringList());
    }
};

// QTEST_MAIN creates the application object and runs each private slot in turn. The moc include
// supplies the meta-object that Q_OBJECT needs for this class.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"

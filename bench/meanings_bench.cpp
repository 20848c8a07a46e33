// SPDX-License-Identifier: GPL-3.0-or-later
// kv_meanings_bench: the figures of docs/performance.md, "Clues and meanings".
// On a private server: the Dutch word table and the meanings as the setup
// tool imports them, then each search of the extended search window, client
// round trip and server time, and the window listing the whole table.
//   kv_meanings_bench [--runs N] [--words FILE] [--dictd DIR]
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/benchtools.h"
#include "db/worddatabase.h"
#include "engine/meanings.h"
#include "engine/search.h"
#include "forms/uitgebreidzoeken.h"
#include "tests/support/privateserver.h"

using namespace kv;

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;
using bench::runTool;
using bench::serverMs;

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const auto option = bench::options(QApplication::arguments(),
                                       {QStringLiteral("--runs"), QStringLiteral("--words"), QStringLiteral("--dictd")});
    const int runs = std::max(1, option.value(QStringLiteral("--runs"), QStringLiteral("15")).toInt());
    const QString words = option.value(QStringLiteral("--words"), QStringLiteral("/usr/share/dict/dutch"));
    const QString dictd = option.value(QStringLiteral("--dictd"), QStringLiteral("/usr/share/dictd"));

    PrivateServer::Options options;
    options.bufferPoolSize = QStringLiteral("128M");
    options.generalLog = false;
    PrivateServer server(options);
    QTemporaryDir home;
    const QStringList admin = bench::startWithWords(server, home, words);

    const double firstImport = runTool(QStringList{QStringLiteral("betekenissen"), QStringLiteral("--dir"), dictd} + admin);
    const double secondImport = runTool(QStringList{QStringLiteral("betekenissen"), QStringLiteral("--dir"), dictd} + admin);
    std::printf("\nimport of the meanings: first run %.1f s, second run %.1f s\n\n", firstImport / 1000, secondImport / 1000);

    WordDatabase db;
    if (db.OpenDatabase() != WordDatabase::OpenResult::Connected)
        qFatal("cannot connect");
    bench::startProfiling(db);

    struct Case {
        const char* name;
        QString pattern;
        QString clue;
    };
    const std::vector<Case> cases{
        {"pattern alone", QStringLiteral("K?A??"), {}},
        {"pattern alone, whole table", QStringLiteral("*"), {}},
        {"pattern + meaning word", QStringLiteral("K?A??"), QStringLiteral("nieuws")},
        {"pattern + shared translation", QStringLiteral("K?A??"), QStringLiteral("dagblad")},
        {"pattern + two clue words", QStringLiteral("*"), QStringLiteral("herkauwend zoogdier")},
        {"pattern + Engels voor", QStringLiteral("H????"), QStringLiteral("Engels voor huis")},
        {"vague clue, no pattern", {}, QStringLiteral("ge")},
    };
    std::printf("| search | rows | round trip ms | server ms (last statement) |\n|---|---:|---:|---:|\n");
    for (const Case& c : cases) {
        std::vector<double> times, server;
        std::size_t rows = 0;
        for (int r = 0; r < runs; ++r) {
            SearchEngine engine(db); // no cache carried over
            const WordPattern pattern = parseWordPattern(c.pattern);
            const auto start = Clock::now();
            if (c.clue.isEmpty()) {
                WordList list;
                db.search(pattern.like, list);
                rows = list.size();
            } else {
                Query query;
                query.pattern = c.pattern;
                query.clue = c.clue;
                rows = engine.search(query).hits.size();
            }
            times.push_back(msSince(start));
            server.push_back(serverMs(db));
        }
        std::printf("| %s | %zu | %.2f | %.2f |\n", c.name, rows, median(times), median(server));
    }
    {
        std::vector<double> times;
        WordList list;
        db.search("K%", list);
        for (int r = 0; r < runs; ++r) {
            Meanings meanings(db);
            std::vector<std::string_view> batch;
            for (std::size_t i = 0; i < std::min<std::size_t>(100, list.size()); ++i)
                batch.push_back(list.at(i));
            const auto start = Clock::now();
            meanings.prefetch(batch);
            times.push_back(msSince(start));
        }
        std::printf("| meanings of 100 listed words | 100 | %.2f | %.2f |\n", median(times), serverMs(db));
    }

    // The window: a key typed while a search is pending, and the whole table
    // listed, laid out and painted.
    SearchEngine engine(db);
    TUitgebreidZoeken window(engine);
    window.show();
    auto* pattern = window.findChild<QLineEdit*>(QStringLiteral("Patroon"));
    auto* line = window.findChild<QLabel*>(QStringLiteral("Uitkomst"));
    std::vector<double> keys, whole;
    for (int r = 0; r < runs; ++r) {
        pattern->clear();
        const auto keyStart = Clock::now();
        pattern->insert(QStringLiteral("*"));
        QApplication::processEvents();
        keys.push_back(msSince(keyStart));
        const auto start = Clock::now();
        line->clear();
        window.search();
        // The search goes on from the event loop; its line says when it is done.
        while (line->text().isEmpty())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window.repaint();
        QApplication::processEvents();
        whole.push_back(msSince(start));
    }
    std::printf("\nwindow: a typed key %.2f ms; whole table (%d rows) listed and painted %.1f ms (medians of %d)\n", median(keys),
                window.findChild<QTreeView*>(QStringLiteral("Resultaten"))->model()->rowCount(), median(whole), runs);

    // Keys typed while the server is frozen: how long the event loop went
    // without taking one (a 5 ms timer's longest gap), for keys a typing
    // pause apart, so each starts a search that the next makes stale.
    {
        QElapsedTimer sinceTick;
        std::vector<double> gaps;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { gaps.push_back(static_cast<double>(sinceTick.restart())); });
        pattern->setText(QStringLiteral("K?A??"));
        server.pause();
        sinceTick.start();
        tick.start(5);
        for (int r = 0; r < runs; ++r) {
            pattern->setText(r % 2 ? QStringLiteral("K?A??") : QStringLiteral("K?A?T"));
            const auto until = Clock::now() + std::chrono::milliseconds(TUitgebreidZoeken::TypingPauseMs + 100);
            while (Clock::now() < until)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        tick.stop();
        server.resume();
        std::printf("server paused, %d keys: the event loop's longest gap %.0f ms, median %.0f ms (goal: under 100 ms)\n", runs,
                    *std::max_element(gaps.begin(), gaps.end()), median(gaps));
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// kv_meanings_bench: the figures of the README's "Uitgebreid zoeken" section.
// On a private server: the Dutch word table and the meanings as the setup
// tool imports them, then each search of the extended search window, client
// round trip and server time, and the window listing the whole table.
//   kv_meanings_bench [--runs N] [--words FILE] [--dictd DIR]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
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
    int runs = 15;
    QString words = QStringLiteral("/usr/share/dict/dutch");
    QString dictd = QStringLiteral("/usr/share/dictd");
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--words"))
            words = args[i + 1];
        else if (args[i] == QLatin1String("--dictd"))
            dictd = args[i + 1];
    }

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
    std::vector<double> keys, whole;
    for (int r = 0; r < runs; ++r) {
        pattern->clear();
        const auto keyStart = Clock::now();
        pattern->insert(QStringLiteral("*"));
        QApplication::processEvents();
        keys.push_back(msSince(keyStart));
        const auto start = Clock::now();
        window.search();
        window.repaint();
        QApplication::processEvents();
        whole.push_back(msSince(start));
    }
    std::printf("\nwindow: a typed key %.2f ms; whole table (%d rows) listed and painted %.1f ms (medians of %d)\n", median(keys),
                window.findChild<QTreeView*>(QStringLiteral("Resultaten"))->model()->rowCount(), median(whole), runs);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// kv_wordsearch_bench: the figures of docs/performance.md, "The extended
// search". On a private server: the Dutch word table, the word
// counts and the search table as the setup tool makes them, then each kind
// of search of the extended search window beside the main window's
// statement on the same pattern, with grep over the word list as reference.
//   kv_wordsearch_bench [--runs N] [--words FILE] [--lexicon FILE] [--synthetic N]
// --synthetic N: afterwards the search table grown to N rows (the Dutch
// rows again and again with their middle letter replaced, a..z) and
// the searches whose first or last letter is known timed on it.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/benchtools.h"
#include "db/statements.h"
#include "db/worddatabase.h"
#include "engine/meaningterms.h"
#include "engine/search.h"
#include "engine/wordquery.h"
#include "tests/support/privateserver.h"

using namespace kv;

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;
using bench::runTool;
using bench::serverMs;

// grep over the word list, process start included.
double grepMs(const QString& regex, const QString& words, int runs, std::size_t& rows)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QProcess grep;
        const auto start = Clock::now();
        grep.start(QStringLiteral("grep"), {QStringLiteral("-ixE"), regex, words});
        grep.waitForFinished();
        times.push_back(msSince(start));
        rows = static_cast<std::size_t>(grep.readAllStandardOutput().count('\n'));
    }
    return median(times);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto option = bench::options(
        QCoreApplication::arguments(),
        {QStringLiteral("--runs"), QStringLiteral("--words"), QStringLiteral("--lexicon"), QStringLiteral("--synthetic")});
    const int runs = std::max(1, option.value(QStringLiteral("--runs"), QStringLiteral("15")).toInt());
    const QString words = option.value(QStringLiteral("--words"), QStringLiteral("/usr/share/dict/dutch"));
    const QString lexicon = option.value(QStringLiteral("--lexicon"));
    const long long synthetic = option.value(QStringLiteral("--synthetic"), QStringLiteral("0")).toLongLong();

    PrivateServer::Options options;
    // Room for the grown table's keys too, so no search reads the disk.
    options.bufferPoolSize = synthetic > 0 ? QStringLiteral("4G") : QStringLiteral("256M");
    options.generalLog = false;
    PrivateServer server(options);
    QTemporaryDir home;
    const QStringList admin = bench::startWithWords(server, home, words);
    QStringList commonness{QStringLiteral("gangbaarheid")};
    if (!lexicon.isEmpty())
        commonness << QStringLiteral("--lexicon") << lexicon;
    const double first = runTool(commonness + admin);
    const double second = runTool(commonness + admin);
    std::printf("\ngangbaarheid: first run %.1f s, second run %.1f s\n\n", first / 1000, second / 1000);

    WordDatabase db;
    if (db.OpenDatabase() != WordDatabase::OpenResult::Connected)
        qFatal("cannot connect");
    bench::startProfiling(db);
    // The search table's step of the window's search: its statement and
    // the rows sorted by count in the program.
    auto searchWords = [&db](const WordQuery& query) {
        Result rows;
        if (!db.run(wordSearchStatement(query), &rows).ok())
            qFatal("the search table cannot be read");
        return readFoundWords(rows);
    };

    struct Case {
        const char* name;
        QString pattern;
        QString letters;
        bool ij = false;
        bool common = false;
        QString grep; // regex, empty: none
    };
    const std::vector<Case> cases{
        {"K?A?? (first known)", QStringLiteral("K?A??"), {}, false, false, QStringLiteral("k.a..")},
        {"*HEID (last known, any length)", QStringLiteral("*HEID"), {}, false, false, QStringLiteral(".*heid")},
        {"?????????S (last known)", QStringLiteral("?????????S"), {}, false, false, QStringLiteral(".........s")},
        {"?A?A? (open, 5)", QStringLiteral("?A?A?"), {}, false, false, QStringLiteral(".a.a.")},
        {"??????????  (open, 10)", QStringLiteral("??????????"), {}, false, false, QStringLiteral("..........")},
        {"?????  (open, 5)", QStringLiteral("?????"), {}, false, false, QStringLiteral(".....")},
        {"?X?? (open, no match)", QStringLiteral("?Q?Q?Q"), {}, false, false, QStringLiteral(".q.q.q")},
        {"* (everything)", QStringLiteral("*"), {}, false, false, QStringLiteral(".*")},
        {"W?N, IJ one box", QStringLiteral("W?N"), {}, true, false, {}},
        {"?????, IJ one box", QStringLiteral("?????"), {}, true, false, {}},
        {"?????, common only", QStringLiteral("?????"), {}, false, true, {}},
        {"letters TNRAK", {}, QStringLiteral("TNRAK"), false, false, {}},
        {"letters KR?NT", {}, QStringLiteral("KR?NT"), false, false, {}},
        {"letters ??????E?", {}, QStringLiteral("??????E?"), false, false, {}},
        {"letters + pattern K????, common", QStringLiteral("K????"), QStringLiteral("??A??"), false, true, {}},
    };
    auto queryOf = [](const Case& k) {
        WordQuery query;
        query.ijOneBox = k.ij;
        query.commonOnly = k.common;
        query.pattern = parseSearchPattern(k.pattern, k.ij);
        query.letters = parseLetters(k.letters);
        return query;
    };
    // The server is still busy after the setup (the old table's pages
    // purged, statistics): one untimed pass and a pause first.
    for (const Case& k : cases)
        searchWords(queryOf(k));
    QThread::sleep(10);
    std::printf("| search | rows | ours: server ms | ours: round trip ms | main statement: server ms | main / ours | grep ms "
                "(rows) |\n|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Case& k : cases) {
        const WordQuery query = queryOf(k);
        std::vector<double> ours, oursRound, main;
        std::size_t rows = 0;
        std::string top;
        for (int r = 0; r < runs; ++r) {
            const auto start = Clock::now();
            const std::vector<Hit> found = searchWords(query);
            oursRound.push_back(msSince(start));
            ours.push_back(serverMs(db));
            rows = found.size();
            if (r == 0)
                for (std::size_t i = 0; i < std::min<std::size_t>(10, rows); ++i)
                    top += (i ? " " : "") + found[i].word;
        }
        const bool comparable = !k.pattern.isEmpty() && k.letters.isEmpty() && !k.ij && !k.common;
        if (comparable) {
            for (int r = 0; r < runs; ++r) {
                WordList list;
                db.search(parseWordPattern(k.pattern).like, list);
                main.push_back(serverMs(db));
            }
        }
        std::size_t grepRows = 0;
        const double grep = k.grep.isEmpty() ? 0 : grepMs(k.grep, words, runs, grepRows);
        const double o = median(ours), m = median(main);
        std::printf("| %s | %zu | %.2f | %.2f | %s | %s | %s |\n", k.name, rows, o, median(oursRound),
                    comparable ? QByteArray::number(m, 'f', 2).constData() : "",
                    comparable ? QByteArray::number(m / std::max(o, 0.001), 'f', 1).constData() : "",
                    k.grep.isEmpty()
                        ? ""
                        : (QByteArray::number(grep, 'f', 2) + " (" + QByteArray::number(qulonglong(grepRows)) + ")").constData());
        std::fprintf(stderr, "%s: %s\n", k.name, top.c_str());
    }

    if (synthetic > 0) {
        // Filled by the server in a few statements: the Dutch rows with their
        // middle letter replaced by each of a..z, repeated until N.
        // Filled on a root connection of its own without a deadline: rows
        // into a copy without keys, then the keys built at once (sorted,
        // far quicker than growing six keys row by row).
        const auto start = Clock::now();
        Connection fill;
        ConnectParams fp = server.rootParams();
        fp.database = "kv";
        fp.ioTimeout = std::chrono::seconds(7200);
        if (!fill.connect(fp))
            qFatal("root cannot connect: %s", fill.errorText().c_str());
        auto run = [&](const std::string& sql) {
            if (!fill.query(sql))
                qFatal("%s: %s", sql.c_str(), fill.errorText().c_str());
        };
        const std::string columns = "(woord, vorm, omgekeerd, vakvorm, vakomgekeerd, sleutel, lengte, vakjes, aantal)";
        const std::string changed =
            "CONCAT(LEFT(d.vorm, d.lengte DIV 2), CHAR(97 + MOD(s.seq, 26)), SUBSTRING(d.vorm, d.lengte DIV 2 + 2))";
        run("CREATE TABLE groot LIKE zoekvorm");
        run("ALTER TABLE groot DROP KEY vorm, DROP KEY omgekeerd, DROP KEY vakvorm, DROP KEY vakomgekeerd, DROP KEY sleutel, "
            "DROP KEY woord");
        run("INSERT INTO groot " + columns +
            " SELECT woord, vorm, omgekeerd, vakvorm, vakomgekeerd, sleutel, lengte, vakjes, "
            "aantal FROM zoekvorm");
        const long long dutch = std::stoll(fill.queryRows("SELECT COUNT(*) FROM groot")->at(0).at(0).value_or("1"));
        const long long copies = std::max(1LL, (synthetic - dutch + dutch - 1) / dutch);
        run("INSERT INTO groot " + columns + " SELECT LEFT(" + changed + ", 10), " + changed + ", REVERSE(" + changed + "), " +
            changed + ", REVERSE(" + changed + "), d.sleutel, d.lengte, d.lengte, d.aantal FROM zoekvorm d JOIN seq_1_to_" +
            std::to_string(copies) + " s LIMIT " + std::to_string(std::max(0LL, synthetic - dutch)));
        run("ALTER TABLE groot ADD KEY vorm (lengte, vorm, aantal, woord), "
            "ADD KEY omgekeerd (lengte, omgekeerd, vorm, aantal, woord), "
            "ADD KEY vakvorm (vakjes, vakvorm, vorm, aantal, woord), "
            "ADD KEY vakomgekeerd (vakjes, vakomgekeerd, vorm, aantal, woord), "
            "ADD KEY sleutel (lengte, sleutel, vorm, aantal, woord), ADD KEY woord (woord)");
        run("RENAME TABLE zoekvorm TO klein, groot TO zoekvorm");
        run("ANALYZE TABLE zoekvorm");
        const long long rows = std::stoll(fill.queryRows("SELECT COUNT(*) FROM zoekvorm")->at(0).at(0).value_or("0"));
        std::printf("\nsynthetic search table: %lld rows, filled in %.0f s\n\n", rows, msSince(start) / 1000);
        std::printf("| search (synthetic) | rows | ours: server ms | ours: round trip ms |\n|---|---:|---:|---:|\n");
        for (const Case& k : cases) {
            WordQuery query;
            query.ijOneBox = k.ij;
            query.commonOnly = k.common;
            query.pattern = parseSearchPattern(k.pattern, k.ij);
            query.letters = parseLetters(k.letters);
            std::vector<double> ours, round;
            std::size_t found = 0;
            for (int r = 0; r < runs; ++r) {
                const auto t = Clock::now();
                found = searchWords(query).size();
                round.push_back(msSince(t));
                ours.push_back(serverMs(db));
            }
            std::printf("| %s | %zu | %.2f | %.2f |\n", k.name, found, median(ours), median(round));
        }
    }
    return 0;
}

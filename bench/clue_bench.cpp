// SPDX-License-Identifier: GPL-3.0-or-later
// kv_clue_bench: how often the clue search lists a crossword clue's answer.
// On a private server with the Dutch data as the setup tool imports it,
// each clue of a clue set (bench/clues/) is searched with its answer's
// pattern, no letters known and then one and two, as a puzzler mid-solve
// types them; it prints hit@1/5/10 and the server's time per kind, the same
// for the pattern alone (most common first) as reference, and each miss
// with its reason.
//   kv_clue_bench [--clues FILE] [--held-back FILE]... [--words FILE] [--dictd DIR] [--lexicon FILE]
//                 [--all-misses] [--show REGEX] [--configured] [--hold]
// --show REGEX: for the clues REGEX finds, the first ten words listed and
// how each was found. --held-back FILE: a set searched the same way whose
// figures alone are printed: no clue, answer or miss of it, so it can stay
// unread while the search is changed. --hold: after the sets, keep the
// private server running (its socket and configuration are printed) until
// the benchmark is ended, for runs with --configured.
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "bench/benchtools.h"
#include "bench/cluesearch.h"
#include "bench/clueset.h"
#include "db/worddatabase.h"
#include "tests/support/privateserver.h"

using namespace kv;
using namespace kv::bench;

namespace {

struct Asked {
    const ClueCase* clue = nullptr;
    QString pattern;
    std::size_t rank = 0; // 1-based; 0: not listed
    double serverMs = 0;
    double roundTripMs = 0;
    std::string reason; // for a miss
};

struct Tally {
    std::size_t n = 0, at1 = 0, at5 = 0, at10 = 0;
    std::vector<double> server, roundTrip;
    void add(const Asked& o)
    {
        ++n;
        at1 += o.rank == 1;
        at5 += o.rank >= 1 && o.rank <= 5;
        at10 += o.rank >= 1 && o.rank <= 10;
        server.push_back(o.serverMs);
        roundTrip.push_back(o.roundTripMs);
    }
};

double percent(std::size_t part, std::size_t whole)
{
    return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void printTable(const char* title, const std::vector<Asked>& outcomes, bool timed)
{
    std::map<QString, Tally> kinds;
    Tally all;
    for (const Asked& o : outcomes) {
        kinds[o.clue->kind].add(o);
        all.add(o);
    }
    std::printf("\n### %s\n\n| kind | clues | hit@1 | hit@5 | hit@10 |%s\n|---|---:|---:|---:|---:|%s\n", title,
                timed ? " server ms median | server ms p95 | round trip ms median |" : "", timed ? "---:|---:|---:|" : "");
    auto row = [&](const QString& name, const Tally& t) {
        std::printf("| %s | %zu | %.0f %% | %.0f %% | %.0f %% |", qPrintable(name), t.n, percent(t.at1, t.n), percent(t.at5, t.n),
                    percent(t.at10, t.n));
        if (timed)
            std::printf(" %.2f | %.2f | %.2f |", median(t.server), percentile(t.server, 0.95), median(t.roundTrip));
        std::printf("\n");
    };
    for (const auto& [kind, t] : kinds)
        row(kind, t);
    row(QStringLiteral("**all**"), all);
}

struct Mode {
    const char* title;
    int known;
    bool clue;
};
const Mode Modes[] = {
    {"clue + pattern, no letters known", 0, true},     {"clue + pattern, one letter known", 1, true},
    {"clue + pattern, two letters known", 2, true},    {"the pattern alone, most common first, no letters known", 0, false},
    {"the pattern alone, one letter known", 1, false}, {"the pattern alone, two letters known", 2, false},
};

struct SetRun {
    bool figuresOnly = false; // a held-back set: no clue, answer or miss printed
    bool allMisses = false;
    QString show;
};

ClueQuestion ask(const ClueCase& k, const Mode& mode)
{
    return ClueQuestion{cluePattern(k, mode.known), k.ijOneBox, mode.clue ? k.clue : QString()};
}

// Every clue of cases in every mode, with the tables of figures and, unless
// the set is held back, the misses.
void runSet(WordDatabase& db, ClueSearch& search, const std::vector<ClueCase>& cases, const QString& name, const SetRun& how)
{
    std::printf("\n## %zu clues from %s%s\n", cases.size(), qPrintable(name),
                how.figuresOnly ? " (held back: figures only)" : "");
    std::vector<std::vector<Asked>> results;
    for (const Mode& mode : Modes) {
        std::vector<Asked> outcomes;
        for (const ClueCase& k : cases) {
            const ClueQuestion question = ask(k, mode);
            ServerClock clock;
            clock.start(db);
            const auto start = Clock::now();
            const ClueAnswer found = search.search(question);
            Asked o;
            o.clue = &k;
            o.pattern = question.pattern;
            o.roundTripMs = msSince(start);
            o.serverMs = clock.stop(db);
            if (!found.ok)
                qFatal("%s: %s",
                       how.figuresOnly ? "a held-back clue" : qPrintable(k.clue + QStringLiteral(" / ") + question.pattern),
                       found.error.c_str());
            for (std::size_t i = 0; i < found.words.size() && o.rank == 0; ++i)
                if (isAnswer(found.words[i], k))
                    o.rank = i + 1;
            if (!how.figuresOnly && !how.show.isEmpty() && mode.clue && mode.known == 0 &&
                k.clue.contains(QRegularExpression(how.show, QRegularExpression::CaseInsensitiveOption))) {
                std::fprintf(stderr, "%s %s (%s):\n", qPrintable(k.clue), qPrintable(question.pattern), qPrintable(k.answer));
                for (std::size_t i = 0; i < std::min<std::size_t>(10, found.words.size()); ++i)
                    std::fprintf(stderr, "  %zu %s %s\n", i + 1, qPrintable(found.words[i]), found.notes[i].c_str());
            }
            if (!how.figuresOnly && mode.clue && (o.rank == 0 || o.rank > 10)) {
                o.reason = search.whyMissed(question, k.answer, o.rank);
                // Found by the clue but ranked low, or only among the pattern's other words.
                if (o.rank > 0)
                    o.reason +=
                        found.notes[o.rank - 1].rfind("pattern", 0) == 0 ? " of the pattern's words" : " of the clue's hits";
            }
            outcomes.push_back(std::move(o));
        }
        printTable(mode.title, outcomes, mode.clue);
        results.push_back(std::move(outcomes));
    }
    if (how.figuresOnly)
        return;
    for (std::size_t m = 0; m < 3; ++m) {
        if (m > 0 && !how.allMisses)
            break;
        std::printf("\n### not in the top 10: %s\n\n| kind | clue | pattern | answer | why |\n|---|---|---|---|---|\n",
                    Modes[m].title);
        std::map<std::string, std::size_t> reasons;
        for (const Asked& o : results[m]) {
            if (o.reason.empty())
                continue;
            const std::string why = o.reason.rfind("listed at", 0) != 0 ? o.reason
                : o.reason.find("pattern") != std::string::npos         ? "listed below 10 of the pattern's words"
                                                                        : "listed below 10 of the clue's hits";
            ++reasons[why];
            std::printf("| %s | %s | %s | %s | %s |\n", qPrintable(o.clue->kind), qPrintable(o.clue->clue), qPrintable(o.pattern),
                        qPrintable(o.clue->answer), o.reason.c_str());
        }
        std::printf("\n");
        for (const auto& [why, n] : reasons)
            std::printf("- %s: %zu\n", why.c_str(), n);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QString clues = QStringLiteral(KV_CLUES_DIR "/clues.tsv");
    QStringList heldBack;
    QString words = QStringLiteral("/usr/share/dict/dutch");
    QString dictd = QStringLiteral("/usr/share/dictd");
    QString lexicon;
    SetRun design;
    bool configured = false; // the active configuration's server, its data as it stands
    bool hold = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool value = i + 1 < args.size();
        if (args[i] == QLatin1String("--all-misses"))
            design.allMisses = true;
        else if (args[i] == QLatin1String("--configured"))
            configured = true;
        else if (args[i] == QLatin1String("--hold"))
            hold = true;
        else if (args[i] == QLatin1String("--clues") && value)
            clues = args[++i];
        else if (args[i] == QLatin1String("--held-back") && value)
            heldBack << args[++i];
        else if (args[i] == QLatin1String("--words") && value)
            words = args[++i];
        else if (args[i] == QLatin1String("--dictd") && value)
            dictd = args[++i];
        else if (args[i] == QLatin1String("--lexicon") && value)
            lexicon = args[++i];
        else if (args[i] == QLatin1String("--show") && value)
            design.show = args[++i];
        else
            qFatal("usage: kv_clue_bench [--clues FILE] [--held-back FILE]... [--words FILE] [--dictd DIR] [--lexicon FILE] "
                   "[--all-misses] [--show REGEX] [--configured] [--hold]");
    }
    const std::vector<ClueCase> cases = readClueSet(clues);
    std::vector<std::vector<ClueCase>> heldBackCases;
    for (const QString& file : heldBack)
        heldBackCases.push_back(readClueSet(file));

    // Without --configured: a private server, set up as the run command's
    // "all" does it, command by command.
    std::optional<PrivateServer> server;
    QTemporaryDir home;
    QStringList admin;
    if (!configured) {
        PrivateServer::Options options;
        options.bufferPoolSize = QStringLiteral("256M");
        options.generalLog = false;
        server.emplace(options);
        admin = startWithWords(*server, home, words);
        QStringList commonness{QStringLiteral("gangbaarheid")};
        if (!lexicon.isEmpty())
            commonness << QStringLiteral("--lexicon") << lexicon;
        const std::vector<QStringList> setup{
            {QStringLiteral("betekenissen"), QStringLiteral("--dir"), dictd},
            {QStringLiteral("omschrijvingen"), QStringLiteral("--dir"), dictd},
            commonness,
        };
        std::printf("\n| setup command | s |\n|---|---:|\n");
        for (const QStringList& command : setup) {
            const double ms = runTool(command + admin);
            std::printf("| %s | %.1f |\n", qPrintable(command.first()), ms / 1000);
        }
    }

    WordDatabase db;
    if (db.OpenDatabase() != WordDatabase::OpenResult::Connected)
        qFatal("cannot connect");
    db.run(Statement("SET profiling = 1, profiling_history_size = 100"));
    ClueSearch search(db);

    // The server is still busy with what the setup wrote: one untimed pass
    // and a pause first.
    for (const ClueCase& k : cases)
        search.search(ask(k, Modes[0]));
    if (!configured)
        QThread::sleep(5);

    runSet(db, search, cases, QFileInfo(clues).fileName(), design);
    for (std::size_t i = 0; i < heldBackCases.size(); ++i)
        runSet(db, search, heldBackCases[i], QFileInfo(heldBack[i]).fileName(), SetRun{true, false, {}});

    if (hold && server) {
        std::printf("\nHolding the server: MYSQL_UNIX_PORT=%s KWISVINDER_REGISTRY=%s, setup: %s\n",
                    qPrintable(server->socketPath()), qPrintable(home.filePath(QStringLiteral("registry.reg"))),
                    qPrintable(admin.join(u' ')));
        std::fflush(stdout);
        // Until the benchmark is ended: the server dies with it.
        for (;;)
            QThread::sleep(3600);
    }
    return 0;
}

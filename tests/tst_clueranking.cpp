// SPDX-License-Identifier: GPL-3.0-or-later
// How the clue search orders its candidates, on tables of candidates: what
// each score adds, the one total order (the cut before the word table is
// asked included), which candidates the word table must hold. No server.
#include <QtTest>

#include <algorithm>
#include <random>

#include "engine/clueranking.h"

using namespace kv;

namespace {

const ClueWeights W;

// A candidate found by a meaning line per term score; lines: meaning line -> terms (bits).
ClueCandidate meaning(const char* word, std::unordered_map<int, int> perTerm, std::unordered_map<int, unsigned> lines = {})
{
    ClueCandidate c;
    c.word = word;
    c.folded = QString::fromLatin1(word);
    c.perTerm = std::move(perTerm);
    c.lineTerms = std::move(lines);
    c.fromMeaning = true;
    return c;
}

ClueCandidate hint(const char* word, std::unordered_map<int, int> perTermHint)
{
    ClueCandidate c;
    c.word = word;
    c.folded = QString::fromLatin1(word);
    c.perTermHint = std::move(perTermHint);
    return c;
}

ClueCandidates byFolded(std::vector<ClueCandidate> list)
{
    ClueCandidates out;
    for (ClueCandidate& c : list)
        out.emplace(c.folded, std::move(c));
    return out;
}

QStringList words(const std::vector<RankedHit>& hits)
{
    QStringList out;
    for (const RankedHit& h : hits)
        out << QString::fromStdString(h.hit.word);
    return out;
}

} // namespace

class TestClueRanking : public QObject {
    Q_OBJECT
private slots:
    // What a candidate scores per clue word: a meaning, each hint source and
    // shared translations add up; a clue word counts as matched from
    // matchedScore on.
    void strength()
    {
        ClueCandidate c = meaning("krant", {{0, 8}});
        QCOMPARE(c.strength(W), std::make_pair(0, 8));
        // Two hint sources of the same word agree: together past the mark.
        c.perTermHint = {{0 * HintSourceSlots + 1, 3}, {0 * HintSourceSlots + 2, 4}, {1 * HintSourceSlots + 1, 12}};
        QCOMPARE(c.strength(W), std::make_pair(2, 27));
        c.sharedScore = 5;
        QCOMPARE(c.scores().at(0), 20);
    }

    // The order, key by key: clue words matched before clue words in one
    // line, before the summed score, before how common the word is, and the
    // word ends every tie.
    void order_data()
    {
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("terms matched before score") << QStringList{"beide", "sterk"};
        QTest::newRow("the named thing before a qualifier") << QStringList{"odin", "oslo"};
        QTest::newRow("... both matched: the score") << QStringList{"thor", "odin"};
        QTest::newRow("one line holding both before two lines") << QStringList{"samen", "apart"};
        QTest::newRow("score before count") << QStringList{"hoog", "vaak"};
        QTest::newRow("count before word") << QStringList{"zeer", "aap"};
        QTest::newRow("word ends a tie") << QStringList{"aap", "noot"};
    }
    void order()
    {
        QFETCH(QStringList, expected);
        const QByteArray row = QTest::currentDataTag();
        ClueCandidates cands;
        std::unordered_map<std::string, std::uint32_t> counts;
        // Term 0 qualifies term 1 ("Noorse god").
        unsigned qualifiers = 0;
        if (row == "terms matched before score")
            cands = byFolded({meaning("beide", {{0, 10}, {1, 10}}), meaning("sterk", {{0, 90}})});
        else if (row == "the named thing before a qualifier") {
            cands = byFolded({hint("oslo", {{0 * HintSourceSlots + 3, 24}}), hint("odin", {{1 * HintSourceSlots + 1, 12}})});
            qualifiers = 0b01u;
        } else if (row == "... both matched: the score") {
            cands = byFolded({hint("odin", {{0 * HintSourceSlots + 1, 10}, {1 * HintSourceSlots + 1, 12}}),
                              hint("thor", {{0 * HintSourceSlots + 1, 12}, {1 * HintSourceSlots + 1, 12}})});
            qualifiers = 0b01u;
        } else if (row == "one line holding both before two lines")
            cands = byFolded({meaning("samen", {{0, 16}, {1, 16}}, {{3, 0b11u}}),
                              meaning("apart", {{0, 24}, {1, 24}}, {{1, 0b01u}, {2, 0b10u}})});
        else if (row == "score before count") {
            cands = byFolded({meaning("hoog", {{0, 24}}), meaning("vaak", {{0, 16}})});
            counts = {{"hoog", 1}, {"vaak", 900}};
        } else if (row == "count before word") {
            cands = byFolded({meaning("aap", {{0, 16}}), meaning("zeer", {{0, 16}})});
            counts = {{"aap", 1}, {"zeer", 2}};
        } else {
            cands = byFolded({meaning("noot", {{0, 16}}), meaning("aap", {{0, 16}})});
        }
        for (const auto& [folded, c] : cands)
            counts.emplace(c.word, 0);
        const TableView table{&counts, false};
        QCOMPARE(words(rank(cands, table, W, qualifiers)), expected);
        // The cut before the word table is asked keeps the same order.
        QStringList cut;
        for (const ClueCandidate* c : preCut(cands, cands.size(), W, qualifiers))
            cut << QString::fromStdString(c->word);
        if (row != "score before count" && row != "count before word")
            QCOMPARE(cut, expected);
    }

    // The same candidates in any order of arrival give the same list, and
    // the cut before the word table is asked keeps the head of that list.
    void orderIsTotalAndTheCutKeepsItsHead()
    {
        std::vector<ClueCandidate> list;
        // Many ties: two scores, three line counts, no counts known.
        for (int i = 0; i < 60; ++i) {
            const std::string w = "w" + std::to_string(100 + i);
            ClueCandidate c = meaning(w.c_str(), {{0, 10 + (i % 2) * 6}}, {{1, i % 3 == 0 ? 0b11u : 0b01u}});
            c.word = w;
            c.folded = QString::fromStdString(w);
            list.push_back(std::move(c));
        }
        std::unordered_map<std::string, std::uint32_t> counts;
        for (const ClueCandidate& c : list)
            counts.emplace(c.word, 0);
        const TableView table{&counts, false};
        const QStringList first = words(rank(byFolded(list), table, W));
        QCOMPARE(first.size(), 60);
        std::mt19937 shuffle(7);
        for (int round = 0; round < 5; ++round) {
            std::shuffle(list.begin(), list.end(), shuffle);
            const ClueCandidates cands = byFolded(list);
            QCOMPARE(words(rank(cands, table, W)), first);
            QStringList cut;
            for (const ClueCandidate* c : preCut(cands, 25, W))
                cut << QString::fromStdString(c->word);
            QCOMPARE(cut, first.mid(0, 25));
        }
    }

    // What the word table must hold: a guess only when it is there; with the
    // table deciding (letters, commonness) nothing it did not pass; without a
    // table to ask, everything but the guesses, none of it "not in the table".
    void theWordTableDecides()
    {
        ClueCandidate guess;
        guess.word = "raden";
        guess.folded = "raden";
        guess.guessed = true;
        guess.perTerm = {{0, 9}};
        ClueCandidate absentGuess = guess;
        absentGuess.word = "rade";
        absentGuess.folded = "rade";
        const ClueCandidates cands = byFolded({guess, absentGuess, meaning("held", {{0, 8}}), hint("elders", {{1, 7}})});
        const std::unordered_map<std::string, std::uint32_t> counts{{"raden", 3}, {"held", 40}};

        QCOMPARE(words(rank(cands, TableView{&counts, false}, W)), (QStringList{"raden", "held", "elders"}));
        const std::vector<RankedHit> decided = rank(cands, TableView{&counts, true}, W);
        QCOMPARE(words(decided), (QStringList{"raden", "held"}));
        QCOMPARE(decided[1].hit.count, 40u);
        QVERIFY(decided[1].hit.commonness >= 0);

        const std::vector<RankedHit> unasked = rank(cands, TableView{}, W);
        QCOMPARE(words(unasked), (QStringList{"held", "elders"}));
        QVERIFY(std::all_of(unasked.begin(), unasked.end(), [](const RankedHit& h) {
            return h.hit.inWordTable && h.hit.commonness == -1 && h.hit.group == Hit::Group::Clue;
        }));
        const std::vector<RankedHit> counted = rank(cands, TableView{&counts, false}, W);
        QVERIFY(!counted[2].hit.inWordTable);
    }

    // How it was found, and which line is shown: the line holding most clue
    // words, else the hint line the candidate kept.
    void kindAndLine()
    {
        ClueCandidate abbreviation = meaning("bijv", {{0, 20}});
        abbreviation.abbreviation = true;
        ClueCandidate shared;
        shared.word = "gelijk";
        shared.folded = "gelijk";
        shared.shared = true;
        shared.sharedScore = 10;
        ClueCandidate lined = meaning("lijn", {{0, 16}, {1, 16}}, {{7, 0b01u}, {4, 0b11u}});
        lined.line.hintLine = 99;
        ClueCandidate hinted = hint("wenk", {{0, 9}});
        hinted.line.hintLine = 12;
        std::unordered_map<std::string, std::uint32_t> counts{{"bijv", 0}, {"gelijk", 0}, {"lijn", 0}, {"wenk", 0}};
        const std::vector<RankedHit> hits = rank(byFolded({abbreviation, shared, lined, hinted}), TableView{&counts, false}, W);
        QCOMPARE(hits.size(), std::size_t(4));
        for (const RankedHit& h : hits) {
            if (h.hit.word == "bijv")
                QCOMPARE(h.hit.kind, Hit::Kind::Abbreviation);
            if (h.hit.word == "gelijk")
                QCOMPARE(h.hit.kind, Hit::Kind::SharedTranslation);
            if (h.hit.word == "lijn") {
                QCOMPARE(h.hit.kind, Hit::Kind::Meaning);
                QCOMPARE(h.line.meaningLine, 4);
                QCOMPARE(h.hit.termsMatched, 2);
            }
            if (h.hit.word == "wenk") {
                QCOMPARE(h.hit.kind, Hit::Kind::Hint);
                QCOMPARE(h.line.hintLine, 12u);
            }
        }
    }

    // No more than MaxClueHits hits, the best ones.
    void atMostMaxClueHits()
    {
        std::vector<ClueCandidate> list;
        std::unordered_map<std::string, std::uint32_t> counts;
        for (int i = 0; i < MaxClueHits + 20; ++i) {
            const std::string w = "w" + std::to_string(1000 + i);
            ClueCandidate c = meaning("x", {{0, 10 + i}});
            c.word = w;
            c.folded = QString::fromStdString(w);
            counts.emplace(w, 0);
            list.push_back(std::move(c));
        }
        const std::vector<RankedHit> hits = rank(byFolded(list), TableView{&counts, false}, W);
        QCOMPARE(hits.size(), static_cast<std::size_t>(MaxClueHits));
        QCOMPARE(hits.front().hit.word, "w" + std::to_string(1000 + MaxClueHits + 19));
    }
};

QTEST_APPLESS_MAIN(TestClueRanking)
#include "tst_clueranking.moc"

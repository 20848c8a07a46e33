// SPDX-License-Identifier: GPL-3.0-or-later
// The extended search's pure parts, on tables without a server: the forms a
// word is searched by (folding, IJ as one box with its exceptions, sorted
// letters), the pattern and letters fields, the statements built from them
// and from a clue, and the result line the window shows.
#include <QtTest>

#include "engine/cluematch.h"
#include "engine/meanings.h"
#include "engine/search.h"
#include "engine/searchforms.h"
#include "engine/wordquery.h"
#include "forms/uitgebreidzoeken.h"

using namespace kv;

// Makes Hit::Kind known to Qt's metatype system, so that clueSources_data can declare a
// QList<Hit::Kind> column and clueSources can fetch it with QFETCH.
Q_DECLARE_METATYPE(Hit::Kind)

namespace {

// Builds a WordQuery as the search form would. The same ij flag is passed to parseSearchPattern
// and stored in ijOneBox, so the pattern's LIKE text is in box form exactly when the statements
// read the box columns. For example query("W?N", {}, true) gives like "w_n", counted as 3 boxes.
WordQuery query(const QString& pattern, const QString& letters = {}, bool ij = false, bool common = false)
{
    WordQuery q;
    q.pattern = parseSearchPattern(pattern, ij);
    q.letters = parseLetters(letters);
    q.ijOneBox = ij;
    q.commonOnly = common;
    return q;
}

} // namespace

// Tests the search's pure parts on tables alone; no slot here opens a database connection.
class TestWordQuery : public QObject {
    Q_OBJECT

private slots:
    // Each _data slot fills a table of rows and its twin slot of the same name fetches one row at
    // a time; QtTest runs the twin once per row. Columns here: form is the word lowered with
    // accents folded, boxes is that form with the ij digraph as the single ligature except in the
    // exception words below, and key is the form's letters sorted, so "krant" sorts k, r, a, n, t
    // into "aknrt".
    void forms_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "krant"
                               << "krant"
                               << "krant"
                               << "aknrt";
        // The ë folds to e and the capital is lowered, giving "ideeen"; its six letters i, d, e,
        // e, e, n sort to "deeein".
        QTest::newRow("accents and case off") << QString::fromUtf8("Ideeën") << "ideeen"
                                              << "ideeen"
                                              << "deeein";
        // Only boxes joins the digraph; the key still sorts i and j as two letters, giving "ijnw".
        QTest::newRow("ij one box") << "wijn"
                                    << "wijn" << QString::fromUtf8("wĳn") << "ijnw";
        // The capital ligature in the input is split into "ij" in form and key, and joined again,
        // lowered, in boxes.
        QTest::newRow("ligature folded") << QString::fromUtf8("ĲSSELMEER") << "ijsselmeer" << QString::fromUtf8("ĳsselmeer")
                                         << "eeeijlmrss";
        // Both digraphs in one word become ligatures, so 10 letters fill 8 boxes.
        QTest::newRow("two digraphs") << "bijblijven"
                                      << "bijblijven" << QString::fromUtf8("bĳblĳven") << "bbeiijjlnv";
        // Only the leading "ij" joins; the j after s stays its own box.
        QTest::newRow("ij then j") << "ijsje"
                                   << "ijsje" << QString::fromUtf8("ĳsje") << "eijjs";
        // From here to "antijoods" the word keeps i and j as two boxes even though it contains
        // "ij".
        QTest::newRow("bijectie") << "bijectie"
                                  << "bijectie"
                                  << "bijectie"
                                  << "bceeiijt";
        QTest::newRow("minijurk") << "minijurk"
                                  << "minijurk"
                                  << "minijurk"
                                  << "iijkmnru";
        QTest::newRow("Fiji") << "Fiji"
                              << "fiji"
                              << "fiji"
                              << "fiij";
        QTest::newRow("Beijing") << "Beijing"
                                 << "beijing"
                                 << "beijing"
                                 << "begiijn";
        QTest::newRow("Fijiër") << QString::fromUtf8("Fijiër") << "fijier"
                                << "fijier"
                                << "efiijr";
        QTest::newRow("antijoods at the start") << "antijoods"
                                                << "antijoods"
                                                << "antijoods"
                                                << "adijnoost";
        // Unlike "antijoods", where the exception starts the word, here "antij" sits inside the
        // word and the digraph is joined.
        QTest::newRow("antij inside is the digraph") << "plantijn"
                                                     << "plantijn" << QString::fromUtf8("plantĳn") << "aijlnnpt";
    }
    // Besides the three strings, checks that letters counts the characters of form and boxCount
    // those of boxes, so "wijn" has 4 letters and 3 boxes.
    void forms()
    {
        QFETCH(QString, word);
        QFETCH(QString, form);
        QFETCH(QString, boxes);
        QFETCH(QString, key);
        const SearchForms f = searchFormsOf(word);
        QCOMPARE(f.form, form);
        QCOMPARE(f.boxes, boxes);
        QCOMPARE(f.key, key);
        QCOMPARE(f.letters, form.size());
        QCOMPARE(f.boxCount, boxes.size());
        // sortForm works on std::string, so this round trip through UTF-8 checks that it folds
        // multi-byte input like "Ideeën" to the same text that searchFormsOf puts in form.
        QCOMPARE(QString::fromStdString(sortForm(word.toStdString())), form);
    }

    // like is the SQL LIKE text, length counts letters or boxes without stars, exact says no star
    // was given, and start and end say whether the first or last position holds a known letter.
    void patterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ij");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("like");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("end");
        // Each ? becomes _, case is lowered; 5 boxes, fixed length, first letter known, last not.
        QTest::newRow("first letter") << "K?A??" << false << true << "k_a__" << 5 << true << true << false;
        // A dot acts as ?, and outer blanks are trimmed, so this row gives the same result as the
        // previous one.
        QTest::newRow("dots") << " k.a.. " << false << true << "k_a__" << 5 << true << true << false;
        // A star becomes %; length counts only the 4 known letters, so the length is not exact and
        // only the end is known.
        QTest::newRow("end known") << "*HEID" << false << true << "%heid" << 4 << false << false << true;
        // Adjacent stars collapse into one %, and length 2 counts just k and t.
        QTest::newRow("stars collapse") << "k**t" << false << true << "k%t" << 2 << false << true << true;
        QTest::newRow("open") << "?????" << false << true << "_____" << 5 << true << false << false;
        // With IJ off "WIJN" is 4 letters; with IJ on, in the next row, it is 3 boxes with the
        // ligature.
        QTest::newRow("IJ off: two letters") << "WIJN" << false << true << "wijn" << 4 << true << true << true;
        QTest::newRow("IJ on: one box") << "WIJN" << true << true << QString::fromUtf8("wĳn") << 3 << true << true << true;
        QTest::newRow("ligature is one box")
            << QString::fromUtf8("WĲN") << true << true << QString::fromUtf8("wĳn") << 3 << true << true << true;
        QTest::newRow("? stays one box") << "W?N" << true << true << "w_n" << 3 << true << true << true;
        // The exception list holds in patterns too: 8 boxes even with IJ on.
        QTest::newRow("exception keeps two boxes") << "BIJECTIE" << true << true << "bijectie" << 8 << true << true << true;
        QTest::newRow("accent folded") << QString::fromUtf8("IDEEËN") << false << true << "ideeen" << 6 << true << true << true;
        // A blank inside the text is refused, unlike the trimmed outer blanks of the "dots" row;
        // on refusal only ok and the error are checked.
        QTest::newRow("a blank is no letter") << "K A" << false << false << "" << 0 << true << false << false;
        QTest::newRow("a quote is no letter") << "K'A" << false << false << "" << 0 << true << false << false;
        // A typed % is refused, so only * can put a % into the LIKE text.
        QTest::newRow("percent is no wildcard") << "K%" << false << false << "" << 0 << true << false << false;
    }
    void patterns()
    {
        QFETCH(QString, text);
        QFETCH(bool, ij);
        QFETCH(bool, ok);
        const SearchPattern p = parseSearchPattern(text, ij);
        QCOMPARE(p.ok, ok);
        // Only the message's start is compared, because the full text names the offending
        // character, as the searchStarts rows show.
        if (!ok) {
            QVERIFY(p.error.startsWith(QStringLiteral("Het patroon mag alleen letters")));
            return;
        }
        QTEST(p.like, "like");
        QTEST(p.length, "length");
        QTEST(p.exactLength, "exact");
        QTEST(p.knownStart, "start");
        QTEST(p.knownEnd, "end");
    }

    // key holds the known letters sorted, unknown counts the question marks.
    void letters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("unknown");
        QTest::newRow("anagram") << "TNRAK" << true << "aknrt" << 0;
        // The ? is left out of the key and counted, so "KR?NT" gives "knrt" with one unknown.
        QTest::newRow("unknown letter") << "KR?NT" << true << "knrt" << 1;
        // Blanks are dropped and é folds to e, leaving key "e" and two unknowns.
        QTest::newRow("blanks ignored, accents off") << QString::fromUtf8("é ? ?") << true << "e" << 2;
        // Unlike in a pattern, the ligature counts as the two letters i and j here.
        QTest::newRow("ligature is two letters") << QString::fromUtf8("ĳs") << true << "ijs" << 0;
        // Digits and * are refused; the Letters field has no run wildcard.
        QTest::newRow("digit") << "KR4NT" << false << "" << 0;
        QTest::newRow("star") << "KR*" << false << "" << 0;
    }
    void letters()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const LetterSet s = parseLetters(text);
        QCOMPARE(s.ok, ok);
        if (!ok) {
            QVERIFY(s.error.startsWith(QStringLiteral("Bij Letters horen alleen letters")));
            return;
        }
        QTEST(s.key, "key");
        QTEST(s.unknown, "unknown");
    }

    // No word is longer than ten letters: a pattern or letters asking for
    // more are refused with that reason. With IJ in one box "ij" counts once.
    void longerThanAWord_data()
    {
        QTest::addColumn<bool>("letters"); // the Letters field, else the pattern
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ij");
        QTest::addColumn<QString>("error");
        // Ten boxes are accepted, so the limit is ten inclusive.
        QTest::newRow("ten boxes") << false << "K?????????" << false << "";
        QTest::newRow("eleven boxes") << false << "K??????????" << false
                                      << "Een woord heeft hoogstens 10 letters; dit patroon telt er 11.";
        // Stars are not counted: "krantenbod" is 10 letters and passes, while "krantenbode" in
        // searchStarts is 11 and is refused.
        QTest::newRow("ten letters between runs") << false << "*krantenbod*" << false << "";
        // With IJ off "WIJNKELDERS" is 11 letters and refused; with IJ on, in the next row, the
        // digraph is one box, 10 boxes, and it passes.
        QTest::newRow("eleven letters, IJ two")
            << false << "WIJNKELDERS" << false << "Een woord heeft hoogstens 10 letters; dit patroon telt er 11.";
        QTest::newRow("eleven letters, IJ one box") << false << "WIJNKELDERS" << true << "";
        // One more ? makes 11 boxes, and in IJ mode the message counts "vakjes" rather than
        // "letters".
        QTest::newRow("twelve boxes, IJ one box")
            << false << "WIJNKELDERS?" << true << "Een woord heeft hoogstens 10 vakjes; dit patroon telt er 11.";
        QTest::newRow("ten letters") << true << "krantenbo?" << false << "";
        // The blank is ignored and each ? counts: 7 letters of "kranten", 2 of "bo" and 2 unknowns
        // make 11.
        QTest::newRow("eleven letters") << true << "kranten bo??" << false
                                        << "Een woord heeft hoogstens 10 letters; bij Letters staan er 11.";
    }
    void longerThanAWord()
    {
        QFETCH(bool, letters);
        QFETCH(QString, text);
        QFETCH(bool, ij);
        QFETCH(QString, error);
        const QString found = letters ? parseLetters(text).error : parseSearchPattern(text, ij).error;
        QCOMPARE(found, error);
        // ok must be true exactly when the error text is empty.
        QCOMPARE(letters ? parseLetters(text).ok : parseSearchPattern(text, ij).ok, error.isEmpty());
    }

    // The key a search is read through: the form when the pattern starts
    // with a letter, the reversed form when only its end is known, the
    // sorted letters when they are all known.
    void conditionChoosesTheKey_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<bool>("ij");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("condition");
        // A known first letter makes the vorm column the key, so the LIKE starts with a fixed
        // prefix.
        QTest::newRow("first known") << "K?A??"
                                     << "" << false << "vorm"
                                     << " AND z.lengte = 5 AND z.vorm LIKE 'k_a__'";
        // Only the end is known, so the pattern is reversed to 's_____' and read through
        // omgekeerd, where the known letter comes first.
        QTest::newRow("last known") << "?????S"
                                    << "" << false << "omgekeerd"
                                    << " AND z.lengte = 6 AND z.omgekeerd LIKE 's_____'";
        // With a star the length is open: lengths from 4, the known letters, up to 10, the longest
        // word, are listed, and "heid" is reversed to "dieh%".
        QTest::newRow("any length") << "*HEID"
                                    << "" << false << "omgekeerd"
                                    << " AND z.lengte IN (4,5,6,7,8,9,10) AND z.omgekeerd LIKE 'dieh%'";
        // Neither end is known, so vorm is the key.
        QTest::newRow("open") << "?A?"
                              << "" << false << "vorm"
                              << " AND z.lengte = 3 AND z.vorm LIKE '_a_'";
        // With IJ on the box columns vakjes and vakvorm replace lengte and vorm; a known end then
        // selects vakomgekeerd.
        QTest::newRow("boxes") << "W?N"
                               << "" << true << "vakvorm"
                               << " AND z.vakjes = 3 AND z.vakvorm LIKE 'w_n'";
        QTest::newRow("boxes, end known") << "??N"
                                          << "" << true << "vakomgekeerd"
                                          << " AND z.vakjes = 3 AND z.vakomgekeerd LIKE 'n__'";
        // A lone star adds no condition at all.
        QTest::newRow("everything") << "*"
                                    << "" << false << "vorm"
                                    << "";
        // A pattern of only ? adds no LIKE, just the length, since "_" in every place matches
        // every word of that length.
        QTest::newRow("only the length") << "???????????"
                                         << "" << false << "vorm"
                                         << " AND z.lengte = 11";
        // With every letter known the sorted key is compared with = on sleutel.
        QTest::newRow("letters") << ""
                                 << "TNRAK" << false << "sleutel"
                                 << " AND z.lengte = 5 AND z.sleutel = 'aknrt'";
        // With unknown letters the sorted known letters are joined by %, so the key must hold them
        // in order with anything between; lengte is 4 known plus 1 unknown.
        QTest::newRow("letters, one unknown") << ""
                                              << "KR?NT" << false << "sleutel"
                                              << " AND z.lengte = 5 AND z.sleutel LIKE '%k%n%r%t%'";
        // The two conditions are joined with AND, and a fully known letter set selects sleutel as
        // the key.
        QTest::newRow("letters known beat the pattern") << "K????"
                                                        << "TNRAK" << false << "sleutel"
                                                        << " AND z.lengte = 5 AND z.vorm LIKE 'k____' AND z.lengte = 5 AND "
                                                           "z.sleutel = 'aknrt'";
        // With ? among the letters the known first letter of the pattern wins and vorm is the key;
        // T, N, R sort to "nrt".
        QTest::newRow("first letter beats letters with ?") << "K????"
                                                           << "TNR??" << false << "vorm"
                                                           << " AND z.lengte = 5 AND z.vorm LIKE 'k____' AND z.lengte = 5 AND "
                                                              "z.sleutel LIKE '%n%r%t%'";
    }
    void conditionChoosesTheKey()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, letters);
        QFETCH(bool, ij);
        const WordQuery q = query(pattern, letters, ij);
        // wordQueryKey yields the index name as Latin-1 bytes; the statements name the same text
        // in FORCE INDEX.
        QTEST(QString::fromLatin1(wordQueryKey(q)), "key");
        QTEST(QString::fromStdString(wordQueryCondition(q).text()), "condition");
    }

    // The other statements of a search, as sent in the server's default mode.
    void statements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        auto text = [](const Statement& s) { return QString::fromStdString(s.text()); };
        // The key becomes the FORCE INDEX name, and WHERE TRUE lets every condition be appended
        // with a leading AND.
        QTest::newRow("words") << text(wordSearchStatement(query(QStringLiteral("K?A??"))))
                               << "SELECT z.woord, z.aantal FROM zoekvorm z FORCE INDEX (vorm) WHERE TRUE AND z.lengte = 5 "
                                  "AND z.vorm LIKE 'k_a__'";
        // With commonOnly set the words must also have aantal of at least 5; only woord is
        // selected, in parentheses, so the text can serve as a subquery.
        QTest::newRow("words a clue's hits must be among")
            << text(wordsMeeting(query({}, QStringLiteral("TNRAK"), false, true)))
            << "(SELECT z.woord FROM zoekvorm z FORCE INDEX (sleutel) WHERE TRUE AND z.lengte = 5 AND z.sleutel = 'aknrt' "
               "AND z.aantal >= 5)";
        // The quote in "d'r" is escaped with a backslash inside the literal.
        QTest::newRow("counts") << text(countsStatement({"krant", "d'r"}))
                                << "SELECT woord, aantal FROM zoekvorm FORCE INDEX (woord) WHERE woord IN ('krant','d\\'r')";
        QTest::newRow("first meanings") << text(firstMeaningsStatement({"krant", "d'r"}))
                                        << "SELECT woord, tekst FROM betekenis WHERE woord IN ('krant','d\\'r') AND nr = 1";
        // For "Wijn" woord keeps its case, vorm is lowered, omgekeerd reversed, the two box
        // columns use the ligature, sleutel is sorted, lengte is 4 and vakjes 3; aantal sums the
        // gangbaarheid rows for the form, and COALESCE gives 0 when there are none.
        QTest::newRow("row of an added word")
            << text(searchFormInsert("Wijn"))
            << QString::fromUtf8("INSERT INTO zoekvorm (woord, vorm, omgekeerd, vakvorm, vakomgekeerd, sleutel, lengte, vakjes, "
                                 "aantal) VALUES ('Wijn','wijn','njiw','wĳn','nĳw','ijnw',4,3,COALESCE((SELECT SUM(aantal) FROM "
                                 "gangbaarheid WHERE vorm = 'wijn'), 0))");
    }
    void statements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(statement, expected);
    }

    // The sources a clue is matched against, in rank order, and their
    // statements: what the user typed stays inside its literals.
    void clueSources_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QString>("like");
        QTest::addColumn<QList<Hit::Kind>>("kinds");
        QTest::addColumn<QString>("first");
        using K = Hit::Kind;
        // Template for a meaning source: %1 is the union of per-word hits, each tagged with its
        // bit, and %2 the mask of all bits. Bits are OR-ed per meaning line, each word keeps its
        // line with most bits, and only words whose lines together cover the mask remain, best
        // first, at most 500.
        const QString meaningOf =
            QStringLiteral("SELECT m.woord, (SELECT b.tekst FROM betekenis b WHERE b.woord = m.woord AND b.nr = m.regel LIMIT 1) "
                           "FROM (SELECT woord, MAX(BIT_COUNT(lijn)) AS best, SUBSTRING_INDEX(GROUP_CONCAT(nr ORDER BY "
                           "BIT_COUNT(lijn) DESC, nr), ',', 1) AS regel FROM (SELECT woord, nr, BIT_OR(bit) AS lijn FROM (%1) h "
                           "GROUP BY woord, nr) l GROUP BY woord HAVING BIT_OR(lijn) = %2) m ORDER BY m.best DESC, m.woord "
                           "LIMIT 500");
        // "Engels voor Huis" becomes one translation lookup: the word is lowered, the language
        // given as a code, and the pattern's LIKE applied to vertaling.
        QTest::newRow("translation, pattern")
            << "Engels voor Huis"
            << "h____" << QList<K>{K::Translation}
            << "SELECT DISTINCT vertaling FROM vertaling WHERE woord = 'huis' AND taal = 'eng' AND vertaling LIKE 'h____' "
               "ORDER BY vertaling LIMIT 500";
        // A like of "%" adds no LIKE clause, and the quote typed in the clue is escaped inside its
        // literal.
        QTest::newRow("translation, any length, a quote")
            << "Frans voor l'eau"
            << "%" << QList<K>{K::Translation}
            << "SELECT DISTINCT vertaling FROM vertaling WHERE woord = 'l\\'eau' AND taal = 'fra' ORDER BY vertaling LIMIT 500";
        // A single word yields a meaning source, then a shared-translation source; its token is
        // matched as a prefix and the mask is 1.
        QTest::newRow("one word: meanings, then shared translations")
            << "dagblad"
            << "" << QList<K>{K::Meaning, K::SharedTranslation}
            << meaningOf.arg(QStringLiteral("SELECT 1 AS bit, woord, nr FROM betekenis_woord WHERE token LIKE 'dagblad%'"),
                             QStringLiteral("1"));
        // The two words get bits 1 and 2 and the mask 3, so a word must be reached by both; the
        // like filter is repeated in each branch of the union.
        QTest::newRow("two words, each its bit")
            << "herkauwend zoogdier"
            << "r%" << QList<K>{K::Meaning}
            << meaningOf.arg(QStringLiteral("SELECT 1 AS bit, woord, nr FROM betekenis_woord WHERE token LIKE 'herkauwend%' "
                                            "AND woord LIKE 'r%' UNION ALL SELECT 2 AS bit, woord, nr FROM betekenis_woord "
                                            "WHERE token LIKE 'zoogdier%' AND woord LIKE 'r%'"),
                             QStringLiteral("3"));
        // None of these three pieces yields a source, so the list is empty and "first" is compared
        // with an empty string.
        QTest::newRow("nothing to look up") << "de % _"
                                            << "" << QList<K>{} << "";
    }
    void clueSources()
    {
        QFETCH(QString, clue);
        QFETCH(QString, like);
        QFETCH(QList<Hit::Kind>, kinds);
        // The filter's first part is the LIKE text, the second a statement whose words the hits
        // must be among; empty here.
        const std::vector<ClueSource> sources = kv::clueSources(parseClue(clue), WordFilter{like.toStdString(), {}});
        QList<Hit::Kind> found;
        for (const ClueSource& s : sources)
            found << s.kind;
        QCOMPARE(found, kinds);
        QTEST(sources.empty() ? QString() : QString::fromStdString(sources.front().statement.text()), "first");
    }

    // The search table's words as a filter, and at most MaxClueWords words.
    void clueFilterAndBits()
    {
        // commonOnly is off here, so the statement has no aantal condition, as the text checked
        // below shows.
        const Statement among = wordsMeeting(query({}, QStringLiteral("TNRAK")));
        const std::vector<ClueSource> shared = kv::clueSources(parseClue(QStringLiteral("nieuws")), WordFilter{{}, among});
        // One clue word gives a meaning source and a shared-translation source; the last one
        // carries the among statement as "v2.woord IN (...)".
        QCOMPARE(shared.size(), std::size_t(2));
        const std::string text = shared.back().statement.text();
        QVERIFY2(text.find(" AND v2.woord IN (SELECT z.woord FROM zoekvorm z FORCE INDEX (sleutel) WHERE TRUE AND z.lengte = 5 "
                           "AND z.sleutel = 'aknrt') GROUP BY v2.woord") != std::string::npos,
                 text.c_str());
        // Builds MaxClueWords + 3 clue words, each with its own final letter so that none repeats.
        QString many;
        for (int i = 0; i < MaxClueWords + 3; ++i)
            many += QStringLiteral("woord%1 ").arg(QChar(u'a' + i));
        const std::string wide = kv::clueSources(parseClue(many), {}).front().statement.text();
        // Only the first MaxClueWords words get bits: the mask is 2 to the power MaxClueWords
        // minus 1, and no word is tagged with the next bit.
        QVERIFY(wide.find("HAVING BIT_OR(lijn) = " + std::to_string((1u << MaxClueWords) - 1) + ")") != std::string::npos);
        QVERIFY(wide.find(std::to_string(1u << MaxClueWords) + " AS bit") == std::string::npos);
    }

    // A search starts with the statement its query needs, or stops at once
    // and says why.
    void searchStarts_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QString>("stopped");
        QTest::addColumn<QString>("first");
        // With nothing typed the search stops with a prompt and offers no statement.
        QTest::newRow("nothing typed") << ""
                                       << ""
                                       << ""
                                       << "Typ een patroon, een omschrijving, letters of een combinatie."
                                       << "";
        // A clue like "de" yields no word to look up, so the search stops with that reason.
        QTest::newRow("a clue without words") << ""
                                              << "de"
                                              << ""
                                              << "In deze omschrijving staat geen woord om op te zoeken."
                                              << "";
        // An invalid pattern stops the search even though the clue is valid, and the message names
        // the offending character.
        QTest::newRow("not a pattern") << "K%"
                                       << "krant"
                                       << ""
                                       << QString::fromUtf8("Het patroon mag alleen letters, ? of . (één letter) en * (een "
                                                            "reeks letters) bevatten, geen '%'.")
                                       << "";
        QTest::newRow("not letters") << ""
                                     << ""
                                     << "kr4nt"
                                     << QString::fromUtf8("Bij Letters horen alleen letters en ? (een letter die u nog niet "
                                                          "weet), geen '4'.")
                                     << "";
        // A character outside the BMP is named whole, not as half of it.
        QTest::newRow("an emoji in the pattern") << QString::fromUtf8("K\xF0\x9F\x98\x80"
                                                                      "A")
                                                 << ""
                                                 << ""
                                                 << QString::fromUtf8("Het patroon mag alleen letters, ? of . (één letter) "
                                                                      "en * (een reeks letters) bevatten, geen "
                                                                      "'\xF0\x9F\x98\x80'.")
                                                 << "";
        QTest::newRow("an emoji in the letters") << ""
                                                 << "" << QString::fromUtf8("kr\xF0\x9F\x8D\x95")
                                                 << QString::fromUtf8("Bij Letters horen alleen letters en ? (een letter die "
                                                                      "u nog niet weet), geen '\xF0\x9F\x8D\x95'.")
                                                 << "";
        // What cannot match is said, not searched; text too long is refused whole.
        QTest::newRow("eleven boxes") << "K??????????"
                                      << ""
                                      << ""
                                      << "Een woord heeft hoogstens 10 letters; dit patroon telt er 11."
                                      << "";
        QTest::newRow("eleven letters around a run") << "*krantenbode*"
                                                     << ""
                                                     << ""
                                                     << "Een woord heeft hoogstens 10 letters; dit patroon telt er 11."
                                                     << "";
        QTest::newRow("eleven letters") << ""
                                        << ""
                                        << "krantenbo??"
                                        << "Een woord heeft hoogstens 10 letters; bij Letters staan er 11."
                                        << "";
        // A clue of 201 characters is refused as a whole; the message gives the limit of 200.
        QTest::newRow("a clue of 201 characters") << "" << QString(201, u'a') << ""
                                                  << "De omschrijving is te lang: hoogstens 200 tekens, deze telt er 201."
                                                  << "";
        // A pattern alone starts with the word search, here read through omgekeerd.
        QTest::newRow("pattern: the search table") << "*heid"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "SELECT z.woord, z.aantal FROM zoekvorm z FORCE INDEX (omgekeerd) WHERE "
                                                      "TRUE AND z.lengte IN (4,5,6,7,8,9,10) AND z.omgekeerd LIKE 'dieh%'";
        // A clue alone starts with its first source, the translation lookup for "hond".
        QTest::newRow("clue: its first source")
            << ""
            << "Duits voor hond"
            << ""
            << ""
            << "SELECT DISTINCT vertaling FROM vertaling WHERE woord = 'hond' AND taal = 'deu' ORDER BY vertaling LIMIT 500";
    }
    void searchStarts()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, clue);
        QFETCH(QString, letters);
        QFETCH(QString, stopped);
        Query q;
        q.pattern = pattern;
        q.clue = clue;
        q.letters = letters;
        // The Search checks its query on construction: done() is true exactly when a stop reason
        // was set.
        const Search search(q);
        QCOMPARE(search.done(), !stopped.isEmpty());
        QCOMPARE(search.result().stopped, stopped);
        // search is const, so next() is called twice here and both calls must refer to the same
        // pending statement.
        QTEST(search.next() ? QString::fromStdString(search.next()->text()) : QString(), "first");
    }

    // What the window's result line says for what a search came to.
    void resultLine_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("hits");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("meanings");
        QTest::addColumn<bool>("table");
        QTest::addColumn<QString>("line");
        // The two notes about missing data; rows below append them after the main text.
        const QString meanings =
            QStringLiteral("De betekenissen staan niet in de database (voer 'kwisvinder-setup betekenissen' uit).");
        const QString table = QStringLiteral("De zoektabel ontbreekt in de database (voer 'kwisvinder-setup gangbaarheid' uit).");
        using S = SearchResult::Status;
        // A stopped search shows its stop text as it stands.
        QTest::newRow("stopped") << int(S::Stopped) << 0 << false << false << false << "Zeg iets.";
        QTest::newRow("nothing found") << int(S::Found) << 0 << false << false << false << "Geen woorden gevonden.";
        QTest::newRow("one") << int(S::Found) << 1 << false << false << false << "1 woord gevonden.";
        // Counts are grouped by thousands with a dot.
        QTest::newRow("grouped as in Dutch") << int(S::Found) << 1234 << false << false << false << "1.234 woorden gevonden.";
        // A cut result replaces the count by the fixed message with 500.
        QTest::newRow("the clue's first") << int(S::Found) << 500 << true << false << false
                                          << "De eerste 500 woorden; maak de omschrijving of het patroon nauwkeuriger.";
        QTest::newRow("found, without meanings")
            << int(S::Found) << 3 << false << true << false << "3 woorden gevonden. " + meanings;
        QTest::newRow("found by the main statement")
            << int(S::Found) << 7 << false << false << true << "7 woorden gevonden. " + table;
        // With status Missing only the notes are shown; with both missing, meanings comes first,
        // then a space and the table note.
        QTest::newRow("the search table missing") << int(S::Missing) << 0 << false << false << true << table;
        QTest::newRow("both missing") << int(S::Missing) << 0 << false << true << true << meanings + " " + table;
        // A failure shows the fixed line, a line break and the error text; the table note follows
        // after a space.
        QTest::newRow("failed") << int(S::Failed) << 0 << false << false << false << "Het zoeken is mislukt!\nweg";
        QTest::newRow("failed without the search table")
            << int(S::Failed) << 0 << false << false << true << "Het zoeken is mislukt!\nweg " + table;
    }
    void resultLine()
    {
        // The status travels as an int column and is cast back to SearchResult::Status.
        QFETCH(int, status);
        QFETCH(int, hits);
        SearchResult result;
        result.status = SearchResult::Status(status);
        // stopped and error are set in every row, so each row shows only what its status uses.
        result.stopped = QStringLiteral("Zeg iets.");
        result.error = "weg";
        // Only the number of hits is read, so default hits suffice.
        result.hits.resize(static_cast<std::size_t>(hits));
        QFETCH(bool, cut);
        QFETCH(bool, meanings);
        QFETCH(bool, table);
        result.cut = cut;
        result.meaningsMissing = meanings;
        result.searchTableMissing = table;
        QTEST(TUitgebreidZoeken::resultLine(result), "line");
    }

    // commonness maps a count to a level: 0 gives 0, one below CommonCount gives 1, CommonCount
    // reaches at least Common, and the largest 32-bit count gives the top level 5.
    void commonnessLevels()
    {
        QCOMPARE(commonness(0), 0);
        QCOMPARE(commonness(CommonCount - 1), 1);
        QVERIFY(commonness(CommonCount) >= Common);
        QCOMPARE(commonness(UINT32_MAX), 5);
    }
};

// The test runs without a GUI, so the static resultLine is called without creating the window.
QTEST_GUILESS_MAIN(TestWordQuery)
#include "tst_wordquery.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The clue search's data and search: the sources read from small made-up
// files (WordNet lines, a spelling list, a gettext catalogue, places), their
// import on a private server (one transaction per source, a re-import
// replacing that source's rows only), and the clue search on it: clue words
// through hints and meanings, names outside the word table, inflected
// answers (verb forms too), abbreviations, IJ boxes and the pattern's words after the clue's.
#include <QtTest>

#include <algorithm>

#include "db/worddatabase.h"
#include "engine/schema.h"
#include "engine/search.h"
#include "setup/abbreviations.h"
#include "setup/cluedataimport.h"
#include "setup/commonness.h"
#include "setup/meaningsimport.h"
#include "setup/morphology.h"
#include "setup/phrases.h"
#include "setup/places.h"
#include "setup/thesaurus.h"
#include "setup/wordnet.h"
#include "tests/support/privateserver.h"

using namespace kv;
using namespace kv::setup;

namespace {

const std::string NairobiLine = "08928582 15 n 02 Nairobi 0 capital_of_Kenya 0 002 @i 08691669 n 0000 #p 08928193 n 0000 | "
                                "the capital and largest city of Kenya; a center for tourist safaris  ";

// A synset line as data.noun writes them; pointers are "symbol offset pos".
std::string line(unsigned offset, char pos, const std::vector<std::string>& lemmas,
                 const std::vector<std::tuple<std::string, unsigned, char>>& pointers, const std::string& gloss = "gloss")
{
    // Worked example: line(500, 'n', {"whole"}, {}) gives "00000500 05 n 01 whole 0 000 | gloss".
    // The offset is padded to eight digits, the file number is a fixed 05, the lemma count is two
    // hex digits, each lemma gets lex id 0, and the pointer count is three decimal digits.
    char head[64];
    std::snprintf(head, sizeof head, "%08u 05 %c %02x ", offset, pos, static_cast<unsigned>(lemmas.size()));
    std::string out = head;
    for (const std::string& l : lemmas)
        out += l + " 0 ";
    char count[8];
    std::snprintf(count, sizeof count, "%03u", static_cast<unsigned>(pointers.size()));
    out += count;
    // Each pointer is written with "0000" in its source/target field, so every pointer built here
    // joins whole synsets, never single lemmas.
    for (const auto& [symbol, target, p] : pointers) {
        char ptr[64];
        std::snprintf(ptr, sizeof ptr, " %s %08u %c 0000", symbol.c_str(), target, p);
        out += ptr;
    }
    return out + " | " + gloss;
}

// A small hierarchy: whole > living thing > organism > animal > bird >
// thrush > blackbird; location > urban area > municipality > city > capital
// > national capital, with Nairobi an instance of it and part of Kenya.
WordNetData smallWordNet()
{
    // The offsets are chosen freely. The hierarchy lives only in the pointers: "@" to a class,
    // "@i" from an instance, "#p" to what it is part of, "&" between similar adjectives, and "\\"
    // from an adjective to its noun.
    const std::vector<std::string> lines{
        line(500, 'n', {"whole"}, {}),
        line(400, 'n', {"living_thing"}, {{"@", 500, 'n'}}),
        line(300, 'n', {"organism"}, {{"@", 400, 'n'}}),
        line(200, 'n', {"animal"}, {{"@", 300, 'n'}}),
        line(100, 'n', {"bird"}, {{"@", 200, 'n'}}),
        line(120, 'n', {"thrush"}, {{"@", 100, 'n'}}),
        line(110, 'n', {"blackbird", "merle"}, {{"@", 120, 'n'}}, "common black European thrush"),
        line(750, 'n', {"location"}, {}),
        line(740, 'n', {"urban_area"}, {{"@", 750, 'n'}}),
        line(730, 'n', {"municipality"}, {{"@", 740, 'n'}}),
        line(720, 'n', {"city"}, {{"@", 730, 'n'}}),
        line(710, 'n', {"capital"}, {{"@", 720, 'n'}}),
        line(700, 'n', {"national_capital"}, {{"@", 710, 'n'}}),
        line(800, 'n', {"Kenya"}, {{"@", 750, 'n'}}),
        line(600, 'n', {"Nairobi", "capital_of_Kenya"}, {{"@i", 700, 'n'}, {"#p", 800, 'n'}},
             "the capital and largest city of Kenya"),
        line(900, 'a', {"Kenyan"}, {{"\\", 800, 'n'}}),
        line(810, 'n', {"Russia", "Russian_Federation"}, {{"@i", 750, 'n'}}),
        line(610, 'n', {"Moscow", "Russian_capital"}, {{"@i", 700, 'n'}, {"#p", 810, 'n'}}, "a city of central European Russia"),
        line(620, 'n', {"Rubens", "Peter_Paul_Rubens"}, {{"@i", 400, 'n'}}, "Flemish painter"),
        line(130, 'n', {"beryllium", "Be"}, {{"@", 200, 'n'}}),
        line(140, 'n', {"percoid_fish"}, {{"@", 200, 'n'}}),
        line(142, 'n', {"bass"}, {{"@", 140, 'n'}}, "the fish"),
        line(143, 'n', {"perch"}, {{"@", 140, 'n'}}),
        line(150, 'n', {"voice"}, {{"@", 500, 'n'}}),
        line(910, 'a', {"ill", "sick"}, {{"&", 911, 'a'}}),
        line(911, 'a', {"unwell"}, {{"&", 910, 'a'}}),
        line(920, 'v', {"dance"}, {}),
        line(921, 'v', {"tango"}, {{"@", 920, 'v'}}),
        line(151, 'n', {"bass", "basso"}, {{"@", 150, 'n'}}, "the lowest voice"),
        line(930, 'a', {"weak", "feeble"}, {}),
        line(931, 'a', {"flat", "level"}, {}),
    };
    WordNetData data;
    // Every line comes from line() above, so each is expected to parse; the synsets keep the order
    // of the list.
    for (const std::string& l : lines)
        data.synsets.push_back(*parseWordNetDataLine(l));
    return data;
}

// English and Dutch words overlap on purpose. "bass" has two translations, "baars" serves both
// "bass" and "perch", and "slap" serves "weak", "feeble" and "flat". The weight comparisons in
// wordNetHints rely on exactly these overlaps. "Peter" is there so that a full name's first word
// has a translation to leave out.
ForeignDutch smallDictionary()
{
    ForeignDutch d;
    for (const auto& [english, dutch] : std::vector<std::pair<QString, QString>>{
             {"bird", "vogel"},        {"blackbird", "merel"},
             {"merle", "zwartkop"},    {"thrush", "lijster"},
             {"animal", "dier"},       {"national capital", "hoofdstad"},
             {"capital", "hoofdstad"}, {"city", "stad"},
             {"Kenya", "Kenia"},       {"Kenyan", "Keniaans"},
             {"Moscow", "Moskou"},     {"Russia", "Rusland"},
             {"Russian", "Russisch"},  {"Peter", "piemel"},
             {"bass", "baars"},        {"perch", "baars"},
             {"bass", "bas"},          {"basso", "basstem"},
             {"ill", "ziek"},          {"unwell", "onwel"},
             {"dance", "dansen"},      {"tango", "tango"},
             {"north", "noord"},       {"south", "zuiden"},
             {"south", "zuid"},        {"beryllium", "beryllium"},
             {"be", "zijn"},           {"weak", "slap"},
             {"feeble", "slap"},       {"flat", "slap"},
             {"weak", "zwak"},         {"flat", "vlak"},
             {"level", "waterpas"},
         })
        d.add(english, dutch);
    return d;
}

// Tokens compare exactly and answers without case, so a source may keep a name's capital
// ("Nairobi", "Moskou").
bool hasHint(const ClueDataSource& s, const QString& token, const QString& word, ClueHintKind kind)
{
    return std::any_of(s.hints.begin(), s.hints.end(), [&](const ClueHint& h) {
        return h.token == token && h.word.compare(word, Qt::CaseInsensitive) == 0 && h.kind == kind;
    });
}

// The weight of the strongest such hint; 0: none.
int hintWeight(const ClueDataSource& s, const QString& token, const QString& word, ClueHintKind kind)
{
    // Starting at 0 makes an absent hint lose every "<" comparison against a present one. Two
    // absent hints compare equal, so a "<" check between them fails instead of passing.
    int weight = 0;
    for (const ClueHint& h : s.hints)
        if (h.token == token && h.word.compare(word, Qt::CaseInsensitive) == 0 && h.kind == kind)
            weight = std::max(weight, h.weight);
    return weight;
}

// Works like hasHint but any kind counts, so a negative check with it rules out every kind of hint
// between the two words.
bool hasToken(const ClueDataSource& s, const QString& token, const QString& word)
{
    return std::any_of(s.hints.begin(), s.hints.end(),
                       [&](const ClueHint& h) { return h.token == token && h.word.compare(word, Qt::CaseInsensitive) == 0; });
}

// A gettext catalogue of these pairs, as msgfmt writes it (little-endian).
QByteArray moFile(const std::vector<std::pair<QByteArray, QByteArray>>& pairs)
{
    // The header is 28 bytes, with the count at byte 8 and the offsets of the original and
    // translation tables at 12 and 16; the other header bytes stay zero. Both tables hold 8-byte
    // (length, offset) entries, followed by the NUL-ended strings. For n = 3 the tables start at
    // 28 and 52 and the strings at 76.
    const auto n = static_cast<quint32>(pairs.size());
    QByteArray header(28, '\0');
    auto put = [](QByteArray& b, int at, quint32 v) { std::memcpy(b.data() + at, &v, 4); };
    put(header, 0, 0x950412de);
    put(header, 8, n);
    put(header, 12, 28);
    put(header, 16, 28 + 8 * n);
    QByteArray tables(16 * static_cast<int>(n), '\0');
    QByteArray strings;
    // base is where the first string starts, just past both tables. Each entry's offset is base
    // plus the bytes already appended, so originals and translations share one string area, with
    // the originals first.
    const quint32 base = 28 + 16 * n;
    for (quint32 i = 0; i < n; ++i) {
        put(tables, static_cast<int>(8 * i), static_cast<quint32>(pairs[i].first.size()));
        put(tables, static_cast<int>(8 * i + 4), base + static_cast<quint32>(strings.size()));
        // The stored length excludes the NUL that is appended after the string.
        strings += pairs[i].first + '\0';
    }
    for (quint32 i = 0; i < n; ++i) {
        put(tables, static_cast<int>(8 * (n + i)), static_cast<quint32>(pairs[i].second.size()));
        put(tables, static_cast<int>(8 * (n + i) + 4), base + static_cast<quint32>(strings.size()));
        strings += pairs[i].second + '\0';
    }
    return header + tables + strings;
}

} // namespace

// QtTest runs the private slots in declaration order against one server, started in initTestCase.
// Each slot that searches calls setUpSearch, which drops and refills the clue and meaning tables,
// so rows imported by an earlier slot do not reach its results.
class TestClueData : public QObject {
    Q_OBJECT

    PrivateServer server;
    // Holds the configuration hive, so the file goes away with the directory when the run ends.
    QTemporaryDir home;

    // Runs a query on the private server and turns each row into one string with its fields joined
    // by "|", e.g. "kat|kater|200000001", so whole rows compare as a QStringList.
    QStringList column(const QString& sql)
    {
        QStringList out;
        for (const QStringList& row : server.select(sql))
            out << row.join(u'|');
        return out;
    }

    // The word table, its search table, a meaning and the clue hints of a
    // small source, as the setup leaves them.
    void setUpSearch(const QStringList& moreWords = {})
    {
        // The pattern rows of the searches draw on these words and on what a slot adds. For
        // example, "nadenken" is absent, so "peinzen" on eight boxes finds nothing.
        server.createWordTable();
        server.insertWords(QStringList{"krant",  "kranten", "dagblad", "merel",   "merels",  "zwaan", "zwanen", "wijn",
                                       "kat",    "kater",   "vlug",    "zwart",   "hamer",   "tafel", "enzym",  "zilver",
                                       "munten", "athene",  "moskou",  "angstig", "bezorgd", "katje", "denken", "tel"} +
                           moreWords);
        // These tables are dropped first, so the search forms, the meaning schemas and the clue
        // import start from empty tables whatever an earlier slot left.
        server.exec(QStringLiteral("DROP TABLE IF EXISTS kv.zoekvorm, kv.gangbaarheid, kv.betekenis, kv.betekenis_woord, "
                                   "kv.vertaling, kv.aanwijzing, kv.uitleg"));
        const auto c = server.rootConnection();
        ConnectionSession session(*c);
        buildSearchForms(session);
        // The schema statements create the meaning tables that the INSERTs below fill.
        for (const char* schema : MeaningTableSchemas)
            session.exec(Statement(schema));
        // A betekenis row holds a word, a sense number and its meaning line. A betekenis_woord row
        // links a word of that line back to the word, so "dagblad" and "courant" both lead to
        // "krant".
        session.exec(Statement("INSERT INTO betekenis VALUES ('krant', 1, 'dagblad, courant')"));
        session.exec(
            Statement("INSERT INTO betekenis VALUES ('munten', 1, 'geld van metaal'), ('zilver', 1, 'een wit edelmetaal')"));
        session.exec(
            Statement("INSERT INTO betekenis VALUES ('athene', 1, 'hoofdstad en ruslandreis'), ('moskou', 1, 'hoofdstad')"));
        session.exec(Statement("INSERT INTO betekenis_woord VALUES ('dagblad', 'krant', 1), ('courant', 'krant', 1), "
                               "('metaal', 'munten', 1), ('metaal', 'zilver', 1), ('hoofdstad', 'athene', 1), "
                               "('ruslandreis', 'athene', 1), ('hoofdstad', 'moskou', 1)"));
        session.exec(Statement("INSERT INTO betekenis VALUES ('angstig', 1, 'bang'), ('bezorgd', 1, 'bang')"));
        // "peinzen" has two meanings but is not itself in the word table. The two "peinzen" search
        // rows depend on these lines, with "denken" in the word table and "nadenken" not.
        session.exec(Statement("INSERT INTO betekenis VALUES ('peinzen', 1, 'heel diep nadenken'), ('peinzen', 2, 'mijmeren')"));
        session.exec(Statement("INSERT INTO betekenis_woord VALUES ('bang', 'angstig', 1), ('bang', 'bezorgd', 1)"));
        // A vertaling row holds a word, a language code and a translation. "bang" and "bezorgd"
        // share both of their translations.
        session.exec(Statement("INSERT INTO vertaling VALUES ('bang', 'eng', 'worried'), ('bang', 'deu', 'besorgt'), "
                               "('bezorgd', 'eng', 'worried'), ('bezorgd', 'deu', 'besorgt')"));
        ClueDataSource s;
        s.name = "proef";
        s.number = 7;
        s.lines = {{1, QStringLiteral("the capital and largest city of Kenya"), "eng"}};
        // Each hint is token, answer, kind, weight and line, in the order that
        // importReplacesOneSource's stored rows confirm. "Nairobi", "aal", "enz", "dwz" and "eot"
        // are not in the word table, so the search can reach them only through these hints.
        s.hints = {{"vogel", "merel", ClueHintKind::Category, 6, 0},       {"vogel", "zwaan", ClueHintKind::Category, 6, 0},
                   {"hoofdstad", "Nairobi", ClueHintKind::Category, 7, 1}, {"kenia", "Nairobi", ClueHintKind::Whole, 5, 1},
                   {"drank", "wijn", ClueHintKind::Category, 6, 0},        {"afkorting", "enz", ClueHintKind::Abbreviation, 5, 0},
                   {"afkorting", "dwz", ClueHintKind::Abbreviation, 5, 0}, {"afkorting", "eot", ClueHintKind::Abbreviation, 5, 0},
                   {"vis", "aal", ClueHintKind::Category, 5, 0},           {"metaal", "zilver", ClueHintKind::Category, 7, 0},
                   {"rusland", "athene", ClueHintKind::Whole, 4, 0},       {"hoofdstad", "moskou", ClueHintKind::Category, 7, 0},
                   {"rusland", "moskou", ClueHintKind::Whole, 5, 0}};
        // Because an import replaces its own source's rows, calling setUpSearch again for every
        // data row leaves one copy of "proef" and no duplicates.
        importClueSource(session, s);
    }

    // The extended search of a pattern and a clue, on the program's connection.
    static SearchResult clueSearch(const QString& pattern, bool ij, const QString& clue)
    {
        // Nothing here names a server or a user. The only ones the run sets up are those in the
        // hive that initTestCase writes, so this helper depends on initTestCase having run.
        WordDatabase db;
        SearchEngine engine(db);
        Query query;
        query.pattern = pattern;
        query.ijOneBox = ij;
        query.clue = clue;
        return engine.search(query);
    }

    // Upper-cases the first n hit words for comparison with the expected lists. Taking the minimum
    // with the hit count means a short result yields a shorter list and fails the compare instead
    // of reading past the end.
    static QStringList words(const SearchResult& found, std::size_t n)
    {
        QStringList out;
        for (std::size_t i = 0; i < std::min(n, found.hits.size()); ++i)
            out << QString::fromStdString(found.hits[i].word).toUpper();
        return out;
    }

private slots:
    void initTestCase()
    {
        // The server must run before the user is created. The user and password written into the
        // hive below are the ones created here, under connection "1", which the hive's second
        // argument also names.
        server.start();
        server.createUser(QStringLiteral("puzzelaar"), QStringLiteral("geheim"));
        const QString hive = home.filePath(QStringLiteral("registry.reg"));
        // Only the path is set here; the hive is written next. Because the path lies inside the
        // temporary home, the run leaves no configuration behind.
        qputenv("KWISVINDER_REGISTRY", hive.toLocal8Bit());
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Hier"), QStringLiteral("localhost"),
                                                QStringLiteral("puzzelaar"), QStringLiteral("geheim")}});
    }

    // The sources, without a server.

    void wordNetLines()
    {
        // The offset is read as a number, so "08928582" becomes 8928582; the pointer offsets are
        // read the same way.
        const auto s = parseWordNetDataLine(NairobiLine);
        QVERIFY(s);
        QCOMPARE(s->offset, 8928582u);
        QCOMPARE(s->pos, 'n');
        QCOMPARE(s->lemmas, (std::vector<std::string>{"Nairobi", "capital_of_Kenya"}));
        QCOMPARE(s->pointers.size(), std::size_t(2));
        QCOMPARE(s->pointers[0].symbol, std::string("@i"));
        QCOMPARE(s->pointers[0].offset, 8691669u);
        QCOMPARE(s->pointers[1].symbol, std::string("#p"));
        QCOMPARE(s->gloss, std::string("the capital and largest city of Kenya; a center for tourist safaris"));
        // A satellite adjective is an adjective; a marker after a lemma goes.
        const auto adjective = parseWordNetDataLine("00001740 00 s 01 galore(ip) 0 000 | in great numbers");
        // Position 's' is reported as 'a', and the "(ip)" marker is cut from "galore".
        QVERIFY(adjective);
        QCOMPARE(adjective->pos, 'a');
        QCOMPARE(adjective->lemmas.front(), std::string("galore"));
        // A licence line, a line cut off after its lemma and a pointer whose offset is not a
        // number are each rejected instead of being partly read.
        QVERIFY(!parseWordNetDataLine("  1 This software and database is being provided"));
        QVERIFY(!parseWordNetDataLine("08928582 15 n 02 Nairobi"));
        QVERIFY(!parseWordNetDataLine("08928582 15 n 01 Nairobi 0 001 @i xyz n 0000 | gloss"));

        // An index line holds the lemma, the position, synset count 5, pointer count 5 with its
        // five symbols, the sense count, the tagged count and then the offsets. The parser keeps
        // the lemma and the offsets in order.
        const auto index = parseWordNetIndexLine("pike n 5 5 @ ~ #m #p %p 5 1 03306610 07779375 03935698 03935450 02561108  ");
        QVERIFY(index);
        QCOMPARE(index->first, std::string("pike"));
        QCOMPARE(index->second, (std::vector<std::uint32_t>{3306610, 7779375, 3935698, 3935450, 2561108}));
        // One offset where the count promised five makes the whole line invalid.
        QVERIFY(!parseWordNetIndexLine("pike n 5 5 @ ~ #m #p %p 5 1 03306610"));
    }

    // The files as wordnet-base installs them; index.noun's lemmas are kept
    // under the key the dictionaries' words are looked up by.
    void readsAFolder()
    {
        QTemporaryDir dir;
        // Writes the text as raw bytes into a file of that name inside the temporary folder.
        auto write = [&](const char* name, const std::string& text) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.data(), static_cast<qint64>(text.size()));
        };
        // Four levels above the class: the top of a tree names no class.
        write("data.noun",
              "  1 licence text\n" + line(500, 'n', {"entity"}, {}) + "\n" + line(400, 'n', {"object"}, {{"@", 500, 'n'}}) +
                  "\n" + line(300, 'n', {"artifact"}, {{"@", 400, 'n'}}) + "\n" + line(250, 'n', {"device"}, {{"@", 300, 'n'}}) +
                  "\n" + line(200, 'n', {"musical_instrument"}, {{"@", 250, 'n'}}) + "\n" +
                  line(100, 'n', {"harp"}, {{"@", 200, 'n'}}) + "\n");
        // The other data files are written empty, so every synset read comes from data.noun.
        for (const char* part : {"data.verb", "data.adj", "data.adv"})
            write(part, "");
        // index.noun also opens with a licence line. "musical_instrument" is stored under
        // wordNetKey, so a lookup spelt with a blank finds it, as does the dictionary entry spelt
        // "musicalinstrument".
        write("index.noun", "  1 licence text\nmusical_instrument n 1 1 @ 1 0 00000200  \nharp n 1 1 @ 1 0 00000100  \n");
        const WordNetData wn = readWordNet(dir.path().toStdString());
        // Six synsets, because the licence line at the top of data.noun is skipped.
        QCOMPARE(wn.synsets.size(), std::size_t(6));
        QVERIFY(wn.nounSenses.count(wordNetKey(QStringLiteral("musical instrument"))));
        ForeignDutch d;
        d.add(QStringLiteral("musicalinstrument"), QStringLiteral("muziekinstrument"));
        d.add(QStringLiteral("harp"), QStringLiteral("harp"));
        QVERIFY(hasHint(setup::wordNetHints(wn, d), "muziekinstrument", "harp", ClueHintKind::Category));
        // A folder that does not exist throws instead of giving empty data.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readWordNet(dir.filePath(QStringLiteral("geen")).toStdString()));
    }

    void englishKeys()
    {
        ForeignDutch d;
        // The first pair has a blank in its English word and is dropped. The second and third
        // differ only in case and underscore, so dutchOf finds "Guyane" once, and with the lime
        // pair pairs() counts 2.
        d.add(QStringLiteral("French Guiana"), QStringLiteral("Frans-Guyana")); // not one word: left out
        d.add(QStringLiteral("FrenchGuiana"), QStringLiteral("Guyane"));
        d.add(QStringLiteral("french_guiana"), QStringLiteral("guyane"));
        QCOMPARE(d.dutchOf(wordNetKey(QStringLiteral("French_Guiana"))), QStringList{"Guyane"});
        // The English word here joins its parts with the U+2010 hyphen, yet it still meets the key
        // of "lime_tree".
        d.add(QString::fromUtf8("lime\u2010tree"), QStringLiteral("linde"));
        QCOMPARE(d.dutchOf(wordNetKey(QStringLiteral("lime_tree"))), QStringList{"linde"});
        QCOMPARE(d.pairs(), std::size_t(2));
    }

    void wordNetHints()
    {
        // This is a copy, because nounSenses is filled below by hand instead of by readWordNet.
        WordNetData wn = smallWordNet();
        // Each noun is its lemmas' first sense, as readWordNet keeps index.noun.
        for (const WordNetSynset& s : wn.synsets)
            if (s.pos == 'n')
                for (const std::string& lemma : s.lemmas)
                    wn.nounSenses[wordNetKey(QString::fromStdString(lemma))] = {s.offset};
        // "national_capital" is a second sense: its Dutch word still names the class.
        wn.nounSenses[wordNetKey(QStringLiteral("national_capital"))] = {999, 700};
        // The loop above left "bass" with only synset 151, the later of its two synsets; here it
        // gets both. The offsets 999, 998 and 997 belong to no synset, so they only push the real
        // sense further back.
        wn.nounSenses[wordNetKey(QStringLiteral("bass"))] = {151, 142}; // the voice first
        // The federation is the fourth sense of "Russia", after the empire and others.
        wn.nounSenses[wordNetKey(QStringLiteral("Russia"))] = {997, 998, 999, 810};
        // Tokens come out lower case, as "kenia" for the dictionary's "Kenia" shows.
        const ClueDataSource s = setup::wordNetHints(wn, smallDictionary());
        QCOMPARE(s.name, std::string("wordnet"));
        // A class a few levels up points at its members, the top of the tree does not.
        QVERIFY(hasHint(s, "vogel", "merel", ClueHintKind::Category));
        QVERIFY(hasHint(s, "lijster", "merel", ClueHintKind::Category));
        QVERIFY(!hasToken(s, "dier", "merel"));
        // Dutch words of one synset point at each other.
        QVERIFY(hasHint(s, "zwartkop", "merel", ClueHintKind::Synonym));
        QVERIFY(hasHint(s, "merel", "zwartkop", ClueHintKind::Synonym));
        // An adjective's cluster: similar, a little less than a synonym.
        QVERIFY(hasHint(s, "onwel", "ziek", ClueHintKind::Synonym));
        // A verb's more general verb points at it, not the other way.
        QVERIFY(hasHint(s, "dansen", "tango", ClueHintKind::Synonym));
        // "tango" has an "@" pointer to "dance", so the hint runs from "dansen" to "tango" only.
        QVERIFY(!hasToken(s, "tango", "dansen"));
        // A symbol is not the English word it spells.
        QVERIFY(!hasToken(s, "beryllium", "zijn"));
        // A name is its own answer: its class, what it is part of, the
        // adjective of that, and the words of its gloss point at it.
        QVERIFY(hasHint(s, "hoofdstad", "Nairobi", ClueHintKind::Category));
        // Nairobi is reached through "@i" to national capital, "#p" to Kenya, the "\\" pointer of
        // "Kenyan" and the gloss word "city", whose Dutch is "stad".
        QVERIFY(hasHint(s, "kenia", "Nairobi", ClueHintKind::Whole));
        QVERIFY(hasToken(s, "keniaans", "Nairobi"));
        QVERIFY(hasHint(s, "stad", "Nairobi", ClueHintKind::Gloss));
        // A place is part of its country as surely as a gazetteer says so
        // (9), also when the country's name has other senses; a lemma of
        // several words describes it as surely.
        QVERIFY(hintWeight(s, "kenia", "Nairobi", ClueHintKind::Whole) >= 7);
        QVERIFY(hintWeight(s, "rusland", "Moskou", ClueHintKind::Whole) >= 7);
        QVERIFY(hintWeight(s, "russisch", "Moskou", ClueHintKind::Gloss) >= 7);
        // "Peter" has a translation, but "Peter_Paul_Rubens" is a full name, so none of its words
        // points at "Rubens".
        QVERIFY(!hasToken(s, "piemel", "Rubens")); // a full name describes nothing
        // "baars" is "bass" and "perch", both fish: in the voice that "bass"
        // also is, it is less sure than the voice's own words.
        QVERIFY(hintWeight(s, "bas", "baars", ClueHintKind::Synonym) < hintWeight(s, "bas", "basstem", ClueHintKind::Synonym));
        // So for adjectives: "slap" is "weak" and "feeble" more than "flat".
        QVERIFY(hintWeight(s, "vlak", "slap", ClueHintKind::Synonym) < hintWeight(s, "vlak", "waterpas", ClueHintKind::Synonym));
        // In synset 930 "slap" comes from both "weak" and "feeble", so it is surer beside "zwak"
        // than beside "vlak".
        QVERIFY(hintWeight(s, "vlak", "slap", ClueHintKind::Synonym) < hintWeight(s, "zwak", "slap", ClueHintKind::Synonym));
        // The meaning line is the gloss, in English.
        const auto it = std::find_if(s.hints.begin(), s.hints.end(),
                                     [](const ClueHint& h) { return h.token == u"kenia" && h.word == u"Nairobi"; });
        // Follows the kenia → Nairobi hint to its line number and looks that number up among the
        // source's lines.
        const auto text = std::find_if(s.lines.begin(), s.lines.end(), [&](const ClueLine& l) { return l.number == it->line; });
        QVERIFY(text != s.lines.end());
        QCOMPARE(text->text, QStringLiteral("the capital and largest city of Kenya"));
        QCOMPARE(text->language, std::string("eng"));
        // One row per token, answer and kind.
        QCOMPARE(std::count_if(s.hints.begin(), s.hints.end(),
                               [](const ClueHint& h) { return h.token == u"vogel" && h.word == u"merel"; }),
                 1);
    }

    // OpenThesaurus lists each meaning under each of its words; notes such
    // as "(ugs.)" are no part of a word, and phrases are no words.
    void germanThesaurus()
    {
        // The first line names the encoding. Each entry is "word|count" followed by count lines
        // that start with "-|" and hold the meaning's words, with notes in parentheses.
        const std::string dat = "UTF-8\n"
                                "eiche|1\n"
                                "-|Eiche|Quercus (fachspr.)|Laubbaum (Oberbegriff)\n"
                                "quercus|1\n"
                                "-|Eiche|Quercus (fachspr.)|Laubbaum (Oberbegriff)\n"
                                "laubbaum|1\n"
                                "-|Laubbaum|Baum (Oberbegriff)\n"
                                "kumpel|1\n"
                                "-|Kumpel (ugs.)|Freund|guter Freund|im Jahr (...)\n"
                                "toll|1\n"
                                "-|toll|super|prima|klasse|spitze|stark|geil|cool|irre|fett|krass|genial|Hammer\n";
        const std::vector<ThesaurusMeaning> meanings = parseMyThes(dat);
        // There are five entries but four meanings, because "eiche" and "quercus" list the same
        // line and it is kept once.
        QCOMPARE(meanings.size(), std::size_t(4));
        // "(fachspr.)" is cut from "Quercus", and "(Oberbegriff)" makes "Laubbaum" a class instead
        // of a word.
        QCOMPARE(meanings[0].words, (QStringList{"Eiche", "Quercus"}));
        QCOMPARE(meanings[0].classes, QStringList{"Laubbaum"});
        QCOMPARE(meanings[0].line, QStringLiteral("Eiche, Quercus; Oberbegriff: Laubbaum"));
        // "guter Freund" has a blank and "im Jahr (...)" is a phrase, so only "Kumpel" and
        // "Freund" remain.
        QCOMPARE(meanings[2].words, (QStringList{"Kumpel", "Freund"}));
        // Stopped at a broken count, not misread.
        QCOMPARE(parseMyThes("UTF-8\neiche|x\n-|Eiche|Laubbaum (Oberbegriff)\n").size(), std::size_t(0));

        ForeignDutch d;
        for (const auto& [german, dutch] : std::vector<std::pair<QString, QString>>{{"Eiche", "eik"},
                                                                                    {"Laubbaum", "loofboom"},
                                                                                    {"Baum", "boom"},
                                                                                    {"Kumpel", "makker"},
                                                                                    {"Freund", "vriend"},
                                                                                    {"toll", "geweldig"},
                                                                                    {"super", "tof"},
                                                                                    {"Hammer", "hamer"},
                                                                                    {"Freund", "maat"},
                                                                                    {"Freund", "kameraad"},
                                                                                    {"Freund", "gabber"},
                                                                                    {"Freund", "vrind"}})
            d.add(german, dutch);
        // The lines keep the language passed here, "deu", as the check at the end shows.
        const ClueDataSource s = thesaurusHints(meanings, d, "openthesaurus", 4, "deu");
        QCOMPARE(s.name, std::string("openthesaurus"));
        // Its class, and the class of that, point at it; the nearer more surely.
        QVERIFY(hasHint(s, "loofboom", "eik", ClueHintKind::Category));
        QVERIFY(hasHint(s, "boom", "eik", ClueHintKind::Category));
        // "eik" reaches "loofboom" one class up and "boom" two up, through Laubbaum's own entry;
        // the weight falls with the distance.
        QVERIFY(hintWeight(s, "boom", "eik", ClueHintKind::Category) < hintWeight(s, "loofboom", "eik", ClueHintKind::Category));
        QVERIFY(hasHint(s, "boom", "loofboom", ClueHintKind::Category));
        // Words of one meaning are synonyms, as surely as their translations
        // are few: "Freund" has five Dutch words, too many to be sure of one.
        QVERIFY(!hasToken(s, "makker", "vriend"));
        // A loose field of many words makes no synonyms.
        QVERIFY(!hasToken(s, "geweldig", "tof"));
        // "toll"'s meaning has thirteen words, and "tof" and "geweldig" each have a single
        // translation, yet neither points at the other.
        QVERIFY(!hasToken(s, "tof", "geweldig"));
        // The line is the thesaurus's own, in German.
        const auto it = std::find_if(s.hints.begin(), s.hints.end(),
                                     [](const ClueHint& h) { return h.token == u"loofboom" && h.word == u"eik"; });
        const auto text = std::find_if(s.lines.begin(), s.lines.end(), [&](const ClueLine& l) { return l.number == it->line; });
        QVERIFY(text != s.lines.end());
        QCOMPARE(text->text, QStringLiteral("Eiche, Quercus; Oberbegriff: Laubbaum"));
        QCOMPARE(text->language, std::string("deu"));
    }

    void abbreviations()
    {
        // The first line is a count, and text after "/" is no part of the word, so "d.w.z./Fw"
        // yields "dwz". "huis", "ADEN" and "St.-Maarten" give no answer, and each answer that is
        // kept loses its dots.
        const ClueDataSource s =
            abbreviationHints("9\nenz.\nd.w.z./Fw\nkm\nEU/ClCw\nhuis/Ab\nADEN\nb\xc4\xb3v.\nSt.-Maarten\nP.S./Fw\n");
        QStringList found;
        for (const ClueHint& h : s.hints) {
            // Every hint of this source has the token "afkorting" and the Abbreviation kind.
            QCOMPARE(h.token, QStringLiteral("afkorting"));
            QCOMPARE(h.kind, ClueHintKind::Abbreviation);
            found << h.word;
        }
        found.sort();
        QCOMPARE(found, (QStringList{"EU", "PS", "bijv", "dwz", "enz", "km"}));
        // The line keeps the spelling with dots.
        QVERIFY(std::any_of(s.lines.begin(), s.lines.end(),
                            [](const ClueLine& l) { return l.text == u"afkorting, geschreven als d.w.z."; }));
    }

    void gettextCatalogue()
    {
        // The empty original carries the catalogue's header and must not become an entry, so three
        // pairs give two.
        const QByteArray mo =
            moFile({{"", "Content-Type: text/plain; charset=UTF-8\n"}, {"Netherlands", "Nederland"}, {"Fryslân", "Friesland"}});
        const auto catalog = readMoCatalog(std::string_view(mo.constData(), mo.size()));
        QCOMPARE(catalog.size(), std::size_t(2));
        QCOMPARE(catalog.at(QStringLiteral("Netherlands")), QStringLiteral("Nederland"));
        QCOMPARE(catalog.at(QString::fromUtf8("Fryslân")), QStringLiteral("Friesland"));
        // Text that does not open like a catalogue is refused.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readMoCatalog("no catalogue at all, really not"));
        // The data is cut at 40 bytes. With three entries the original table spans 28 to 52 and
        // the strings start at 76, so the tables reach past the end.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readMoCatalog(std::string_view(mo.constData(), 40)));
    }

    void regions_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("dutch");
        // Each row is an English region name and the Dutch name dutchRegion should give for it.
        QTest::newRow("the same") << "Gelderland"
                                  << "Gelderland";
        // "North" becomes "noord", and the result is the known region "Noord-Brabant" with its
        // capitals and hyphen.
        QTest::newRow("word by word") << "North Brabant"
                                      << "Noord-Brabant";
        // "south" has "zuiden" first and "zuid" later; only "zuid" yields a known region.
        QTest::newRow("a word's later translation") << "South Holland"
                                                    << "Zuid-Holland";
        // "Province of" is dropped, leaving the known "Groningen".
        QTest::newRow("administrative words") << "Province of Groningen"
                                              << "Groningen";
        // No known region fits. "Region" is still dropped and "Flemish" is kept untranslated.
        QTest::newRow("unknown stays") << "Flemish Region"
                                       << "Flemish";
    }
    void regions()
    {
        QFETCH(QString, region);
        QFETCH(QString, dutch);
        // These are the only Dutch region names the rows may end in.
        const std::vector<QString> known{"Noord-Brabant", "Gelderland", "Groningen", "Zuid-Holland"};
        QCOMPARE(dutchRegion(region, known, smallDictionary()), dutch);
    }

    void placeAdjectives_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("adjective");
        QTest::newRow("-land") << "Gelderland"
                               << "gelders";
        QTest::newRow("-sland") << "Friesland"
                                << "fries";
        QTest::newRow("-e") << "Twente"
                            << "twents";
        QTest::newRow("-en") << "Groningen"
                             << "gronings";
        QTest::newRow("+s") << "Limburg"
                            << "limburgs";
        QTest::newRow("country") << "Nederland"
                                 << "nederlands";
    }
    void placeAdjectives()
    {
        QFETCH(QString, place);
        QFETCH(QString, adjective);
        QVERIFY2(setup::placeAdjectives(place).contains(adjective), qPrintable(setup::placeAdjectives(place).join(u' ')));
        // A name with a hyphen yields no adjective at all; this check repeats for every row.
        QVERIFY(setup::placeAdjectives(QStringLiteral("Noord-Brabant")).isEmpty());
    }

    void places()
    {
        // Countries and their regions are keyed by country code; the regions give the Dutch
        // spellings the places' regions may settle on.
        PlaceNames names;
        names.countries["NL"] = QStringLiteral("Nederland");
        names.regions["NL"] = {QStringLiteral("Gelderland"), QStringLiteral("Noord-Brabant")};
        // Each place comes with an English region name and a country code. "North Brabant" must
        // become "Noord-Brabant" through the dictionary and names.regions.
        const ClueDataSource s = placeHints({{"Ede", "Gelderland", "NL", 67670},
                                             {"Uden", "North Brabant", "NL", 34601},
                                             {"Den Haag", "South Holland", "NL", 474292}},
                                            names, smallDictionary());
        // Ede gets Place hints from the generic words, its region, the region's adjective and its
        // country.
        for (const char* token : {"plaats", "stad", "gelderland", "gelders", "nederland"})
            QVERIFY2(hasHint(s, QString::fromLatin1(token), "Ede", ClueHintKind::Place), token);
        QVERIFY(hasToken(s, "noord-brabant", "Uden"));
        // A region with a hyphen also counts by its last part.
        QVERIFY(hasToken(s, "brabant", "Uden"));
        QVERIFY(hasToken(s, "brabants", "Uden")); // "Noord-Brabantse" is read "noord" and "brabantse"
        QVERIFY(!hasToken(s, "plaats", "Den Haag")); // not a word for a grid
        // The first line describes Ede, the first place given, with its region and country in
        // Dutch.
        QCOMPARE(s.lines.front().text, QStringLiteral("plaats in Gelderland, Nederland"));
    }

    // On the server.

    void importReplacesOneSource()
    {
        // The clue tables are dropped, so the import must create them again and the counts below
        // start from nothing.
        server.createWordTable();
        server.exec(QStringLiteral("DROP TABLE IF EXISTS kv.aanwijzing, kv.uitleg"));
        const auto c = server.rootConnection();
        ConnectionSession session(*c);
        // The aggregate order is name, number, lines and hints; each line is number, text and
        // language.
        ClueDataSource a{"een", 1, {{1, "eerste", "nld"}, {2, "tweede", "eng"}}, {}};
        a.hints = {{"vogel", "Wijn", ClueHintKind::Category, 6, 1},
                   {"drank", "wijn", ClueHintKind::Category, 5, 2},
                   {"x", "wijn", ClueHintKind::Gloss, 1, 0},
                   {"vogel", "een woord", ClueHintKind::Gloss, 1, 0}};
        ClueDataSource b{"twee", 2, {{1, "ander", "nld"}}, {{"kat", "kater", ClueHintKind::Synonym, 9, 1}}};
        ClueImportCounts first;
        try {
            first = importClueSource(session, a);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QCOMPARE(first.hints, std::size_t(2)); // a one-letter token and an answer with a blank are left out
        QCOMPARE(first.lines, std::size_t(2));
        QCOMPARE(first.replaced, std::size_t(0));
        importClueSource(session, b);
        const QStringList rows =
            column(QStringLiteral("SELECT token, lengte, vorm, vakjes, HEX(vakvorm), woord, soort, gewicht, uitleg, "
                                  "bron FROM kv.aanwijzing WHERE bron = 'een' ORDER BY token"));
        QCOMPARE(
            rows,
            (QStringList{"drank|4|wijn|3|77C4B36E|wijn|2|5|100000002|een", "vogel|4|wijn|3|77C4B36E|Wijn|2|6|100000001|een"}));

        // Again: the same rows, the earlier ones counted as replaced, the other source untouched.
        const ClueImportCounts again = importClueSource(session, a);
        // Four rows are replaced: the two hints and the two lines the first import stored.
        QCOMPARE(again.replaced, std::size_t(4));
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM kv.aanwijzing WHERE bron = 'een'")), QStringList{"2"});
        // The second source keeps its hint and line, with ids built from its number 2.
        QCOMPARE(column(QStringLiteral("SELECT token, woord, uitleg FROM kv.aanwijzing WHERE bron = 'twee'")),
                 QStringList{"kat|kater|200000001"});
        QCOMPARE(column(QStringLiteral("SELECT id, taal, tekst FROM kv.uitleg ORDER BY id")),
                 (QStringList{"100000001|nld|eerste", "100000002|eng|tweede", "200000001|nld|ander"}));

        // A source that fails half-way leaves what it had.
        ClueDataSource broken = a;
        // broken is a copy of "een" with one valid hint and an extra line numbered
        // ClueSourceStride, a number the import refuses.
        broken.hints = {{"nieuw", "woord", ClueHintKind::Gloss, 1, 0}};
        broken.lines.push_back({ClueSourceStride, "te ver", "nld"});
        // After the throw both tables still hold the earlier rows of "een", so neither the removal
        // of the old rows nor the new hint took effect.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, importClueSource(session, broken));
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM kv.aanwijzing WHERE bron = 'een'")), QStringList{"2"});
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM kv.uitleg WHERE bron = 'een'")), QStringList{"2"});
    }

    // Columns: the pattern, whether IJ fills one box, the clue, the first words in order, and how
    // many hits come from the clue.
    void search_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("ij");
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<int>("matched");
        // NAIROBI has seven letters and is not in the word table. "hoofdstad" and "kenia" each
        // meet one of its hints.
        QTest::newRow("two clue words on a name outside the word table")
            << "???????" << false << "hoofdstad van Kenia" << QStringList{"NAIROBI"} << 1;
        // MEREL and ZWAAN both have vogel hints of weight 6. ENZYM is the first five-letter word
        // of the pattern to follow them.
        QTest::newRow("a class, then the pattern's words")
            << "?????" << false << "vogel" << QStringList{"MEREL", "ZWAAN", "ENZYM"} << 2;
        // "vogels" is read as "vogel", and the hints' answers come back in their plural, six
        // letters each.
        QTest::newRow("an inflected clue, an inflected answer")
            << "??????" << false << "vogels" << QStringList{"MERELS", "ZWANEN"} << 2;
        // "dagbladen" leads to "dagblad", which betekenis_woord links to "krant"; its plural fills
        // the seven boxes.
        QTest::newRow("the lemma's meaning") << "???????" << false << "dagbladen" << QStringList{"KRANTEN"} << 1;
        // Its initials come after every listed abbreviation, and stand in for one no list holds.
        QTest::newRow("an abbreviation of the clue's words")
            << "???" << false << "en zo voort (afk.)" << QStringList{"ENZ", "EOT", "EZV"} << 3;
        // No source lists "nc", so the initials of "na Christus" fill the two boxes.
        QTest::newRow("an abbreviation no list holds") << "??" << false << "na Christus (afk.)" << QStringList{"NC"} << 1;
        // With IJ in one box, "W?N" takes WIJN from the drank hint; otherwise WIJN would need four
        // boxes.
        QTest::newRow("IJ as one box") << "W?N" << true << "drank" << QStringList{"WIJN"} << 1;
        // AAL is the only hint answer, and KAT follows as a word of the pattern.
        QTest::newRow("a clue word too short to split") << "???" << false << "vis" << QStringList{"AAL", "KAT"} << 1;
        // Both name the class in a meaning; the hint agrees with one of them.
        QTest::newRow("a meaning and a hint agree") << "??????" << false << "metaal" << QStringList{"ZILVER", "MUNTEN"} << 2;
        // ATHENE's line holds "hoofdstad" and a word that only starts like "rusland": one clue word, not two.
        QTest::newRow("a line holds the words it matches")
            << "??????" << false << "hoofdstad van Rusland" << QStringList{"MOSKOU", "ATHENE"} << 2;
        // Both have "bang" as their meaning; BEZORGD also shares two translations with it.
        QTest::newRow("a meaning and shared translations agree")
            << "???????" << false << "bang" << QStringList{"BEZORGD", "ANGSTIG"} << 2;
        // KATJE is in the word table; "kleine" asks for the diminutive of "kat".
        QTest::newRow("a small one: the diminutive") << "?????" << false << "kleine kat" << QStringList{"KATJE"} << 1;
        // "denken" has six letters and is in the word table, while "peinzen" is not.
        QTest::newRow("the clue's own meaning names the answer") << "??????" << false << "peinzen" << QStringList{"DENKEN"} << 1;
        QTest::newRow("... a meaning word only when the word table holds it")
            << "????????" << false << "peinzen" << QStringList{} << 0;
        // "tel" is in the word table and starts "telefoon"; no four-letter start of "telefoon" is
        // in it.
        QTest::newRow("an abbreviation cut from its word") << "???" << false << "telefoon (afk.)" << QStringList{"TEL"} << 1;
        QTest::newRow("... a cut only when the word table holds it")
            << "????" << false << "telefoon (afk.)" << QStringList{} << 0;
        // No hint or meaning matches, so every hit is a word of the pattern and clueHits is 0, yet
        // the result is not empty.
        QTest::newRow("nothing matched: never empty") << "????" << false << "xyzzy" << QStringList{"VLUG"} << 0;
    }
    void search()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, ij);
        QFETCH(QString, clue);
        QFETCH(QStringList, first);
        QFETCH(int, matched);
        // The tables are rebuilt for each row, so sources imported by other slots cannot affect
        // these results.
        setUpSearch();
        const SearchResult found = clueSearch(pattern, ij, clue);
        QCOMPARE(found.status, SearchResult::Status::Found);
        QCOMPARE(words(found, static_cast<std::size_t>(first.size())), first);
        QCOMPARE(found.clueHits, static_cast<std::size_t>(matched));
        // Clue hits come first and pattern hits after them. With clueHits 2, hits 0 and 1 must lie
        // outside the Pattern group and every later one inside it.
        for (std::size_t i = 0; i < found.hits.size(); ++i)
            QCOMPARE(found.hits[i].group == Hit::Group::Pattern, i >= found.clueHits);
    }

    // A clue word in a verb form finds its infinitive's matches, put in the
    // clue word's form, also when the answer's infinitive is as long as the
    // answer or longer, and in a clue of several words.
    // What the analyser's table, the word classes and the sayings add: a
    // class named lists its words, a form asked for by name is the
    // analyser's irregular one, a gap is filled from a saying, a thing named
    // comes before what only its qualifier finds, every language of the
    // translations answers.
    void analysedClues_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QStringList>("first");
        // "met" and "van" are both stored below with class "pr" and three letters, and MET is
        // expected first.
        QTest::newRow("a word class") << "???"
                                      << "voorzetsel" << QStringList{"MET"};
        // "steden" is stored as the plural reading of "stad", so the analyser's form answers
        // instead of a rule.
        QTest::newRow("an irregular plural asked for") << "??????"
                                                       << "meervoud van stad" << QStringList{"STEDEN"};
        // "kat" has no stored reading, and "katten" comes from the rules; it is in this slot's
        // word table.
        QTest::newRow("a regular one, by the rules") << "??????"
                                                     << "meervoud van kat" << QStringList{"KATTEN"};
        // The saying is imported below through phraseHints, and "deur" fills its gap.
        QTest::newRow("a saying with a gap") << "????" << QString::fromUtf8("met de … in huis vallen") << QStringList{"DEUR"};
        // ODIN leads although its hint weighs 6 against OSLO's 9.
        QTest::newRow("a god before a place in Norway") << "????"
                                                        << "Noorse god" << QStringList{"ODIN", "OSLO"};
        // "casa" comes from the Spanish translation row of "huis" inserted below, next to an
        // English one.
        QTest::newRow("Spanish") << "????"
                                 << "Spaans voor huis" << QStringList{"CASA"};
    }
    void analysedClues()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, clue);
        QFETCH(QStringList, first);
        // These extra words go into the word table for the rows' answers and clue words.
        setUpSearch({"met", "van", "steden", "stad", "katten", "deur", "odin", "oslo"});
        const auto c = server.rootConnection();
        ConnectionSession session(*c);
        // woordvorm is dropped, so storeWordForms starts from an empty table and holds only these
        // readings.
        server.exec(QStringLiteral("DROP TABLE IF EXISTS kv.woordvorm"));
        // "steden" is read with lemma "stad" and "pl"; "met" and "van" with "pr".
        const std::vector<WordReading> readings{
            {"met", "met", "pr", "", {"pr"}}, {"van", "van", "pr", "", {"pr"}}, {"steden", "stad", "n", "pl", {"n", "f", "pl"}}};
        storeWordForms(session, readings);
        // The word classes of the readings become a source, so "voorzetsel" reaches the "pr"
        // words.
        importClueSource(session, wordClassHints(readings));
        importClueSource(session, phraseHints({QStringLiteral("met de deur in huis vallen")}));
        ClueDataSource gods;
        gods.name = "goden";
        gods.number = 11;
        // Source 11 holds one Category hint for Odin and one Place hint for Oslo.
        gods.hints = {{"god", "Odin", ClueHintKind::Category, 6, 0}, {"noorse", "Oslo", ClueHintKind::Place, 9, 0}};
        importClueSource(session, gods);
        // These rows go in directly, in the same word, language and translation order as
        // setUpSearch's rows.
        session.exec(Statement("INSERT INTO vertaling VALUES ('huis', 'spa', 'casa'), ('huis', 'eng', 'home')"));
        const SearchResult found = clueSearch(pattern, false, clue);
        QCOMPARE(found.status, SearchResult::Status::Found);
        QCOMPARE(words(found, static_cast<std::size_t>(first.size())), first);
    }

    void verbForms_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("meaning"); // the infinitive's line, shown for its form
        // Columns: pattern, clue, expected first hit and its meaning. In this row "snelde" is the
        // past of "snellen", a word of rennen's meaning, and RENDE has five letters while "rennen"
        // has six.
        QTest::newRow("regular past, a longer infinitive") << "?????"
                                                           << "snelde"
                                                           << "RENDE"
                                                           << "rennen: snellen, hollen";
        QTest::newRow("past plural") << "??????"
                                     << "snelden"
                                     << "RENDEN"
                                     << "rennen: snellen, hollen";
        // "ging" leads to "gaan", which betekenis_woord links to "lopen", and LIEP is lopen's
        // past.
        QTest::newRow("strong past of a strong past") << "????"
                                                      << "ging te voet"
                                                      << "LIEP"
                                                      << "lopen: stappen, gaan";
        // "genuttigd" is the regular participle of "nuttigen", while GEGETEN, the participle of
        // "eten", is strong.
        QTest::newRow("strong participle of a regular one") << "???????"
                                                            << "genuttigd"
                                                            << "GEGETEN"
                                                            << "eten: het nuttigen van voedsel";
        QTest::newRow("present") << "?????"
                                 << "gaat te voet"
                                 << "LOOPT"
                                 << "lopen: stappen, gaan";
        // AT has two letters, shorter than both "eten" and "nuttigen".
        QTest::newRow("two-letter past") << "??"
                                         << "nuttigde"
                                         << "AT"
                                         << "eten: het nuttigen van voedsel";
    }
    void verbForms()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, clue);
        QFETCH(QString, answer);
        QFETCH(QString, meaning);
        // The answers' forms, the infinitives and the clue's words are added to the word table.
        setUpSearch({"rennen", "rende", "renden", "ren", "lopen", "liep", "loopt", "eten", "at", "gegeten", "voet", "gaan",
                     "snellen", "nuttigen"});
        // rennen, lopen and eten each get a meaning line, and their meaning words link back to
        // them just below.
        server.exec(QStringLiteral("INSERT INTO kv.betekenis VALUES ('rennen', 1, 'snellen, hollen'), "
                                   "('lopen', 1, 'stappen, gaan'), ('eten', 1, 'het nuttigen van voedsel')"));
        server.exec(QStringLiteral("INSERT INTO kv.betekenis_woord VALUES ('snellen', 'rennen', 1), ('hollen', 'rennen', 1), "
                                   "('stappen', 'lopen', 1), ('gaan', 'lopen', 1), ('nuttigen', 'eten', 1), "
                                   "('voedsel', 'eten', 1)"));
        const SearchResult found = clueSearch(pattern, false, clue);
        QCOMPARE(found.status, SearchResult::Status::Found);
        // Only the first hit is pinned; other clue or pattern hits may follow.
        QVERIFY(found.clueHits >= 1);
        QCOMPARE(words(found, 1), QStringList{answer});
        QCOMPARE(found.hits.front().group, Hit::Group::Clue);
        // The meaning shown is the infinitive's line, with the infinitive in front.
        QCOMPARE(QString::fromStdString(found.hits.front().meaning), meaning);
    }

    // A class with more members of the pattern's length than one read of a
    // form would take: all are listed, not the first ones alphabetically.
    void aClassIsReadWhole()
    {
        setUpSearch();
        ClueDataSource towns;
        towns.name = "steden";
        towns.number = 8;
        for (int i = 0; i < 450; ++i) {
            QString name = QStringLiteral("Q");
            for (int n = i, d = 0; d < 5; ++d, n /= 26)
                name += QChar(u'a' + n % 26);
            towns.hints.push_back({"stad", name, ClueHintKind::Category, 5, 0});
        }
        // "Zwolle" sorts after every "Q…" name, so it would be missing if only the first rows in
        // alphabetical order were read.
        towns.hints.push_back({"stad", "Zwolle", ClueHintKind::Category, 5, 0});
        const auto c = server.rootConnection();
        ConnectionSession session(*c);
        importClueSource(session, towns);
        const SearchResult found = clueSearch(QStringLiteral("??????"), false, QStringLiteral("stad"));
        // That is 450 generated names plus Zwolle; none of the "proef" hints has the token "stad".
        QCOMPARE(found.clueHits, std::size_t{451});
        QVERIFY(words(found, found.clueHits).contains(QStringLiteral("ZWOLLE")));
    }

    // Two sources that agree outweigh one that is as sure on its own, and a
    // line in German says so.
    void sourcesAgree()
    {
        setUpSearch();
        // Both come from "proef" with weight 6.
        const SearchResult before = clueSearch(QStringLiteral("?????"), false, QStringLiteral("vogel"));
        QCOMPARE(words(before, 2), (QStringList{"MEREL", "ZWAAN"}));
        // Source 9 adds a weaker hint of 5 for zwaan, with a German line.
        ClueDataSource german{
            "duits", 9, {{1, "Schwan; Oberbegriff: Vogel", "deu"}}, {{"vogel", "zwaan", ClueHintKind::Category, 5, 1}}};
        const auto c = server.rootConnection();
        ConnectionSession session(*c);
        importClueSource(session, german);
        const SearchResult found = clueSearch(QStringLiteral("?????"), false, QStringLiteral("vogel"));
        // ZWAAN now has hints of 6 and 5 against MEREL's single hint of 6.
        QCOMPARE(words(found, 2), (QStringList{"ZWAAN", "MEREL"}));
        // The German line is shown with the language's Dutch name in front.
        QCOMPARE(QString::fromStdString(found.hits.front().meaning), QStringLiteral("(Duits) Schwan; Oberbegriff: Vogel"));
    }

    void namesAreMarked()
    {
        setUpSearch();
        const SearchResult found = clueSearch(QStringLiteral("???????"), false, QStringLiteral("hoofdstad van Kenia"));
        // Nairobi is found only as a hint answer outside the word table, and both clue words
        // matched it.
        QCOMPARE(found.hits.front().kind, Hit::Kind::Hint);
        QCOMPARE(found.hits.front().inWordTable, false);
        QCOMPARE(found.hits.front().termsMatched, 2);
        // "enz" is expected first among the abbreviations for "en zo voort".
        const SearchResult enz = clueSearch(QStringLiteral("???"), false, QStringLiteral("en zo voort (afk.)"));
        QCOMPARE(enz.hits.front().kind, Hit::Kind::Abbreviation);
        // "eot" has the letters too, but fewer where words start.
        QCOMPARE(QString::fromStdString(enz.hits.at(1).word), QStringLiteral("eot"));
    }
};

// The test runs without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(TestClueData)
#include "tst_cluedata.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The pure parts of the extended search and of the dictionary import, on
// tables of small made-up entries and of real ones: no server, no window.
#include <QtTest>

#include "engine/meaningterms.h"
#include "setup/dictd.h"

using namespace kv;
using namespace kv::setup;

// Data-driven Qt test of the word-pattern and clue parsers, the LIKE escaping, text shortening and
// the dictd index and entry parsers. Each *_data slot fills a table, and QtTest runs the paired
// slot once per row, with QFETCH reading the columns by name and type.
class TestMeaningTerms : public QObject {
    Q_OBJECT
private slots:
    // Rows pair a typed pattern with whether it is accepted and, if so, the LIKE text it becomes:
    // ? and . turn into _, a run of * into one %, blanks at the ends are trimmed, and letters keep
    // their case and accents.
    void pattern_data()
    {
        // Each newRow must stream one value per column, in this order and of these types.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("like");
        // Five characters in, five out: each of the three ? becomes one _, so the LIKE text
        // matches words of exactly five letters.
        QTest::newRow("question marks") << "K?A??" << true << "K_A__";
        QTest::newRow("full stops") << "K.A.." << true << "K_A__";
        QTest::newRow("run at the start") << "*HEID" << true << "%HEID";
        // Both runs of two stars shrink to one %, giving "%a%" rather than "%%a%%".
        QTest::newRow("runs collapse") << "**a**" << true << "%a%";
        QTest::newRow("blanks around") << "  krant " << true << "krant";
        QTest::newRow("accents and capitals stay") << "IDEEËN" << true << "IDEEËN";
        QTest::newRow("ligature folded") << QString::fromUtf8("\xc4\xb2s") << true << "IJs";
        // Characters that are LIKE wildcards, quoting or escape signs in their own right are
        // refused rather than escaped; each refused row expects the same opening of the error
        // text.
        QTest::newRow("LIKE wildcard typed") << "K%A" << false << "";
        QTest::newRow("underscore typed") << "K_A" << false << "";
        QTest::newRow("quote") << "K'A" << false << "";
        QTest::newRow("backslash") << "K\\A" << false << "";
        // A blank inside the pattern is refused, while blanks at its ends are trimmed (see the
        // "blanks around" row).
        QTest::newRow("blank inside") << "K A" << false << "";
        QTest::newRow("digit") << "K4" << false << "";
    }
    void pattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, like);
        const WordPattern p = parseWordPattern(text);
        QCOMPARE(p.ok, ok);
        // On failure only the message is checked; the like column stays empty in those rows and is
        // not compared.
        if (ok)
            QCOMPARE(QString::fromStdString(p.like), like);
        else
            QVERIFY2(p.error.startsWith(QStringLiteral("Het patroon mag alleen letters")), qPrintable(p.error));
        // Runs on every row: a pattern of blanks only is flagged empty, a case of its own beside
        // accepted and refused patterns.
        QCOMPARE(parseWordPattern(QStringLiteral("  ")).empty, true);
    }

    // Rows give a clue as typed, then the language code and word expected when it asks for a
    // translation, else the search tokens; language and word stay empty for ordinary clues, and
    // tokens stay empty for translation questions.
    void clue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("one word") << "dagblad"
                                  << ""
                                  << "" << QStringList{"dagblad"};
        // "Een", "van" and "de" are dropped as small words and the rest is lower-cased: six words
        // in, three tokens out.
        QTest::newRow("small words dropped, lower case") << "Een HERKAUWEND zoogdier van de bergen"
                                                         << ""
                                                         << "" << QStringList{"herkauwend", "zoogdier", "bergen"};
        // Hyphens, commas, quotes and semicolons split words; the tail "100%_x*y" yields no token
        // at all.
        QTest::newRow("signs split words") << "zoog-dier, 'hert'; 100%_x*y"
                                           << ""
                                           << "" << QStringList{"zoog", "dier", "hert"};
        // Repeats count once after lower-casing, so three forms of "hert" give one token.
        QTest::newRow("repeats once") << "hert hert HERT"
                                      << ""
                                      << "" << QStringList{"hert"};
        QTest::newRow("ligature") << QString::fromUtf8("bl\xc4\xb3") << ""
                                  << "" << QStringList{"blij"};
        QTest::newRow("only small words") << "de het een"
                                          << ""
                                          << "" << QStringList{};
        // A clue of the form "<language> voor <word>" gives the language code and the word, and no
        // tokens.
        QTest::newRow("English") << "Engels voor huis"
                                 << "eng"
                                 << "huis" << QStringList{};
        // Matching ignores case and extra blanks, and the word comes back lower-cased as "huis".
        QTest::newRow("French, any case and blanks") << "  FRANS   voor  Huis  "
                                                     << "fra"
                                                     << "huis" << QStringList{};
        // Everything after "voor" is the word, here two words kept as one string.
        QTest::newRow("German, two words") << "Duits voor groot huis"
                                           << "deu"
                                           << "groot huis" << QStringList{};
        // The phrase only counts at the start of the clue; here the clue falls back to tokens,
        // where "voor" is dropped but "ik" and "zeg" stay.
        QTest::newRow("not at the start") << "ik zeg Engels voor huis"
                                          << ""
                                          << "" << QStringList{"ik", "zeg", "engels", "huis"};
        // With nothing after "voor" no translation is asked, and the one token left is the
        // language name.
        QTest::newRow("nothing after voor") << "Engels voor"
                                            << ""
                                            << "" << QStringList{"engels"};
        QTest::newRow("every language of the translations") << "Spaans voor huis"
                                                            << "spa"
                                                            << "huis" << QStringList{};
        // Besides "<language> voor", the rows below show "<language> woord voor", "in het
        // <language>" after the word, and the language in brackets after it.
        QTest::newRow("... a word for") << "Latijns woord voor liefde"
                                        << "lat"
                                        << "liefde" << QStringList{};
        QTest::newRow("... in the language") << "huis in het Italiaans"
                                             << "ita"
                                             << "huis" << QStringList{};
        QTest::newRow("... the language in brackets") << "water (Portugees)"
                                                      << "por"
                                                      << "water" << QStringList{};
        // A language the translations lack is not recognised, so "Swahili" becomes an ordinary
        // token.
        QTest::newRow("a language the translations lack") << "Swahili voor huis"
                                                          << ""
                                                          << "" << QStringList{"swahili", "huis"};
        // A bracketed note that names no language is split into tokens, its full stop dropped.
        QTest::newRow("a note in brackets is no language") << "nummer (afk.)"
                                                           << ""
                                                           << "" << QStringList{"nummer", "afk"};
    }
    void clue()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, word);
        QFETCH(QStringList, tokens);
        const Clue c = parseClue(text);
        QCOMPARE(c.language, language);
        QCOMPARE(c.word, word);
        QCOMPARE(c.tokens, tokens);
    }

    void likePrefixEscapes()
    {
        QCOMPARE(likePrefix(QStringLiteral("a%b_c\\d")), std::string("a\\%b\\_c\\\\d"));
        QCOMPARE(likePrefix(QStringLiteral("zoogdier")), std::string("zoogdier"));
    }

    // Rows give a text, the most characters to show, and the result expected, which ends in an
    // ellipsis when cut.
    void shortening_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "een dier" << 20 << "een dier";
        // With a maximum of 20 the cut falls at a blank: "benaming voor" has 13 characters, and
        // the ellipsis makes 14.
        QTest::newRow("cut at a blank") << "benaming voor herkauwende zoogdieren" << 20
                                        << QString::fromUtf8("benaming voor\xe2\x80\xa6");
        // A single word offers no blank, so it is cut inside: nine letters and the ellipsis make
        // exactly the maximum of 10.
        QTest::newRow("one long word") << "aaaaaaaaaaaaaaaaaaaaaaaaa" << 10 << QString::fromUtf8("aaaaaaaaa\xe2\x80\xa6");
        // A line break is shown as a blank.
        QTest::newRow("line breaks") << "een\ndier" << 20 << "een dier";
    }
    void shortening()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, shown);
        QCOMPARE(shortened(text, max), shown);
        // Checked on every row: the result is at most max characters, ellipsis included.
        QVERIFY(shortened(text, max).size() <= max);
    }

    // Dictd numbers are base-64 digits, most significant first: A is 0, / is 63, and "BA" is 1·64
    // + 0 = 64.
    void dictdNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("value"); // -1: not a number
        QTest::newRow("A") << "A" << 0LL;
        QTest::newRow("/") << "/" << 63LL;
        QTest::newRow("two digits") << "BA" << 64LL;
        // Digit by digit, R is 17, y is 50 and x is 49, giving 17·4096 + 50·64 + 49 = 72881.
        QTest::newRow("index sample") << "Ryx" << (17LL * 64 * 64 + 50 * 64 + 49);
        // An empty string, a character outside the digit set and eleven digits all give no value;
        // the eleven As are refused by their length alone, since their value would be 0.
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("bad digit") << "A=" << -1LL;
        QTest::newRow("too long") << "AAAAAAAAAAA" << -1LL;
    }
    void dictdNumbers()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, value);
        const auto n = dictdNumber(text.toStdString());
        // n is an optional, and a row value of -1 requires it to be empty.
        QCOMPARE(n.has_value(), value >= 0);
        if (n)
            QCOMPARE(static_cast<qlonglong>(*n), value);
    }

    void indexLines()
    {
        // bad receives the count of refused lines from the parser.
        std::size_t bad = 0;
        // Fields are headword, offset and length, split by tabs: "krant" passes with its CR
        // trimmed (BA is 64, C is 2); "zonder getal" lacks the length and "hert" has a bad digit,
        // so both count as bad; the blank line is skipped without counting; "huis" passes despite
        // a fourth field.
        const auto lines = parseDictdIndex("krant\tBA\tC\r\nzonder getal\tBA\n\nhert\t!\tC\nhuis\tB\tC\textra\n", bad);
        QCOMPARE(bad, std::size_t(2));
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(lines[0].headword, std::string("krant"));
        QCOMPARE(lines[0].offset, std::uint64_t(64));
        QCOMPARE(lines[0].length, std::uint64_t(2));
        QCOMPARE(lines[1].headword, std::string("huis"));
    }

    // Rows give a raw dictd entry, whether its dictionary is of the translations-only kind, and
    // the headword, translations and meanings expected; a pronunciation in slashes and a word
    // class in angle brackets are dropped from the head line.
    void entries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("translationsOnly");
        QTest::addColumn<QString>("headword");
        QTest::addColumn<QStringList>("translations");
        QTest::addColumn<QStringList>("meanings");
        // An unnumbered line after the head is a translation line, kept whole with its commas,
        // while numbered lines become meanings without their numbers.
        QTest::newRow("WikDict") << "hert /h\xcb\x88\xc9\x9brt/ <n>\nciervo, venado\n1. benaming voor zoogdieren\n2. mannetje\n"
                                 << false << "hert" << QStringList{"ciervo, venado"}
                                 << QStringList{"benaming voor zoogdieren", "mannetje"};
        // Double slashes mark a pronunciation too; the stray "2." stays in the translation line,
        // and " 3." with nothing after it gives no meaning.
        QTest::newRow("double slashes, stray numbers")
            << "nieuws //niu//  <n>\nnoticias 2.\n1. actuele ontwikkelingen\n 3.\n"
            << false << "nieuws" << QStringList{"noticias 2."} << QStringList{"actuele ontwikkelingen"};
        // Translations numbered like senses: before a line of the same
        // number, with a stray number, going back in number, in Cyrillic.
        QTest::newRow("numbered translations")
            << "klaar //kla\xcb\x90r// <adj>\n1. terminado\n1. in gereedheid gebracht, gereed\n2. \xd1\x8f\xd1\x81\xd0\xb5\xd0\xbd\n"
               "2. helder, duidelijk\n"
            << false << "klaar" << QStringList{"terminado", "\xd1\x8f\xd1\x81\xd0\xb5\xd0\xbd"}
            << QStringList{"in gereedheid gebracht, gereed", "helder, duidelijk"};
        // "1. charta 2." and "2. tabula" come before a sense of the same number or go back in
        // number, and so are read as translations.
        QTest::newRow("stray and backward numbers")
            << "kaart /x/ <n>\n1. charta 2.\n1. een schematische afbeelding\n 3.\n2. een bedrukt vel\n3. een speelkaart\n2. tabula\n"
            << false << "kaart" << QStringList{"charta 2.", "tabula"}
            << QStringList{"een schematische afbeelding", "een bedrukt vel", "een speelkaart"};
        // The older translation dictionaries number their translations.
        QTest::newRow("Ergane") << "huis /h\xc9\x99\xca\x8fs/\n1. house\n2. family\n"
                                << true << "huis" << QStringList{"house", "family"} << QStringList{};
        // A leading bracket holds the sense, with or without a number inside, and the rest of the
        // line is its translation, even after an outer number as in "1.  [2. blad] foglio".
        QTest::newRow("bracketed sense") << "krant /x/ <n>\n [1. massamedium] giornale\n1.  [2. blad] foglio\n"
                                         << false << "krant" << QStringList{"giornale", "foglio"}
                                         << QStringList{"massamedium", "blad"};
        // Wiki links keep their shown text: [[pad|weg]] becomes "weg" and [[brug]] becomes "brug".
        QTest::newRow("bracket without number, wiki links")
            << "tol /x/\n [heffing] pedaggio\n1. [[pad|weg]] en [[brug]]\n"
            << false << "tol" << QStringList{"pedaggio"} << QStringList{"heffing", "weg en brug"};
        QTest::newRow("ligature") << "bl\xc4\xb3 /x/\nglad\n1. vrol\xc4\xb3k\n"
                                  << false << "blij" << QStringList{"glad"} << QStringList{"vrolijk"};
        // Without a pronunciation, the whole first line, blanks included, is the headword.
        QTest::newRow("several words, no pronunciation")
            << "huis van plezier\nbordeel\n"
            << false << "huis van plezier" << QStringList{"bordeel"} << QStringList{};
    }
    void entries()
    {
        QFETCH(QString, text);
        QFETCH(bool, translationsOnly);
        QFETCH(QString, headword);
        QFETCH(QStringList, translations);
        QFETCH(QStringList, meanings);
        // The word set passed here is empty, unlike in realEntries.
        const DictdEntry e =
            parseDictdEntry(text.toStdString(), translationsOnly ? DictionaryKind::Translations : DictionaryKind::Meanings, {});
        QCOMPARE(e.headword, headword);
        QCOMPARE(e.translations, translations);
        QCOMPARE(e.meanings, meanings);
    }

    // Entries as the installed WikDict dictionaries (dict-freedict-nld-*,
    // Debian 12) write them, each line copied from the package. The Dutch
    // words known are what the dictionaries' headwords hold of them.
    void realEntries_data()
    {
        // All these rows are parsed as the Meanings kind, so no kind column is needed.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("translations");
        QTest::addColumn<QStringList>("meanings");
        // nld-lit: the translations and the senses they belong to take turns.
        QTest::newRow("zetten, nld-lit") << "zetten /z\u02c8\u025bt\u0259n/ <v>\n1. ruo\u0161ti\n2. bereiden\n2. ra\u0161yti\n"
                                            "3. iets neerschrijven\n"
                                         << QStringList{"ruo\u0161ti", "ra\u0161yti"}
                                         << QStringList{"bereiden", "iets neerschrijven"};
        // nld-ind: two translations before the one sense given.
        QTest::newRow("bepaald, nld-ind") << "bepaald /b\u0259p\u02c8a\u02d0lt/ <adj>\n1. spesifik\n2. definit\n"
                                             "4. om te verwijzen naar een specifiek geval\n"
                                          << QStringList{"spesifik", "definit"}
                                          << QStringList{"om te verwijzen naar een specifiek geval"};
        // nld-spa: the sense follows its translation under the same number.
        QTest::newRow("bepaald, nld-spa")
            << "bepaald /b\u0259p\u02c8a\u02d0lt/ <adj>\n1. definido, determinado, fijo\n2. alguno, cierto\n"
               "2. niet nader aan te duiden\n3. categ\u00f3rico, por cierto\n3. stellig\n4. definido\n"
               "4. om te verwijzen naar een specifiek geval\n"
            << QStringList{"definido, determinado, fijo", "alguno, cierto", "categ\u00f3rico, por cierto", "definido"}
            << QStringList{"niet nader aan te duiden", "stellig", "om te verwijzen naar een specifiek geval"};
        // nld-rus and nld-spa: the sense before its translation, "[1]" as a label.
        QTest::newRow("bord, nld-rus")
            << "bord //b\u0254Rd// //b\u0254rt// <n>\n1. \u0434\u043e\u0441\u043a\u0430\n2. Vlak voorwerp aan een muur\n"
               "2. \u0442\u0430\u0440\u0435\u043b\u043a\u0430\n[1] Schijfvormig voorwerp\n"
            << QStringList{"\u0434\u043e\u0441\u043a\u0430", "\u0442\u0430\u0440\u0435\u043b\u043a\u0430"}
            << QStringList{"Vlak voorwerp aan een muur", "Schijfvormig voorwerp"};
        // Same layout as the row before with Spanish translations, and the same meanings expected.
        QTest::newRow("bord, nld-spa") << "bord //b\u0254Rd// //b\u0254rt// <n>\n1. pizarra\n2. Vlak voorwerp aan een muur\n"
                                          "2. plato\n[1] Schijfvormig voorwerp\n"
                                       << QStringList{"pizarra", "plato"}
                                       << QStringList{"Vlak voorwerp aan een muur", "Schijfvormig voorwerp"};
        // "[1]" at the start of a line labels a sense and is dropped from it.
        QTest::newRow("heelal, nld-bul")
            << "heelal //he.\u02c8lal// //\u0266e.\u02c8la\u026b// <n>\n\u0432\u0441\u0435\u043b\u0435\u043d\u0430\n"
               "[1] het gehele tijd-ruimtecontinu\u00fcm waarin wij bestaan, samen met alle materie en energie\n"
            << QStringList{"\u0432\u0441\u0435\u043b\u0435\u043d\u0430"}
            << QStringList{"het gehele tijd-ruimtecontinu\u00fcm waarin wij bestaan, samen met alle "
                           "materie en energie"};
        // nld-ita: the sense in brackets before the translations, itself labelled.
        QTest::newRow("heelal, nld-ita")
            << "heelal //he.\u02c8lal// //\u0266e.\u02c8la\u026b// <n>\n"
               " [[1] het gehele tijd-ruimtecontinu\u00fcm waarin wij bestaan, samen met alle materie en "
               "energie] universo\n"
            << QStringList{"universo"}
            << QStringList{"het gehele tijd-ruimtecontinu\u00fcm waarin wij bestaan, samen met alle "
                           "materie en energie"};
        // Numbers go 1, 1, 2, 1 here; each sense follows its own translation, and both senses
        // numbered 1 are kept.
        QTest::newRow("as, nld-lat") << "as /\u02c8\u0251s/ <n>\n1. axis\n1. centrale staaf\n2. cinis\n1. verbrandingsrest\n"
                                     << QStringList{"axis", "cinis"} << QStringList{"centrale staaf", "verbrandingsrest"};
        // A translation ending in a stray "2." keeps it, while " 3." on its own gives no meaning.
        QTest::newRow("as, nld-pol")
            << "as /\u02c8\u0251s/ <n>\n1. o\u015b 2.\n2. lijn\n 3.\n1. centrale staaf\n2. popi\u00f3\u0142\n"
               "1. verbrandingsrest\n"
            << QStringList{"o\u015b 2.", "popi\u00f3\u0142"} << QStringList{"lijn", "centrale staaf", "verbrandingsrest"};
        // An unnumbered sense, and translations in two spellings.
        QTest::newRow("as, nld-bul")
            << "as /\u02c8\u0251s/ <n>\n1. \u0432\u0430\u043b\n1. centrale staaf\n2. \u043e\u0441\n2. lijn\n"
               "3. \u043f\u0435\u043f\u0435\u043b\nnader uit te zoeken\n4. \u043f\u0435\u0301\u043f\u0435\u043b\n1. verbrandingsrest\n"
            << QStringList{"\u0432\u0430\u043b", "\u043e\u0441", "\u043f\u0435\u043f\u0435\u043b",
                           "\u043f\u0435\u0301\u043f\u0435\u043b"}
            << QStringList{"centrale staaf", "lijn", "verbrandingsrest"};
        // "1. en 2." labels the sense of both translations.
        QTest::newRow("rogge, nld-spa")
            << "rogge /r\u02c8\u0254\u0263\u0259/ <n>\ncenteno\n1. en 2. (zaden van) plant Secale cereale\n"
            << QStringList{"centeno"} << QStringList{"(zaden van) plant Secale cereale"};
        // "1. en 2." labels one sense for two translations and is dropped from it; the sense
        // numbered 4 follows with no 3 in between.
        QTest::newRow("Uruguay, nld-spa")
            << "Uruguay //\u02c8u.ru.\u02ccg\u028b\u0251\u026a\u032f// <pn>\n1. Uruguay\n"
               "1. en 2. land en staat in Zuid-Amerika\n2. R\u00edo Uruguay\n4. rivier in Zuid-Amerika\n"
            << QStringList{"Uruguay", "R\u00edo Uruguay"}
            << QStringList{"land en staat in Zuid-Amerika", "rivier in Zuid-Amerika"};
        // A bracketed sense may carry its own number inside and run long; the text after the
        // closing bracket is the translation.
        QTest::newRow("haver, nld-ita")
            << "haver /h\u02c8a\u02d0v\u0259r/ <n>\n [1. Avena sativa, een \u00e9\u00e9njarige plant die "
               "behoort tot de Grassenfamilie en die tevens een graansoort is] avena\n"
            << QStringList{"avena"}
            << QStringList{"Avena sativa, een \u00e9\u00e9njarige plant die behoort tot de "
                           "Grassenfamilie en die tevens een graansoort is"};
        // Editorial notes of the source and labels without a sense are no meanings.
        QTest::newRow("schaamte, nld-swe") << "schaamte /x/ <n>\nskamk\u00e4nsla\n1. eerste betekenisomschrijving\n"
                                           << QStringList{"skamk\u00e4nsla"} << QStringList{};
        // "Vertalingen: na te kijken" is an editorial note, not a meaning.
        QTest::newRow("draaien, nld-bul")
            << "draaien /x/ <v>\n\u0432\u044a\u0440\u0442\u044f 2.\n1. om een middelpunt bewegen\n 3.\n"
               "Vertalingen: na te kijken\n"
            << QStringList{"\u0432\u044a\u0440\u0442\u044f 2."} << QStringList{"om een middelpunt bewegen"};
        // Lines holding only a number give no meaning.
        QTest::newRow("syntaxis, nld-bul")
            << "syntaxis /x/ <n>\n\u0441\u0438\u043d\u0442\u0430\u043a\u0441\u0438\u0441 2.\n1.\n 3.\n2.\n"
            << QStringList{"\u0441\u0438\u043d\u0442\u0430\u043a\u0441\u0438\u0441 2."} << QStringList{};
        // A label followed by a lone sign gives no meaning.
        QTest::newRow("floppydisk, nld-ind") << "floppydisk /x/ <n>\ndisket\n1. #\n" << QStringList{"disket"} << QStringList{};
    }
    void realEntries()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, translations);
        QFETCH(QStringList, meanings);
        // The set is filled with lower-case words before parsing; the rows expect lines built of
        // them, such as "2. bereiden" in the zetten row, among the meanings even where a
        // translation carries the same number.
        DutchWords dutch;
        for (const char* headword : {"bereiden", "lijn", "centrale", "staaf", "verbrandingsrest", "stellig", "uruguay", "plant",
                                     "rivier", "middelpunt", "bewegen", "voorwerp", "vlak", "muur", "schijfvormig"})
            dutch.add(headword);
        const DictdEntry e = parseDictdEntry(text.toStdString(), DictionaryKind::Meanings, dutch);
        QCOMPARE(e.translations, translations);
        QCOMPARE(e.meanings, meanings);
    }

    // What is left of the sources' sense labels after the label ("1. 1 en
    // 2"), and lines of fewer than two letters, are no part of a meaning;
    // numbers that are are kept.
    void definitionsCleaned_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("meanings");
        QTest::newRow("labels only") << "1 en 2" << QStringList{};
        QTest::newRow("a number") << "1" << QStringList{};
        QTest::newRow("a sign") << "#" << QStringList{};
        QTest::newRow("one letter") << "e" << QStringList{};
        // Label runs joined by a comma, a hyphen or "en" are stripped from the front, and the text
        // after them is kept.
        QTest::newRow("two labels") << "1,2 een waterkering" << QStringList{"een waterkering"};
        QTest::newRow("a range") << "1-2. munitie" << QStringList{"munitie"};
        QTest::newRow("and a label") << "en 2 grof gemalen meel" << QStringList{"grof gemalen meel"};
        QTest::newRow("a bare label") << "1 cilindervormig vaatje" << QStringList{"cilindervormig vaatje"};
        QTest::newRow("a label twice") << "1 1. telkens terugkerend tijdstip" << QStringList{"telkens terugkerend tijdstip"};
        QTest::newRow("a label and comma") << "1, edele houtsoort" << QStringList{"edele houtsoort"};
        // A number followed by a word that is no label stays: "14 februari", "2 x 10" and the
        // ordinal "3e" are part of the meaning.
        QTest::newRow("a date") << "14 februari, de dag van de verliefden"
                                << QStringList{"14 februari, de dag van de verliefden"};
        QTest::newRow("a product") << "2 x 10, in Arabische cijfers: 20" << QStringList{"2 x 10, in Arabische cijfers: 20"};
        QTest::newRow("an ordinal") << "3e persoon enkelvoud" << QStringList{"3e persoon enkelvoud"};
        // Notes of the source are dropped, while a plain meaning built of similar words is kept.
        QTest::newRow("a note") << "nog uit te zoeken" << QStringList{};
        QTest::newRow("another note") << "Na te kijken en uit te splitsen vertalingen" << QStringList{};
        QTest::newRow("not a note") << "controleren, nakijken" << QStringList{"controleren, nakijken"};
    }
    void definitionsCleaned()
    {
        QFETCH(QString, line);
        // Each line is wrapped into a whole entry after one translation line and the prefix "1. ",
        // so "1 en 2" is parsed as the line "1. 1 en 2".
        const DictdEntry e =
            parseDictdEntry(("woord /x/ <n>\nvertaling\n1. " + line + "\n").toStdString(), DictionaryKind::Meanings, {});
        // QTEST fetches the "meanings" column itself and compares it with e.meanings, so no QFETCH
        // is needed.
        QTEST(e.meanings, "meanings");
    }

    void translations_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("translations");
        // Commas split a line, with or without a blank after them.
        QTest::newRow("commas") << "gazette, magazine,newspaper" << QStringList{"gazette", "magazine", "newspaper"};
        // Gender marks in angle brackets are dropped along with the blank before them.
        QTest::newRow("gender marks") << "Journal <n>, Zeitung <f>" << QStringList{"Journal", "Zeitung"};
        // splitTranslations drops the stray trailing number that parseDictdEntry keeps in the
        // whole line.
        QTest::newRow("stray number") << "noticias 2." << QStringList{"noticias"};
        // Runs of blanks inside an item are reduced before repeats are compared, so the two forms
        // give one item.
        QTest::newRow("several words kept") << "acta diurna, acta  diurna" << QStringList{"acta diurna"};
        // Parts that are empty after trimming are skipped.
        QTest::newRow("empty parts") << " , ,x" << QStringList{"x"};
    }
    void translations()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, translations);
        QCOMPARE(splitTranslations(line), translations);
    }

    void puzzleWords_data()
    {
        // Rows give a word and whether it is taken as a puzzle word.
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain") << "krant" << true;
        QTest::newRow("capital, accents") << QString::fromUtf8("Ideeën") << true;
        // One letter is too short; blanks, hyphens, apostrophes and digits each rule a word out.
        QTest::newRow("one letter") << "a" << false;
        QTest::newRow("blank") << "huis van plezier" << false;
        QTest::newRow("hyphen") << QString::fromUtf8("huis\xe2\x80\x90") << false;
        QTest::newRow("apostrophe") << "'s morgens" << false;
        QTest::newRow("digits") << "00databaseinfo" << false;
        // The length is counted in QString units, at most 40.
        QTest::newRow("40 letters") << QString(40, u'a') << true;
        QTest::newRow("41 letters") << QString(41, u'a') << false;
        // The column counts the combining mark as a character of its own.
        QTest::newRow("40 letters and a mark") << QString(40, u'a') + QChar(0x0308) << false;
        // 39 letters and the mark make 40 units, which is still within the limit.
        QTest::newRow("39 letters and a mark") << QString(39, u'a') + QChar(0x0308) << true;
    }
    void puzzleWords()
    {
        QFETCH(QString, word);
        QFETCH(bool, kept);
        QCOMPARE(isPuzzleWord(word), kept);
    }
};

// The macro builds a main that starts a QCoreApplication without a GUI and runs each private slot;
// the moc include is needed because this .cpp file declares a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestMeaningTerms)
#include "tst_meaningterms.moc"

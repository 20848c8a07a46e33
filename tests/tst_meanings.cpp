// SPDX-License-Identifier: GPL-3.0-or-later
// Meanings and translations on a private server: the import from small dictd
// files this test writes, the extended search's statements and ranking, the
// "Uitgebreid zoeken" window driven with keys, and the main window's tool tips.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include "app/hoofdvenster.h"
#include "app/startup.h"
#include "db/worddatabase.h"
#include "engine/meanings.h"
#include "engine/schema.h"
#include "engine/search.h"
#include "forms/uitgebreidzoeken.h"
#include "setup/commonness.h"
#include "setup/meaningsimport.h"
#include "setup/server.h"
#include "tests/support/dictdfixture.h"
#include "tests/support/extendedsearchdriver.h"
#include "tests/support/privateserver.h"
#include "tests/support/setuptool.h"
#include "tests/support/widgettest.h"

using namespace kv;
using kvtest::child;
using kvtest::column;

namespace {

using kvtest::base64Number;
using kvtest::Dictionary;
using kvtest::writeDictionary;
using kvtest::writeGzip;

// A dictionary of the given text and index lines, as a hostile file may have them.
void writeRawDictionary(const QString& dir, const QString& name, const QByteArray& dict, const QByteArray& index)
{
    // The index is written to disk as given and only the text is gzipped, under the
    // freedict-<name> names that installedDictionaries is pointed at. Nothing here checks that the
    // index fits the text, so malformed offsets and lengths reach the import.
    QFile file(dir + QStringLiteral("/freedict-") + name + QStringLiteral(".index"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(index);
    file.close();
    writeGzip(dir + QStringLiteral("/freedict-") + name + QStringLiteral(".dict.dz"), dict);
}

// Builds one line of a dictd index: the headword, then the offset and length into the unpacked
// text, separated by tabs, with both numbers in dictd's base64 notation.
QByteArray indexLine(const QByteArray& headword, qint64 offset, qint64 length)
{
    return headword + '\t' + base64Number(offset) + '\t' + base64Number(length) + '\n';
}

// Meanings with Spanish translations, as the WikDict dictionaries write them.
const Dictionary Spanish{QStringLiteral("nld-spa"),
                         {
                             {"krant",
                              "krant /kr\u02c8\u0251nt/ <n>\nperi\u00f3dico, diario\n"
                              "1. klassiek massamedium, gedrukt op papier en gericht op het verspreiden van nieuws\n"},
                             {"dagblad", "dagblad /d/ <n>\ndiario, peri\u00f3dico\n"},
                             {"hert",
                              "hert /h\u025brt/ <n>\nciervo\n1. benaming voor herkauwende zoogdieren uit de familie Cervidae\n"
                              "2. herkauwend zoogdier, het mannetje draagt een gewei\n"},
                             {"rund", "rund /r/ <n>\nres\n1. holhoornig herkauwend zoogdier\n"},
                             {"geit", "geit /g/ <n>\ncabra\n1. herkauwend dier met hoorns\n2. zoogdier dat melk geeft\n"},
                             {"kraan", "kraan /k/ <n>\ngr\u00faa, grifo\n1. toestel om een vloeistof te laten stromen\n"},
                             {"blij", "bl\u0133 /b/ <adj>\nfeliz\n1. vrol\u0133k gestemd, van d'r zorgen af\n"},
                             {"huis van plezier", "huis van plezier /x/ <n>\nburdel\n1. bordeel\n"},
                             {"athene", "Athene /a/ <prop>\nAtenas\n1. de hoofdstad van Griekenland\n"},
                             {"griek", "Griek /x/ <n>\ngriego\n1. iemand uit Griekenland\n"},
                             {"land", "land /l/ <n>\npa\u00eds\n1. staat met eigen bestuur\n"},
                         }};

// Translations only, as the older nld-eng dictionary writes them.
const Dictionary English{QStringLiteral("nld-eng"),
                         {
                             {"huis", "huis /h\u0259\u028fs/\n1. house\n2. family\n"},
                             {"krant", "krant /kr\u0251nt/\n1. gazette, newspaper\n2. dailypaper\n"},
                             {"dagblad", "dagblad /d/\ndailypaper, newspaper\n"},
                             {"hond", "hond /h/\ndog\n"},
                         }};

// These are the words the searches run against. Kraai and klaar have no entry in either
// dictionary, so they show as words without a meaning; huis appears only in the English
// dictionary.
const QStringList TableWords{
    QStringLiteral("krant"), QStringLiteral("kraan"), QStringLiteral("kraai"),   QStringLiteral("klaar"), QStringLiteral("hert"),
    QStringLiteral("rund"),  QStringLiteral("geit"),  QStringLiteral("dagblad"), QStringLiteral("blij"),  QStringLiteral("huis"),
};

// The clue's hits; the pattern's other words follow them.
QStringList wordsOf(const SearchResult& found)
{
    // Only hits of the Clue group are kept, in the order the engine ranked them. A test thus
    // compares the clue's ranking and ignores the words the pattern adds after them.
    QStringList words;
    for (const Hit& hit : found.hits)
        if (hit.group == Hit::Group::Clue)
            words << QString::fromStdString(hit.word);
    return words;
}

Query clueQuery(const QString& pattern, const QString& clue)
{
    Query query;
    query.pattern = pattern;
    query.clue = clue;
    return query;
}

// Hovers over a row of a list, as a person does to see its tool tip.
void hover(QAbstractItemView* list, int row)
{
    // The ToolTip event goes to the viewport, where the view receives mouse positions. It carries
    // the row centre as its local point and that point's screen position as its global point.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QHelpEvent event(QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &event);
}

} // namespace

// The private server is started once in initTestCase and shared by every slot, and the word table
// is filled there. init drops and re-imports the meaning tables before each slot, so each slot
// starts from the two fixture dictionaries.
class TestMeanings : public QObject {
    Q_OBJECT

    PrivateServer server;
    // Holds the registry hive and the dictd folder; both are removed when the test object is
    // destroyed.
    QTemporaryDir home;
    QString hive;
    QString dictionaries;

    // Lists the dictionaries found in the dictd folder that initTestCase writes.
    std::vector<setup::DictionarySource> sources() const { return setup::installedDictionaries(dictionaries.toStdString()); }

    std::vector<setup::SourceCounts> import(WordDatabase&)
    {
        const auto c = server.rootConnection();
        setup::ConnectionSession session(*c);
        return setup::importMeanings(session, sources());
    }

    // A failing QCOMPARE returns only from this helper, and the slot that called it carries on.
    void open(WordDatabase& db) { QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected); }

    void dropMeaningTables()
    {
        // IF EXISTS keeps this harmless when a slot has already dropped the tables.
        server.exec(QStringLiteral("DROP TABLE IF EXISTS kv.betekenis, kv.betekenis_woord, kv.vertaling"));
    }

    // Fresh word table and meanings imported from the two test dictionaries.
    void importFixture()
    {
        // Dropping first makes the import add every row, instead of finding the rows already
        // present.
        dropMeaningTables();
        WordDatabase db;
        open(db);
        import(db);
    }

private slots:
    void initTestCase()
    {
        // The server, word table, search forms and user are made once for all slots; init then
        // resets only the meaning tables.
        server.start();
        server.createWordTable();
        server.insertWords(TableWords);
        // The window's pattern search reads the search table, without counts here.
        {
            const auto c = server.rootConnection();
            setup::ConnectionSession session(*c);
            setup::buildSearchForms(session);
        }
        server.createUser(QStringLiteral("puzzelaar"), QStringLiteral("geheim"));
        hive = home.filePath(QStringLiteral("registry.reg"));
        // The program reads its configuration from this hive file, set before any window is made.
        // The single entry, named Hier, points at localhost with the user created above.
        qputenv("KWISVINDER_REGISTRY", hive.toLocal8Bit());
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Hier"), QStringLiteral("localhost"),
                                                QStringLiteral("puzzelaar"), QStringLiteral("geheim")}});
        dictionaries = home.filePath(QStringLiteral("dictd"));
        QVERIFY(QDir().mkpath(dictionaries));
        writeDictionary(dictionaries, Spanish);
        writeDictionary(dictionaries, English);
        // An error box in any slot shows up as a test failure carrying the box's text.
        MessageBox::setRecorder([](MessageBox::Kind, const QString& text) { QFAIL(qPrintable(text)); });
    }

    void init()
    {
        importFixture();
        // Clearing the general log lets a slot count only the statements it caused, as
        // meaningsAreReadOnceAndMatchTheSpelling does.
        server.clearGeneralLog();
    }

    void importCountsAndRunsTwiceWithoutAdding()
    {
        dropMeaningTables();
        WordDatabase db;
        open(db);
        const auto first = import(db);
        QCOMPARE(first.size(), std::size_t(2));
        QCOMPARE(first[0].name, std::string("nld-spa"));
        QCOMPARE(first[0].headwords, std::size_t(10));
        QCOMPARE(first[0].otherHeadwords, std::size_t(2)); // the database info and "huis van plezier"
        // Eleven numbered meaning lines in all. Krant, kraan, rund, blij, Athene, Griek and land
        // give one each, and hert and geit give two each; dagblad has only its translation line.
        QCOMPARE(first[0].meanings, std::size_t(11));
        QCOMPARE(first[1].name, std::string("nld-eng"));
        QCOMPARE(first[1].meanings, std::size_t(0));
        // English gives no meanings but eight translations: house and family; gazette, newspaper
        // and dailypaper; dailypaper and newspaper again for dagblad; and dog.
        QCOMPARE(first[1].translations, std::size_t(8));

        // Run again over the same tables, the import adds nothing and reports the same rows as
        // already present.
        const auto second = import(db);
        QCOMPARE(second[0].meanings, std::size_t(0));
        QCOMPARE(second[0].meaningsPresent, std::size_t(11));
        QCOMPARE(second[1].translations, std::size_t(0));
        QCOMPARE(second[1].translationsPresent, std::size_t(8));
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.betekenis")).at(0).at(0), QStringLiteral("11"));

        // Stored as shown: ligature folded, pronunciation and marks gone, quote kept.
        QCOMPARE(server.select(QStringLiteral("SELECT woord, tekst FROM kv.betekenis WHERE woord = 'blij'")),
                 (QList<QStringList>{{QStringLiteral("blij"), QStringLiteral("vrolijk gestemd, van d'r zorgen af")}}));
        // Both Spanish words on krant's second line become translations, and the accent in
        // periódico is kept.
        QCOMPARE(server.select(QStringLiteral("SELECT vertaling FROM kv.vertaling WHERE woord = 'krant' AND taal = 'spa' "
                                              "ORDER BY vertaling")),
                 (QList<QStringList>{{QStringLiteral("diario")}, {QString::fromUtf8("periódico")}}));
    }

    void aDamagedSourceAddsNothingOfItsOwn()
    {
        dropMeaningTables();
        QTemporaryDir broken;
        writeDictionary(broken.path(), Spanish);
        writeDictionary(broken.path(), English);
        const QString dz = broken.filePath(QStringLiteral("freedict-nld-eng.dict.dz"));
        QFile file(dz);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() - 12)); // the gzip trailer and some data cut off
        file.close();

        WordDatabase db;
        open(db);
        const auto c = server.rootConnection();
        setup::ConnectionSession session(*c);
        // importMeanings reports the cut-off file by throwing a runtime_error whose message names
        // the damage.
        try {
            setup::importMeanings(session, setup::installedDictionaries(broken.path().toStdString()));
            QFAIL("a cut-off dictionary was imported");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("beschadigd")), e.what());
        }
        // No English translation remains from the damaged source, while the eleven Spanish
        // meanings imported before it stay.
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.vertaling WHERE taal = 'eng'")).at(0).at(0),
                 QStringLiteral("0"));
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.betekenis")).at(0).at(0), QStringLiteral("11"));
    }

    // Hostile dictionaries: every entry and line is bounded and no step is
    // more than linear; what is refused is counted and named, and the rest
    // of the dictionary goes in.
    void hostileDictionaryIsBounded_data()
    {
        QTest::addColumn<QByteArray>("hostile"); // text after the good entry
        QTest::addColumn<QByteArray>("index"); // lines, "@" standing for where the hostile text starts
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("refused");
        QTest::addColumn<int>("badLines");

        // A single entry of more than 200 KiB is refused under the 64 KiB bound and named by its
        // headword, reus.
        QTest::newRow("an entry larger than the bound")
            << "reus /x/\nreus\n1. " + QByteArray(200 * 1024, 'a') + "\n"
            << QByteArray("reus\t@\t" + base64Number(200 * 1024 + 20)) << QStringLiteral("groter dan 64 KiB") << 1 << 0;
        // Each of the 20,000 lines starts one byte further into the same 2 MiB entry and claims
        // 60,000 bytes, so all of them overlap. One is taken and the other 19,999 are refused.
        QByteArray overlapping;
        for (int i = 0; i < 20000; ++i)
            overlapping += "over" + QByteArray::number(i) + "\t@+" + QByteArray::number(i) + "\t" + base64Number(60000) + "\n";
        QTest::newRow("20,000 index lines over one entry") << "over /x/\nover\n1. " + QByteArray(2 << 20, 'o') + "\n"
                                                           << overlapping << QStringLiteral("overlapt een andere") << 19999 << 0;
        // 70 MiB of text with an entry starting at 68 MiB lies past the 64 MiB bound on text, so
        // that entry is refused.
        QTest::newRow("an entry past the bound of the text (a gzip bomb)")
            << QByteArray(70 << 20, '\0') << indexLine("bom", (68 << 20), 100) << QStringLiteral("voorbij 64 MiB tekst") << 1
            << 0;
        // A 1000-letter headword is not refused. It is counted as a bad index line instead, and
        // the refusals stay empty.
        QTest::newRow("a headword longer than the bound")
            << QByteArray("lang /x/\nlang\n1. een lang woord\n") << QByteArray(1000, 'l') + "\t@\tf\n"
            << QString() << 0 << 1;
    }
    void hostileDictionaryIsBounded()
    {
        QFETCH(QByteArray, hostile);
        QFETCH(QByteArray, index);
        QFETCH(QString, reason);
        QFETCH(int, refused);
        QFETCH(int, badLines);
        // The good geit entry follows the database info line, so its offset is start minus its own
        // length. Every row must still import it.
        const QByteArray good = "geit /g/ <n>\ncabra\n1. herkauwend dier met hoorns\n";
        const QByteArray dict = "00-database-info\nA test dictionary\n" + good;
        const qint64 start = dict.size();
        QByteArray lines = indexLine("geit", start - good.size(), good.size());
        // In a row's index line, "@" stands for start (where the row's text begins, just after the
        // good entry) and "@+N" for start + N. For "over3\t@+3\t…", the text between "@" and the
        // tab is "+3"; the plus is removed, and "@+3" is replaced by the base64 of start + 3. A
        // bare "@" yields an empty number, which reads as 0.
        for (QByteArray line : index.split('\n')) {
            if (line.isEmpty())
                continue;
            const qsizetype at = line.indexOf('@');
            if (at >= 0) {
                const qsizetype end = line.indexOf('\t', at);
                const qint64 plus = line.mid(at + 1, end - at - 1).remove(0, 1).toLongLong();
                line.replace(at, end - at, base64Number(start + plus));
            }
            lines += line + '\n';
        }
        QTemporaryDir dir;
        writeRawDictionary(dir.path(), QStringLiteral("nld-spa"), dict + hostile, lines);
        dropMeaningTables();
        const auto c = server.rootConnection();
        setup::ConnectionSession session(*c);
        const auto counts = setup::importMeanings(session, setup::installedDictionaries(dir.path().toStdString()));
        QCOMPARE(counts.size(), std::size_t(1));
        const setup::SourceCounts& spa = counts.front();
        QCOMPARE(spa.badIndexLines, std::size_t(badLines));
        if (refused) {
            QCOMPARE(spa.refused.at(reason.toStdString()), std::size_t(refused));
            QVERIFY(!spa.refusedExamples.empty());
            const QString described = QString::fromStdString(setup::describe(spa));
            // describe groups thousands with a dot, so 19,999 appears as 19.999, and it names the
            // first refused headword in quotes.
            QVERIFY2(
                described.contains(QStringLiteral("ingangen geweigerd (%1 %2)").arg(refused == 19999 ? "19.999" : "1", reason)) &&
                    described.contains(QString::fromStdString(" '" + spa.refusedExamples.front().first + "'")),
                qPrintable(described));
        } else {
            QVERIFY(spa.refused.empty());
        }
        QCOMPARE(server.select(QStringLiteral("SELECT tekst FROM kv.betekenis WHERE woord = 'geit'")),
                 (QList<QStringList>{{QStringLiteral("herkauwend dier met hoorns")}}));
    }

    // What an earlier import stored wrongly (translations taken for
    // meanings, a sense label for a meaning, a definition for a translation)
    // is replaced by the next import; a second run changes nothing.
    void reimportReplacesWhatWasStoredWrongly()
    {
        // The schemas are run with the table names moved into kv by rewriting "EXISTS " as "EXISTS
        // kv.". This creates the tables without importing anything.
        for (const char* schema : MeaningTableSchemas)
            server.exec(QString::fromUtf8(schema).replace(QStringLiteral("EXISTS "), QStringLiteral("EXISTS kv.")));
        // The tables are emptied first, so the only rows are the seeded ones below.
        server.exec(QStringLiteral("DELETE FROM kv.betekenis"));
        server.exec(QStringLiteral("DELETE FROM kv.betekenis_woord"));
        server.exec(QStringLiteral("DELETE FROM kv.vertaling"));
        server.exec(QStringLiteral("INSERT INTO kv.betekenis VALUES ('zetten', 1, 'ruo\u0161ti'), ('zetten', 2, 'ra\u0161yti'), "
                                   "('zetten', 3, 'iets neerschrijven'), ('bord', 1, '1')"));
        server.exec(QStringLiteral("INSERT INTO kv.betekenis_woord VALUES ('ruosti', 'zetten', 1), ('rasyti', 'zetten', 2)"));
        server.exec(QStringLiteral("INSERT INTO kv.vertaling VALUES ('zetten', 'lit', 'bereiden'), ('bord', 'bul', 'Schijfvormig "
                                   "voorwerp')"));
        QTemporaryDir dir;
        writeDictionary(dir.path(),
                        {QStringLiteral("nld-lit"),
                         {{"zetten",
                           "zetten /z\u02c8\u025bt\u0259n/ <v>\n1. ruo\u0161ti\n2. bereiden\n"
                           "2. ra\u0161yti\n3. iets neerschrijven\n"}}});
        writeDictionary(dir.path(),
                        {QStringLiteral("nld-bul"),
                         {{"bord", "bord //b\u0254Rd// <n>\n\u0447\u0438\u043d\u0438\u044f\n[1] Schijfvormig voorwerp\n"}}});
        const QStringList command{QStringLiteral("betekenissen"), QStringLiteral("--dir"), dir.path(),
                                  QStringLiteral("--admin-socket"), server.socketPath()};
        // The setup tool runs as its own process, reaching the server through the admin socket,
        // and has a minute to finish.
        QProcess tool;
        tool.start(QStringLiteral(KV_SETUP_TOOL), command);
        QVERIFY(tool.waitForFinished(60000));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        // The three stale meanings are ruošti, rašyti and the label 1. The two stale translations
        // are bereiden and the sentence stored for bord.
        QVERIFY2(out.contains(QStringLiteral("Vervallen uit een eerdere import: 3 betekenissen en 2 vertalingen")),
                 qPrintable(out));
        // After the import, zetten's meanings are numbered 1 and 2, and the two foreign words are
        // stored as translations into lit.
        QCOMPARE(server.select(QStringLiteral("SELECT woord, nr, tekst FROM kv.betekenis ORDER BY woord, nr")),
                 (QList<QStringList>{{"bord", "1", "Schijfvormig voorwerp"},
                                     {"zetten", "1", "bereiden"},
                                     {"zetten", "2", "iets neerschrijven"}}));
        QCOMPARE(server.select(QStringLiteral("SELECT DISTINCT woord FROM kv.betekenis_woord WHERE token IN ('ruosti', 'rasyti', "
                                              "'bereiden') ORDER BY 1")),
                 (QList<QStringList>{{"zetten"}}));
        QCOMPARE(server.select(QStringLiteral("SELECT woord, taal, vertaling FROM kv.vertaling ORDER BY woord, vertaling")),
                 (QList<QStringList>{{"bord", "bul", "\u0447\u0438\u043d\u0438\u044f"},
                                     {"zetten", "lit", "ra\u0161yti"},
                                     {"zetten", "lit", "ruo\u0161ti"}}));
        WordDatabase db;
        open(db);
        Meanings meanings(db);
        // Look-ups in capitals find the lower-case rows, and meaningOf gives meaning number 1.
        QCOMPARE(meanings.meaningOf("ZETTEN"), std::string("bereiden"));
        QCOMPARE(meanings.meaningOf("BORD"), std::string("Schijfvormig voorwerp"));

        // The same command run again finds both of zetten's meanings present and has nothing stale
        // to report.
        tool.start(QStringLiteral(KV_SETUP_TOOL), command);
        QVERIFY(tool.waitForFinished(60000));
        const QString again = QString::fromUtf8(tool.readAllStandardOutput());
        QVERIFY2(again.contains(QStringLiteral("nld-lit: 1 woorden, 0 betekenissen toegevoegd (2 al aanwezig")) &&
                     !again.contains(QStringLiteral("Vervallen")),
                 qPrintable(again));
    }

    void setupToolCommand()
    {
        dropMeaningTables();
        const QStringList admin{QStringLiteral("--admin-socket"), server.socketPath()};
        // runTool returns the setup program's exit code and both output streams. The counts match
        // those of importCountsAndRunsTwiceWithoutAdding.
        const kvtest::ToolRun run =
            kvtest::runTool(QStringList{QStringLiteral("betekenissen"), QStringLiteral("--dir"), dictionaries} + admin, 60000);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("nld-spa: 10 woorden, 11 betekenissen toegevoegd")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("nld-eng: 4 woorden, 8 vertalingen toegevoegd")), qPrintable(run.out));

        QTemporaryDir empty;
        const kvtest::ToolRun none =
            kvtest::runTool(QStringList{QStringLiteral("betekenissen"), QStringLiteral("--dir"), empty.path()} + admin, 60000);
        // An empty folder is an error: exit code 1, with the message on standard error.
        QCOMPARE(none.exitCode, 1);
        QVERIFY(none.err.contains(QStringLiteral("Geen Nederlandse woordenboeken")));
    }

    void search_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("meaning word and pattern") << "K?A??"
                                                  << "nieuws" << QStringList{"krant"};
        // dagblad shares diario and periódico, and newspaper and dailypaper, with krant, so krant
        // is found as a synonym.
        QTest::newRow("shared translation finds a synonym") << "K?A??"
                                                            << "dagblad" << QStringList{"krant"};
        // zoogdier matches the start of zoogdieren in hert's first line, as well as the whole word
        // in the other lines.
        QTest::newRow("start of a longer word") << ""
                                                << "zoogdier" << QStringList{"geit", "hert", "rund"};
        // hert and rund each have both words on one line and come first; geit has them only on
        // separate lines.
        QTest::newRow("one line with both ranks first") << ""
                                                        << "herkauwend zoogdier" << QStringList{"hert", "rund", "geit"};
        // hert's second line holds both herkauwend and gewei, while geit and rund match only
        // herkauwend.
        QTest::newRow("more clue words first, then fewer") << ""
                                                           << "herkauwend gewei" << QStringList{"hert", "geit", "rund"};
        QTest::newRow("pattern narrows") << "R*"
                                         << "herkauwend zoogdier" << QStringList{"rund"};
        QTest::newRow("English for") << "H????"
                                     << "Engels voor huis" << QStringList{"house"};
        // Case does not matter in either part of the clue, and with no pattern both translations
        // come back.
        QTest::newRow("English for, any length") << ""
                                                 << "engels voor HUIS" << QStringList{"family", "house"};
        QTest::newRow("no translations in that language") << ""
                                                          << "Frans voor huis" << QStringList{};
        QTest::newRow("matches nothing") << ""
                                         << "nergensvoorkomend" << QStringList{};
        QTest::newRow("a name in a meaning is not split") << "A?????"
                                                          << "land" << QStringList{};
        // The ligature ĳ in the clue is folded, as the import folded it in blij's stored meaning.
        QTest::newRow("folded ligature") << "" << QString::fromUtf8("vrolĳk") << QStringList{"blij"};
        // Quotes, percent, underscore, asterisk and backslash are taken as text, and d'r zorgen
        // still finds blij.
        QTest::newRow("quotes and wildcards are plain text") << ""
                                                             << "d'r zorgen\" % _ * \\" << QStringList{"blij"};
        // The quote in the clue stays inside the search text, so the OR clause matches nothing.
        QTest::newRow("a quote cannot end the literal") << ""
                                                        << "krant' OR '1'='1" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, clue);
        QFETCH(QStringList, words);
        WordDatabase db;
        open(db);
        SearchEngine engine(db);
        const SearchResult found = engine.search(clueQuery(pattern, clue));
        // The status is Found even for the rows that expect no words.
        QCOMPARE(found.status, SearchResult::Status::Found);
        QCOMPARE(wordsOf(found), words);
    }

    void searchShowsTheMeaningOrWhatItTranslates()
    {
        WordDatabase db;
        open(db);
        SearchEngine engine(db);
        SearchResult found = engine.search(clueQuery(QString(), QStringLiteral("dagblad")));
        QCOMPARE(wordsOf(found), QStringList{QStringLiteral("krant")});
        // The hit is marked SharedTranslation and carries krant's own meaning line, not dagblad's.
        QCOMPARE(found.hits[0].kind, Hit::Kind::SharedTranslation);
        QVERIFY(QString::fromStdString(found.hits[0].meaning).startsWith(QStringLiteral("klassiek massamedium")));
        // The line that holds the clue words is the one shown.
        found = engine.search(clueQuery(QString(), QStringLiteral("gewei")));
        QCOMPARE(wordsOf(found), QStringList{QStringLiteral("hert")});
        QVERIFY(QString::fromStdString(found.hits[0].meaning).startsWith(QStringLiteral("herkauwend zoogdier, het")));
        // No German dictionary was imported, so nothing is found. For English, the hit's meaning
        // is the clue text itself.
        found = engine.search(clueQuery(QString(), QStringLiteral("Duits voor hond")));
        QVERIFY(found.hits.empty());
        found = engine.search(clueQuery(QString(), QStringLiteral("Engels voor hond")));
        QCOMPARE(found.hits.at(0).meaning, std::string("Engels voor hond"));
    }

    // A dictionary into Dutch: its Dutch words are translations of the
    // foreign headword, and the words one headword gathers are synonyms.
    void dictionariesIntoDutch()
    {
        QTemporaryDir dir;
        writeDictionary(
            dir.path(),
            {QStringLiteral("deu-nld"), {{"kalt", "kalt /k/\nkil, koud\n"}, {"Zeitung", "Zeitung /t/\n1. krant\n2. dagblad\n"}}});
        writeDictionary(dir.path(), {QStringLiteral("fra-nld"), {{"froid", "froid /f/\nkoud, kil\n"}}});
        dropMeaningTables();
        const auto c = server.rootConnection();
        setup::ConnectionSession session(*c);
        const auto counts = setup::importMeanings(session, setup::installedDictionaries(dir.path().toStdString()));
        QCOMPARE(counts.size(), std::size_t(2));
        // Six translations: kalt gives kil and koud, Zeitung gives krant and dagblad, and froid
        // gives koud and kil.
        QCOMPARE(counts[0].translations + counts[1].translations, std::size_t(6));
        // Rows are keyed by the Dutch word, with the foreign headword as the translation and the
        // language of the source dictionary.
        QCOMPARE(server.select(QStringLiteral("SELECT taal, vertaling FROM kv.vertaling WHERE woord = 'kil' ORDER BY taal")),
                 (QList<QStringList>{{QStringLiteral("deu"), QStringLiteral("kalt")},
                                     {QStringLiteral("fra"), QStringLiteral("froid")}}));
        QCOMPARE(setup::importMeanings(session, setup::installedDictionaries(dir.path().toStdString()))[0].translations,
                 std::size_t(0));

        WordDatabase db;
        open(db);
        SearchEngine engine(db);
        QCOMPARE(wordsOf(engine.search(clueQuery(QStringLiteral("????"), QStringLiteral("Duits voor koud")))),
                 QStringList{QStringLiteral("kalt")});
        // Two translations shared are a synonym, not a guess.
        const SearchResult found = engine.search(clueQuery(QStringLiteral("????"), QStringLiteral("kil")));
        QCOMPARE(wordsOf(found), QStringList{QStringLiteral("koud")});
        QCOMPARE(found.hits[0].termsMatched, 1);
    }

    void meaningsAreReadOnceAndMatchTheSpelling()
    {
        WordDatabase db;
        open(db);
        Meanings meanings(db);
        // prefetch reads the three words, in any case of spelling, in one statement. Later
        // look-ups are answered from what it read.
        meanings.prefetch({"KRANT", "kraan", "KLAAR"});
        QCOMPARE(meanings.meaningOf("krant").substr(0, 8), std::string("klassiek"));
        QCOMPARE(meanings.meaningOf("KRAAN").substr(0, 7), std::string("toestel"));
        // klaar has no meaning. Asking twice must not send another statement, so a miss is
        // remembered too.
        QCOMPARE(meanings.meaningOf("klaar"), std::string());
        QCOMPARE(meanings.meaningOf("klaar"), std::string());
        QStringList selects;
        // Every logged statement naming betekenis is counted. init cleared the log, so the single
        // one found is the prefetch.
        for (const QString& s : server.generalLog())
            if (s.contains(QLatin1String("betekenis")))
                selects << s;
        QCOMPARE(selects.size(), 1);
    }

    void tablesMissing()
    {
        dropMeaningTables();
        WordDatabase db;
        open(db);
        SearchEngine engine(db);
        const SearchResult found = engine.search(clueQuery(QString(), QStringLiteral("nieuws")));
        // Without the meaning tables, the clue search reports Missing rather than failing, and
        // Meanings gives empty text and reports the tables missing.
        QCOMPARE(found.status, SearchResult::Status::Missing);
        QVERIFY(found.meaningsMissing);
        Meanings meanings(db);
        QCOMPARE(meanings.meaningOf("krant"), std::string());
        QVERIFY(meanings.tablesMissing());
    }

    void windowSearchesAsYouType()
    {
        kvtest::ExtendedSearchWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto* pattern = w.pattern();
        auto* clue = w.clue();
        auto* list = w.list();
        auto* result = w.result();
        // The window is activated so that setFocus and the Tab and Down keys below act on it.
        QApplication::setActiveWindow(&w.window);
        pattern->setFocus();

        QTest::keyClicks(pattern, QStringLiteral("K?A??"));
        QTest::keyClick(pattern, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), clue);
        QTest::keyClicks(clue, QStringLiteral("nieuws"));
        // QTRY is used because the window searches after a pause in typing, not on each key.
        QTRY_COMPARE(column(list->model(), 0).value(0), QStringLiteral("KRANT"));
        QVERIFY2(result->text().startsWith(QStringLiteral("1 woord bij de omschrijving, daarna ")), qPrintable(result->text()));
        QVERIFY(column(list->model(), 1).at(0).startsWith(QStringLiteral("klassiek massamedium")));
        // Down goes to the list, onto the first word.
        QTest::keyClick(clue, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentIndex().row(), 0);

        // Only a pattern: the main window's words, with meanings where known.
        clue->clear();
        pattern->clear();
        // With the clue empty, the pattern alone lists words. The dot stands for one letter here,
        // giving KRAAI and KRAAN.
        QTest::keyClicks(pattern, QStringLiteral("kraa."));
        QTRY_COMPARE(column(list->model(), 0), (QStringList{QStringLiteral("KRAAI"), QStringLiteral("KRAAN")}));
        // KRAAI has no meaning, so its second column is empty.
        QCOMPARE(column(list->model(), 1).at(0), QString());
        QVERIFY(column(list->model(), 1).at(1).startsWith(QStringLiteral("toestel")));
        QCOMPARE(result->text(), QStringLiteral("2 woorden gevonden."));

        // A bad pattern says why and keeps what was typed.
        QTest::keyClicks(pattern, QStringLiteral("%"));
        QTRY_VERIFY(result->text().startsWith(QStringLiteral("Het patroon mag alleen letters")));
        QCOMPARE(pattern->text(), QStringLiteral("kraa.%"));
        QCOMPARE(list->model()->rowCount(), 0);

        // Enter searches at once and goes to the list; Escape closes the window.
        pattern->setFocus();
        // Backspace removes the percent sign, and Return searches at once and moves the focus to
        // the list.
        QTest::keyClick(pattern, Qt::Key_Backspace);
        QTest::keyClick(pattern, Qt::Key_Return);
        QTRY_COMPARE(column(list->model(), 0), (QStringList{QStringLiteral("KRAAI"), QStringLiteral("KRAAN")}));
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!w.window.isVisible());
        // The window is shown again because the checks below still need it.
        w.window.show();

        // Nothing found is a line, not an error.
        pattern->clear();
        QTest::keyClicks(clue, QStringLiteral("nergensvoorkomend"));
        QTRY_COMPARE(result->text(),
                     QStringLiteral("Geen woorden gevonden. De gegevens voor omschrijvingen ontbreken (voer "
                                    "'kwisvinder-setup omschrijvingen' uit)."));
        clue->clear();
        // A clue of signs alone has no word to look up, and the window says so instead of listing
        // words.
        QTest::keyClicks(clue, QStringLiteral("% _ * '"));
        QTRY_COMPARE(result->text(), QStringLiteral("In deze omschrijving staat geen woord om op te zoeken."));
    }

    // The window repaints while a statement waits for the server: meanings
    // held back by another session are shown once they come, not kept as
    // "no meaning" (a look-up refused meanwhile: meaningsOfRowsScrolledIntoView).
    void meaningsAskedAgainWhenALookUpWasRefused()
    {
        kvtest::ExtendedSearchWindow w;
        // While the database waits on the server, the hook processes all events except user input,
        // so timers fire and the window repaints during the wait.
        w.database.setWaitHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto* pattern = w.pattern();
        auto* list = w.list();
        // Open first, so that what waits below is the look-up of the meanings.
        open(w.database);

        // Meanings held back until the window has repainted a few times.
        const auto admin = server.rootConnection();
        // The root connection holds a write lock on betekenis, so the window's look-up of meanings
        // waits. The timer releases the lock after 500 ms while the hook keeps events running.
        QVERIFY(admin->query("LOCK TABLES betekenis WRITE"));
        QTimer::singleShot(500, &w.window, [&admin] { admin->query("UNLOCK TABLES"); });
        {
            const QSignalBlocker quiet(pattern); // no search of its own after the typing pause
            pattern->setText(QStringLiteral("kraa."));
        }
        // search is called directly, once, after the signal-blocked setText.
        w.window.search();
        QTRY_COMPARE(column(list->model(), 0), (QStringList{QStringLiteral("KRAAI"), QStringLiteral("KRAAN")}));
        // The second row, KRAAN, must end up with its meaning once the lock is gone; the delayed
        // answer must not be kept as no meaning.
        QTRY_VERIFY(column(list->model(), 1).at(1).startsWith(QStringLiteral("toestel")));
    }

    void windowSaysWhenTheTablesAreMissing()
    {
        dropMeaningTables();
        kvtest::ExtendedSearchWindow w;
        auto* clue = w.clue();
        auto* result = w.result();
        QTest::keyClicks(clue, QStringLiteral("nieuws"));
        QTRY_VERIFY(result->text().startsWith(QStringLiteral("De betekenissen staan niet in de database")));
        // The pattern alone still lists the words, and says meanings are missing.
        clue->clear();
        QTest::keyClicks(w.pattern(), QStringLiteral("K?A??"));
        QTRY_VERIFY(result->text().startsWith(QStringLiteral("4 woorden gevonden. De betekenissen")));
    }

    void windowWithoutAServerSaysSo()
    {
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Elders"), QStringLiteral("127.0.0.1:1"),
                                                QStringLiteral("x"), QStringLiteral("y")}});
        kvtest::ExtendedSearchWindow w;
        QTest::keyClicks(w.pattern(), QStringLiteral("K?A??"));
        QTRY_COMPARE(w.result()->text(), QStringLiteral("Kan de mySQL server niet vinden!"));
        // The hive is written back so that later slots reach the private server again.
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Hier"), QStringLiteral("localhost"),
                                                QStringLiteral("puzzelaar"), QStringLiteral("geheim")}});
    }

    void menuOpensTheWindowBesideTheMainWindow()
    {
        // Kwisvinder holds both windows. The extended search window does not exist until the menu
        // entry is first triggered.
        Kwisvinder windows({QStringLiteral("kwisvinder")});
        QVERIFY(!windows.UitgebreidZoeken);
        auto* entry = windows.HoofdVenster->findChild<QAction*>(QStringLiteral("UitgebreidZoeken1"));
        QCOMPARE(entry->text(), QStringLiteral("&Uitgebreid zoeken"));
        entry->trigger();
        QVERIFY(windows.UitgebreidZoeken);
        QVERIFY(windows.UitgebreidZoeken->isVisible());
        // The window opens without being modal and leaves the main window usable.
        QVERIFY(!windows.UitgebreidZoeken->isModal());
        QVERIFY(windows.HoofdVenster->isEnabled());
        QCOMPARE(windows.UitgebreidZoeken->windowTitle(), QStringLiteral("Uitgebreid zoeken"));
        // Beside the main window the first time, never over all of it.
        QVERIFY(!windows.UitgebreidZoeken->frameGeometry().contains(windows.HoofdVenster->frameGeometry()));
        // The same window each time; closing the main window closes it too.
        TUitgebreidZoeken* first = windows.UitgebreidZoeken.get();
        // A second trigger keeps the same object instead of making another.
        entry->trigger();
        QCOMPARE(windows.UitgebreidZoeken.get(), first);
        // Closing the main window also hides the extended search window it opened.
        windows.HoofdVenster->close();
        QVERIFY(!first->isVisible());
    }

    void mainWindowShowsMeaningsAsToolTips()
    {
        THoofdVenster w({});
        w.show();
        // Five boxes holding K, an empty box and A give the pattern for the four words checked
        // below.
        child<QLineEdit>(w, QStringLiteral("AantalLetters"))->setText(QStringLiteral("5"));
        const QStringList letters{QStringLiteral("K"), QString(), QStringLiteral("A")};
        for (int i = 0; i < letters.size(); ++i)
            child<QLineEdit>(w, QStringLiteral("Letter%1").arg(i + 1))->setText(letters.at(i));
        w.ZoekKnopClick();
        auto* list = child<QListView>(w, QStringLiteral("Gevonden"));
        QAbstractItemModel* model = list->model();
        // The list itself is as the main search makes it.
        QCOMPARE(
            column(model, 0),
            (QStringList{QStringLiteral("KLAAR"), QStringLiteral("KRAAI"), QStringLiteral("KRAAN"), QStringLiteral("KRANT")}));
        // Nothing is read until a tool tip is asked for.
        QCOMPARE(model->index(3, 0).data(Qt::ToolTipRole), QVariant());
        hover(list, 0);
        // KLAAR has no meaning, so hovering over it leaves its tool tip role empty.
        QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole), QVariant());
        hover(list, 3);
        // Hovering over KRANT reads its meaning, and both the model and the tool tip shown carry
        // it.
        QVERIFY(model->index(3, 0).data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("klassiek massamedium")));
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().startsWith(QStringLiteral("klassiek massamedium")));
        hover(list, 2);
        QVERIFY(model->index(2, 0).data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("toestel")));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        // Selecting with the keys shows it too; a word without one shows none.
        QApplication::setActiveWindow(&w);
        list->setFocus();
        // Down from KRAAN moves to KRANT and shows its tool tip. Home then goes to KLAAR, which
        // has none, and the tool tip goes away.
        list->setCurrentIndex(model->index(2, 0));
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().startsWith(QStringLiteral("klassiek massamedium")));
        QTest::keyClick(list, Qt::Key_Home);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // A tool tip's look-up that runs past the deadline ends the connection;
    // the next search must open a new one, not fail once on the old one.
    void searchAfterALookUpPastTheDeadlineConnectsAgain()
    {
        THoofdVenster w({});
        ConnectParams params;
        // The 300 ms deadline lets the look-up below run past it while betekenis is locked.
        params.deadline = std::chrono::milliseconds(300);
        w.database().setConnectParams(params);
        w.show();
        // Four boxes with H in the first match HERT and HUIS.
        child<QLineEdit>(w, QStringLiteral("AantalLetters"))->setText(QStringLiteral("4"));
        child<QLineEdit>(w, QStringLiteral("Letter1"))->setText(QStringLiteral("H"));
        w.ZoekKnopClick();
        auto* list = child<QListView>(w, QStringLiteral("Gevonden"));
        QAbstractItemModel* model = list->model();
        QCOMPARE(column(model, 0), (QStringList{QStringLiteral("HERT"), QStringLiteral("HUIS")}));

        const auto admin = server.rootConnection();
        QVERIFY(admin->query("LOCK TABLES betekenis WRITE"));
        // Hovering over HERT while the table is locked runs past the deadline, and the tool tip
        // stays empty.
        hover(list, 0);
        QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole), QVariant());
        QVERIFY(admin->query("UNLOCK TABLES"));

        // A box would fail the test (the recorder of initTestCase).
        w.ZoekKnopClick();
        QCOMPARE(column(model, 0), (QStringList{QStringLiteral("HERT"), QStringLiteral("HUIS")}));
        // The second search opens a new connection, and the database reports itself connected
        // again.
        QVERIFY(w.database().isConnected());
    }

    // Rows past the first screenful get their meanings as they come into
    // view. A look-up refused while the main window's search waits on the
    // same connection is made again, not taken for "no meaning".
    void meaningsOfRowsScrolledIntoView()
    {
        QStringList many; // WAAX .. WFTX
        for (int i = 0; i < 150; ++i)
            many << QStringLiteral("w%1%2x").arg(QChar(u'a' + i / 26)).arg(QChar(u'a' + i % 26));
        server.insertWords(many);
        {
            // The search forms are rebuilt so that the new words can be found by pattern.
            const auto c = server.rootConnection();
            setup::ConnectionSession session(*c);
            setup::buildSearchForms(session);
        }
        // Only the last word, which lies beyond the first screenful, gets a meaning.
        server.exec(QStringLiteral("INSERT INTO kv.betekenis VALUES ('%1', 1, 'het laatste woord')").arg(many.last()));

        Kwisvinder windows({QStringLiteral("kwisvinder")}, Kwisvinder::Splash::LeftOut);
        windows.HoofdVenster->UitgebreidZoeken1Click();
        kvtest::ExtendedSearchDriver search(*windows.UitgebreidZoeken);
        {
            const QSignalBlocker quiet(search.pattern()); // no search of its own after the typing pause
            search.pattern()->setText(QStringLiteral("W??X"));
        }
        windows.UitgebreidZoeken->search();
        // All 150 words must be listed before scrolling is tried.
        QTRY_COMPARE(search.words().size(), many.size());
        QTest::qWait(50); // laid out, the rows in view looked up
        QCOMPARE(search.column(1).last(), QString()); // not in view: not read

        const auto admin = server.rootConnection();
        // A write lock on kvls makes the main window's search wait. After 100 ms the list scrolls
        // to its end, so the last row's meaning is asked for while the connection is busy; the
        // lock is released at 700 ms.
        QVERIFY(admin->query("LOCK TABLES kvls WRITE"));
        QScrollBar* scroll = search.list()->verticalScrollBar();
        QTimer::singleShot(100, scroll, [scroll] { scroll->setValue(scroll->maximum()); });
        QTimer::singleShot(700, search.list(), [&admin] { admin->query("UNLOCK TABLES"); });
        windows.HoofdVenster->ZoekKnopClick(); // waits for the lock, the windows repainting meanwhile
        // The last row's meaning arrives after the lock is released, which shows that the refused
        // look-up was made again.
        QTRY_COMPARE(search.column(1).last(), QStringLiteral("het laatste woord"));

        // The 150 words are removed from both tables, so any later run sees only the ten fixture
        // words.
        server.exec(QStringLiteral("DELETE FROM kv.kvls WHERE woord LIKE 'w__x'"));
        server.exec(QStringLiteral("DELETE FROM kv.zoekvorm WHERE woord LIKE 'w__x'"));
    }
};

// QTEST_MAIN creates the application object and runs initTestCase, then init before each private
// slot, feeding each test the rows of its _data slot.
QTEST_MAIN(TestMeanings)
#include "tst_meanings.moc"

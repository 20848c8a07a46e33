// SPDX-License-Identifier: GPL-3.0-or-later
// The word table's statements, the outcome of a statement and the words as
// listed, on tables without a server.
#include <QtTest>

#include <errmsg.h>
#include <mysqld_error.h>

#include "db/outcome.h"
#include "db/schema.h"
#include "db/statement.h"
#include "db/statements.h"
#include "db/worddatabase.h"

using Letters = std::array<std::string, 10>;
// Registered so the ten-box array can be a column of test data; addColumn and QFETCH only take
// types known to Qt's meta-type system.
Q_DECLARE_METATYPE(Letters)
Q_DECLARE_METATYPE(kv::Outcome::Status)

class TestStatements : public QObject {
    Q_OBJECT

private slots:
    // Each row gives ten boxes, one letter or empty each, and how many of them the pattern takes.
    // An empty box becomes an underscore, boxes past the count are dropped, and a count of zero or
    // less gives an empty pattern.
    void searchPattern_data()
    {
        QTest::addColumn<Letters>("letters");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");

        // Boxes 0 to 4 are K, empty, A, empty, empty, so K, _, A, _, _ makes "K_A__".
        QTest::newRow("gaps become underscores") << Letters{"K", "", "A", "", "", "", "", "", "", ""} << 5 << "K_A__";
        QTest::newRow("only empty boxes") << Letters{} << 2 << "__";
        QTest::newRow("boxes past the count do not count")
            << Letters{"", "E", "", "X", "X", "X", "X", "X", "X", "X"} << 3 << "_E_";
        // Only ten boxes exist, so a count of 12 stops at the tenth and gives all ten letters, not
        // two more underscores.
        QTest::newRow("count past the ten boxes keeps the whole pattern")
            << Letters{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"} << 12 << "ABCDEFGHIJ";
        // Ë takes two bytes in UTF-8 but fills one box, so six boxes reach through N and the X in
        // box 6 is left out.
        QTest::newRow("two-byte letter counts as one") << Letters{"I", "D", "E", "E", "Ë", "N", "X", "", "", ""} << 6 << "IDEEËN";
        // A cut by bytes at 1 would split Ë; the pattern is cut by boxes, so both bytes stay.
        QTest::newRow("cut right after a two-byte letter") << Letters{"Ë", "", "", "", "", "", "", "", "", ""} << 1 << "Ë";
        QTest::newRow("no letters") << Letters{"K", "A", "A", "S", "", "", "", "", "", ""} << 0 << "";
        // A negative count gives the same empty pattern as zero.
        QTest::newRow("negative count") << Letters{"K", "A", "A", "S", "", "", "", "", "", ""} << -1 << "";
    }
    void searchPattern()
    {
        QFETCH(Letters, letters);
        QFETCH(int, count);
        QFETCH(QString, expected);
        // Compared as QString, read as UTF-8, so a wrong cut inside Ë would show as a changed
        // character.
        QCOMPARE(QString::fromStdString(kv::searchPattern(letters, count)), expected);
    }

    // Each row renders a statement with the default text(), which backslash-escapes the values,
    // and compares it with the exact SQL that goes out.
    void statementTexts_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");

        // text() without a quoter applies the default escaping that valuesApart checks.
        auto text = [](const kv::Statement& s) { return QString::fromStdString(s.text()); };
        QTest::newRow("search") << text(kv::searchStatement("K_A__"))
                                << "SELECT * FROM kvls WHERE woord LIKE 'K_A__' ORDER BY woord;";
        // The word and its length are quoted values. The five remaining columns hold the quoted
        // text null.
        QTest::newRow("insert") << text(kv::insertStatement("KAAS", "4"))
                                << "INSERT INTO kvls VALUES ('KAAS','4','null','null','null','null','null');";
        // What the user typed stays inside its literal.
        QTest::newRow("search, apostrophe") << text(kv::searchStatement("AUTO'S"))
                                            << "SELECT * FROM kvls WHERE woord LIKE 'AUTO\\'S' ORDER BY woord;";
        // The C++ literal A\\B is A, one backslash, B. likeLiteral doubles the backslash so LIKE
        // matches it literally (A\\B), and the escaping of the value doubles each of those again,
        // so four backslashes reach the server.
        QTest::newRow("search, backslash matches itself")
            << text(kv::searchStatement("A\\B")) << "SELECT * FROM kvls WHERE woord LIKE 'A\\\\\\\\B' ORDER BY woord;";
        // The apostrophe is escaped, so the closing parenthesis, semicolon and comment marker stay
        // inside the literal.
        QTest::newRow("insert, quote and comment")
            << text(kv::insertStatement("x');--", "6"))
            << "INSERT INTO kvls VALUES ('x\\');--','6','null','null','null','null','null');";
        // The length 3 keeps the embedded NUL, which a char pointer would end at. The NUL goes out
        // as \0.
        QTest::newRow("insert, nul") << text(kv::insertStatement(std::string("a\0b", 3), "3"))
                                     << "INSERT INTO kvls VALUES ('a\\0b','3','null','null','null','null','null');";
        // The word appears twice, case kept: once for a plain comparison and once for a BINARY
        // one. There is no trailing semicolon, unlike the search.
        QTest::newRow("stored word, as typed")
            << text(kv::countStoredWord("Kaas")) << "SELECT COUNT(*) FROM kvls WHERE woord = 'Kaas' AND BINARY woord = 'Kaas'";
        // The connection number is written bare, without quotes.
        QTest::newRow("lost connection ended") << text(kv::killConnection(42)) << "KILL CONNECTION 42";
        // With true, the existing key is dropped before it is added again. With false, only the
        // ADD KEY part remains.
        QTest::newRow("key made anew") << text(kv::rebuildWordKey(true))
                                       << "ALTER TABLE kv.kvls DROP KEY woord, ADD KEY woord (woord, lengte, veld3, veld4, "
                                          "veld5, veld6, veld7)";
        QTest::newRow("key made") << text(kv::rebuildWordKey(false))
                                  << "ALTER TABLE kv.kvls ADD KEY woord (woord, lengte, veld3, veld4, veld5, veld6, veld7)";
        // A bare row for a multi-row insert, with no INSERT prefix. The word keeps its lower case
        // and its two-byte ë, and its length 6 counts characters.
        QTest::newRow("imported word") << text(kv::wordRow("ideeën", 6)) << "('ideeën','6','null','null','null','null','null')";
    }
    void statementTexts()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(statement, expected);
    }

    // The key the setup makes is the key of the table's own layout.
    void keyOfTheLayout()
    {
        // The key is written the way the schema text writes it: the column names joined by ", "
        // and closed by ")" after the last one.
        std::string key = "KEY woord (";
        for (const char* column : kv::WordKeyColumns)
            key += std::string(column) + (column == kv::WordKeyColumns[std::size(kv::WordKeyColumns) - 1] ? ")" : ", ");
        // The failure message is the key that was built, so a mismatch shows what was looked for
        // in the schema text.
        QVERIFY2(std::string(kv::WordTableSchema).find(key) != std::string::npos, key.c_str());
    }

    // The escaping of tests and of whoever reads a statement; a real
    // connection escapes as this does (tst_worddatabase).
    void escaping_data()
    {
        // The escaping reads bytes, so rows are QByteArray rather than QString and can carry
        // invalid UTF-8.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QByteArray("kaas") << QByteArray("kaas");
        QTest::newRow("quotes") << QByteArray("a'b\"c") << QByteArray("a\\'b\\\"c");
        QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray("a\\\\b");
        // The explicit length 8 keeps the NUL. NUL, LF, CR and Ctrl-Z each become a backslash and
        // a letter.
        QTest::newRow("nul, line ends, Ctrl-Z") << QByteArray("a\0b\nc\rd\x1a", 8) << QByteArray("a\\0b\\nc\\rd\\Z");
        // Multi-byte UTF-8 sequences pass through unchanged, byte for byte.
        QTest::newRow("letters beyond ASCII kept")
            << QByteArray("ide\xc3\xabn \xf0\x9d\x84\x9e") << QByteArray("ide\xc3\xabn \xf0\x9d\x84\x9e");
        // A lead byte whose continuation is missing is kept as it is, and the quote after it is
        // still escaped rather than taken into the lead byte's character.
        QTest::newRow("a lead byte without its character") << QByteArray("\xc3'") << QByteArray("\xc3\\'");
        QTest::newRow("a stray continuation byte") << QByteArray("\xab'") << QByteArray("\xab\\'");
    }
    void escaping()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        // QByteArray::toStdString keeps its full size, so the NUL row reaches sqlEscape whole.
        QCOMPARE(QByteArray::fromStdString(kv::sqlEscape(text.toStdString())), expected);
    }

    // Values are quoted by whoever sends the statement; SQL text stays as written.
    void valuesApart()
    {
        // SQL text and values are kept apart in the statement; value() marks text that the
        // renderer quotes and escapes.
        kv::Statement inner("z.woord IN (");
        inner.value("a").sql(",").value("b'c").sql(")");
        kv::Statement s("SELECT 1 WHERE ");
        // Appending keeps the inner values as values, so the outer statement's quoter still
        // reaches them.
        s.append(inner);
        // The quoter's result is put between single quotes by text(). Here the quoter leaves b'c
        // unescaped, which shows the quoter alone decides the escaping.
        QCOMPARE(s.text([](std::string_view v) { return "<" + std::string(v) + ">"; }),
                 std::string("SELECT 1 WHERE z.woord IN ('<a>','<b'c>')"));
        // The default quoter backslash-escapes the apostrophe.
        QCOMPARE(s.text(), std::string("SELECT 1 WHERE z.woord IN ('a','b\\'c')"));
        QVERIFY(kv::Statement().empty());
    }

    void rowBatches()
    {
        // The batch has a prefix and room for two rows.
        kv::RowBatch batch(kv::Statement("INSERT INTO t VALUES "), 2);
        QVERIFY(batch.empty());
        // add returns false while the batch still has room after the row.
        QVERIFY(!batch.add(kv::Statement("(").value("a").sql(")")));
        // The second row fills the two places, so add returns true, the signal to send.
        QVERIFY(batch.add(kv::Statement("(").value("b").sql(")")));
        QCOMPARE(batch.size(), std::size_t(2));
        // take joins the rows with commas after the prefix and leaves the batch empty.
        QCOMPARE(batch.take().text(), std::string("INSERT INTO t VALUES ('a'),('b')"));
        QVERIFY(batch.empty());
        QVERIFY(!batch.add(kv::Statement("(").value("c").sql(")")));
        // A partly filled batch can be taken too, with a single row and no trailing comma.
        QCOMPARE(batch.take().text(), std::string("INSERT INTO t VALUES ('c')"));
    }

    // The one place an error is given its meaning: a lost connection (the
    // deadline too) is closed and opened again by the next search, and an
    // answer lost after the statement went out leaves its outcome unknown.
    void outcomeOfAnError_data()
    {
        // Each row gives an error number, the status it maps to, and whether the statement may
        // have run.
        QTest::addColumn<unsigned>("error");
        QTest::addColumn<kv::Outcome::Status>("status");
        QTest::addColumn<bool>("uncertain");
        using S = kv::Outcome::Status;
        // Zero is the only number that means success.
        QTest::newRow("none") << 0u << S::Ok << false;
        QTest::newRow("syntax") << unsigned(ER_PARSE_ERROR) << S::Failed << false;
        QTest::newRow("rights") << unsigned(ER_TABLEACCESS_DENIED_ERROR) << S::Failed << false;
        QTest::newRow("no table") << unsigned(ER_NO_SUCH_TABLE) << S::TableMissing << false;
        // ConnectionBusy, WordTooLong and DeadlineExceeded are the program's own numbers, already
        // unsigned, and they go through the same mapping as server and client errors.
        QTest::newRow("busy") << kv::ConnectionBusy << S::Busy << false;
        QTest::newRow("word too long") << kv::WordTooLong << S::Failed << false;
        // Like a lost server, the deadline ends the connection with the statement already out, so
        // whether it ran is unknown.
        QTest::newRow("deadline") << kv::DeadlineExceeded << S::Lost << true;
        QTest::newRow("server lost") << unsigned(CR_SERVER_LOST) << S::Lost << true;
        QTest::newRow("server lost, extended") << unsigned(CR_SERVER_LOST_EXTENDED) << S::Lost << true;
        QTest::newRow("killed") << unsigned(ER_CONNECTION_KILLED) << S::Lost << true;
        QTest::newRow("shutting down") << unsigned(ER_SERVER_SHUTDOWN) << S::Lost << true;
        // From here on the connection failed before the statement was sent. The status is Lost,
        // but the outcome is certain: nothing ran.
        QTest::newRow("gone before it was sent") << unsigned(CR_SERVER_GONE_ERROR) << S::Lost << false;
        QTest::newRow("no socket") << unsigned(CR_CONNECTION_ERROR) << S::Lost << false;
        QTest::newRow("no host") << unsigned(CR_CONN_HOST_ERROR) << S::Lost << false;
        QTest::newRow("packet too large") << unsigned(CR_NET_PACKET_TOO_LARGE) << S::Lost << false;
    }
    void outcomeOfAnError()
    {
        QFETCH(unsigned, error);
        // The text argument is carried along, and only the number's mapping is checked.
        const kv::Outcome outcome = kv::outcomeOf(error, "why");
        // QTEST compares with the current row's column of that name.
        QTEST(outcome.status, "status");
        QTEST(outcome.uncertain, "uncertain");
        QCOMPARE(outcome.errorNumber, error);
        // ok() is true exactly when the number is zero.
        QCOMPARE(outcome.ok(), error == 0);
    }

    void listedWord_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "kaas"
                               << "KAAS";
        // Only a to z are upper-cased, so ë stays lower case.
        QTest::newRow("accented letters stay") << "ideeën"
                                               << "IDEEëN";
        QTest::newRow("apostrophe stays") << "auto's"
                                          << "AUTO'S";
        // An empty word is still an entry of its own.
        QTest::newRow("empty") << ""
                               << "";
    }
    // Each word as the list holds it, beside the others: upper-cased a..z only,
    // and no word runs into the next.
    void listedWord()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        // The word sits between two others, so any spill into a neighbour would show.
        kv::WordList list;
        list.append("ab");
        list.append(word.toStdString());
        list.append("z");
        // Three entries even when the middle word is empty.
        QCOMPARE(list.size(), std::size_t(3));
        QCOMPARE(QString::fromStdString(std::string(list.at(1))), expected);
        // The neighbours read back as AB and Z, untouched by the word between them.
        QCOMPARE(std::string(list.at(0)) + std::string(list.at(2)), std::string("ABZ"));
    }

    // likeLiteral only doubles backslashes. The wildcards keep their meaning for LIKE, and the
    // quotes are left to the escaping of the value.
    void likeLiteral_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("backslash doubled") << "A\\B"
                                           << "A\\\\B";
        QTest::newRow("wildcards and quotes kept") << "%_'\""
                                                   << "%_'\"";
    }
    void likeLiteral()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(kv::likeLiteral(pattern.toStdString())), expected);
    }

    // Characters are counted, not bytes: ideeën is 7 bytes and 6 characters.
    void characterCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("ascii") << "KAAS" << 4;
        QTest::newRow("two-byte letter") << "ideeën" << 6;
        QTest::newRow("empty") << "" << 0;
    }
    void characterCount()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(kv::characterCount(text.toStdString()), expected);
    }
};

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"

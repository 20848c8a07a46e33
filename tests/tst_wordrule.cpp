// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <unistd.h>

#include "setup/wordimport.h"
#include "setup/wordrule.h"

using kv::setup::WordVerdict;
// Registers the enum with Qt's meta-type system, so QTest::addColumn and QFETCH can carry a
// WordVerdict as a data column.
Q_DECLARE_METATYPE(WordVerdict)

// What the import makes of a word list's lines; no server needed.
class TestWordRule : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Each row pairs a raw line with the verdict and length that checkWord must return after
    // trimEntry. Length counts boxes, letters and signs alike, not bytes, and the invalid and
    // empty rows expect 0.
    void wordRule_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<WordVerdict>("verdict");
        QTest::addColumn<int>("length");

        QTest::newRow("plain") << QByteArray("kaas") << WordVerdict::Accepted << 4;
        QTest::newRow("capitals kept") << QByteArray("IJssel") << WordVerdict::Accepted << 6;
        QTest::newRow("diaeresis") << QByteArray("idee\xC3\xABn") << WordVerdict::Accepted << 6;
        QTest::newRow("ij ligature is one letter") << QByteArray("\xC4\xB3s") << WordVerdict::Accepted << 2;
        // These rows pin both ends of the range: 2 letters is the shortest accepted and 10 the
        // longest, counted in letters whatever each one's byte width.
        QTest::newRow("two letters") << QByteArray("ab") << WordVerdict::Accepted << 2;
        QTest::newRow("one letter") << QByteArray("a") << WordVerdict::TooShort << 1;
        QTest::newRow("one accented letter, two bytes") << QByteArray("\xC3\xA0") << WordVerdict::TooShort << 1;
        QTest::newRow("ten letters") << QByteArray("abcdefghij") << WordVerdict::Accepted << 10;
        QTest::newRow("eleven letters") << QByteArray("abcdefghijk") << WordVerdict::TooLong << 11;
        // Twenty bytes of two-byte sequences still count as 10 letters and pass; a byte count
        // would give 20 and TooLong.
        QTest::newRow("ten letters, 20 bytes") << QByteArray("\xC3\xA9").repeated(10) << WordVerdict::Accepted << 10;
        QTest::newRow("eleven letters, 22 bytes") << QByteArray("\xC3\xA9").repeated(11) << WordVerdict::TooLong << 11;
        // A blank or tab inside the word gives Blank, while one at either end is trimmed away; the
        // inner blank still counts toward the length, 6 for "ad hoc".
        QTest::newRow("blank inside") << QByteArray("ad hoc") << WordVerdict::Blank << 6;
        QTest::newRow("tab inside") << QByteArray("ad\thoc") << WordVerdict::Blank << 6;
        QTest::newRow("blanks and CR around") << QByteArray("  kaas \r") << WordVerdict::Accepted << 4;
        QTest::newRow("digit") << QByteArray("m2") << WordVerdict::Digit << 2;
        // The first non-letter picks the verdict: '0' comes before '-', so this is Digit, and the
        // length is the whole trimmed line, 11.
        QTest::newRow("first non-letter decides") << QByteArray("0900-nummer") << WordVerdict::Digit << 11;
        // An apostrophe or hyphen takes a box of its own, as the help says.
        QTest::newRow("apostrophe") << QByteArray("auto's") << WordVerdict::Accepted << 6;
        QTest::newRow("apostrophe at the end") << QByteArray("Achilles'") << WordVerdict::Accepted << 9;
        QTest::newRow("apostrophe at the start") << QByteArray("'t-shirt") << WordVerdict::Accepted << 8;
        QTest::newRow("both signs") << QByteArray("ex-PTT'er") << WordVerdict::Accepted << 9;
        QTest::newRow("hyphen") << QByteArray("e-mail") << WordVerdict::Accepted << 6;
        QTest::newRow("signs count as boxes") << QByteArray("abcdefgh's") << WordVerdict::Accepted << 10;
        // Signs count toward the upper bound: nine letters and two signs make 11, so TooLong.
        QTest::newRow("eleven with the sign") << QByteArray("abcdefghi's") << WordVerdict::TooLong << 11;
        // The length is 2 yet the verdict is TooShort, where "ab" at 2 is Accepted, so the sign
        // counts toward length but not toward the lower bound.
        QTest::newRow("one letter and a sign") << QByteArray("'s") << WordVerdict::TooShort << 2;
        // A line made only of signs gets Apostrophe rather than TooShort.
        QTest::newRow("signs only") << QByteArray("'-'") << WordVerdict::Apostrophe << 3;
        QTest::newRow("hyphen at the start: a fragment") << QByteArray("-cijferig") << WordVerdict::Hyphen << 9;
        QTest::newRow("hyphen at the end: a fragment") << QByteArray("aanvals-") << WordVerdict::Hyphen << 8;
        // A sign directly after another sign is rejected as Hyphen, even though the second one is
        // an apostrophe.
        QTest::newRow("two signs in a row") << QByteArray("ab-'cd") << WordVerdict::Hyphen << 6;
        QTest::newRow("then a digit") << QByteArray("auto's2") << WordVerdict::Digit << 7;
        // Only the plain ASCII apostrophe and hyphen are signs; the typographic apostrophe and the
        // en dash get their own verdicts.
        QTest::newRow("typographic apostrophe") << QByteArray("auto\xE2\x80\x99s") << WordVerdict::Apostrophe << 6;
        QTest::newRow("en dash") << QByteArray("a\xE2\x80\x93"
                                               "b")
                                 << WordVerdict::Hyphen << 3;
        QTest::newRow("full stop") << QByteArray("a.s.") << WordVerdict::FullStop << 4;
        QTest::newRow("symbol") << QByteArray("a+b") << WordVerdict::Symbol << 3;
        // The combining mark counts as a box of its own, giving length 4, and is a Symbol, so an
        // accented letter must come precomposed.
        QTest::newRow("combining accent") << QByteArray("e\xCC\x81"
                                                        "en")
                                          << WordVerdict::Symbol << 4;
        // Any bad UTF-8, whether a stray byte, a cut-off tail, an overlong form or a surrogate,
        // gives InvalidUtf8 with length 0.
        QTest::newRow("invalid byte") << QByteArray("\xFFkaas") << WordVerdict::InvalidUtf8 << 0;
        QTest::newRow("cut-off sequence") << QByteArray("kaa\xC3") << WordVerdict::InvalidUtf8 << 0;
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                      "b")
                                        << WordVerdict::InvalidUtf8 << 0;
        QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80") << WordVerdict::InvalidUtf8 << 0;
        // Blanks and a CR alone trim to nothing, which gives Empty with length 0.
        QTest::newRow("empty") << QByteArray(" \r") << WordVerdict::Empty << 0;
    }

    // Trims first, as the import does, so the blank and CR rows test trimEntry and checkWord
    // together; the string_view spans line.size() bytes rather than stopping at a NUL.
    void wordRule()
    {
        QFETCH(QByteArray, line);
        QFETCH(WordVerdict, verdict);
        QFETCH(int, length);
        const kv::setup::WordCheck check =
            kv::setup::checkWord(kv::setup::trimEntry(std::string_view(line.constData(), line.size())));
        QCOMPARE(check.verdict, verdict);
        QCOMPARE(check.length, length);
    }

    // The help's "Leestekens" names words with an apostrophe or hyphen in a
    // box of their own, and how many boxes they take: the import takes them
    // so, or the puzzler would look for words the table cannot hold.
    void helpAndImportAgreeOnSigns()
    {
        QFile help(QFINDTESTDATA("../resources/kv.hlp"));
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(help.readAll());
        const qsizetype start = text.indexOf(QStringLiteral("## Leestekens"));
        QVERIFY(start >= 0);
        // The section runs from the heading to the next line that starts with '#', and searching
        // from start + 3 skips the heading itself. If no heading follows, indexOf gives -1, the
        // length goes negative and mid takes the rest of the text.
        const QString section = text.mid(start, text.indexOf(QStringLiteral("\n#"), start + 3) - start);
        // Group 1 is an upper-case word with an apostrophe or hyphen inside it; group 2 is the
        // number word just before "hokjes", with an optional "heeft" in between.
        static const QRegularExpression named(QStringLiteral("\\b([A-Z]+['-][A-Z]+)\\b (?:heeft )?(\\w+) hokjes"));
        // Index 0 is "twee", so indexOf + 2 turns the word into a number: "vier" at index 2 gives
        // 4. A word not in the list gives -1 + 2 = 1, which fails the compare.
        const QStringList counts{"twee", "drie", "vier", "vijf", "zes", "zeven", "acht", "negen", "tien"};
        int checked = 0;
        for (auto it = named.globalMatch(section); it.hasNext(); ++checked) {
            const QRegularExpressionMatch m = it.next();
            // Lowercased before the check; trimEntry is not needed because the capture holds no
            // blanks.
            const QByteArray word = m.captured(1).toLower().toUtf8();
            const kv::setup::WordCheck check = kv::setup::checkWord(std::string_view(word.constData(), word.size()));
            QVERIFY2(check.verdict == WordVerdict::Accepted, word.constData());
            QCOMPARE(check.length, counts.indexOf(m.captured(2)) + 2);
        }
        // Fails if the help text is reworded so that the pattern silently matches nothing.
        QVERIFY(checked >= 2);
        for (const char* word : {"oma's", "auto's"})
            QCOMPARE(kv::setup::checkWord(word).verdict, WordVerdict::Accepted);
    }

    // The reader reads 64 KiB at a time; lines that straddle a read, lines
    // at and past the bound, and a list without a final line break.
    void wordListLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines"); // "<te lang>" for a line passed over

        // Exactly MaxLineBytes bytes is still a line, and one byte more makes it too long.
        const QByteArray atBound(int(kv::setup::MaxLineBytes), 'a');
        const QString tooLong = QStringLiteral("<te lang>");
        QTest::newRow("plain") << QByteArray("aap\nnoot\n") << QStringList{"aap", "noot"};
        QTest::newRow("no final line break") << QByteArray("aap\nnoot") << QStringList{"aap", "noot"};
        QTest::newRow("empty lines kept") << QByteArray("\n\naap\n") << QStringList{"", "", "aap"};
        QTest::newRow("nothing") << QByteArray() << QStringList{};
        QTest::newRow("line at the bound") << atBound + "\nkaas\n" << QStringList{QString::fromLatin1(atBound), "kaas"};
        QTest::newRow("one byte past it") << atBound + "b\nkaas\n" << QStringList{tooLong, "kaas"};
        // 2 << 20 bytes with no line break give one too-long entry, and bytesRead must still count
        // all of them.
        QTest::newRow("2 MB without a line break") << QByteArray(2 << 20, 'a') << QStringList{tooLong};
        // The NUL bytes are line content, not line ends, so the 5 MiB between the two words form
        // one too-long line.
        QTest::newRow("huge line between words") << "aap\n" + QByteArray(5 << 20, '\0') + "\nnoot\n"
                                                 << QStringList{"aap", tooLong, "noot"};
        // "kaas" starts 2 bytes before the end of the first read and ends in the second.
        QByteArray across;
        QStringList acrossLines;
        while (across.size() < 62000) {
            across += QByteArray(3999, 'x') + '\n';
            acrossLines << QString(3999, QLatin1Char('x'));
        }
        // The loop adds 4000-byte lines (3999 bytes plus a newline) until the size reaches 62000,
        // which is 16 lines or 64000 bytes. That makes fill 1533, puts the newline at offset
        // 65533, and starts "kaas" at 65534, two bytes before the first 65536-byte read ends.
        const int fill = 65533 - int(across.size());
        across += QByteArray(fill, 'y') + "\nkaas\n";
        acrossLines << QString(fill, QLatin1Char('y')) << QStringLiteral("kaas");
        QTest::newRow("line across two reads") << across << acrossLines;
    }

    void wordListLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);

        // Truncate lets every row reuse one file in the temporary directory. flush pushes QFile's
        // buffered bytes to the descriptor the reader is given, and seek(0) puts the offset back
        // at the start.
        QFile file(dir.filePath(QStringLiteral("lijst.txt")));
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        file.write(content);
        file.flush();
        QVERIFY(file.seek(0));

        kv::setup::WordListReader reader(file.handle());
        QStringList read;
        std::string_view line;
        bool tooLong = false;
        // next returns false at the end; when tooLong is set, the line is recorded by a marker and
        // its view is not used.
        while (reader.next(line, tooLong))
            read << (tooLong ? QStringLiteral("<te lang>") : QString::fromLatin1(line.data(), qsizetype(line.size())));
        QCOMPARE(read, lines);
        // bytesRead must equal the whole content, including the bytes of skipped lines and a last
        // line with no line break.
        QCOMPARE(reader.bytesRead(), static_cast<unsigned long long>(content.size()));
    }
};

// A guiless main builds only a core application, which is enough because this test shows no
// widgets.
QTEST_GUILESS_MAIN(TestWordRule)
#include "tst_wordrule.moc"

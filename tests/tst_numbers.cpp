// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "platform/numbers.h"

// Table-driven checks of a strict int parser that throws ConversionError, a lenient one that reads
// what it can, and thousands grouping with dots. QTEST_APPLESS_MAIN runs them without a
// QApplication, since nothing opens a window.
class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void strictAccepts_data();
    void strictAccepts();
    void strictRejects_data();
    void strictRejects();
    void lenient_data();
    void lenient();
    void nulKeepsTheMessageWhole();
    void grouped_data();
    void grouped();
};

void TestNumbers::strictAccepts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << QByteArray("42") << 42;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    // Spaces and tabs before the number are skipped. A newline is not skipped, as the "newline is
    // no blank" reject row shows.
    QTest::newRow("blanks and tab") << QByteArray("  \t12") << 12;
    QTest::newRow("plus") << QByteArray("+5") << 5;
    QTest::newRow("minus after blanks") << QByteArray(" -3") << -3;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int.
    QTest::newRow("int min") << QByteArray("-2147483648") << (-2147483647 - 1);
    // '$', 'x', 'X', "0x" and "0X" each start hex: "$1f" is 1×16+15 = 31, and "XaB" is 10×16+11 =
    // 171.
    QTest::newRow("dollar") << QByteArray("$1f") << 31;
    QTest::newRow("x") << QByteArray("x10") << 16;
    QTest::newRow("X") << QByteArray("XaB") << 171;
    QTest::newRow("0x") << QByteArray("0x7FFFFFFF") << 2147483647;
    QTest::newRow("0X") << QByteArray("0X10") << 16;
    // Up to eight hex digits are taken as a 32-bit pattern: $FFFFFFFF wraps to -1 and $80000000 to
    // INT_MIN. A ninth digit is rejected.
    QTest::newRow("eight hex digits wrap") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("hex high bit") << QByteArray("$80000000") << (-2147483647 - 1);
    // The sign comes before the hex prefix, so "-$10" is -(16).
    QTest::newRow("signed hex") << QByteArray("-$10") << -16;
    QTest::newRow("blank plus hex") << QByteArray(" +0x1") << 1;
}

void TestNumbers::strictAccepts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(kv::strictToInt(text.toStdString()), value);
    // Whatever is valid in full reads the same leniently, sign included.
    QCOMPARE(kv::lenientToInt(text.toStdString()), value);
}

void TestNumbers::strictRejects_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("blanks only") << QByteArray("   ");
    QTest::newRow("sign only") << QByteArray("-");
    QTest::newRow("letters") << QByteArray("abc");
    QTest::newRow("trailing letter") << QByteArray("7x");
    QTest::newRow("trailing blank") << QByteArray("12 ");
    QTest::newRow("blank after sign") << QByteArray("- 1");
    QTest::newRow("two signs") << QByteArray("--1");
    // Decimal overflow is rejected, not wrapped, unlike eight-digit hex.
    QTest::newRow("just over max") << QByteArray("2147483648");
    QTest::newRow("just under min") << QByteArray("-2147483649");
    QTest::newRow("huge") << QByteArray("99999999999");
    QTest::newRow("prefix only $") << QByteArray("$");
    QTest::newRow("prefix only 0x") << QByteArray("0x");
    QTest::newRow("nine hex digits") << QByteArray("$100000000");
    QTest::newRow("bad hex digit") << QByteArray("$1G");
    QTest::newRow("newline is no blank") << QByteArray("\n1");
    QTest::newRow("decimal point") << QByteArray("1.5");
}

void TestNumbers::strictRejects()
{
    QFETCH(QByteArray, text);
    // Kept in s so the expected message is built from the same bytes the parser saw.
    const std::string s = text.toStdString();
    try {
        kv::strictToInt(s);
        QFAIL("accepted");
    } catch (const kv::ConversionError& e) {
        // The message quotes the input as given, for example "'7x' is not a valid integer value".
        QCOMPARE(std::string(e.what()), "'" + s + "' is not a valid integer value");
    }
}

void TestNumbers::lenient_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    // When no digits can be read, the lenient reader gives 0.
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("trailing letter") << QByteArray("7x") << 7;
    QTest::newRow("blanks then junk") << QByteArray("  12ab") << 12;
    // "-3x" gives 3: with junk after it the sign is dropped, while the fully valid " -3" in
    // strictAccepts keeps it.
    QTest::newRow("sign dropped") << QByteArray("-3x") << 3;
    QTest::newRow("sign only") << QByteArray("-") << 0;
    QTest::newRow("trailing blank") << QByteArray("12 ") << 12;
    QTest::newRow("hex junk") << QByteArray("$1G") << 1;
    QTest::newRow("signed hex junk") << QByteArray("-0x1fz") << 31;
    QTest::newRow("prefix only") << QByteArray("0x") << 0;
    // Lenient hex stops after eight digits, so "$123456789" reads as 0x12345678.
    QTest::newRow("nine hex digits") << QByteArray("$123456789") << 0x12345678;
    // Lenient decimal stops before the digit that would overflow: "2147483648" keeps nine digits,
    // 214748364, and eleven nines keep nine, 999999999.
    QTest::newRow("just over max") << QByteArray("2147483648") << 214748364;
    QTest::newRow("huge") << QByteArray("99999999999") << 999999999;
    // The sign is dropped here too, so the result is positive 999999999.
    QTest::newRow("huge negative") << QByteArray("-99999999999") << 999999999;
}

void TestNumbers::lenient()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(kv::lenientToInt(text.toStdString()), value);
}

// Found by fuzzing: the message goes out as a C string, and a NUL in the
// text cut it off before "is not a valid integer value".
void TestNumbers::nulKeepsTheMessageWhole()
{
    // The length 3 makes the string hold the embedded NUL. Without it the constructor would stop
    // after '7'.
    const std::string text("7\0x", 3);
    try {
        kv::strictToInt(text);
        QFAIL("accepted");
    } catch (const kv::ConversionError& e) {
        // The NUL shows as U+FFFD, and the text after it survives in the message.
        QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8("'7\uFFFDx' is not a valid integer value"));
    }
    // The lenient reader stops at the NUL and gives 7.
    QCOMPARE(kv::lenientToInt(text), 7);
}

void TestNumbers::grouped_data()
{
    // qulonglong so that the full unsigned 64-bit range, up to 18446744073709551615, can be
    // tested.
    QTest::addColumn<qulonglong>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0ULL << "0";
    QTest::newRow("three digits") << 999ULL << "999";
    // Digits are grouped in threes from the right and joined by '.': 181082 becomes "181.082".
    QTest::newRow("four digits") << 1000ULL << "1.000";
    QTest::newRow("six digits") << 181082ULL << "181.082";
    QTest::newRow("seven digits") << 1234567ULL << "1.234.567";
    QTest::newRow("largest") << 18446744073709551615ULL << "18.446.744.073.709.551.615";
}

void TestNumbers::grouped()
{
    QFETCH(qulonglong, n);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(kv::grouped(n)), text);
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The one UTF-8 decoder the hive and the word-list import share, on a table
// of the sequences at each boundary of the encoding.
#include <QtTest>

#include "platform/textencoding.h"

using namespace kv;

// Runs the decoder on each edge of each sequence length, the ill-formed forms just past them, and
// the UTF-16 conversions both ways.
class TestTextEncoding : public QObject {
    Q_OBJECT
private slots:
    void decodeUtf8_data()
    {
        // Length is how far the position moves, 0 where the bytes are refused.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("codePoint"); // -1: not well-formed
        QTest::addColumn<int>("length");
        QTest::newRow("ascii") << QByteArray("a") << 0x61 << 1;
        QTest::newRow("NUL") << QByteArray(1, '\0') << 0 << 1;
        QTest::newRow("last of one byte") << QByteArray("\x7F") << 0x7F << 1;
        QTest::newRow("first of two bytes") << QByteArray("\xC2\x80") << 0x80 << 2;
        QTest::newRow("e with diaeresis") << QByteArray("\xC3\xAB") << 0xEB << 2;
        QTest::newRow("last of two bytes") << QByteArray("\xDF\xBF") << 0x7FF << 2;
        QTest::newRow("first of three bytes") << QByteArray("\xE0\xA0\x80") << 0x800 << 3;
        QTest::newRow("ij ligature") << QByteArray("\xC4\xB3") << 0x133 << 2;
        QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << 0xD7FF << 3;
        QTest::newRow("first after surrogates") << QByteArray("\xEE\x80\x80") << 0xE000 << 3;
        QTest::newRow("last of three bytes") << QByteArray("\xEF\xBF\xBF") << 0xFFFF << 3;
        QTest::newRow("first of four bytes") << QByteArray("\xF0\x90\x80\x80") << 0x10000 << 4;
        QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF") << 0x10FFFF << 4;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << -1 << 0;
        QTest::newRow("lead F5") << QByteArray("\xF5\x80\x80\x80") << -1 << 0;
        QTest::newRow("lead F8") << QByteArray("\xF8\x88\x80\x80\x80") << -1 << 0;
        QTest::newRow("lead FF") << QByteArray("\xFF") << -1 << 0;
        QTest::newRow("stray continuation") << QByteArray("\x80") << -1 << 0;
        QTest::newRow("overlong slash, two bytes") << QByteArray("\xC0\xAF") << -1 << 0;
        QTest::newRow("overlong C1") << QByteArray("\xC1\xBF") << -1 << 0;
        QTest::newRow("overlong, three bytes") << QByteArray("\xE0\x80\xAF") << -1 << 0;
        QTest::newRow("overlong, four bytes") << QByteArray("\xF0\x80\x80\xAF") << -1 << 0;
        QTest::newRow("high surrogate") << QByteArray("\xED\xA0\x80") << -1 << 0;
        QTest::newRow("low surrogate") << QByteArray("\xED\xBF\xBF") << -1 << 0;
        QTest::newRow("cut off after the lead") << QByteArray("\xC3") << -1 << 0;
        QTest::newRow("cut off in three") << QByteArray("\xE2\x82") << -1 << 0;
        QTest::newRow("cut off in four") << QByteArray("\xF0\x9F\x98") << -1 << 0;
        // The literal is split in two because a hex escape takes every following hex digit, and a
        // is one; written as a single literal, a would join the escape.
        QTest::newRow("lead then ascii") << QByteArray("\xC3"
                                                       "a")
                                         << -1 << 0;
    }

    // A well-formed sequence gives its code point and moves on by its
    // length; anything else is refused with the position unchanged.
    void decodeUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, codePoint);
        QFETCH(int, length);
        // A z follows every sequence, so a cut-off sequence has a byte after it. The decoder must
        // refuse it rather than take z as a continuation byte.
        const std::string text = bytes.toStdString() + "z";
        std::size_t at = 0;
        char32_t c = 0;
        const bool ok = kv::decodeUtf8(text, at, c);
        QCOMPARE(ok, codePoint >= 0);
        // On refusal the expected length 0 means the position stays where it began.
        QCOMPARE(at, std::size_t(length));
        // The code point is checked only on success; the test expects no value for a refused
        // sequence.
        if (ok)
            QCOMPARE(int(c), codePoint);
        // Only well-formed text is valid as a whole.
        QCOMPARE(isValidUtf8(bytes.toStdString()), codePoint >= 0);
    }

    // UTF-16LE and back, surrogate pairs included; an odd byte or an unpaired
    // surrogate is refused when strict and U+FFFD otherwise.
    void utf16()
    {
        // I, J, a two-byte letter, a space, a three-byte sign, a space and a four-byte letter. The
        // first six are one unit each, and the last needs a surrogate pair, so there are 8 units
        // of 2 bytes.
        const std::string text = "IJ\xC4\xB3 \xE2\x82\xAC \xF0\x9D\x84\x9E";
        const std::string units = utf8ToUtf16(text);
        QCOMPARE(units.size(), std::size_t(2 * 8));
        // Strict decoding of the encoder's output gives the original bytes back.
        QCOMPARE(utf16ToUtf8(units, true), std::optional<std::string>(text));

        std::size_t errorAt = 0;
        // Units a, a high surrogate and b, little-endian. The surrogate is followed by b, not a
        // low surrogate, so it is unpaired.
        const std::string unpaired = std::string("a\0\x00\xD8", 4) + std::string("b\0", 2);
        QCOMPARE(utf16ToUtf8(unpaired, true, &errorAt), std::nullopt);
        // errorAt is the byte offset of the bad unit: the second unit starts at byte 2.
        QCOMPARE(errorAt, std::size_t(2));
        // Non-strict decoding puts U+FFFD, three bytes in UTF-8, in place of the surrogate and
        // goes on with b.
        QCOMPARE(utf16ToUtf8(unpaired, false),
                 std::optional<std::string>("a\xEF\xBF\xBD"
                                            "b"));
        // Three bytes make one unit and a leftover byte. The odd byte at offset 2 is refused even
        // when strict.
        QCOMPARE(utf16ToUtf8(std::string("a\0b", 3), true, &errorAt), std::nullopt);
        QCOMPARE(errorAt, std::size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"

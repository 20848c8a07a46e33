// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/dictdfixture.h"

#include <QFile>

#include <stdexcept>

#include <zlib.h>

namespace kvtest {

namespace {

// Builds a dictd-style dictionary on disk: writeDictionary appends a fixed info entry and then
// each entry's UTF-8 text to one byte array, and writes an index line per headword with the offset
// and length that base64Number renders; the index is written as plain text and the entries through
// writeGzip. base64Number prepends each digit, so the most significant digit comes first: 0 gives
// "A" and 65 gives "BB" (65 = 1 * 64 + 1). Offsets and lengths count UTF-8 bytes, not characters.
QByteArray base64Number(qint64 n)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    do {
        out.prepend(digits[n % 64]);
        n /= 64;
    } while (n > 0);
    return out;
}

void writeGzip(const QString& path, const QByteArray& data)
{
    gzFile f = gzopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path.toStdString());
    // gzclose runs even when gzwrite wrote less than the whole buffer, so the file is closed
    // before either failure throws.
    const bool written = gzwrite(f, data.constData(), static_cast<unsigned>(data.size())) == static_cast<int>(data.size());
    if (gzclose(f) != Z_OK || !written)
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

void writeDictionary(const QString& dir, const Dictionary& d)
{
    QByteArray dict = "00-database-info\nA test dictionary\n";
    QByteArray index = "00databaseinfo\tA\t" + base64Number(dict.size()) + "\n";
    for (const auto& [headword, text] : d.entries) {
        const QByteArray entry = text.toUtf8();
        index += headword.toUtf8() + '\t' + base64Number(dict.size()) + '\t' + base64Number(entry.size()) + '\n';
        dict += entry;
    }
    QFile file(dir + QStringLiteral("/freedict-") + d.name + QStringLiteral(".index"));
    if (!file.open(QIODevice::WriteOnly) || file.write(index) != index.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    file.close();
    writeGzip(dir + QStringLiteral("/freedict-") + d.name + QStringLiteral(".dict.dz"), dict);
}

} // namespace kvtest

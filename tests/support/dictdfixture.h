// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kvtest {

// One dictionary as dictd stores it: entries end to end in a gzip file and an
// index of "headword<TAB>offset<TAB>length" with base-64 numbers.
struct Dictionary {
    QString name; // "nld-spa"
    QList<QPair<QString, QString>> entries; // index headword, entry text
};

// n in dictd's base 64 ("A".."/" for 0..63, most significant first).
QByteArray base64Number(qint64 n);
// data gzip-compressed into path; raises std::runtime_error when it cannot.
void writeGzip(const QString& path, const QByteArray& data);

// Writes dir/freedict-<name>.index and .dict.dz; raises std::runtime_error
// when it cannot.
void writeDictionary(const QString& dir, const Dictionary& d);

} // namespace kvtest

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// Writes dir/freedict-<name>.index and .dict.dz; raises std::runtime_error
// when it cannot.
void writeDictionary(const QString& dir, const Dictionary& d);

} // namespace kvtest

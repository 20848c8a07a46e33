// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/clueset.h"

#include <QFile>

#include <cstdint>

#include "engine/searchforms.h"

namespace kv::bench {

// The line number counts blank and comment lines too, so each error message points at the file's
// own line.
std::vector<ClueCase> readClueSet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(path));
    std::vector<ClueCase> cases;
    int number = 0;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        ++number;
        // Lines holding only whitespace are skipped, and so are lines whose first character is
        // "#".
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 3 || fields[0].isEmpty() || fields[1].isEmpty() || fields[2].isEmpty())
            qFatal("%s:%d: expected kind, clue, answer and ij, tab-separated", qPrintable(path), number);
        // The ij flag is set only when a fourth field, trimmed, is exactly "1"; with no fourth
        // field it stays false.
        ClueCase c{fields[0], fields[1], fields[2].toUpper(), fields.size() > 3 && fields[3].trimmed() == u"1"};
        const qsizetype boxes = answerBoxes(c).size();
        // Boxes, not letters, are counted: "IJS" with the ij flag fills IJ and S, two boxes.
        if (boxes < 2 || boxes > 10)
            qFatal("%s:%d: the answer fills %lld boxes, not 2 to 10", qPrintable(path), number, static_cast<long long>(boxes));
        cases.push_back(std::move(c));
    }
    return cases;
}

QStringList answerBoxes(const ClueCase& clue)
{
    // boxForm knows where an i and a j meet without making the digraph.
    const QString boxes = clue.ijOneBox ? boxForm(foldedForm(clue.answer)) : foldedForm(clue.answer);
    QStringList out;
    for (QChar c : boxes)
        out << (c == QChar(IjBox) ? QStringLiteral("IJ") : QString(c.toUpper()));
    return out;
}

QString cluePattern(const ClueCase& clue, int known)
{
    const QStringList boxes = answerBoxes(clue);
    const auto n = static_cast<std::uint32_t>(boxes.size());
    // FNV-1a over clue and answer: a stable choice of boxes, spread evenly.
    std::uint32_t hash = 2166136261u;
    // The tab keeps clue "AB" with answer "C" apart from clue "A" with answer "BC".
    for (QChar c : clue.clue + u'\t' + clue.answer) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    // Capped at n - 1 so that at least one box stays unknown; with n = 2, asking for two known
    // letters gives one.
    known = std::min<int>(known, static_cast<int>(n) - 1);
    std::vector<bool> shown(n, false);
    if (known >= 1)
        shown[hash % n] = true;
    if (known >= 2)
        shown[(hash % n + 1 + (hash / n) % (n - 1)) % n] = true;
    QString pattern;
    for (std::uint32_t i = 0; i < n; ++i)
        pattern += shown[i] ? boxes[static_cast<qsizetype>(i)] : QStringLiteral("?");
    return pattern;
}

bool isAnswer(const QString& word, const ClueCase& clue)
{
    // Both sides are folded the same way, so a listed word in another case still counts as the
    // answer.
    return foldedForm(word) == foldedForm(clue.answer);
}

} // namespace kv::bench

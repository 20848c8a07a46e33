// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/abbreviations.h"

#include <map>
#include <utility>

#include <QStringList>

namespace kv::setup {

namespace {

bool hasVowel(const QString& word)
{
    // Y counts as a vowel here, in either case, beside a, e, i, o and u.
    for (QChar c : word)
        if (QStringLiteral("aeiouyAEIOUY").contains(c))
            return true;
    return false;
}

bool allUpper(const QString& word)
{
    // A dot is not upper case, so a caller must remove dots before asking about a written form.
    for (QChar c : word)
        if (!c.isUpper())
            return false;
    return true;
}

} // namespace

ClueDataSource abbreviationHints(std::string_view dic)
{
    ClueDataSource source;
    source.name = "afkortingen";
    // Number 2 selects this source's block of uitleg ids in importClueSource.
    source.number = 2;
    // The map keeps its keys sorted, so meaning lines are numbered in alphabetical order of the
    // letters, and "EU" and "eu" share one key.
    std::map<QString, QStringList> written; // letters, lower case -> as written
    std::size_t start = 0;
    bool first = true;
    while (start < dic.size()) {
        std::size_t end = dic.find('\n', start);
        if (end == std::string_view::npos)
            end = dic.size();
        QString entry = QString::fromUtf8(dic.data() + start, static_cast<qsizetype>(end - start)).trimmed();
        start = end + 1;
        // The first line is the number of entries; flags follow a "/".
        if (std::exchange(first, false) && !entry.isEmpty() && entry.front().isDigit())
            continue;
        // Flags after "/" are cut, and the ij ligature becomes two letters so it counts as two.
        entry = entry.section(u'/', 0, 0).replace(QChar(0x0133), QStringLiteral("ij"));
        if (entry.isEmpty())
            continue;
        QString letters;
        bool lettersAndDots = true;
        for (QChar c : entry) {
            if (c.isLetter())
                letters += c;
            else if (c != u'.')
                lettersAndDots = false;
        }
        // For example, "d.w.z." gives letters "dwz" and passes; "o" (one letter) and any entry
        // with a hyphen or digit are dropped.
        if (!lettersAndDots || letters.size() < 2 || letters.size() > 10)
            continue;
        const bool dotted = entry.contains(u'.');
        // "km" passes: no dots, two letters, no vowel, all lower case; "Km" fails the lower-case
        // test.
        const bool noVowel = !dotted && letters.size() <= 5 && !hasVowel(letters) && letters == letters.toLower();
        // "EU" passes, while a four-letter capital word passes only if it is written with dots.
        const bool capitals = !dotted && letters.size() <= 3 && allUpper(letters);
        if (!dotted && !noVowel && !capitals)
            continue;
        // Forms keep each distinct spelling in file order, for example "btw" and "b.t.w." under
        // "btw".
        QStringList& forms = written[letters.toLower()];
        if (!forms.contains(entry))
            forms << entry;
    }
    unsigned line = 0;
    for (const auto& [letters, forms] : written) {
        source.lines.push_back(
            {++line, QStringLiteral("afkorting, geschreven als %1").arg(forms.join(QStringLiteral(", "))), "nld"});
        // The answer's case follows the first form with its dots removed: "EU" gives "EU",
        // "d.w.z." gives "dwz", "v.Chr." gives "vchr".
        const QString word = allUpper(QString(forms.front()).remove(u'.')) ? letters.toUpper() : letters;
        // The hint's line is the number just given to the meaning line above, which links the two.
        source.hints.push_back({QStringLiteral("afkorting"), word, ClueHintKind::Abbreviation, 5, line});
    }
    return source;
}

} // namespace kv::setup

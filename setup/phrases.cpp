// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/phrases.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <set>

#include "engine/meaningterms.h"
#include "setup/dictd.h"

namespace kv::setup {

// The set removes duplicate phrases and sorts them, so the list comes out in order. The count of
// unreadable index lines is not used.
QStringList phrasesOf(const std::vector<std::string_view>& indexes)
{
    std::set<QString> phrases;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (std::string_view text : indexes) {
        std::size_t bad = 0;
        for (const DictdIndexLine& line : parseDictdIndex(text, bad)) {
            const QString phrase = foldLigatures(QString::fromStdString(line.headword)).toLower().simplified();
            // dictd's own entries start with "00-".
            if (phrase.startsWith(QLatin1String("00")) || phrase.split(blanks).size() < 2)
                continue;
            phrases.insert(phrase);
        }
    }
    return QStringList(phrases.begin(), phrases.end());
}

QStringList installedPhrases(const std::string& dir)
{
    // The file contents stay in files while phrasesOf reads the views taken on them. The views are
    // built only after every file has been read.
    std::vector<QByteArray> files;
    const QDir d(QString::fromStdString(dir));
    // Files are read in name order. A file that cannot be opened is skipped.
    for (const QString& name : d.entryList({QStringLiteral("freedict-nld-*.index")}, QDir::Files, QDir::Name)) {
        QFile file(d.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.push_back(file.readAll());
    }
    std::vector<std::string_view> texts;
    for (const QByteArray& f : files)
        texts.emplace_back(f.constData(), static_cast<std::size_t>(f.size()));
    return phrasesOf(texts);
}

ClueDataSource phraseHints(const QStringList& phrases)
{
    ClueDataSource source;
    source.name = "uitdrukkingen";
    source.number = 10;
    static const QRegularExpression between(QStringLiteral("[^\\p{L}]+"), QRegularExpression::UseUnicodePropertiesOption);
    unsigned line = 0;
    for (const QString& phrase : phrases) {
        // Words are the runs of letters. Digits, hyphens and signs only separate them.
        const QStringList words = phrase.split(between, Qt::SkipEmptyParts);
        const QStringList tokens = searchTokens(phrase);
        if (words.size() < 2 || tokens.isEmpty())
            continue;
        // The line number goes up for every phrase that passes, even one that ends up with no
        // hints, so the stored line numbers can have gaps.
        ++line;
        bool used = false;
        for (const QString& word : words) {
            if (!isAnswerWord(word))
                continue;
            for (const QString& token : tokens)
                if (token != word) {
                    // Each answer word of the phrase gets every search token of the phrase except
                    // itself, with PhraseTokenMark in front.
                    source.hints.push_back({QChar::fromLatin1(PhraseTokenMark) + token, word, ClueHintKind::Gloss, 6, line});
                    used = true;
                }
        }
        // A phrase is stored as a line only when at least one hint points at it.
        if (used)
            source.lines.push_back({line, phrase, "nld"});
    }
    source.hints = strongestHints(std::move(source.hints));
    return source;
}

} // namespace kv::setup

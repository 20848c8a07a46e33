// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/searchforms.h"

#include <algorithm>

#include "db/schema.h"
#include "engine/meaningterms.h"

namespace kv {

namespace {

// Words in which an "i" and a "j" meet without making the digraph: each is
// two boxes there. A fragment with atStart only counts at the word's start
// ("minijurk", but not "feminijn"-like words inside a longer one).
struct NotADigraph {
    // Matched against folded text, so written in lower case without accents.
    const char16_t* fragment;
    // When set, only an occurrence at the word's first letter counts.
    bool atStart;
};
constexpr NotADigraph Exceptions[] = {
    {u"biject", false}, // bijectie, bijectief
    {u"fiji", false},   {u"beijing", false}, {u"hijab", false}, {u"bijou", false}, {u"rijeka", false}, {u"taiji", false},
    {u"gijon", false},  {u"minij", true},    {u"maxij", true},  {u"midij", true},  {u"antij", true},   {u"semij", true},
};

// True when the "ij" at index at of folded lies inside an exception.
bool twoBoxesAt(const QString& folded, qsizetype at)
{
    // For example, in "bijectie" with at = 1, "biject" is found at 0 and both 1 and 2 lie below 0
    // + 6, so the "ij" is two boxes. With atStart, the scan stops at the first occurrence that is
    // not at index 0.
    for (const NotADigraph& e : Exceptions) {
        const QString fragment = QString::fromUtf16(e.fragment);
        qsizetype from = 0;
        while ((from = folded.indexOf(fragment, from)) >= 0) {
            if (e.atStart && from > 0)
                break;
            if (at >= from && at + 1 < from + fragment.size())
                return true;
            // Moves one past the match so overlapping occurrences are checked as well.
            ++from;
        }
    }
    return false;
}

} // namespace

QString foldedForm(const QString& word)
{
    QString text = word;
    // Both cases of the ij ligature become the two letters before lower-casing, so every later
    // step sees "ij".
    text.replace(QChar(0x0133), QStringLiteral("ij"));
    text.replace(QChar(0x0132), QStringLiteral("ij"));
    // Decomposition splits an accented letter into its base letter and a combining mark, and the
    // mark is dropped: "Café" becomes "cafe".
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (!c.isMark())
            out += c;
    return out;
}

QString countForm(const QString& word)
{
    // Lower-casing first turns the capital ligature into the small one, so one replacement covers
    // both; unlike foldedForm, accents are kept.
    QString text = word.toLower();
    text.replace(QChar(0x0133), QStringLiteral("ij"));
    return text;
}

QString boxForm(const QString& folded)
{
    QString out;
    out.reserve(folded.size());
    // Expects folded text. For example, "bijten" has 6 letters but becomes 5 boxes: b, IjBox, t,
    // e, n.
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (folded.at(i) == u'i' && i + 1 < folded.size() && folded.at(i + 1) == u'j' && !twoBoxesAt(folded, i)) {
            out += QChar(IjBox);
            ++i;
        } else {
            out += folded.at(i);
        }
    }
    return out;
}

QString sortedLetters(const QString& folded)
{
    QString key = folded;
    // Sorts UTF-16 units, so anagrams share a key: "kat" and "tak" both give "akt".
    std::sort(key.begin(), key.end());
    return key;
}

QString reversedText(const QString& text)
{
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

SearchForms searchFormsOf(const QString& word)
{
    SearchForms f;
    f.form = foldedForm(word);
    f.boxes = boxForm(f.form);
    // The anagram key is built from the letters, not the boxes, so "ij" counts as two letters
    // here.
    f.key = sortedLetters(f.form);
    f.letters = static_cast<int>(f.form.size());
    f.boxCount = static_cast<int>(f.boxes.size());
    return f;
}

SearchPattern parseSearchPattern(const QString& text, bool ijOneBox)
{
    SearchPattern p;
    // Surrounding spaces are trimmed; a space inside the pattern is rejected below like any other
    // character that is not a letter.
    const QString folded = foldedForm(text.trimmed());
    p.empty = folded.isEmpty();
    QString like;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded.at(i);
        // Maps the pattern to SQL LIKE wildcards: one unknown letter becomes "_", a run becomes
        // "%".
        if (c == u'?' || c == u'.') {
            like += u'_';
        } else if (c == u'*') {
            if (!like.endsWith(u'%')) // "**" means no more than "*"
                like += u'%';
        } else if (c.isLetter()) {
            like += c;
        } else {
            p.ok = false;
            p.error = QStringLiteral("Het patroon mag alleen letters, ? of . (één letter) en * (een reeks "
                                     "letters) bevatten, geen %1.")
                          .arg(shownCharacter(folded, i));
            return p;
        }
    }
    // The pattern's "ij" is one box as in the words, exceptions included.
    if (ijOneBox)
        like = boxForm(like);
    p.like = like;
    // Counts the fixed positions, each "%" adding none: "b_j%" gives 3 positions and exactLength
    // false.
    p.length = static_cast<int>(like.size() - like.count(u'%'));
    p.exactLength = !like.contains(u'%');
    // The first and last positions are known only when they hold a letter rather than a wildcard.
    p.knownStart = !like.isEmpty() && like.front() != u'_' && like.front() != u'%';
    p.knownEnd = !like.isEmpty() && like.back() != u'_' && like.back() != u'%';
    // Such a pattern finds nothing; say why rather than "no words found".
    if (p.length > LongestWord) {
        p.ok = false;
        p.error = QStringLiteral("Een woord heeft hoogstens %1 %2; dit patroon telt er %3.")
                      .arg(LongestWord)
                      .arg(ijOneBox ? QStringLiteral("vakjes") : QStringLiteral("letters"))
                      .arg(p.length);
    }
    return p;
}

LetterSet parseLetters(const QString& text)
{
    LetterSet s;
    // Spaces are skipped so letters may be typed apart; "?" and "." add to the unknown count and
    // do not enter the key.
    const QString folded = foldedForm(text);
    QString known;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded.at(i);
        if (c.isSpace())
            continue;
        if (c == u'?' || c == u'.') {
            ++s.unknown;
        } else if (c.isLetter()) {
            known += c;
        } else {
            s.ok = false;
            s.error = QStringLiteral("Bij Letters horen alleen letters en ? (een letter die u nog niet "
                                     "weet), geen %1.")
                          .arg(shownCharacter(folded, i));
            return s;
        }
    }
    s.key = sortedLetters(known);
    // Empty only when neither letters nor unknowns were typed.
    s.empty = s.key.isEmpty() && s.unknown == 0;
    if (s.length() > LongestWord) {
        s.ok = false;
        s.error =
            QStringLiteral("Een woord heeft hoogstens %1 letters; bij Letters staan er %2.").arg(LongestWord).arg(s.length());
    }
    return s;
}

} // namespace kv

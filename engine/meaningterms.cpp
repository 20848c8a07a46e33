// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/meaningterms.h"

#include <QRegularExpression>
#include <QSet>

namespace kv {

namespace {

// Words so common in Dutch clues and definitions that requiring them would
// only narrow nothing or slow the search down.
const QSet<QString>& stopWords()
{
    // Built once, on first use; searchTokens compares against it after lower-casing, so "De" is
    // dropped as well.
    static const QSet<QString> words{
        QStringLiteral("de"),     QStringLiteral("het"),  QStringLiteral("een"),  QStringLiteral("en"),
        QStringLiteral("van"),    QStringLiteral("in"),   QStringLiteral("op"),   QStringLiteral("of"),
        QStringLiteral("te"),     QStringLiteral("die"),  QStringLiteral("dat"),  QStringLiteral("met"),
        QStringLiteral("aan"),    QStringLiteral("is"),   QStringLiteral("er"),   QStringLiteral("als"),
        QStringLiteral("om"),     QStringLiteral("bij"),  QStringLiteral("uit"),  QStringLiteral("tot"),
        QStringLiteral("door"),   QStringLiteral("naar"), QStringLiteral("ook"),  QStringLiteral("wordt"),
        QStringLiteral("worden"), QStringLiteral("zijn"), QStringLiteral("voor"), QStringLiteral("iets"),
        QStringLiteral("iemand"), QStringLiteral("men"),  QStringLiteral("zich"), QStringLiteral("waar"),
    };
    return words;
}

} // namespace

QString foldLigatures(QString text)
{
    // "ĳs" becomes "ijs", so a typed "ijs" and a dictionary's ligature spelling give the same
    // token.
    text.replace(QChar(0x0133), QStringLiteral("ij"));
    text.replace(QChar(0x0132), QStringLiteral("IJ"));
    return text;
}

QStringList searchTokens(const QString& text)
{
    const QString folded = foldLigatures(text).toLower();
    QStringList tokens;
    QSet<QString> seen;
    QString current;
    auto flush = [&] {
        // A token is kept only when longer than one UTF-16 unit, not a stop word and not seen
        // before: "De KAT en de kat" gives just "kat".
        if (current.size() > 1 && !stopWords().contains(current) && !seen.contains(current)) {
            seen.insert(current);
            tokens << current;
        }
        current.clear();
    };
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded.at(i);
        // Combining marks stay in the word, so a decomposed accented letter does not split it.
        if (c.isLetter() || c.isMark()) {
            current += c;
        } else if (c.isHighSurrogate() && i + 1 < folded.size()) {
            const char32_t code = QChar::surrogateToUcs4(c, folded.at(i + 1));
            if (QChar::isLetter(code)) {
                current += c;
                current += folded.at(++i);
            } else {
                flush();
            }
        } else {
            flush();
        }
    }
    flush();
    return tokens;
}

WordPattern parseWordPattern(const QString& text)
{
    WordPattern p;
    const QString trimmed = foldLigatures(text.trimmed());
    p.empty = trimmed.isEmpty();
    QString like;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        // Example: "b?e*" gives "b_e%"; only letters and these two wildcards ever reach the LIKE
        // text.
        if (c == u'?' || c == u'.') {
            like += u'_';
        } else if (c == u'*') {
            if (!like.endsWith(u'%')) // "**" means no more than "*"
                like += u'%';
        } else if (c.isLetter() || (c.isMark() && !like.isEmpty())) {
            like += c;
        } else if (c.isHighSurrogate() && i + 1 < trimmed.size() &&
                   QChar::isLetter(QChar::surrogateToUcs4(c, trimmed.at(i + 1)))) {
            like += c;
            like += trimmed.at(++i);
        } else {
            // The first character that fits none of these stops the parse with like left empty; a
            // blank inside "a b" is named as "spatie".
            p.ok = false;
            p.error = QStringLiteral("Het patroon mag alleen letters, ? of . (één letter) en * (een reeks "
                                     "letters) bevatten, geen %1.")
                          .arg(shownCharacter(trimmed, i));
            return p;
        }
    }
    p.like = like.toStdString();
    return p;
}

namespace {

// The languages the dictionaries translate Dutch into, by their Dutch names
// (an adjective, as a clue writes it) and code.
struct Language {
    const char* name;
    const char* code;
};
// Some codes have more than one name ("latijn", "latijns"); languageName takes the first listed,
// so "lat" is shown as "Latijn".
constexpr Language Languages[] = {
    {"engels", "eng"},  {"frans", "fra"},       {"duits", "deu"},     {"spaans", "spa"},      {"italiaans", "ita"},
    {"latijn", "lat"},  {"latijns", "lat"},     {"portugees", "por"}, {"portugeesch", "por"}, {"zweeds", "swe"},
    {"pools", "pol"},   {"fins", "fin"},        {"grieks", "ell"},    {"russisch", "rus"},    {"bulgaars", "bul"},
    {"litouws", "lit"}, {"indonesisch", "ind"},
};

QString languageCode(const QString& name)
{
    // Compared without regard to case, so "Spaans" from a clue finds "spaans".
    for (const Language& l : Languages)
        if (name.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(l.code);
    return {};
}

} // namespace

QString languageName(const QString& code)
{
    for (const Language& l : Languages)
        if (code == QLatin1String(l.code)) {
            QString name = QString::fromLatin1(l.name);
            name[0] = name[0].toUpper();
            return name;
        }
    return {};
}

Clue parseClue(const QString& text)
{
    // "Spaans voor huis", "Spaans woord voor huis"; "huis in het Spaans"; "huis (Spaans)".
    static const QRegularExpression before(QStringLiteral("^\\s*(\\p{L}+)\\s+(?:woord\\s+)?voor\\s+(\\S.*?)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression after(
        QStringLiteral("^\\s*(\\S.*?)\\s+(?:in\\s+het|op\\s+zijn)\\s+(\\p{L}+)\\s*$|^\\s*(\\S.*?)\\s*\\((\\p{L}+)\\.?\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    Clue clue;
    QString language, word;
    // The "before" form counts only when its first word is a known language; "geld voor brood"
    // falls through to the "after" forms and then to plain tokens.
    if (const QRegularExpressionMatch m = before.match(text); m.hasMatch() && !languageCode(m.captured(1)).isEmpty()) {
        language = m.captured(1);
        word = m.captured(2);
    } else if (const QRegularExpressionMatch a = after.match(text); a.hasMatch()) {
        // The "after" expression has two alternatives: "X in het Spaans" or "X op zijn Spaans"
        // fill groups 1 and 2, "X (Spaans)" groups 3 and 4, so an empty group 2 means the bracket
        // form.
        const bool inThe = !a.captured(2).isEmpty();
        if (!languageCode(a.captured(inThe ? 2 : 4)).isEmpty()) {
            language = a.captured(inThe ? 2 : 4);
            word = a.captured(inThe ? 1 : 3);
        }
    }
    if (!language.isEmpty()) {
        clue.language = languageCode(language);
        // Blanks are collapsed: "Engels voor  groot Huis" gives code "eng" and word "groot huis",
        // with tokens left empty.
        clue.word = foldLigatures(word).toLower().simplified();
        return clue;
    }
    clue.tokens = searchTokens(text);
    return clue;
}

std::string likePrefix(const QString& token)
{
    std::string out;
    // Works on UTF-8 bytes; the bytes of multi-byte characters are all above 0x7F and never match
    // these three. "a_b" becomes a\_b.
    for (char c : token.toStdString()) {
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

QString shownCharacter(const QString& text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isSpace())
        return QStringLiteral("spatie");
    // A surrogate pair is quoted whole; a lone surrogate is quoted by itself.
    const bool pair = c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
    return QStringLiteral("'%1'").arg(text.mid(at, pair ? 2 : 1));
}

QString shortened(const QString& text, int max)
{
    QString s = text.simplified();
    if (s.size() <= max)
        return s;
    // Searching back from max - 1 keeps room for the "…": with max 10, "een heel lange zin" cuts
    // at the blank at index 8 and gives "een heel…", nine characters.
    qsizetype cut = s.lastIndexOf(u' ', max - 1);
    // No blank in the second half of the allowed length (or none at all, -1) means a hard cut at
    // max - 1 characters.
    if (cut < max / 2)
        cut = max - 1;
    return s.left(cut).trimmed() + QChar(0x2026);
}

} // namespace kv

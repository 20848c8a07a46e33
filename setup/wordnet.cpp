// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/wordnet.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "engine/meaningterms.h"
#include "setup/dictd.h"

namespace kv::setup {

namespace fs = std::filesystem;

namespace {

// The next blank-separated field of line from pos on; empty at the end.
std::string_view nextField(std::string_view line, std::size_t& pos)
{
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ')
        ++pos;
    return line.substr(start, pos - start);
}

template <typename T> std::optional<T> number(std::string_view field, int base = 10)
{
    T value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
    if (error != std::errc() || end != field.data() + field.size() || field.empty())
        return std::nullopt;
    return value;
}

char partOfSpeech(std::string_view field)
{
    if (field.size() != 1)
        return 0;
    switch (field[0]) {
    case 'n':
    case 'v':
    case 'a':
    case 'r': return field[0];
    case 's': return 'a';
    default: return 0;
    }
}

} // namespace

std::string readTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("'" + path + "' kan niet worden gelezen (" + std::strerror(errno) + ").");
    std::ostringstream content;
    content << in.rdbuf();
    return std::move(content).str();
}

namespace {

std::uint64_t synsetKey(char pos, std::uint32_t offset)
{
    return (static_cast<std::uint64_t>(static_cast<unsigned char>(pos)) << 32) | offset;
}

// A WordNet lemma as a Dutch name: "Nairobi", "Verdi" (no "_", letters
// only), else empty.
QString asName(const std::string& lemma)
{
    const QString name = QString::fromStdString(lemma);
    return name.front().isUpper() && isAnswerWord(name) ? name : QString();
}

// "Peter_Paul_Rubens", "Mount_Everest": a name of several words.
bool everyWordCapitalised(const std::string& lemma)
{
    bool start = true;
    for (const char c : lemma) {
        if (c == '_') {
            start = true;
            continue;
        }
        if (start && !std::isupper(static_cast<unsigned char>(c)))
            return false;
        start = false;
    }
    return true;
}

// Words of a gloss worth translating into clue words: its first clause, no
// parentheses, no small words.
std::vector<std::string> glossWords(const std::string& gloss)
{
    static const std::unordered_set<std::string> small{
        "a",    "an",   "the",  "of",   "in",   "on",   "and",  "or",    "to",    "for",  "with",  "by",   "at",
        "from", "that", "this", "is",   "was",  "are",  "its",  "it",    "as",    "who",  "which", "one",  "has",
        "have", "had",  "be",   "been", "into", "near", "most", "known", "noted", "used", "where", "born", "died",
    };
    std::string first = gloss.substr(0, gloss.find(';'));
    std::vector<std::string> words;
    std::string word;
    for (char c : first + ' ') {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '-')
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!word.empty()) {
            if (!small.count(word) && word.size() > 2)
                words.push_back(word);
            word.clear();
        }
    }
    return words;
}

} // namespace

std::optional<WordNetSynset> parseWordNetDataLine(std::string_view line)
{
    if (line.empty() || line[0] == ' ')
        return std::nullopt;
    WordNetSynset s;
    std::size_t pos = 0;
    const auto offset = number<std::uint32_t>(nextField(line, pos));
    nextField(line, pos); // lexicographer file
    s.pos = partOfSpeech(nextField(line, pos));
    const auto count = number<unsigned>(nextField(line, pos), 16);
    if (!offset || !s.pos || !count)
        return std::nullopt;
    s.offset = *offset;
    for (unsigned i = 0; i < *count; ++i) {
        std::string lemma(nextField(line, pos));
        nextField(line, pos); // lex_id
        // Adjectives may carry a syntactic marker: "galore(ip)".
        if (const auto paren = lemma.find('('); paren != std::string::npos)
            lemma.erase(paren);
        if (lemma.empty())
            return std::nullopt;
        s.lemmas.push_back(std::move(lemma));
    }
    const auto pointers = number<unsigned>(nextField(line, pos));
    if (!pointers)
        return std::nullopt;
    for (unsigned i = 0; i < *pointers; ++i) {
        WordNetSynset::Pointer p;
        p.symbol = std::string(nextField(line, pos));
        const auto target = number<std::uint32_t>(nextField(line, pos));
        p.pos = partOfSpeech(nextField(line, pos));
        nextField(line, pos); // source/target
        if (p.symbol.empty() || !target || !p.pos)
            return std::nullopt;
        p.offset = *target;
        s.pointers.push_back(std::move(p));
    }
    if (const auto bar = line.find(" | ", pos); bar != std::string_view::npos) {
        std::string_view gloss = line.substr(bar + 3);
        while (!gloss.empty() && (gloss.back() == ' ' || gloss.back() == '\n' || gloss.back() == '\r'))
            gloss.remove_suffix(1);
        s.gloss = std::string(gloss);
    }
    return s;
}

std::optional<std::pair<std::string, std::vector<std::uint32_t>>> parseWordNetIndexLine(std::string_view line)
{
    if (line.empty() || line[0] == ' ')
        return std::nullopt;
    std::size_t pos = 0;
    std::string lemma(nextField(line, pos));
    nextField(line, pos); // pos
    const auto synsets = number<unsigned>(nextField(line, pos));
    const auto pointerKinds = number<unsigned>(nextField(line, pos));
    if (lemma.empty() || !synsets || !pointerKinds)
        return std::nullopt;
    for (unsigned i = 0; i < *pointerKinds; ++i)
        nextField(line, pos);
    nextField(line, pos); // sense_cnt
    nextField(line, pos); // tagsense_cnt
    std::vector<std::uint32_t> offsets;
    for (unsigned i = 0; i < *synsets; ++i) {
        const auto offset = number<std::uint32_t>(nextField(line, pos));
        if (!offset)
            return std::nullopt;
        offsets.push_back(*offset);
    }
    return std::make_pair(std::move(lemma), std::move(offsets));
}

std::string wordNetKey(const QString& english)
{
    // The dictionaries write "French Guiana", "FrenchGuiana", "French-Guiana"
    // and "lime‐tree" (with a Unicode hyphen).
    QString key;
    for (const QChar c : english.toLower())
        if (!c.isSpace() && c != u'_' && c.category() != QChar::Punctuation_Dash)
            key += c;
    return key.toStdString();
}

void ForeignDutch::add(const QString& foreign, const QString& dutch)
{
    const QString word = foldLigatures(dutch).trimmed();
    if (!isPuzzleWord(word))
        return;
    const std::string key = wordNetKey(foreign);
    QStringList& list = map_[key];
    if (!list.contains(word, Qt::CaseInsensitive)) {
        list << word;
        ++pairs_;
    }
    std::vector<std::string>& back = reverse_[word.toLower()];
    if (std::find(back.begin(), back.end(), key) == back.end())
        back.push_back(key);
}

const std::vector<std::string>& ForeignDutch::foreignOf(const QString& dutch) const
{
    static const std::vector<std::string> none;
    const auto it = reverse_.find(dutch.toLower());
    return it == reverse_.end() ? none : it->second;
}

const QStringList& ForeignDutch::dutchOf(const std::string& foreign) const
{
    static const QStringList none;
    const auto it = map_.find(foreign);
    return it == map_.end() ? none : it->second;
}

ForeignDutch readForeignDutch(const std::string& dictDir, const std::string& language)
{
    ForeignDutch dictionary;
    auto read = [&](const std::string& name, bool dutchFirst) {
        const fs::path base = fs::path(dictDir) / ("freedict-" + name);
        std::error_code ec;
        if (!fs::is_regular_file(base.string() + ".index", ec) || !fs::is_regular_file(base.string() + ".dict.dz", ec))
            return;
        std::size_t bad = 0;
        const std::string index = readTextFile(base.string() + ".index");
        std::vector<DictdIndexLine> lines = parseDictdIndex(index, bad);
        std::erase_if(lines, [](const DictdIndexLine& l) { return l.headword.rfind("00database", 0) == 0; });
        // What the import of the meanings refuses, this reading skips.
        const std::vector<DictdIndexLine> entries = readableEntries(std::move(lines), [](const auto&, const auto&) {});
        DictdText dict(base.string() + ".dict.dz");
        const DutchWords noDutch; // a translation dictionary has no meaning lines to tell apart
        std::string text;
        for (const DictdIndexLine& l : entries) {
            if (!dict.read(l.offset, static_cast<std::size_t>(l.length), text))
                continue;
            const DictdEntry entry = parseDictdEntry(text, DictionaryKind::Translations, noDutch);
            for (const QString& line : entry.translations)
                for (const QString& other : splitTranslations(line)) {
                    // "to walk" is the verb "walk".
                    const bool verb = language == "eng" && other.startsWith(QLatin1String("to "));
                    const QString plain = verb ? other.mid(3) : other;
                    if (dutchFirst)
                        dictionary.add(plain, entry.headword);
                    else
                        dictionary.add(entry.headword, plain);
                }
        }
    };
    read("nld-" + language, true);
    read(language + "-nld", false);
    return dictionary;
}

WordNetData readWordNet(const std::string& dir)
{
    WordNetData data;
    for (const char* part : {"noun", "verb", "adj", "adv"}) {
        const std::string text = readTextFile((fs::path(dir) / (std::string("data.") + part)).string());
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            if (auto s = parseWordNetDataLine(std::string_view(text).substr(start, end - start)))
                data.synsets.push_back(std::move(*s));
            start = end + 1;
        }
    }
    const std::string index = readTextFile((fs::path(dir) / "index.noun").string());
    std::size_t start = 0;
    while (start < index.size()) {
        std::size_t end = index.find('\n', start);
        if (end == std::string::npos)
            end = index.size();
        if (auto senses = parseWordNetIndexLine(std::string_view(index).substr(start, end - start)))
            data.nounSenses.emplace(wordNetKey(QString::fromStdString(senses->first)), std::move(senses->second));
        start = end + 1;
    }
    if (data.synsets.empty())
        throw std::runtime_error("Geen WordNet-gegevens in " + dir + ".");
    return data;
}

ClueDataSource wordNetHints(const WordNetData& wordnet, const ForeignDutch& dictionary)
{
    // How many levels of hypernyms a category clue may skip ("merel" is a
    // thrush, an oscine, a passerine, a bird; "karper" a cyprinid, ... a fish), and how many levels under the
    // top a class must lie to say anything ("entity", "object" do not).
    constexpr int MaxLevels = 7;
    // From here up a class is further off than most clues reach: it counts less.
    constexpr int FarLevel = 5;
    constexpr int TopLevels = 4;

    std::unordered_map<std::uint64_t, std::size_t> byKey;
    for (std::size_t i = 0; i < wordnet.synsets.size(); ++i)
        byKey.emplace(synsetKey(wordnet.synsets[i].pos, wordnet.synsets[i].offset), i);
    auto find = [&](char pos, std::uint32_t offset) -> const WordNetSynset* {
        const auto it = byKey.find(synsetKey(pos, offset));
        return it == byKey.end() ? nullptr : &wordnet.synsets[it->second];
    };
    auto isInstance = [](const WordNetSynset& s) {
        return std::any_of(s.pointers.begin(), s.pointers.end(), [](const auto& p) { return p.symbol == "@i"; });
    };

    // A noun's distance from the top of its hierarchy, through its first hypernym.
    std::unordered_map<std::uint64_t, int> levels;
    std::function<int(const WordNetSynset&, int)> level = [&](const WordNetSynset& s, int guard) -> int {
        const std::uint64_t key = synsetKey(s.pos, s.offset);
        if (const auto it = levels.find(key); it != levels.end())
            return it->second;
        int l = 0;
        for (const auto& p : s.pointers)
            if ((p.symbol == "@" || p.symbol == "@i") && guard < 40)
                if (const WordNetSynset* up = find(p.pos, p.offset)) {
                    l = level(*up, guard + 1) + 1;
                    break;
                }
        levels.emplace(key, l);
        return l;
    };

    // The nouns within two steps up from a synset, itself included.
    auto near = [&](std::uint32_t offset) {
        std::unordered_set<std::uint32_t> out{offset};
        std::vector<std::uint32_t> step{offset};
        for (int up = 0; up < 2; ++up) {
            std::vector<std::uint32_t> next;
            for (std::uint32_t o : step)
                if (const WordNetSynset* s = find('n', o))
                    for (const auto& p : s->pointers)
                        if ((p.symbol == "@" || p.symbol == "@i") && p.pos == 'n' && out.insert(p.offset).second)
                            next.push_back(p.offset);
            step = std::move(next);
        }
        return out;
    };
    // The senses of the other parts of speech, per lemma: index.noun alone is read for the senses' order.
    std::unordered_map<std::string, std::vector<std::uint32_t>> otherSenses; // pos + key -> offsets
    for (const WordNetSynset& s : wordnet.synsets)
        if (s.pos != 'n')
            for (const std::string& lemma : s.lemmas)
                otherSenses[s.pos + wordNetKey(QString::fromStdString(lemma))].push_back(s.offset);
    // What lies around a sense: a noun's classes two steps up; an
    // adjective's similar ones; a verb's more general verb.
    auto around = [&](char pos, std::uint32_t offset) {
        if (pos == 'n')
            return near(offset);
        std::unordered_set<std::uint32_t> out{offset};
        if (const WordNetSynset* s = find(pos, offset))
            for (const auto& p : s->pointers)
                if (p.pos == pos && p.symbol == (pos == 'a' ? "&" : "@"))
                    out.insert(p.offset);
        return out;
    };
    // The senses of one part of speech a Dutch word's English words agree
    // on: "baars" is "bass" and "perch", both fish, so not the voice that
    // "bass" also is; "slap" is "limp" and "weak" more than "flat". Empty
    // when they agree on none, or it has one English word only.
    std::unordered_map<QString, std::unordered_set<std::uint32_t>> agreedCache;
    auto agreed = [&](const QString& dutch, char pos) -> const std::unordered_set<std::uint32_t>& {
        const QString key = pos + dutch.toLower();
        if (const auto it = agreedCache.find(key); it != agreedCache.end())
            return it->second;
        std::unordered_set<std::uint32_t> out;
        const std::vector<std::string>& english = dictionary.foreignOf(dutch);
        std::vector<std::pair<std::size_t, std::unordered_set<std::uint32_t>>> nearSenses; // english word, around one sense
        std::vector<std::pair<std::size_t, std::uint32_t>> senses;
        for (std::size_t i = 0; i < english.size() && english.size() > 1; ++i) {
            const auto& index = pos == 'n' ? wordnet.nounSenses : otherSenses;
            if (const auto it = index.find(pos == 'n' ? english[i] : pos + english[i]); it != index.end())
                for (std::uint32_t o : it->second) {
                    senses.push_back({i, o});
                    nearSenses.push_back({i, around(pos, o)});
                }
        }
        for (std::size_t a = 0; a < senses.size(); ++a)
            for (std::size_t b = 0; b < senses.size(); ++b) {
                if (senses[a].first == senses[b].first)
                    continue;
                const auto& x = nearSenses[a].second;
                const auto& y = nearSenses[b].second;
                if (std::any_of(x.begin(), x.end(), [&](std::uint32_t o) { return y.count(o) > 0; })) {
                    out.insert(senses[a].second);
                    break;
                }
            }
        return agreedCache.emplace(key, std::move(out)).first->second;
    };

    // The Dutch words of a synset, each with how sure: the synset is the
    // lemma's first sense (3), its second (2) or a later one (1); names of
    // instances are themselves (3).
    struct Member {
        QString word;
        int sure;
    };
    std::unordered_map<std::uint64_t, std::vector<Member>> memberCache;
    auto members = [&](const WordNetSynset& s) -> const std::vector<Member>& {
        const std::uint64_t key = synsetKey(s.pos, s.offset);
        if (const auto it = memberCache.find(key); it != memberCache.end())
            return it->second;
        std::vector<Member> out;
        auto put = [&](const QString& word, int sure) {
            for (Member& m : out)
                if (m.word.compare(word, Qt::CaseInsensitive) == 0) {
                    m.sure = std::max(m.sure, sure);
                    return;
                }
            out.push_back({word, sure});
        };
        const bool instance = isInstance(s);
        for (const std::string& lemma : s.lemmas) {
            const std::string key = wordNetKey(QString::fromStdString(lemma));
            // A symbol or short abbreviation ("Be", "In", "Fe") is not the
            // English word it spells: beryllium is no "zijn".
            const bool symbol =
                lemma.size() <= 3 && std::any_of(lemma.begin(), lemma.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
            int sure = 1;
            // A name's senses are mostly one place or person in another
            // period or extent (Russia the federation, the empire, ...):
            // its rank says little.
            if (instance)
                sure = 2;
            if (s.pos == 'n') {
                if (const auto it = wordnet.nounSenses.find(key); it != wordnet.nounSenses.end()) {
                    const auto at = std::find(it->second.begin(), it->second.end(), s.offset);
                    const auto rank = at - it->second.begin();
                    sure = std::max(sure, rank == 0 ? 3 : rank == 1 ? 2 : 1);
                }
            } else {
                sure = 2;
            }
            for (const QString& dutch : symbol ? QStringList() : dictionary.dutchOf(key)) {
                // A word whose English words agree on other senses only is unlikely in this one.
                const bool elsewhere = (s.pos == 'n' || s.pos == 'a') && !instance && !agreed(dutch, s.pos).empty() &&
                    !agreed(dutch, s.pos).count(s.offset);
                put(dutch, elsewhere ? std::max(1, sure - 1) : sure);
            }
            // A noun the dictionaries give in the plural: "tools".
            if (s.pos == 'n' && !symbol)
                for (const QString& dutch : dictionary.dutchOf(key + "s"))
                    put(dutch, std::max(1, sure - 1));
            // A name is itself, but one of many: below a word's first sense.
            if (instance)
                if (const QString name = asName(lemma); !name.isEmpty())
                    put(name, 2);
        }
        return memberCache.emplace(key, std::move(out)).first->second;
    };

    // "Spaans" for "Spanje": adjectives that pertain to a noun (WordNet's
    // backslash pointer), so that a clue may name the place by its adjective.
    std::unordered_map<QString, QStringList> adjectives; // Dutch noun, lower case -> its adjectives
    for (const WordNetSynset& s : wordnet.synsets) {
        if (s.pos != 'a')
            continue;
        for (const auto& p : s.pointers) {
            if (p.symbol != "\\" || p.pos != 'n')
                continue;
            if (const WordNetSynset* noun = find(p.pos, p.offset))
                for (const Member& n : members(*noun))
                    for (const Member& adj : members(s)) {
                        QStringList& list = adjectives[n.word.toLower()];
                        if (!list.contains(adj.word.toLower()))
                            list << adj.word.toLower();
                    }
        }
    }

    ClueDataSource source;
    source.name = "wordnet";
    source.number = 1;
    std::vector<ClueHint> hints;
    // Below this a relation rests on two unlikely senses: more noise than help.
    constexpr int LeastWeight = 4;
    auto hint = [&](const QString& token, const QString& word, ClueHintKind kind, int weight, unsigned line) {
        if (token.compare(word, Qt::CaseInsensitive) == 0 || weight < LeastWeight)
            return;
        hints.push_back({token.toLower(), word, kind, std::clamp(weight, 1, 9), line});
        if (kind == ClueHintKind::Synonym)
            return;
        if (const auto it = adjectives.find(token.toLower()); it != adjectives.end())
            for (const QString& adjective : it->second)
                hints.push_back({adjective, word, kind, std::clamp(weight - 1, 1, 9), line});
    };

    unsigned lineNumber = 0;
    for (const WordNetSynset& s : wordnet.synsets) {
        const std::vector<Member>& own = members(s);
        std::vector<const Member*> answers;
        for (const Member& m : own)
            if (isAnswerWord(m.word))
                answers.push_back(&m);
        if (answers.empty())
            continue;
        source.lines.push_back({++lineNumber, QString::fromStdString(s.gloss), "eng"});
        const unsigned line = lineNumber;
        for (const Member* a : answers) {
            for (const Member& t : own)
                if (std::min(a->sure, t.sure) >= 2)
                    hint(t.word, a->word, ClueHintKind::Synonym, 2 * std::min(a->sure, t.sure) + 3, line);
        }
        // An adjective's cluster: "unwell" is similar to "ill", a little
        // less than a synonym; so a verb's more general verb points at it
        // ("to tango" is a way "to dance").
        if (s.pos == 'a' || s.pos == 'v')
            for (const auto& p : s.pointers)
                if (p.symbol == (s.pos == 'a' ? "&" : "@"))
                    if (const WordNetSynset* similar = find(p.pos, p.offset))
                        for (const Member& t : members(*similar))
                            for (const Member* a : answers)
                                if (std::min(a->sure, t.sure) >= 2)
                                    hint(t.word, a->word, ClueHintKind::Synonym, 2 * std::min(a->sure, t.sure) + 1, line);
        if (s.pos != 'n')
            continue;

        const bool instanceOfSomething = isInstance(s);
        // Classes a few levels up, and what it (or the class it is an
        // instance of) is part of.
        std::vector<std::pair<const WordNetSynset*, int>> frontier{{&s, 0}};
        std::unordered_set<std::uint64_t> visited{synsetKey(s.pos, s.offset)};
        for (std::size_t f = 0; f < frontier.size(); ++f) {
            const auto [at, depth] = frontier[f];
            for (const auto& p : at->pointers) {
                const bool up = p.symbol == "@" || p.symbol == "@i";
                const bool whole = p.symbol == "#p" && depth <= 1;
                if (!up && !whole)
                    continue;
                const WordNetSynset* next = find(p.pos, p.offset);
                if (!next || !visited.insert(synsetKey(next->pos, next->offset)).second)
                    continue;
                if (up && level(*next, 0) < TopLevels)
                    continue;
                for (const Member& t : members(*next)) {
                    // A class is named by the words whose first senses it is:
                    // "support" is no class of the harp.
                    if (t.sure < 2)
                        continue;
                    for (const Member* a : answers) {
                        // A place is part of its country as surely as the gazetteer says so.
                        if (whole)
                            hint(t.word, a->word, ClueHintKind::Whole, a->sure + t.sure + (instanceOfSomething ? 2 : -1), line);
                        else
                            hint(t.word, a->word, ClueHintKind::Category,
                                 a->sure + t.sure + (depth == 0 ? 1 : 0) - (depth >= FarLevel ? 1 : 0), line);
                    }
                }
                if (up && depth + 1 < MaxLevels)
                    frontier.push_back({next, depth + 1});
            }
        }
        // An instance's gloss says what it is: "Italian operatic composer",
        // "a river in central Europe that ... flows through Germany".
        if (instanceOfSomething) {
            // The Dutch words of a description point at it; a word of many
            // translations says too little.
            auto describedBy = [&](const std::string& description, int surer) {
                for (const std::string& english : glossWords(description)) {
                    const QStringList& dutch = dictionary.dutchOf(english);
                    if (dutch.size() > 4)
                        continue;
                    for (const QString& t : dutch)
                        for (const Member* a : answers)
                            hint(t, a->word, ClueHintKind::Gloss, a->sure + surer, line);
                }
            };
            // A lemma of several words describes it as a clue does:
            // "capital_of_Portugal", "Egyptian_capital".
            for (const std::string& lemma : s.lemmas) {
                // A full name ("Peter_Paul_Rubens") describes nothing: Peter is no word of it.
                if (lemma.find('_') == std::string::npos || everyWordCapitalised(lemma))
                    continue;
                std::string spaced = lemma;
                std::replace(spaced.begin(), spaced.end(), '_', ' ');
                describedBy(spaced, 4);
            }
            describedBy(s.gloss, 2);
        }
    }

    source.hints = strongestHints(std::move(hints));
    return source;
}

} // namespace kv::setup

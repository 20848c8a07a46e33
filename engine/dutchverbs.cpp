// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/dutchverbs.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace kv {

namespace {

// The strong and irregular verbs of Dutch grammar: infinitive, past
// singular, past plural, participle. Verbs with a regular past and a strong
// participle ("lachen", "bakken") are here too, so one table gives both.
constexpr std::array StrongVerbs{
    // ij - ee - e
    "bijten beet beten gebeten", "blijken bleek bleken gebleken", "blijven bleef bleven gebleven",
    "drijven dreef dreven gedreven", "glijden gleed gleden gegleden", "grijpen greep grepen gegrepen",
    "hijsen hees hesen gehesen", "kijken keek keken gekeken", "kijven keef keven gekeven", "knijpen kneep knepen geknepen",
    "krijgen kreeg kregen gekregen", "krijsen krees kresen gekresen", "lijden leed leden geleden", "lijken leek leken geleken",
    "mijden meed meden gemeden", "prijzen prees prezen geprezen", "rijden reed reden gereden", "rijgen reeg regen geregen",
    "rijzen rees rezen gerezen", "schijnen scheen schenen geschenen", "schijten scheet scheten gescheten",
    "schrijden schreed schreden geschreden", "schrijven schreef schreven geschreven", "slijpen sleep slepen geslepen",
    "slijten sleet sleten gesleten", "smijten smeet smeten gesmeten", "snijden sneed sneden gesneden",
    "spijten speet speten gespeten", "splijten spleet spleten gespleten", "stijgen steeg stegen gestegen",
    "strijden streed streden gestreden", "strijken streek streken gestreken", "verdwijnen verdween verdwenen verdwenen",
    "wijken week weken geweken", "wijten weet weten geweten", "wijzen wees wezen gewezen", "wrijven wreef wreven gewreven",
    "zwijgen zweeg zwegen gezwegen",
    // ie, ui - oo - o
    "bedriegen bedroog bedrogen bedrogen", "bieden bood boden geboden", "buigen boog bogen gebogen", "duiken dook doken gedoken",
    "druipen droop dropen gedropen", "fluiten floot floten gefloten", "genieten genoot genoten genoten",
    "gieten goot goten gegoten", "kiezen koos kozen gekozen", "kluiven kloof kloven gekloven", "kruipen kroop kropen gekropen",
    "liegen loog logen gelogen", "ruiken rook roken geroken", "schieten schoot schoten geschoten",
    "schuiven schoof schoven geschoven", "sluipen sloop slopen geslopen", "sluiten sloot sloten gesloten",
    "snuiten snoot snoten gesnoten", "snuiven snoof snoven gesnoven", "spruiten sproot sproten gesproten",
    "spuiten spoot spoten gespoten", "stuiven stoof stoven gestoven", "verliezen verloor verloren verloren",
    "vlieden vlood vloden gevloden", "vliegen vloog vlogen gevlogen", "vriezen vroor vroren gevroren",
    "zuigen zoog zogen gezogen", "zuipen zoop zopen gezopen", "schuilen school scholen gescholen",
    // i, e - o - o
    "beginnen begon begonnen begonnen", "binden bond bonden gebonden", "blinken blonk blonken geblonken",
    "dingen dong dongen gedongen", "dringen drong drongen gedrongen", "drinken dronk dronken gedronken",
    "dwingen dwong dwongen gedwongen", "glimmen glom glommen geglommen", "klimmen klom klommen geklommen",
    "klinken klonk klonken geklonken", "krimpen kromp krompen gekrompen", "schrikken schrok schrokken geschrokken",
    "slinken slonk slonken geslonken", "spinnen spon sponnen gesponnen", "springen sprong sprongen gesprongen",
    "stinken stonk stonken gestonken", "vinden vond vonden gevonden", "winden wond wonden gewonden", "winnen won wonnen gewonnen",
    "zingen zong zongen gezongen", "zinken zonk zonken gezonken", "zinnen zon zonnen gezonnen", "bergen borg borgen geborgen",
    "delven dolf dolven gedolven", "gelden gold golden gegolden", "melken molk molken gemolken",
    "schelden schold scholden gescholden", "schenden schond schonden geschonden", "schenken schonk schonken geschonken",
    "smelten smolt smolten gesmolten", "trekken trok trokken getrokken", "treffen trof troffen getroffen",
    "vechten vocht vochten gevochten", "vlechten vlocht vlochten gevlochten", "zenden zond zonden gezonden",
    "zwellen zwol zwollen gezwollen", "zwemmen zwom zwommen gezwommen", "zwelgen zwolg zwolgen gezwolgen",
    // e - ie - o
    "bederven bedierf bedierven bedorven", "helpen hielp hielpen geholpen", "kerven korf korven gekorven",
    "sterven stierf stierven gestorven", "werpen wierp wierpen geworpen", "werven wierf wierven geworven",
    "zwerven zwierf zwierven gezworven",
    // e - a - a - o
    "bevelen beval bevalen bevolen", "breken brak braken gebroken", "nemen nam namen genomen", "spreken sprak spraken gesproken",
    "steken stak staken gestoken", "stelen stal stalen gestolen", "komen kwam kwamen gekomen", "scheren schoor schoren geschoren",
    "wegen woog wogen gewogen", "bewegen bewoog bewogen bewogen", "zweren zwoer zwoeren gezworen", "zweren zwoor zworen gezworen",
    // e, i - a - a - e
    "eten at aten gegeten", "geven gaf gaven gegeven", "genezen genas genazen genezen", "lezen las lazen gelezen",
    "meten mat maten gemeten", "treden trad traden getreden", "vergeten vergat vergaten vergeten", "vreten vrat vraten gevreten",
    "zitten zat zaten gezeten", "liggen lag lagen gelegen", "bidden bad baden gebeden", "zien zag zagen gezien",
    // a - oe - a
    "dragen droeg droegen gedragen", "graven groef groeven gegraven", "slaan sloeg sloegen geslagen", "varen voer voeren gevaren",
    "vragen vroeg vroegen gevraagd", "jagen joeg joegen gejaagd", "waaien woei woeien gewaaid",
    "scheppen schiep schiepen geschapen", "heffen hief hieven geheven",
    // - ie, i - (the old reduplicating verbs)
    "blazen blies bliezen geblazen", "hangen hing hingen gehangen", "houden hield hielden gehouden",
    "houwen hieuw hieuwen gehouwen", "laten liet lieten gelaten", "lopen liep liepen gelopen", "roepen riep riepen geroepen",
    "slapen sliep sliepen geslapen", "vallen viel vielen gevallen", "vangen ving vingen gevangen", "gaan ging gingen gegaan",
    "stoten stootte stootten gestoten",
    // a regular past, a strong participle
    "bakken bakte bakten gebakken", "braden braadde braadden gebraden", "heten heette heetten geheten",
    "lachen lachte lachten gelachen", "laden laadde laadden geladen", "malen maalde maalden gemalen",
    "raden raadde raadden geraden", "scheiden scheidde scheidden gescheiden", "spannen spande spanden gespannen",
    "vouwen vouwde vouwden gevouwen", "wassen waste wasten gewassen", "zouten zoutte zoutten gezouten",
    "brouwen brouwde brouwden gebrouwen", "wreken wreekte wreekten gewroken", "zeggen zei zeiden gezegd",
    // irregular
    "brengen bracht brachten gebracht", "denken dacht dachten gedacht", "kopen kocht kochten gekocht",
    "zoeken zocht zochten gezocht", "plegen placht plachten gepleegd", "doen deed deden gedaan", "staan stond stonden gestaan",
    "hebben had hadden gehad", "zijn was waren geweest", "kunnen kon konden gekund", "mogen mocht mochten gemogen",
    "moeten moest moesten gemoeten", "willen wilde wilden gewild", "willen wou wouden gewild", "zullen zou zouden gezuld",
    "weten wist wisten geweten", "worden werd werden geworden", "durven durfde durfden gedurfd", "durven dorst dorsten gedurfd"};

// Stems and presents the rules cannot make: "ben", "is", "heeft", "kan".
struct PresentForms {
    const char* infinitive;
    const char* stem;
    const char* present;
};
constexpr std::array IrregularPresents{
    PresentForms{"zijn", "ben", "is"},    PresentForms{"hebben", "heb", "heeft"}, PresentForms{"kunnen", "kan", "kan"},
    PresentForms{"zullen", "zal", "zal"}, PresentForms{"mogen", "mag", "mag"},    PresentForms{"willen", "wil", "wil"},
    PresentForms{"gaan", "ga", "gaat"},   PresentForms{"staan", "sta", "staat"},  PresentForms{"slaan", "sla", "slaat"},
    PresentForms{"zien", "zie", "ziet"},  PresentForms{"doen", "doe", "doet"}};

// Unstressed prefixes: a verb behind one has no "ge-" in its participle.
constexpr std::array UnstressedPrefixes{"be", "ge", "er", "her", "ont", "ver"};

bool isVowel(QChar c)
{
    return QStringLiteral("aeiou").contains(c);
}

bool isConsonant(QChar c)
{
    return c.isLetter() && !isVowel(c);
}

int vowelGroups(const QString& s)
{
    int groups = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (isVowel(s.at(i)) && (i == 0 || !isVowel(s.at(i - 1))))
            ++groups;
    return groups;
}

// The rest after an unstressed prefix, when it is a verb of its own: "tellen"
// in "vertellen", but not "ven" in "geven" (a stem needs a vowel).
QString afterPrefix(const QString& word, QString* prefix = nullptr)
{
    for (const char* p : UnstressedPrefixes) {
        const QLatin1String pre(p);
        if (!word.startsWith(pre))
            continue;
        const QString rest = word.mid(pre.size());
        const QString restStem = rest.endsWith(QLatin1String("en")) ? rest.chopped(2) : rest;
        if (restStem.size() >= 2 && vowelGroups(restStem) > 0) {
            if (prefix)
                *prefix = pre;
            return rest;
        }
    }
    return {};
}

// Whether the stem's last syllable is unstressed, so its consonant is not
// doubled nor its vowel written double: "nuttig", "wandel", "teken".
bool unstressedEnding(const QString& stem)
{
    const QString rest = afterPrefix(stem + QStringLiteral("en"));
    const QString core = rest.isEmpty() ? stem : rest.chopped(2);
    if (vowelGroups(core) < 2)
        return false;
    const qsizetype n = core.size();
    const QChar vowel = core.at(n - 2);
    return vowel == u'i' || (vowel == u'e' && QStringLiteral("lrnm").contains(core.back()));
}

// 't kofschip: a stem ending in one of its sounds takes "-te", any other "-de".
bool voiceless(const QString& consonants)
{
    return consonants.endsWith(QLatin1String("ch")) || QStringLiteral("tkfspx").contains(consonants.back());
}

struct Table {
    QHash<QString, QList<VerbForms>> byInfinitive;
    QHash<QString, QList<VerbReading>> byForm;
};

VerbForms regularForms(const QString& infinitive);

const Table& table()
{
    static const Table t = [] {
        Table t;
        for (const char* line : StrongVerbs) {
            const QStringList f = QString::fromLatin1(line).split(u' ');
            VerbForms v = regularForms(f.at(0));
            v.pastSingular = f.at(1);
            v.pastPlural = f.at(2);
            v.participle = f.at(3);
            for (const PresentForms& p : IrregularPresents)
                if (v.infinitive == QLatin1String(p.infinitive)) {
                    v.stem = QString::fromLatin1(p.stem);
                    v.present = QString::fromLatin1(p.present);
                }
            t.byInfinitive[v.infinitive].append(v);
            for (VerbForm kind :
                 {VerbForm::Stem, VerbForm::Present, VerbForm::PastSingular, VerbForm::PastPlural, VerbForm::Participle}) {
                const VerbReading r{v.infinitive, kind};
                QList<VerbReading>& readings = t.byForm[v.form(kind)];
                if (!readings.contains(r))
                    readings.append(r);
            }
        }
        return t;
    }();
    return t;
}

// The stem of a regular verb: "lopen" -> "loop", "rennen" -> "ren",
// "leven" -> "leef", "reizen" -> "reis", "nuttigen" -> "nuttig".
QString regularStem(const QString& infinitive)
{
    QString s = infinitive.chopped(2);
    const qsizetype n = s.size();
    if (n >= 3 && isConsonant(s.back()) && s.at(n - 2) == s.back())
        return s.chopped(1);
    if (s.back() == u'v')
        s.back() = u'f';
    else if (s.back() == u'z')
        s.back() = u's';
    // An open syllable's single vowel is long: written double when closed.
    if (n >= 2 && isConsonant(s.back()) && isVowel(s.at(n - 2)) && s.at(n - 2) != u'i' && (n == 2 || !isVowel(s.at(n - 3))) &&
        !unstressedEnding(s))
        s.insert(n - 1, s.at(n - 2));
    return s;
}

VerbForms regularForms(const QString& infinitive)
{
    VerbForms v;
    v.infinitive = infinitive;
    v.stem = regularStem(infinitive);
    const QString base = infinitive.chopped(2);
    const bool t = voiceless(base);
    const QString suffix = t ? QStringLiteral("t") : QStringLiteral("d");
    v.present = v.stem.endsWith(u't') ? v.stem : v.stem + u't';
    v.pastSingular = v.stem + suffix + u'e';
    v.pastPlural = v.stem + suffix + QStringLiteral("en");
    const QString end = v.stem.endsWith(u't') || v.stem.endsWith(u'd') ? QString() : suffix;
    v.participle = (afterPrefix(infinitive).isEmpty() ? QStringLiteral("ge") : QString()) + v.stem + end;
    return v;
}

// Infinitives a regular stem may have; voiced: the ending said "-d", so a
// final f or s was v or z; unvoiced: it said "-t"; unknown: either.
enum class Voicing { Voiced, Unvoiced, Unknown };
QStringList stemInfinitives(const QString& stem, Voicing voicing)
{
    QStringList out;
    const qsizetype n = stem.size();
    if (n < 2 || !isConsonant(stem.back()) || vowelGroups(stem) == 0)
        return out;
    const QChar last = stem.back();
    QString base = stem;
    // A long vowel written double is single in the open syllable: "loop" -> "lop".
    if (n >= 3 && isVowel(stem.at(n - 2)) && stem.at(n - 2) == stem.at(n - 3) && (n == 3 || !isVowel(stem.at(n - 4))))
        base = stem.left(n - 2) + last;
    const bool shortVowel = base == stem && isVowel(stem.at(n - 2)) && (n == 2 || !isVowel(stem.at(n - 3)));
    QStringList bases;
    if (shortVowel && !unstressedEnding(stem) && last != u'w')
        bases << stem + last; // "ren" -> "renn"
    else
        bases << base;
    if (shortVowel && unstressedEnding(stem))
        bases << stem + last; // stress is a guess: "herinner" or "begin"
    for (const QString& b : bases) {
        const QChar c = b.back();
        const bool mayVoice = (c == u'f' || c == u's') && b.size() >= 2 && b.at(b.size() - 2) != c;
        const QString voiced = b.chopped(1) + (c == u'f' ? u'v' : u'z');
        if (mayVoice && voicing == Voicing::Voiced) {
            out << voiced + QStringLiteral("en");
        } else if (mayVoice && voicing == Voicing::Unknown) {
            // After a long vowel the voiced one is the likelier ("leef", "reis").
            const bool afterLong = b != stem || isVowel(b.at(b.size() - 2));
            out << (afterLong ? voiced : b) + QStringLiteral("en") << (afterLong ? b : voiced) + QStringLiteral("en");
        } else {
            out << b + QStringLiteral("en");
        }
    }
    return out;
}

void addReading(std::vector<VerbReading>& out, const QString& infinitive, VerbForm form)
{
    const VerbReading r{infinitive, form};
    if (infinitive.size() >= 3 && std::find(out.begin(), out.end(), r) == out.end())
        out.push_back(r);
}

// The regular readings of a past tense's stem, kept to 't kofschip:
// "-te" after t, k, f, s, ch, p, x; "-de" after any other sound, or after
// f and s that were v and z.
void pastReadings(std::vector<VerbReading>& out, const QString& stem, bool t, VerbForm form)
{
    if (stem.size() < 2 || !isConsonant(stem.back()))
        return;
    const bool stemVoiceless = voiceless(stem);
    const bool devoiced = stem.endsWith(u'f') || stem.endsWith(u's');
    if (t && !stemVoiceless)
        return;
    if (!t && stemVoiceless && !devoiced)
        return;
    for (const QString& inf : stemInfinitives(stem, t ? Voicing::Unvoiced : Voicing::Voiced))
        addReading(out, inf, form);
}

} // namespace

QString VerbForms::form(VerbForm which) const
{
    switch (which) {
    case VerbForm::None: return {};
    case VerbForm::Infinitive: return infinitive;
    case VerbForm::Stem: return stem;
    case VerbForm::Present: return present;
    case VerbForm::PastSingular: return pastSingular;
    case VerbForm::PastPlural: return pastPlural;
    case VerbForm::Participle: return participle;
    }
    return {};
}

bool isStrongVerb(const QString& infinitive)
{
    return table().byInfinitive.contains(infinitive.toLower());
}

bool isAuxiliary(const QString& infinitive)
{
    static const QStringList auxiliaries{QStringLiteral("hebben"), QStringLiteral("zijn"), QStringLiteral("worden"),
                                         QStringLiteral("zullen")};
    return auxiliaries.contains(infinitive.toLower());
}

std::vector<VerbForms> conjugations(const QString& input)
{
    const QString w = input.toLower();
    std::vector<VerbForms> out;
    if (const auto it = table().byInfinitive.find(w); it != table().byInfinitive.end()) {
        out.assign(it->begin(), it->end());
        return out;
    }
    QString prefix;
    const QString rest = afterPrefix(w, &prefix);
    if (const auto it = table().byInfinitive.find(rest); !rest.isEmpty() && it != table().byInfinitive.end()) {
        // A strong verb behind an unstressed prefix: its forms with the prefix, no "ge-".
        for (VerbForms v : *it) {
            v.infinitive = w;
            for (QString* f : {&v.stem, &v.present, &v.pastSingular, &v.pastPlural})
                f->prepend(prefix);
            v.participle = prefix + (v.participle.startsWith(QLatin1String("ge")) ? v.participle.mid(2) : v.participle);
            out.push_back(v);
        }
        return out;
    }
    if (w.size() < 4 || !w.endsWith(QLatin1String("en")) || vowelGroups(w.chopped(2)) == 0 || !isConsonant(w.at(w.size() - 3)))
        return out;
    out.push_back(regularForms(w));
    return out;
}

std::vector<VerbReading> verbReadings(const QString& input)
{
    const QString w = input.toLower();
    std::vector<VerbReading> out;
    const qsizetype n = w.size();
    if (n < 2)
        return out;
    // The strong and irregular verbs' own forms, also behind a prefix.
    const auto& byForm = table().byForm;
    if (const auto it = byForm.find(w); it != byForm.end())
        for (const VerbReading& r : *it)
            addReading(out, r.infinitive, r.form);
    QString prefix;
    const QString rest = afterPrefix(w, &prefix);
    if (!rest.isEmpty()) {
        if (const auto it = byForm.find(rest); it != byForm.end())
            for (const VerbReading& r : *it)
                if (r.form != VerbForm::Participle)
                    addReading(out, prefix + r.infinitive, r.form);
        if (const auto it = byForm.find(QStringLiteral("ge") + rest); it != byForm.end())
            for (const VerbReading& r : *it)
                if (r.form == VerbForm::Participle)
                    addReading(out, prefix + r.infinitive, r.form);
    }
    if (w.endsWith(QLatin1String("en")) && n >= 4 && isConsonant(w.at(n - 3)))
        addReading(out, w, VerbForm::Infinitive);
    // Regular pasts: "rende", "wachtte", "renden".
    if (n >= 4 && (w.endsWith(QLatin1String("de")) || w.endsWith(QLatin1String("te"))))
        pastReadings(out, w.chopped(2), w.at(n - 2) == u't', VerbForm::PastSingular);
    if (n >= 5 && (w.endsWith(QLatin1String("den")) || w.endsWith(QLatin1String("ten"))))
        pastReadings(out, w.chopped(3), w.at(n - 3) == u't', VerbForm::PastPlural);
    // Regular participles: "gerend", "gewacht", and without "ge-" behind a prefix: "verteld".
    const bool ge = w.startsWith(QLatin1String("ge")) && n >= 5;
    if ((ge || !rest.isEmpty()) && (w.endsWith(u'd') || w.endsWith(u't'))) {
        const QString body = ge ? w.mid(2) : w;
        const Voicing voicing = w.endsWith(u'd') ? Voicing::Voiced : Voicing::Unvoiced;
        for (const QString& inf : stemInfinitives(body.chopped(1), voicing))
            if (afterPrefix(inf).isEmpty() == ge)
                addReading(out, inf, VerbForm::Participle);
        // A stem ending in t or d takes no ending of its own: "gewacht".
        for (const QString& inf : stemInfinitives(body, Voicing::Unknown))
            if (afterPrefix(inf).isEmpty() == ge)
                addReading(out, inf, VerbForm::Participle);
    }
    // The present: "loopt" -> "loop"; a stem on t is its own present: "wacht".
    if (n >= 3 && w.endsWith(u't')) {
        for (const QString& inf : stemInfinitives(w.chopped(1), Voicing::Unknown))
            addReading(out, inf, VerbForm::Present);
        for (const QString& inf : stemInfinitives(w, Voicing::Unknown))
            addReading(out, inf, VerbForm::Present);
    } else if (n >= 3) {
        for (const QString& inf : stemInfinitives(w, Voicing::Unknown))
            addReading(out, inf, VerbForm::Stem);
    }
    // Readings that are no regular form of the verb they name ("ging" is not "gingen"'s stem) are dropped.
    std::vector<VerbReading> kept;
    for (const VerbReading& r : out) {
        if (r.infinitive == w && r.form != VerbForm::Infinitive)
            continue;
        if (r.form == VerbForm::Infinitive) {
            kept.push_back(r);
            continue;
        }
        const std::vector<VerbForms> forms = conjugations(r.infinitive);
        if (std::any_of(forms.begin(), forms.end(), [&](const VerbForms& v) { return v.form(r.form) == w; }))
            kept.push_back(r);
    }
    return kept;
}

} // namespace kv

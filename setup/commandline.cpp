// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/commandline.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTranslator>

#include "platform/namedfile.h"
#include "setup/configurationfile.h"
#include "setup/setuperror.h"
#include "setup/storedconfiguration.h"

namespace kv::setup {

namespace {

// One row of the option table. name has no dashes. valueName is the placeholder the help shows;
// when it is null the option is a flag, and parse() stores it in flags_ instead of values_.
// description is a std::string so the "name" row can splice DefaultConfigurationName into its
// text.
struct OptionSpec {
    const char* name;
    const char* valueName; // nullptr: a flag
    std::string description;
};

// Every option of the tool, in the order the help lists them.
const OptionSpec Options[] = {
    {"host", "HOST", "Server van de configuratie, zoals het programma hem aanspreekt (localhost: via de socket)."},
    {"user", "GEBRUIKER",
     "Databaseaccount van het programma (bij 'all' alleen als er nog geen configuratie is; standaard kwisvinder)."},
    {"password", "WACHTWOORD",
     "Wachtwoord van dat account. Is even zichtbaar in de proceslijst: gebruik liever --password-file."},
    {"password-file", "PAD", "Lees het wachtwoord uit de eerste regel van PAD; '-' is de standaardinvoer."},
    {"reset-password", nullptr, "Geef een bestaand account het opgegeven (bij 'all' en 'beheerder': een nieuw) wachtwoord."},
    {"account-host", "HOST",
     "Waarvandaan het account van het programma zich aanmeldt, zoals MariaDB het schrijft: localhost alleen via de "
     "socket (standaard), '%' van elke machine (standaard bij 'all' met --admin-host)."},
    {"ca", "PAD",
     "CA-bestand waarmee het programma het certificaat en de naam van de server controleert (TLS is dan verplicht); "
     "komt in de configuratie als CABestand."},
    {"require-tls", nullptr,
     "Het programma eist TLS en controleert het certificaat en de naam van de server (met --ca, anders met de vertrouwde "
     "certificaten van het systeem); komt in de configuratie als TLSVerplicht."},
    {"require-tls-everywhere", nullptr,
     "Met --machine: TLS verplicht voor elke server behalve deze computer, in elke configuratie van elke gebruiker, ook "
     "een die in Opties is gemaakt; gecontroleerd met --ca als dat er is."},
    {"port", "POORT", "TCP-poort van de server, als die niet 3306 is; komt in de configuratie als Poort."},
    {"name", "NAAM", "Naam van de configuratie in het programma (standaard '" + std::string(DefaultConfigurationName) + "')."},
    {"hive", "PAD",
     "Registerbestand (standaard $KWISVINDER_REGISTRY, anders $XDG_CONFIG_HOME/kwisvinder/registry.reg, anders "
     "~/.config/kwisvinder/registry.reg)."},
    {"owner", "GEBRUIKER",
     "Schrijf het registerbestand en zijn mappen als deze gebruiker, zodat ze van hem zijn (alleen als root)."},
    {"machine", nullptr,
     "Voor alle gebruikers van deze computer: de configuratie van de computer (standaard "
     "/etc/xdg/kwisvinder/registry.reg), leesbaar voor iedereen, met een account dat alleen mag lezen."},
    {"words", "BESTAND", "De woordenlijst die 'all' inleest; '-' is de standaardinvoer."},
    {"batch-size", "N", "Woorden per INSERT-opdracht, 1 tot 100000 (standaard 2000)."},
    {"dir", "MAP", "Map met de woordenboeken dict-freedict-nld-* en dict-freedict-*-nld (standaard /usr/share/dictd)."},
    {"wordnet", "MAP", "Map met de Engelse WordNet (standaard /usr/share/wordnet, pakket wordnet-base)."},
    {"thesaurus", "BESTAND",
     "De Duitse thesaurus OpenThesaurus (standaard /usr/share/mythes/th_de_DE_v2.dat, pakket mythes-de)."},
    {"lexicon", "BESTAND",
     "Woordtellingen in de vorm van Frog.mbt.1.0.lex (standaard uit het pakket frogdata of de kopie van scripts/deps.sh)."},
    {"allow-fewer", nullptr,
     "Lees een lexicon ook in als het afgebroken lijkt of minder dan de helft van de eerder opgeslagen woordvormen "
     "heeft."},
    {"admin-socket", "PAD", "Beheerder via deze Unix-socket (standaard de socket van de clientbibliotheek)."},
    {"admin-host", "HOST", "Beheerder via TCP op deze host, in plaats van via een socket."},
    {"admin-port", "POORT", "TCP-poort bij --admin-host (standaard 3306)."},
    {"admin-ca", "PAD",
     "Controleer bij --admin-host het certificaat en de naam van de server met dit CA-bestand; TLS is dan verplicht."},
    {"admin-require-tls", nullptr, "Weiger bij --admin-host een server die geen TLS aanbiedt."},
    {"admin-user", "GEBRUIKER", "Beheerdersaccount (standaard root)."},
    {"admin-password", "WACHTWOORD",
     "Wachtwoord van de beheerder. Is even zichtbaar in de proceslijst: gebruik liever --admin-password-file."},
    {"admin-password-file", "PAD", "Lees het beheerderswachtwoord uit de eerste regel van PAD; '-' is de standaardinvoer."},
};

// The administrator's connection options. optionsOf appends them for every command whose
// CommandInfo has admin set. Each one must name a row of Options, or optionSpec throws
// logic_error.
const char* const AdminOptions[] = {"admin-socket",      "admin-host", "admin-port",     "admin-ca",
                                    "admin-require-tls", "admin-user", "admin-password", "admin-password-file"};

// One command: the enum value, the word commandNamed matches, and the synopsis and summary that
// the help prints. options lists the Options names the command accepts. admin adds AdminOptions to
// them.
struct CommandInfo {
    Command command;
    const char* name;
    const char* synopsis;
    const char* summary;
    std::vector<const char*> options; // besides the administrator's
    bool admin;
};

// Built once, on the first call, as a function-local static. The order of the rows is the order in
// which toolHelp and usageSummary list the commands.
const std::vector<CommandInfo>& commands()
{
    static const std::vector<CommandInfo> list{
        {Command::Registry,
         "registry",
         "registry --host HOST [--port POORT] --user GEBRUIKER --password-file PAD [--name NAAM] [--ca PAD] [--require-tls] "
         "[--hive PAD] [--owner GEBRUIKER | --machine [--require-tls-everywhere]]",
         "Schrijft de serverconfiguratie in het registerbestand: de actieve configuratie (anders nummer 1) en lege "
         "configuraties 2 tot 5. Wat er al staat blijft staan. Met --machine in de configuratie van de computer, die "
         "iedere gebruiker zonder eigen configuratie leest.",
         {"host", "port", "user", "password", "password-file", "name", "ca", "require-tls", "require-tls-everywhere", "hive",
          "owner", "machine"},
         false},
        {Command::Database,
         "database",
         "database --user GEBRUIKER --password-file PAD [--account-host HOST] [--reset-password] [BEHEERDER]",
         "Maakt database kv, tabel kvls en het account van het programma (SELECT, INSERT, UPDATE, DELETE op kv.*), "
         "voor zover ze ontbreken.",
         {"user", "password", "password-file", "account-host", "reset-password"},
         true},
        {Command::Import,
         "import",
         "import BESTAND [--batch-size N] [BEHEERDER]",
         "Zet de woorden van een woordenlijst (UTF-8, een woord per regel; '-' is de standaardinvoer) in de tabel, "
         "in een transactie: mislukt er iets, dan blijft de tabel zoals hij was.",
         {"batch-size"},
         true},
        {Command::Meanings,
         "betekenissen",
         "betekenissen [--dir MAP] [BEHEERDER]",
         "Zet de betekenissen en vertalingen uit de Nederlandse woordenboeken (pakketten dict-freedict-nld-* en -*-nld) in "
         "tabellen naast de woordentabel. Die worden opnieuw opgebouwd en in een stap verwisseld, zodat wat een eerdere "
         "keer verkeerd las verdwijnt; een tweede keer voegt niets toe.",
         {"dir"},
         true},
        {Command::Commonness,
         "gangbaarheid",
         "gangbaarheid [--lexicon BESTAND] [--allow-fewer] [BEHEERDER]",
         "Zet de woordtellingen van het Frog-lexicon (pakket frogdata, GPL 3+) in tabel gangbaarheid, in een "
         "transactie, en bouwt daarmee en met de woordentabel de zoektabel zoekvorm van Uitgebreid zoeken opnieuw op. "
         "Een tweede keer geeft hetzelfde. Een lexicon dat onvolledig lijkt, wordt geweigerd en de tellingen blijven "
         "staan.",
         {"lexicon", "allow-fewer"},
         true},
        {Command::ClueData,
         "omschrijvingen",
         "omschrijvingen [--wordnet MAP] [--thesaurus BESTAND] [--dir MAP] [BEHEERDER]",
         "Zet de gegevens voor het zoeken op omschrijving in tabellen naast de woordentabel: de Engelse WordNet "
         "(pakket wordnet-base) via de woordenboeken Nederlands-Engels en Engels-Nederlands, de plaatsen (pakketten "
         "libgeonames0 en iso-codes), de afkortingen uit de spellingwoordenlijst (pakket hunspell-nl) en de Duitse "
         "thesaurus (pakket mythes-de) via de woordenboeken Nederlands-Duits en Duits-Nederlands. Per bron in een "
         "transactie; een bron die er al stond wordt vervangen.",
         {"wordnet", "thesaurus", "dir"},
         true},
        {Command::All,
         "all",
         "all --words BESTAND [--hive PAD] [--owner GEBRUIKER | --machine [--require-tls-everywhere]] [--user GEBRUIKER] "
         "[--account-host HOST] [--name NAAM] [--ca PAD] [--require-tls] [--dir MAP] [--lexicon BESTAND] [--wordnet MAP] [--thesaurus BESTAND] [--batch-size N] "
         "[--reset-password] [BEHEERDER]",
         "Alles wat het programma nodig heeft, in de volgorde: registerbestand controleren, database, import, "
         "betekenissen (als de woordenboeken er zijn), gegevens voor omschrijvingen (als WordNet er is), gangbaarheid en zoektabel, configuratie, aanmelden als het "
         "programma. Een opgeslagen account wordt hergebruikt. Met --machine voor alle gebruikers van deze computer: "
         "het account kwisvinder-lezer mag alleen lezen (SELECT) en de configuratie van de computer is leesbaar voor "
         "iedereen.",
         {"words", "hive", "owner", "machine", "user", "account-host", "name", "ca", "require-tls", "require-tls-everywhere",
          "dir", "lexicon", "wordnet", "thesaurus", "batch-size", "reset-password"},
         true},
        {Command::Convert,
         "omzetten",
         "omzetten [BEHEERDER]",
         "Zet een tabel kvls van een eerdere setup om naar de opbouw van deze versie (een sleutel op woord die elke "
         "kolom bevat, zodat zoeken sneller gaat). Elk woord blijft; een tabel die al zo is, blijft zoals hij is.",
         {},
         true},
        {Command::Maintainer,
         "beheerder",
         "beheerder --owner GEBRUIKER [--hive PAD] [--reset-password] [BEHEERDER]",
         "Geeft een gebruiker een eigen account dat woorden mag toevoegen (SELECT, INSERT op kv.*) en zet het in "
         "zijn eigen registerbestand (standaard ~GEBRUIKER/.config/kwisvinder/registry.reg). Heeft hij er nog geen, "
         "dan begint het als dat van de computer; wat er al staat blijft staan.",
         {"owner", "hive", "reset-password"},
         true},
    };
    // Returned by reference: the static list lives until the program ends.
    return list;
}

// A linear search over the rows. Each of the nine Command enumerators has a row, so logic_error is
// reached only when an enumerator gets no row.
const CommandInfo& infoOf(Command command)
{
    for (const CommandInfo& info : commands())
        if (info.command == command)
            return info;
    throw std::logic_error("unknown command");
}

// User input never reaches this lookup unchecked, because QCommandLineParser rejects unknown
// options first. A name missing from Options is therefore a programming error, reported as
// logic_error.
const OptionSpec& optionSpec(const char* name)
{
    for (const OptionSpec& o : Options)
        if (std::strcmp(o.name, name) == 0)
            return o;
    throw std::logic_error(std::string("unknown option ") + name);
}

// With a valueName, the option takes a value and the help shows it as <valueName>. Without one, it
// is a flag, and the parser rejects a value given to it ("neemt geen waarde").
QCommandLineOption makeOption(const OptionSpec& o)
{
    const QString name = QString::fromLatin1(o.name);
    return o.valueName ? QCommandLineOption(name, QString::fromStdString(o.description), QString::fromUtf8(o.valueName))
                       : QCommandLineOption(name, QString::fromStdString(o.description));
}

// A static object, so parse() can call addOption and later isSet with the very same option.
const QCommandLineOption& helpOption()
{
    static const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Toont deze hulp."));
    return help;
}

// Only toolHelp registers this option, so it appears in the full option table. parse() never adds
// it, and -v after a command is an unknown option.
const QCommandLineOption& versionOption()
{
    static const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Toont de versie."));
    return version;
}

// The command's own names come first, then the administrator's. This order fixes the row order of
// the help table and the order of entries in values_.
std::vector<const char*> optionsOf(const CommandInfo& info)
{
    std::vector<const char*> names = info.options;
    if (info.admin)
        names.insert(names.end(), std::begin(AdminOptions), std::end(AdminOptions));
    return names;
}

void configure(QCommandLineParser& parser)
{
    // "-snel" is one unknown option, not four; "-help" works like "--help".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

// One-letter names get one dash and longer names get two: "h" gives "-h", "host" gives "--host".
QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The option table of QCommandLineParser's help, without its first line
// (which names the running executable, in a test the test program).
QString optionTable(const QCommandLineParser& parser)
{
    // helpText() starts with the usage line and a blank line. Everything up to and including the
    // first "\n\n" is cut off; text without a blank line comes back whole.
    const QString text = parser.helpText();
    const qsizetype blank = text.indexOf(QStringLiteral("\n\n"));
    return blank < 0 ? text : text.mid(blank + 2);
}

// Text in lines of at most 79 characters, each indented.
QString wrapped(const QString& text, int indent)
{
    // Every line starts with indent spaces.
    const QString margin(indent, QLatin1Char(' '));
    QString result;
    QString line = margin;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A new line starts only if the current one already holds a word. A word longer than the
        // width then sits alone on an over-long line rather than after an empty one. Example at
        // indent 6: a 70-character line plus a 9-letter word needs 70+1+9=80 > 79, so the word
        // moves to the next line.
        if (line.size() > indent && line.size() + 1 + word.size() > 79) {
            result += line + QLatin1Char('\n');
            line = margin;
        }
        line += (line.size() > indent ? QStringLiteral(" ") : QString()) + word;
    }
    // The last line is always added. Empty text gives just the margin and a newline.
    return result + line + QLatin1Char('\n');
}

// The first three lines (the two BEHEERDER lines and the blank line) apply only to commands with
// administrator options. commandHelp cuts them off with section('\n', 3) for the others, keeping
// the text from "Afsluitstatus" on.
const char* const Closing =
    "BEHEERDER: --admin-socket PAD | --admin-host HOST [--admin-port POORT] [--admin-ca PAD] [--admin-require-tls],\n"
    "           [--admin-user GEBRUIKER] [--admin-password-file PAD]; standaard root via de standaardsocket.\n"
    "\n"
    "Afsluitstatus: 0 gelukt, 1 fout (de melding zegt wat, waar en wat te doen), 2 verkeerde argumenten.\n"
    "'kwisvinder-setup OPDRACHT --help' toont de opties van een opdracht; 'man kwisvinder-setup' vertelt meer.\n";

// Dutch for the texts QCommandLineParser makes itself.
class DutchParserTexts : public QTranslator {
public:
    // The translator loads no message file, so it reports itself as non-empty for the texts it
    // supplies in code.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* /*disambiguation*/, int /*n*/) const override
    {
        // An empty QString means "no translation", and Qt then keeps the source text. Every
        // context other than QCommandLineParser is left as it is.
        if (std::strcmp(context, "QCommandLineParser") != 0)
            return QString();
        // Matched on the exact English source string. A Qt text missing from this table stays in
        // English.
        static const std::pair<const char*, const char*> texts[] = {
            {"Usage: %1", "Gebruik: %1"},
            {"[options]", "[opties]"},
            {"Options:", "Opties:"},
            {"Arguments:", "Argumenten:"},
            {"Unknown option '%1'.", "Onbekende optie '%1'."},
            {"Unknown options: %1.", "Onbekende opties: %1."},
            {"Missing value after '%1'.", "%1 verwacht een waarde."},
            {"Unexpected value after '%1'.", "%1 neemt geen waarde."},
            {"Displays help on commandline options.", "Toont deze hulp."},
            {"Displays help including Qt specific options.", "Toont de hulp, met de opties van Qt."},
            {"Displays version information.", "Toont de versie."},
        };
        for (const auto& [english, dutch] : texts)
            if (std::strcmp(source, english) == 0)
                return QString::fromUtf8(dutch);
        return QString();
    }
};

} // namespace

// An exact, case-sensitive comparison with each command's word, in list order. No match gives
// nullopt.
std::optional<Command> commandNamed(const QString& word)
{
    for (const CommandInfo& info : commands())
        if (word == QLatin1String(info.name))
            return info.command;
    return std::nullopt;
}

const char* commandName(Command command)
{
    return infoOf(command).name;
}

// installed makes a second call a no-op once the translator is in place. Without a
// QCoreApplication nothing is installed, so a later call can still do it. The application is made
// the parent, so the translator is deleted with it.
void useDutchParserTexts()
{
    static DutchParserTexts* installed = nullptr;
    if (!installed && QCoreApplication::instance()) {
        installed = new DutchParserTexts;
        installed->setParent(QCoreApplication::instance());
        QCoreApplication::installTranslator(installed);
    }
}

// The order is: build a parser with only this command's options, parse, stop early for --help,
// copy the values and flags, check the positional count and the '-' inputs, then replace each
// password file by the password read from it.
CommandLine CommandLine::parse(Command command, const QStringList& arguments)
{
    const CommandInfo& info = infoOf(command);
    QCommandLineParser parser;
    configure(parser);
    parser.addOption(helpOption());
    for (const char* name : optionsOf(info))
        parser.addOption(makeOption(optionSpec(name)));

    // parse() takes the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("kwisvinder-setup")} + arguments)) {
        // For an unknown option, the message names the first one with its dashes and the command
        // it was given to. Other parser errors, such as a missing value, use the parser's own
        // (translated) text.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            throw UsageError("Onbekende optie " + dashed(unknown.first()).toStdString() + " bij '" + info.name + "'.");
        throw UsageError(parser.errorText().toStdString());
    }

    CommandLine line;
    line.command_ = command;
    line.help_ = parser.isSet(helpOption());
    // With --help, nothing else is checked or read: no positional count and no password file.
    if (line.help_)
        return line;
    // The options are walked in optionsOf order, not command-line order. parser.value gives the
    // last value of an option given more than once, so each name gets at most one entry here.
    for (const char* name : optionsOf(info)) {
        const QString option = QString::fromLatin1(name);
        if (!parser.isSet(option))
            continue;
        if (optionSpec(name).valueName)
            line.values_.emplace_back(name, parser.value(option).toStdString());
        else
            line.flags_.emplace_back(name);
    }
    for (const QString& p : parser.positionalArguments())
        line.positional_.push_back(p.toStdString());

    // Import takes exactly one word list; every other command takes none. Example: "import a b"
    // has two positionals and fails. "database x" fails with a message naming 'x', the first extra
    // argument.
    const std::size_t expected = command == Command::Import ? 1 : 0;
    if (line.positional_.size() != expected)
        throw UsageError(command == Command::Import ? "Geef precies één woordenlijst op."
                                                    : "Onverwacht argument '" + line.positional_.front() + "'.");

    // Only one of the inputs can be the standard input.
    int fromStdin = 0;
    // An optional compared with optional("-") is true only when the option is set and equals "-".
    // Example: "--password-file -" together with "import -" counts 2 and is rejected, since both
    // would read the same standard input.
    for (const char* name : {"password-file", "admin-password-file", "words"})
        fromStdin += line.get(name) == std::optional<std::string>("-");
    // front() exists here because the check above guarantees exactly one positional for Import.
    fromStdin += command == Command::Import && line.positional_.front() == "-";
    if (fromStdin > 1)
        throw UsageError("Maar één invoer kan '-' (de standaardinvoer) zijn.");

    // Commands without these options simply get nullopt from get() and skip the step.
    for (const std::string name : {"password", "admin-password"}) {
        const std::string file = name + "-file";
        const auto from = line.get(file);
        if (!from)
            continue;
        if (line.get(name))
            throw UsageError("Geef --" + name + " of --" + file + ", niet allebei.");
        // The program's password goes into the owner's hive, so it comes from
        // a file the owner may read; the administrator's is root's own.
        const std::string secret = readSecret(*from, file, name == "password" ? ownerFrom(line) : std::nullopt);
        // The file entry is removed and the secret is stored under the plain name. Callers then
        // see only --password or --admin-password, and get("password-file") returns nullopt.
        std::erase_if(line.values_, [&](const auto& v) { return v.first == file; });
        line.values_.emplace_back(name, secret);
    }
    return line;
}

// Searching values_ from the back returns the last matching entry, so a value added later shadows
// an earlier one.
std::optional<std::string> CommandLine::get(const std::string& name) const
{
    // The last one given counts, as with most tools.
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
        if (it->first == name)
            return it->second;
    return std::nullopt;
}

// A UsageError, not nullopt, when the option is absent; the message names it with two dashes.
std::string CommandLine::required(const std::string& name) const
{
    const auto v = get(name);
    if (!v)
        throw UsageError("--" + name + " ontbreekt.");
    return *v;
}

// A linear search for an exact name in flags_.
bool CommandLine::has(const std::string& flag) const
{
    return std::find(flags_.begin(), flags_.end(), flag) != flags_.end();
}

// The commands' synopses and summaries come first. Then a throwaway parser holding every option in
// Options, plus help and version, is built only to render the option table. Closing follows in
// full.
QString toolHelp()
{
    QString text = QStringLiteral(
        "Gebruik: kwisvinder-setup OPDRACHT [opties]\n"
        "Richt deze machine in voor Kwisvinder: de database kv met de woordentabel kvls en een account voor het\n"
        "programma, de woorden van een woordenlijst in die tabel, en de serverconfiguratie die het programma leest.\n"
        "\n"
        "Opdrachten:\n");
    for (const CommandInfo& info : commands()) {
        text += QStringLiteral("  kwisvinder-setup ") + QString::fromUtf8(info.synopsis) + QLatin1Char('\n');
        text += wrapped(QString::fromUtf8(info.summary), 6);
    }
    text += QLatin1Char('\n');

    QCommandLineParser parser;
    configure(parser);
    for (const OptionSpec& o : Options)
        parser.addOption(makeOption(o));
    parser.addOption(helpOption());
    parser.addOption(versionOption());
    return text + optionTable(parser) + QLatin1Char('\n') + QString::fromUtf8(Closing);
}

// The parser is used only to render this command's table. The BESTAND positional is registered
// just for Import's help; parse() collects positionals without registering any.
QString commandHelp(Command command)
{
    const CommandInfo& info = infoOf(command);
    QCommandLineParser parser;
    configure(parser);
    for (const char* name : optionsOf(info))
        parser.addOption(makeOption(optionSpec(name)));
    parser.addOption(helpOption());
    if (command == Command::Import)
        parser.addPositionalArgument(QStringLiteral("BESTAND"), QStringLiteral("De woordenlijst; '-' is de standaardinvoer."));
    QString text = QStringLiteral("Gebruik: kwisvinder-setup ") + QString::fromUtf8(info.synopsis) + QLatin1Char('\n') +
        wrapped(QString::fromUtf8(info.summary), 0) + QLatin1Char('\n') + optionTable(parser);
    // Commands without administrator options get Closing without its BEHEERDER lines.
    if (info.admin)
        text += QLatin1Char('\n') + QString::fromUtf8(Closing);
    else
        text += QLatin1Char('\n') + QString::fromUtf8(Closing).section(QLatin1Char('\n'), 3);
    return text;
}

// Only the synopsis lines, without summaries or options, followed by a pointer to the full help.
QString usageSummary()
{
    QString text = QStringLiteral("Gebruik:\n");
    for (const CommandInfo& info : commands())
        text += QStringLiteral("  kwisvinder-setup ") + QString::fromUtf8(info.synopsis) + QLatin1Char('\n');
    return text + QStringLiteral("'kwisvinder-setup --help' toont alle opdrachten en opties.\n");
}

QString versionText()
{
    // KV_SETUP_VERSION has to expand to a string literal, because it is joined to the others at
    // compile time.
    return QStringLiteral("kwisvinder-setup " KV_SETUP_VERSION "\n");
}

void hidePasswordArguments(int argc, char** argv)
{
    // Starts at 1 to skip the program's name.
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // After "--" every argument is positional, so nothing later is treated as a password.
        if (a == "--")
            break;
        // Both -name and --name are read as the long option.
        a.remove_prefix(a.starts_with("--") ? 2 : a.starts_with("-") ? 1 : 0);
        for (std::string_view name : {"password", "admin-password"}) {
            // Separate-value form: the next argument is overwritten in place, keeping its length,
            // and skipped so it is not read as an option.
            if (a == name && i + 1 < argc) {
                std::fill(argv[i + 1], argv[i + 1] + std::strlen(argv[i + 1]), 'x');
                ++i;
            } else if (a.starts_with(name) && a.size() > name.size() && a[name.size()] == '=') {
                // a.data() - argv[i] is the number of dashes removed, so value points just past
                // the '='. Example: "--password=abc" becomes "--password=xxx".
                char* value = argv[i] + (a.data() - argv[i]) + name.size() + 1;
                std::fill(value, value + std::strlen(value), 'x');
            }
        }
    }
}

unsigned long parseNumber(const std::string& text, const std::string& option, unsigned long max)
{
    // At most nine digits, so the value stays below 1,000,000,000 and stoul cannot overflow.
    // Signs, spaces and an empty text are all rejected here.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw UsageError("--" + option + " verwacht een getal, niet '" + text + "'.");
    const unsigned long n = std::stoul(text);
    // Zero and anything above max fail. Example with max 100000: "100001" is refused, and "02000"
    // is read as 2000.
    if (n == 0 || n > max)
        throw UsageError("--" + option + " moet tussen 1 en " + std::to_string(max) + " liggen.");
    return n;
}

std::size_t batchSizeFrom(const CommandLine& line)
{
    const auto b = line.get("batch-size");
    // Without --batch-size the default is 2000. Given, it must lie between 1 and 100000.
    return b ? parseNumber(*b, "batch-size", 100000) : 2000;
}

std::string readSecret(const std::string& path, const std::string& option, const std::optional<SystemUser>& reader)
{
    std::string secret;
    // From standard input the whole first line is taken with no length bound. bad() catches only a
    // stream failure, so empty input gives an empty secret.
    if (path == "-") {
        std::getline(std::cin, secret);
        if (std::cin.bad())
            throw SetupError("--" + option + " -: de standaardinvoer kan niet worden gelezen.");
    } else {
        // The file is opened as reader could open it; with nullopt, no other user is applied. An
        // invalid descriptor carries the reason openNamedFile gives.
        const NamedFile file = openNamedFile(path, reader);
        const auto unreadable = [&](const std::string& reason) {
            return SetupError("--" + option + ": '" + path + "' kan niet worden gelezen (" + reason + ").");
        };
        if (!file.fd.valid())
            throw unreadable(file.reason);
        // One line is all that is read; a file without a line break (a
        // pipe that never ends) stops at the bound.
        constexpr std::size_t MaxSecretBytes = 4096;
        char c = 0;
        // Reading one byte at a time takes nothing past the first line from the descriptor.
        for (;;) {
            const ssize_t n = ::read(file.fd.get(), &c, 1);
            // A read interrupted by a signal is simply retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw unreadable(std::strerror(errno));
            // End of file ends the secret just as a line break does. An empty file gives an empty
            // secret without an error.
            if (n == 0 || c == '\n')
                break;
            // Checked before the byte is appended: exactly 4096 bytes pass, and a 4097th byte
            // raises the error.
            if (secret.size() == MaxSecretBytes)
                throw SetupError("--" + option + ": de eerste regel van '" + path + "' is langer dan " +
                                 std::to_string(MaxSecretBytes) + " bytes; dat is geen wachtwoord.");
            secret += c;
        }
    }
    // A trailing carriage return from a CRLF file is dropped, on both the file path and the
    // standard-input path.
    if (!secret.empty() && secret.back() == '\r')
        secret.pop_back();
    return secret;
}

} // namespace kv::setup

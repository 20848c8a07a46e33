// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/statements.h"
#include "platform/machineregistry.h"
#include "platform/numbers.h"
#include "setup/cluecommand.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/commonness.h"
#include "setup/configurationfile.h"
#include "setup/machinehive.h"
#include "setup/meaningscommand.h"
#include "setup/provision.h"
#include "setup/server.h"
#include "setup/setuperror.h"
#include "setup/wordimport.h"

namespace kv::setup {

// Everything the program needs, reusing what an earlier run stored. With
// --machine for every user of the machine: the machine's hive, readable by
// all, with an account that only reads.
int runAll(const CommandLine& line, std::ostream& out)
{
    const AdminOptions admin = AdminOptions::from(line);
    const std::string words = line.required("words");
    const bool machine = line.has("machine");
    if (line.has("require-tls-everywhere") && !machine)
        throw UsageError("--require-tls-everywhere geldt voor de hele computer en gaat alleen samen met --machine.");
    const auto path = hiveFor(line);
    const auto owner = ownerFrom(line);
    const std::size_t batch = batchSizeFrom(line);
    // A program that reaches the server over the network logs in from
    // another machine.
    const std::string accountHost = accountHostFrom(line, admin.host.empty() ? AccountHost : "%");
    const std::string caFile = caFileFrom(line, owner);
    // A list that is not there stops everything before the server is touched.
    checkWordListReadable(words, owner);
    // The server the program will reach: the one set up here.
    const std::string serverHost = admin.host.empty() ? AccountHost : admin.host;
    const std::string serverPort = admin.host.empty() || admin.port == 0 ? std::string() : std::to_string(admin.port);

    // A damaged hive stops everything before the server is touched.
    const auto existing = loadHive(path, owner);
    const std::string n = existing ? targetConfiguration(*existing) : "1";
    StoredConnection c = existing ? readStored(*existing, n) : StoredConnection{};
    const std::string chosen = line.get("user").value_or(machine ? ReaderAccount : DefaultUser);
    if (machine && chosen != ReaderAccount)
        throw UsageError(std::string("--machine neemt geen --user: de configuratie van de computer is voor iedereen leesbaar "
                                     "en krijgt altijd het leesaccount ") +
                         ReaderAccount + ".");
    bool reset = line.has("reset-password");
    // The configuration's account set anew, not only filled in where empty.
    bool replace = false;
    auto fresh = [&] {
        // No stored account yet: ours, with a new password. An account of
        // that name from before has a password nobody has stored, so it gets
        // this one.
        c.host = serverHost;
        c.user = chosen;
        c.password = generatePassword();
        if (c.name.empty())
            c.name = line.get("name").value_or(admin.host.empty() ? DefaultConfigurationName : SharedConfigurationName);
        c.caFile = caFile;
        c.tlsRequired = line.has("require-tls");
        c.port = serverPort;
        reset = true;
    };
    if (c.user.empty()) {
        c = StoredConnection{};
        fresh();
    } else if (machine && c.user != ReaderAccount) {
        throw SetupError("De configuratie van de computer (" + path.string() + ", configuratie " + n + ") noemt account '" +
                         c.user +
                         "'. Iedere gebruiker kan dat bestand lezen, ook het wachtwoord, dus er hoort alleen het "
                         "leesaccount " +
                         ReaderAccount +
                         " in, dat de setup hier alleen leesrechten geeft. Maak de "
                         "gebruikersnaam van die configuratie leeg (of zet er " +
                         ReaderAccount +
                         " in) en voer dit "
                         "opnieuw uit; een account met meer rechten hoort in de eigen configuratie van een gebruiker "
                         "(kwisvinder-setup beheerder --owner GEBRUIKER).");
    } else if (!machine && c.user == ReaderAccount) {
        // A copy of the computer's configuration (Opties makes one): the
        // reader stays what it is, this configuration gets an account of its own.
        out << "Configuratie " << n << " in " << path.string() << " heeft het leesaccount van de computer; die krijgt nu "
            << "account " << chosen << ".\n";
        fresh();
        replace = true;
    } else if (!machine && !callersOwnFile(path, owner) && c.user != chosen) {
        throw SetupError("Configuratie " + n + " in " + path.string() + " noemt account '" + c.user +
                         "'. Dat bestand is van een gebruiker, en de setup neemt er geen accountnaam uit over: het zou dat "
                         "account rechten kunnen geven of er een wachtwoord op zetten. Geef het account met --user als het "
                         "dat moet zijn, of maak de gebruikersnaam van de configuratie leeg, en voer dit opnieuw uit.");
    } else {
        out << "Configuratie " << n << " in " << path.string() << " bestaat al (gebruiker " << c.user
            << "); die wordt gebruikt.\n";
        if (admin.host.empty() && !isLocalHost(c.host))
            out << "Let op: die configuratie wijst naar server '" << c.host
                << "', niet naar deze machine; de lokale database wordt toch ingericht.\n";
        else if (!admin.host.empty() && c.host != admin.host)
            out << "Let op: die configuratie wijst naar server '" << c.host << "'; ingericht wordt '" << admin.host << "'.\n";
        if (reset && (machine || !callersOwnFile(path, owner))) {
            // Never a password from a file someone else may have written.
            c.password = generatePassword();
            replace = true;
        }
    }

    const SetupLock lock(admin, out);
    setUpDatabase(admin, c.user, c.password, reset, out, machine ? Rights::ReadOnly : Rights::Full, accountHost);
    reportImport(out, words, importWords(admin, words, batch, owner));
    importDictionaries(admin, line.get("dir").value_or(DictionaryDir), false, out);
    importClueData(admin, ClueDataPlaces::from(line), false, out);
    setUpWordSearch(admin, line.get("lexicon").value_or(""), false, false, out);
    const bool changed =
        machine ? writeMachineConfiguration(path, n, c, replace) : writeConfiguration(path, n, c, owner, replace);
    if (machine && line.has("require-tls-everywhere"))
        writeComputerTlsRule(path, caFile);
    out << (changed ? "Configuratie geschreven in " : "Configuratie ongewijzigd in ") << path.string()
        << (machine ? " (leesbaar voor iedereen; het account mag alleen lezen).\n" : ".\n");

    if (admin.host.empty() ? isLocalHost(c.host) : c.host == admin.host) {
        // Log in the way the program will, so a mismatch shows up now.
        Connection check;
        logInAs(check, admin, c.user, c.password);
        const std::string count = scalar(check, countWords());
        out << "Controle: aanmelden als " << c.user << " lukt; de woordentabel telt " << grouped(std::stoull(count))
            << " woorden.\n";
    }
    if (machine && path != machineHivePath())
        // Made for other computers, the members' of a shared server.
        out << "Klaar. Zet " << path.string() << " op elke computer die deze server gebruikt als " << machineHivePath().string()
            << " (leesbaar voor iedereen, install -D -m 644), met het CA-bestand op de "
            << "plaats die de configuratie noemt.\n";
    else if (machine)
        out << "Klaar. Iedere gebruiker van deze computer kan Kwisvinder nu starten, uit het menu of met: kwisvinder\n"
               "Wie woorden wil toevoegen, krijgt een eigen account met: sudo kwisvinder-setup beheerder --owner "
               "GEBRUIKER\n";
    else
        out << "Klaar. " << startHint(path, owner) << "\n";
    return 0;
}

} // namespace kv::setup

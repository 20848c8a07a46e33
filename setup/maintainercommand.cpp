// SPDX-License-Identifier: GPL-3.0-or-later
#include <pwd.h>
#include <unistd.h>

#include "platform/machineregistry.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/configurationfile.h"
#include "setup/provision.h"
#include "setup/server.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

// Where the program looks for the owner's own hive when they start it.
std::filesystem::path ownHiveOf(const Owner& owner)
{
    if (owner.uid == ::getuid())
        return kv::hivePath();
    const passwd* pw = ::getpwuid(owner.uid);
    if (!pw || !pw->pw_dir || !*pw->pw_dir)
        throw SetupError("Gebruiker '" + owner.name + "' heeft geen thuismap; geef het registerbestand met --hive.");
    return std::filesystem::path(pw->pw_dir) / ".config" / "kwisvinder" / "registry.reg";
}

} // namespace

// A maintainer's own account (SELECT, INSERT on kv.*) in the maintainer's
// own hive: the program started as that user then adds words. A user
// without a hive of their own starts from the machine's, as the program
// showed it to them. The account is always the one the setup derives from
// the user's name and marks as theirs: the hive is the user's to write, so
// no account name is taken from it, nor a password set from it.
int runMaintainer(const CommandLine& line, std::ostream& out)
{
    const AdminOptions admin = AdminOptions::from(line);
    const auto owner = ownerFrom(line);
    if (!owner)
        throw UsageError("Voor welke gebruiker? Geef --owner, bijvoorbeeld: sudo kwisvinder-setup beheerder --owner \"$USER\"");
    const std::filesystem::path path = line.get("hive") ? hiveFrom(line) : ownHiveOf(*owner);
    const std::string account = maintainerAccount(owner->name);

    // A damaged hive, the user's or the machine's, stops everything before the server is touched.
    const std::optional<Hive> existing = loadHive(path, owner);
    const std::optional<Hive> seed = existing ? std::nullopt : HiveFile(machineHivePath()).load();
    const Hive base = existing ? *existing : seed ? *seed : Hive();
    const std::string n = targetConfiguration(base);
    StoredConnection c = readStored(base, n);
    bool reset = line.has("reset-password");
    if (!isLocalHost(c.host))
        throw SetupError("Configuratie " + n + " in " + (existing ? path : machineHivePath()).string() + " wijst naar server '" +
                         c.host +
                         "', niet naar deze computer; een beheerder krijgt hier alleen een account op de "
                         "server van deze computer. Kies in Kwisvinder onder Extra, Opties een configuratie van "
                         "deze computer en probeer het opnieuw.");
    if (existing && !c.user.empty() && c.user != ReaderAccount && c.user != account)
        throw SetupError("Configuratie " + n + " in " + path.string() + " noemt account '" + c.user + "'. Een beheerder krijgt " +
                         "alleen een eigen account, " + account +
                         ", en de setup neemt geen accountnaam over uit het bestand "
                         "van een gebruiker. Laat " +
                         owner->name +
                         " in Kwisvinder onder Extra, Opties een andere "
                         "configuratie kiezen (of de gebruikersnaam van deze leegmaken) en voer dit opnieuw uit.");
    if (c.user == account && !reset) {
        out << "Configuratie " << n << " in " << path.string() << " heeft al account " << account << ".\n";
    } else {
        // A new account, or a new password for it: never one from the file.
        if (c.user == account)
            out << "Account " << account << " krijgt een nieuw wachtwoord.\n";
        c.host = AccountHost;
        c.user = account;
        c.password = generatePassword();
        if (c.name.empty())
            c.name = DefaultConfigurationName;
        reset = true;
    }

    {
        Connection s;
        logInAsAdmin(s, admin);
        checkTableLayout(s);
        setUpAccount(s, c.user, c.password, reset, Rights::AddWords, out, AccountHost, owner->name);
    }
    const bool changed = updateHive(path, owner, [&](Hive& hive) {
        // A new file starts as the machine's, byte for byte.
        const bool seeded = hive.keys().empty() && seed;
        if (seeded)
            hive = *seed;
        return setConfiguration(hive, n, c) || seeded;
    });
    out << (changed ? "Configuratie geschreven in " : "Configuratie ongewijzigd in ") << path.string() << ".\n";

    if (admin.host.empty()) {
        Connection check;
        logInAs(check, admin, c.user, c.password);
        out << "Controle: aanmelden als " << c.user << " lukt.\n";
    }
    out << "Klaar. " << owner->name << " kan nu woorden toevoegen: start Kwisvinder als " << owner->name
        << " met 'kwisvinder bever' en kies Extra, Toevoegen in database.\n";
    return 0;
}

} // namespace kv::setup

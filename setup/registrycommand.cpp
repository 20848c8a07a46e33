// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/configurationfile.h"
#include "setup/machinehive.h"
#include "setup/provision.h"
#include "setup/setuperror.h"

namespace kv::setup {

// Builds the connection from the command line and writes it into the hive as the configuration
// chosen below. With --machine it goes through writeMachineConfiguration, otherwise through
// writeConfiguration for the owner. It then reports what was done and returns 0.
int runRegistry(const CommandLine& line, std::ostream& out)
{
    const auto owner = ownerFrom(line);
    // Without --name the configuration gets DefaultConfigurationName; TLS is required only when
    // --require-tls is present.
    const StoredConnection c{{line.required("host"), line.required("user"), line.required("password")},
                             line.get("name").value_or(DefaultConfigurationName),
                             caFileFrom(line, owner),
                             line.has("require-tls"),
                             portFrom(line)};
    checkAccountText(c.user, "De gebruikersnaam", false);
    const bool machine = line.has("machine");
    const auto path = hiveFor(line);
    const bool everywhere = line.has("require-tls-everywhere");
    // This check comes before the hive is loaded, so a wrong combination writes nothing.
    if (everywhere && !machine)
        throw UsageError("--require-tls-everywhere geldt voor de hele computer en gaat alleen samen met --machine.");

    // Which configuration is filled depends on what is there already.
    const auto existing = loadHive(path, owner);
    // With no hive yet, configuration "1" is filled; otherwise targetConfiguration picks the
    // active one, or "1" when that is not valid.
    const std::string n = existing ? targetConfiguration(*existing) : "1";
    bool changed = machine ? writeMachineConfiguration(path, n, c) : writeConfiguration(path, n, c, owner);
    // Because of |= the TLS rule is always written, and its change counts even when the
    // configuration was already complete.
    if (everywhere)
        changed |= writeComputerTlsRule(path, c.caFile);
    out << (changed ? "Configuratie geschreven in " : "Configuratie was al volledig in ") << path.string() << ".\n";
    if (everywhere)
        out << "Op deze computer is TLS nu verplicht voor elke server behalve deze computer zelf, ook in configuraties die "
               "een gebruiker in Kwisvinder onder Extra, Opties maakt"
            << (c.caFile.empty() ? std::string(" (gecontroleerd met de vertrouwde certificaten van het systeem)")
                                 : " (gecontroleerd met " + c.caFile + ")")
            << ".\n";
    if (machine)
        out << "Let op: iedere gebruiker van deze computer kan dit bestand lezen, ook het wachtwoord; geef er een "
               "account in dat alleen mag lezen.\n"
               "Iedere gebruiker zonder eigen configuratie start Kwisvinder nu met deze server.\n";
    else
        out << startHint(path, owner) << "\n";
    return 0;
}

} // namespace kv::setup

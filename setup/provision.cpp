// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/provision.h"

#include <fstream>

#include <QByteArray>
#include <QCryptographicHash>

#include "db/schema.h"
#include "db/statements.h"
#include "setup/commandline.h"
#include "setup/commonness.h"
#include "setup/readerguard.h"
#include "setup/setupbase.h"
#include "setup/setuperror.h"

namespace kv::setup {

bool isLocalHost(const std::string& host)
{
    return host.empty() || host == "localhost" || host == "127.0.0.1" || host == "::1";
}

std::string nativePasswordHash(const std::string& password)
{
    if (password.empty())
        return std::string();
    // The second SHA-1 digest is 20 bytes, so the result is '*' and 40 hex digits, 41 characters
    // in all.
    const QByteArray once = QCryptographicHash::hash(QByteArray::fromStdString(password), QCryptographicHash::Sha1);
    const QByteArray twice = QCryptographicHash::hash(once, QCryptographicHash::Sha1);
    return "*" + twice.toHex().toUpper().toStdString();
}

std::string generatePassword()
{
    // 26 upper-case letters, 26 lower-case letters and 10 digits make 62 characters. The array's
    // terminating NUL is never picked, because every index is below 62.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random)
        throw SetupError("/dev/urandom kan niet worden gelezen; er kan geen wachtwoord worden gemaakt.");
    std::string password;
    while (password.size() < 20) {
        const int c = random.get();
        if (c == EOF)
            throw SetupError("/dev/urandom kan niet worden gelezen; er kan geen wachtwoord worden gemaakt.");
        // 248 = 4 * 62: dropping the rest keeps every character equally likely.
        if (c < 248)
            password += alphabet[c % 62];
    }
    return password;
}

void checkAccountText(const std::string& text, const char* what, bool mayBeEmpty)
{
    if (!mayBeEmpty && text.empty())
        throw UsageError(std::string(what) + " mag niet leeg zijn.");
    // The limit counts bytes, so a name in multi-byte UTF-8 reaches it in fewer than 80
    // characters.
    if (text.size() > 80)
        throw UsageError(std::string(what) + " is te lang (meer dan 80 tekens).");
    if (text.find('\0') != std::string::npos)
        throw UsageError(std::string(what) + " bevat een NUL-teken.");
}

void checkTableLayout(Connection& connection)
{
    const auto columns = rows(connection, wordTableColumns());
    // No columns means the table is missing. Only the count and the first column's name are
    // compared; the other columns' names are not checked.
    if (columns.empty())
        throw SetupError("Tabel kv.kvls bestaat niet; voer eerst 'kwisvinder-setup database' uit.");
    if (columns.size() != 7 || columns[0].empty() || columns[0][0] != "woord")
        throw SetupError("Tabel kv.kvls bestaat al maar heeft een andere opbouw (verwacht: 7 kolommen, 'woord' "
                         "eerst). Ik laat hem ongemoeid.");
}

std::string accountHostFrom(const CommandLine& line, const std::string& fallback)
{
    // The fallback applies only when the option is absent. A given but empty --account-host is
    // refused.
    const std::string host = line.get("account-host").value_or(fallback);
    checkAccountText(host, "De host van het account (--account-host)", false);
    return host;
}

void setUpAccount(Connection& s, const std::string& user, const std::string& password, bool resetPassword, Rights rights,
                  std::ostream& out, const std::string& accountHost, const std::string& owner)
{
    checkAccountText(user, "De gebruikersnaam", false);
    checkAccountText(password, "Het wachtwoord", true);
    // The reader's name is refused before anything on the server changes.
    if (user == ReaderAccount && rights != Rights::ReadOnly)
        throw SetupError(std::string("Account ") + ReaderAccount +
                         " is het leesaccount van de computer: zijn wachtwoord staat in een bestand dat iedere gebruiker "
                         "kan lezen, dus het mag nooit meer dan lezen. Geef het programma een ander account (--user).");
    // The setup database is ensured before the account is looked up or marked.
    ensureSetupDatabase(s);
    const bool exists = scalar(s, countAccounts(user, accountHost)) != "0";
    // An existing maintainer account is checked before its password or rights are touched. A new
    // one is simply made and marked.
    if (rights == Rights::AddWords && exists)
        checkMaintainerAccount(s, user, accountHost, owner);
    const std::string hash = nativePasswordHash(password);
    if (!exists) {
        execute(s, createAccount(user, accountHost, hash));
        out << "Gebruiker " << user << "@" << accountHost << " aangemaakt.\n";
    } else if (resetPassword) {
        execute(s, setAccountPassword(user, accountHost, hash));
        out << "Gebruiker " << user << "@" << accountHost << " bestond al; wachtwoord opnieuw ingesteld.\n";
    } else {
        out << "Gebruiker " << user << "@" << accountHost << " bestond al; wachtwoord ongewijzigd.\n";
    }
    // The reader returns here: it gets only what setReaderRights gives it, never the grant below.
    if (rights == Rights::ReadOnly) {
        setReaderRights(s, user, accountHost, out);
        markAccount(s, user, accountHost, {AccountKind::Reader, {}});
        return;
    }
    // Full gets four rights on kv and AddWords gets two. The grant does not remove rights the
    // account already has.
    execute(s,
            grantOnWordDatabase(rights == Rights::Full ? "SELECT, INSERT, UPDATE, DELETE" : "SELECT, INSERT", user, accountHost));
    markAccount(s, user, accountHost,
                rights == Rights::AddWords ? AccountMark{AccountKind::Maintainer, owner} : AccountMark{AccountKind::Program, {}});
}

std::string maintainerAccount(const std::string& owner)
{
    // An owner "beheer" gives "kwisvinder_beheer".
    return "kwisvinder_" + owner;
}

void checkMaintainerAccount(Connection& s, const std::string& user, const std::string& accountHost, const std::string& owner)
{
    const std::string account = accountName(user, accountHost);
    // A marked account passes only as a Maintainer of this very owner. A program's or another
    // owner's account throws, however few rights it has.
    if (const auto mark = accountMark(s, user, accountHost)) {
        if (mark->kind == AccountKind::Maintainer && mark->owner == owner)
            return;
        throw SetupError("Account " + account + " bestaat al, maar de setup maakte het niet voor " + owner +
                         ". Ik laat het ongemoeid. Verwijder het als het niet meer nodig is (DROP USER " + account +
                         ") en voer dit opnieuw uit.");
    }
    // An account of this name from before the setup kept marks is taken on
    // when it has no more than an earlier setup gave a maintainer.
    std::string more;
    // The rights rows must match these texts exactly. An unmarked account with no rows at all
    // passes.
    for (const auto& row : rows(s, accountRights(user, accountHost)))
        if (!row.empty() && row[0] != "SELECT ON kv.*" && row[0] != "INSERT ON kv.*")
            more += (more.empty() ? "" : ", ") + row[0];
    if (!more.empty())
        throw SetupError("Account " + account + " bestaat al en heeft rechten die de setup een beheerder niet geeft (" + more +
                         "): het is niet door de setup voor " + owner +
                         " gemaakt. Ik laat het ongemoeid. Verwijder het als het niet meer nodig is (DROP USER " + account +
                         ") en voer dit opnieuw uit.");
}

void setUpDatabase(const AdminOptions& admin, const std::string& user, const std::string& password, bool resetPassword,
                   std::ostream& out, Rights rights, const std::string& accountHost)
{
    checkAccountText(user, "De gebruikersnaam", false);
    checkAccountText(password, "Het wachtwoord", true);
    Connection s;
    // Both texts are checked before logging in, so bad input fails without touching the server.
    logInAsAdmin(s, admin);

    execute(s, createWordDatabase());
    setUpAccount(s, user, password, resetPassword, rights, out, accountHost);
    if (rights == Rights::ReadOnly) {
        installReaderGuard(s, user, out);
        // The scheduler setting is made to survive a restart only when a reader account was set
        // up.
        keepEventSchedulerOn(admin, out);
    }

    // The table is created only when missing. An existing one is checked, never altered here.
    if (scalar(s, wordTableExists()) == "0") {
        execute(s, useWordDatabase());
        execute(s, createWordTable());
        out << "Database kv en tabel kvls aangemaakt.\n";
    } else {
        checkTableLayout(s);
        out << "Database kv en tabel kvls waren er al.\n";
        // A table without a primary key is reported, but left as it is.
        if (rows(s, wordKeyColumns("PRIMARY")).empty())
            out << "Tabel kvls is van een eerdere setup: 'kwisvinder-setup omzetten' geeft hem de opbouw van deze versie "
                   "(nodig voor een cluster, en een woord kan er dan maar één keer in).\n";
    }
    // From the first word on, whoever writes it, it is queued for the search table.
    execute(s, useWordDatabase());
    ConnectionSession session(s);
    // The search queue is set up last, once the table exists and kv is selected.
    ensureSearchQueue(session);
}

} // namespace kv::setup

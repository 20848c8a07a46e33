// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/provision.h"

#include <fstream>

#include <QByteArray>
#include <QCryptographicHash>

#include "db/schema.h"
#include "db/statements.h"
#include "setup/commandline.h"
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
    const QByteArray once = QCryptographicHash::hash(QByteArray::fromStdString(password), QCryptographicHash::Sha1);
    const QByteArray twice = QCryptographicHash::hash(once, QCryptographicHash::Sha1);
    return "*" + twice.toHex().toUpper().toStdString();
}

std::string generatePassword()
{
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
    if (text.size() > 80)
        throw UsageError(std::string(what) + " is te lang (meer dan 80 tekens).");
    if (text.find('\0') != std::string::npos)
        throw UsageError(std::string(what) + " bevat een NUL-teken.");
}

void checkTableLayout(Connection& connection)
{
    const auto columns = rows(connection, wordTableColumns());
    if (columns.empty())
        throw SetupError("Tabel kv.kvls bestaat niet; voer eerst 'kwisvinder-setup database' uit.");
    if (columns.size() != 7 || columns[0].empty() || columns[0][0] != "woord")
        throw SetupError("Tabel kv.kvls bestaat al maar heeft een andere opbouw (verwacht: 7 kolommen, 'woord' "
                         "eerst). Ik laat hem ongemoeid.");
}

std::string accountHostFrom(const CommandLine& line, const std::string& fallback)
{
    const std::string host = line.get("account-host").value_or(fallback);
    checkAccountText(host, "De host van het account (--account-host)", false);
    return host;
}

void setUpAccount(Connection& s, const std::string& user, const std::string& password, bool resetPassword, Rights rights,
                  std::ostream& out, const std::string& accountHost)
{
    checkAccountText(user, "De gebruikersnaam", false);
    checkAccountText(password, "Het wachtwoord", true);
    // The account's own statements: only the setup makes accounts.
    const Statement account = Statement().value(user).sql("@").value(accountHost);
    const bool exists =
        scalar(s, Statement("SELECT COUNT(*) FROM mysql.user WHERE User=").value(user).sql(" AND Host=").value(accountHost)) !=
        "0";
    // The hash, not the password: the general and slow logs write the
    // statement as it arrives.
    const Statement identified = Statement(" IDENTIFIED BY PASSWORD ").value(nativePasswordHash(password));
    if (!exists) {
        execute(s, Statement("CREATE USER ").append(account).append(identified));
        out << "Gebruiker " << user << "@" << accountHost << " aangemaakt.\n";
    } else if (resetPassword) {
        execute(s, Statement("ALTER USER ").append(account).append(identified));
        out << "Gebruiker " << user << "@" << accountHost << " bestond al; wachtwoord opnieuw ingesteld.\n";
    } else {
        out << "Gebruiker " << user << "@" << accountHost << " bestond al; wachtwoord ongewijzigd.\n";
    }
    const char* granted = rights == Rights::Full ? "SELECT, INSERT, UPDATE, DELETE"
        : rights == Rights::AddWords             ? "SELECT, INSERT"
                                                 : "SELECT";
    execute(s, Statement(std::string("GRANT ") + granted + " ON " + DatabaseName + ".* TO ").append(account));
}

void setUpDatabase(const AdminOptions& admin, const std::string& user, const std::string& password, bool resetPassword,
                   std::ostream& out, Rights rights, const std::string& accountHost)
{
    checkAccountText(user, "De gebruikersnaam", false);
    checkAccountText(password, "Het wachtwoord", true);
    Connection s;
    logInAsAdmin(s, admin);

    execute(s, createWordDatabase());
    setUpAccount(s, user, password, resetPassword, rights, out, accountHost);

    if (scalar(s, wordTableExists()) == "0") {
        execute(s, useWordDatabase());
        execute(s, createWordTable());
        out << "Database kv en tabel kvls aangemaakt.\n";
    } else {
        checkTableLayout(s);
        out << "Database kv en tabel kvls waren er al.\n";
        if (rows(s, wordKeyColumns("PRIMARY")).empty())
            out << "Tabel kvls is van een eerdere setup: 'kwisvinder-setup omzetten' geeft hem de opbouw van deze versie "
                   "(nodig voor een cluster, en een woord kan er dan maar één keer in).\n";
    }
}

} // namespace kv::setup

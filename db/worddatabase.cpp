// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/worddatabase.h"

#include <malloc.h>
#include <stdexcept>
#include <thread>

#include <errmsg.h>
#include <mysqld_error.h>

#include "db/statements.h"
#include "platform/registry.h"
#include "platform/textencoding.h"

namespace kv {

namespace {

const char* const ClusterNodeNotReady =
    "Deze server hoort bij een cluster en neemt nu geen opdrachten aan: hij heeft geen verbinding met de meerderheid "
    "van de andere, of is nog niet bijgewerkt. Kies in Opties een andere server, of probeer het straks opnieuw.";

// The server's reason in words for the user where one of ours says more;
// the server's own text follows in brackets.
std::string explainStatementError(unsigned errorNumber, const std::string& text)
{
    switch (errorNumber) {
    case ER_DUP_ENTRY: return "Dat woord staat al in de woordentabel (" + text + ").";
    case ER_LOCK_DEADLOCK:
        return "Een ander veranderde de woordentabel op hetzelfde moment; probeer het nog eens (" + text + ").";
    case ER_UNKNOWN_COM_ERROR: return std::string(ClusterNodeNotReady) + " (" + text + ")";
    default: return text;
    }
}

// Why a connection attempt failed, where the user can do something about it;
// empty for the ordinary causes (no server, wrong password).
std::string explainRefusal(unsigned errorNumber, const std::string& errorText, const std::string& tlsFailure = {})
{
    if (!tlsFailure.empty())
        return tlsFailure;
    switch (errorNumber) {
    case Connection::TlsMissing: return TlsMissingText;
    case CR_SSL_CONNECTION_ERROR:
        return "De versleutelde verbinding (TLS) met de server kwam niet tot stand (" + errorText + ").";
    case CR_PLUGIN_NOT_ALLOWED:
    case CR_AUTH_PLUGIN_CANNOT_LOAD:
        return "De server vroeg om een aanmeldmethode die het wachtwoord onbeschermd kan versturen; "
               "Kwisvinder weigert die.";
    case CR_NET_PACKET_TOO_LARGE: return "De server stuurde meer dan Kwisvinder aanneemt.";
    case ER_UNKNOWN_COM_ERROR: return ClusterNodeNotReady;
    case Connection::DeadlineExceeded: return errorText;
    default: return {};
    }
}

// Results of this many rows leave enough freed memory behind to hand back.
constexpr unsigned long long LargeResult = 10000;

// The configuration's port and TLS values, with the computer's rule, into
// params, whose host is set. Says why when the port is no port.
std::optional<std::string> applyServerSettings(ConnectParams& params, const ServerSettings& configured)
{
    const ServerSettings server = withComputerRule(params.host, configured, readComputerRule());
    params.tlsCa = server.caFile;
    params.tlsRequired = server.tlsRequired;
    const std::optional<unsigned> port = portNumber(server.port);
    if (!port)
        return "De poort '" + server.port + "' van deze configuratie is geen poortnummer (1 tot 65535); verbeter die in " +
            "het registerbestand.";
    if (*port != 0) {
        // "localhost" would mean the local socket, which has no port.
        params.port = *port;
        params.tcp = true;
    }
    return std::nullopt;
}

} // namespace

WordDatabase::OpenResult WordDatabase::OpenDatabase()
{
    if (settings_.host.empty()) {
        LoadActiveConfiguration();
    } else if (!serverFrom_.empty()) {
        settings_.server = readServerSettings(serverFrom_);
        serverFrom_.clear();
    }
    settings_.databaseName = "kv";
    openFailure_.clear();
    // Connecting and selecting the database together, not each.
    const Connection::Operation operation(connection_, params_.deadline);

    ConnectParams params = params_;
    params.host = settings_.host;
    params.user = settings_.user;
    params.password = settings_.password;
    params.database.clear();
    if (const auto wrong = applyServerSettings(params, settings_.server)) {
        openFailure_ = *wrong;
        notSetUp_ = false;
        return OpenResult::ServerNotFound;
    }
    bool connectedNow = connection_.connect(params);
    if (!connectedNow) {
        if (const auto legacy = passwordToRetry(connection_.errorNumber(), params.password)) {
            params.password = *legacy;
            connectedNow = connection_.connect(params);
        }
    }
    if (!connectedNow) {
        openFailure_ = explainRefusal(connection_.errorNumber(), connection_.errorText(), connection_.tlsFailure());
        notSetUp_ = !registryFound();
        return OpenResult::ServerNotFound;
    }
    if (!connection_.selectDatabase(settings_.databaseName)) {
        openFailure_ = explainRefusal(connection_.errorNumber(), connection_.errorText(), connection_.tlsFailure());
        notSetUp_ = !registryFound();
        // Start the next attempt from scratch rather than on a half-open connection.
        connection_.close();
        return OpenResult::DatabaseNotOpened;
    }
    connected_ = true;
    return OpenResult::Connected;
}

std::string WordDatabase::openFailureMessage(unsigned errorNumber, const std::string& errorText)
{
    // The database missing, or not ours to use, after the server let us in.
    const bool database = errorNumber == ER_BAD_DB_ERROR || errorNumber == ER_DBACCESS_DENIED_ERROR;
    return failureMessage(database ? OpenResult::DatabaseNotOpened : OpenResult::ServerNotFound, !registryFound(),
                          explainRefusal(errorNumber, errorText));
}

std::optional<std::string> WordDatabase::passwordToRetry(unsigned errorNumber, const std::string& password)
{
    // The original program sent its text as Windows-1252 bytes, and an
    // account made then has such a password. The hive reads those bytes
    // as text now, so the password goes out as UTF-8 first and in its old
    // bytes only when the server turns that down.
    if (errorNumber != ER_ACCESS_DENIED_ERROR)
        return std::nullopt;
    const auto legacy = cp1252FromText(password);
    return legacy && *legacy != password ? legacy : std::nullopt;
}

ConnectParams WordDatabase::paramsForOwnConnection() const
{
    ConnectParams params = params_;
    Login login = settings_;
    // The port and TLS values go with the login they came with.
    ServerSettings server = settings_.server;
    if (login.host.empty())
        ReadConfiguration(readActiveConfiguration(), login.host, login.user, login.password, &server);
    else if (!serverFrom_.empty())
        server = readServerSettings(serverFrom_);
    static_cast<Login&>(params) = login;
    if (const auto wrong = applyServerSettings(params, server))
        throw std::runtime_error(*wrong);
    params.database = "kv";
    return params;
}

void WordDatabase::LoadActiveConfiguration()
{
    const std::string n = readActiveConfiguration();
    ReadConfiguration(n, settings_.host, settings_.user, settings_.password, &settings_.server);
    serverFrom_.clear();
    connected_ = false;
}

void WordDatabase::setLogin(const Login& login, const std::string& configuration)
{
    static_cast<Login&>(settings_) = login;
    // Never the port and TLS values of the configuration the user left.
    settings_.server = {};
    serverFrom_ = configuration;
}

std::string WordDatabase::openFailureMessage(OpenResult result, SetUpNote note)
{
    const bool setUpNote = result != OpenResult::Connected && notSetUp_ && (note == SetUpNote::Always || !setUpNoteGiven_);
    setUpNoteGiven_ = setUpNoteGiven_ || (setUpNote && note == SetUpNote::Once);
    return failureMessage(result, setUpNote, openFailure_);
}

std::string WordDatabase::failureMessage(OpenResult result, bool setUpNote, const std::string& why)
{
    std::string message;
    switch (result) {
    case OpenResult::Connected: return {};
    case OpenResult::ServerNotFound: message = "Kan de mySQL server niet vinden!"; break;
    case OpenResult::DatabaseNotOpened: message = "Kan database \"KV\" niet openen!"; break;
    }
    if (setUpNote) {
        message += "\n" + notSetUpNote();
    }
    if (!why.empty())
        message += "\n" + why;
    return message;
}

void WordList::clear()
{
    text_.clear();
    ends_.clear();
}

void WordList::reserve(std::size_t words, std::size_t bytes)
{
    ends_.reserve(words);
    text_.reserve(bytes);
}

void WordList::append(std::string_view word)
{
    const std::size_t begin = text_.size();
    text_.append(word);
    upperAsciiInPlace(std::span<char>(text_).subspan(begin));
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

Outcome WordDatabase::run(const Statement& statement, Result* result)
{
    return settle(connection_.run(statement, result));
}

Outcome WordDatabase::run(const Statement& statement, Rows& rows)
{
    return settle(connection_.run(statement, rows));
}

Outcome WordDatabase::settle(Outcome outcome)
{
    if (outcome.lost())
        connected_ = false;
    outcome.errorText = explainStatementError(outcome.errorNumber, outcome.errorText);
    return outcome;
}

Outcome readWordList(Result& rows, WordList& words)
{
    words = WordList();
    const auto count = static_cast<std::size_t>(rows.rowCount());
    // Most words are plain letters, one byte each, at most ten of them.
    words.reserve(count, count * 10);
    while (rows.next()) {
        // A NULL word is listed as an empty line, as the table allows it.
        const std::string_view word = rows.column(0).value_or(std::string_view());
        if (word.size() > WordDatabase::MaxWordBytes) {
            words = WordList();
            return outcomeOf(WordTooLong,
                             "De server stuurde een woord van meer dan " + std::to_string(WordDatabase::MaxWordBytes) +
                                 " bytes; zo lang is geen woord.");
        }
        words.append(word);
    }
    return {};
}

Outcome WordDatabase::search(std::string_view pattern, WordList& words)
{
    words = WordList();
    Outcome outcome;
    unsigned long long rows = 0;
    {
        Result result;
        // A rejected statement must not pass for one that found nothing.
        outcome = run(searchStatement(pattern), &result);
        if (!outcome.ok())
            return outcome;
        rows = result.rowCount();
        outcome = readWordList(result, words);
    }
    // The client library's copy of a large result is gone now, and the list
    // shown before it was freed by the caller: hand the freed pages back, or
    // every whole-table search leaves the process larger than the last.
    if (rows >= LargeResult) {
#ifdef _WIN32
        _heapmin();
#else
        malloc_trim(0);
#endif
    }
    return outcome;
}

Outcome WordDatabase::addWord(std::string_view word, std::string_view length)
{
    const unsigned long thread = connection_.threadId();
    // The INSERT and, should its answer be lost, finding out what became of
    // it: one deadline for the whole add.
    const Connection::Operation operation(connection_, params_.deadline);
    Outcome outcome = run(insertStatement(word, length));
    // A cluster refuses the one of two statements that met on two servers at
    // the same moment, undone as a whole; as its message asks, it goes once
    // more (and meets the other's word, if that was the same).
    if (outcome.errorNumber == ER_LOCK_DEADLOCK)
        outcome = run(insertStatement(word, length));
    if (outcome.ok()) {
        // The word is in kvls whatever becomes of this: a failure leaves it
        // out of the other table only, and is not the add's to report.
        if (alsoOnAdd_)
            run(alsoOnAdd_(word));
        return outcome;
    }
    if (!outcome.uncertain)
        return outcome;

    // The INSERT went out and the answer did not come back: it may be stored.
    switch (settleInsert(word, thread)) {
    case Found::Yes: return {};
    case Found::No: outcome.uncertain = false; break;
    case Found::Unknown: break;
    }
    return outcome;
}

// Ends the lost connection on the server, so its INSERT cannot still come
// through later, then looks whether the word made it.
WordDatabase::Found WordDatabase::settleInsert(std::string_view word, unsigned long lostThread)
{
    if (OpenDatabase() != OpenResult::Connected)
        return Found::Unknown;

    if (lostThread != 0) {
        // Fails with "Unknown thread id" when the server has already ended it.
        run(killConnection(lostThread));
        for (int looks = 1;; ++looks) {
            Rows rows;
            if (!run(connectionStillThere(lostThread), rows).ok() || rows.empty() || rows.front().empty())
                return Found::Unknown;
            if (rows.front().front().value_or("") == "0")
                break;
            // Each look ends by the add's deadline, and so does this wait; a
            // bound of its own for a connection without one.
            if (looks == 1000)
                return Found::Unknown;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    Rows rows;
    if (!run(countStoredWord(word), rows).ok() || rows.empty() || rows.front().empty())
        return Found::Unknown;
    return rows.front().front().value_or("0") != "0" ? Found::Yes : Found::No;
}

} // namespace kv

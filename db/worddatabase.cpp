// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/worddatabase.h"

#include <malloc.h>
#include <thread>

#include <errmsg.h>
#include <mysqld_error.h>

#include "db/statements.h"
#include "db/wordsearch.h"
#include "platform/hive.h"

namespace kv {

namespace {

// Errors after which the connection is of no further use: the next statement
// must start with a fresh connection instead of failing the same way again.
bool connectionLost(unsigned errorNumber)
{
    switch (errorNumber) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_NET_PACKET_TOO_LARGE:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
    case Connection::DeadlineExceeded: return true;
    default: return false;
    }
}

// Errors that leave open whether a statement already sent was carried out.
// (CR_SERVER_GONE_ERROR is not one: the library reports it when the
// statement could not be written, so the server never had all of it.)
bool outcomeUnknown(unsigned errorNumber)
{
    switch (errorNumber) {
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
    case Connection::DeadlineExceeded: return true;
    default: return false;
    }
}

// Why a connection attempt failed, where the user can do something about it;
// empty for the ordinary causes (no server, wrong password).
std::string explainRefusal(const Connection& connection)
{
    switch (connection.errorNumber()) {
    case CR_PLUGIN_NOT_ALLOWED:
    case CR_AUTH_PLUGIN_CANNOT_LOAD:
        return "De server vroeg om een aanmeldmethode die het wachtwoord onbeschermd kan versturen; "
               "Kwisvinder weigert die.";
    case CR_NET_PACKET_TOO_LARGE: return "De server stuurde meer dan Kwisvinder aanneemt.";
    case Connection::DeadlineExceeded: return connection.errorText();
    default: return {};
    }
}

// Results of this many rows leave enough freed memory behind to hand back.
constexpr unsigned long long LargeResult = 10000;

} // namespace

WordDatabase::OpenResult WordDatabase::OpenDatabase()
{
    if (settings_.host.empty())
        LoadActiveConfiguration();
    settings_.databaseName = "kv";
    openFailure_.clear();
    // Connecting and selecting the database together, not each.
    const Connection::Operation operation(connection_, params_.deadline);

    ConnectParams params = params_;
    params.host = settings_.host;
    params.user = settings_.user;
    params.password = settings_.password;
    params.database.clear();
    bool connectedNow = connection_.connect(params);
    if (!connectedNow && connection_.errorNumber() == ER_ACCESS_DENIED_ERROR) {
        // The original program sent its text as Windows-1252 bytes, and an
        // account made then has such a password. The hive reads those bytes
        // as text now, so the password goes out as UTF-8 first and in its old
        // bytes only when the server turns that down.
        if (const auto legacy = cp1252FromText(params.password); legacy && *legacy != params.password) {
            params.password = *legacy;
            connectedNow = connection_.connect(params);
        }
    }
    if (!connectedNow) {
        openFailure_ = explainRefusal(connection_);
        return OpenResult::ServerNotFound;
    }
    if (!connection_.selectDatabase(settings_.databaseName)) {
        openFailure_ = explainRefusal(connection_);
        // Start the next attempt from scratch rather than on a half-open connection.
        connection_.close();
        return OpenResult::DatabaseNotOpened;
    }
    connected_ = true;
    return OpenResult::Connected;
}

void WordDatabase::LoadActiveConfiguration()
{
    const std::string n = readActiveConfiguration();
    ReadConfiguration(n, settings_.host, settings_.user, settings_.password);
    connected_ = false;
}

void WordDatabase::setSettings(const std::string& host, const std::string& user, const std::string& password)
{
    settings_.host = host;
    settings_.user = user;
    settings_.password = password;
}

std::string WordDatabase::openFailureMessage(OpenResult result) const
{
    std::string message;
    switch (result) {
    case OpenResult::Connected: return {};
    case OpenResult::ServerNotFound: message = "Kan de mySQL server niet vinden!"; break;
    case OpenResult::DatabaseNotOpened: message = "Kan database \"KV\" niet openen!"; break;
    }
    if (!openFailure_.empty())
        message += "\n" + openFailure_;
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

StatementOutcome WordDatabase::failure()
{
    StatementOutcome outcome;
    outcome.ok = false;
    outcome.errorNumber = connection_.errorNumber();
    outcome.errorText = connection_.errorText();
    if (connectionLost(outcome.errorNumber)) {
        connected_ = false;
        connection_.close();
    }
    return outcome;
}

StatementOutcome WordDatabase::search(std::string_view pattern, WordList& words)
{
    words = WordList();
    const std::string statement = searchStatement(connection_.escape(likeLiteral(pattern)));
    StatementOutcome outcome;
    unsigned long long rows = 0;
    {
        Result result;
        // A rejected statement must not pass for one that found nothing.
        if (!connection_.query(statement, &result))
            return failure();
        rows = result.rowCount();
        // Most words are plain letters, one byte each, at most ten of them.
        words.reserve(static_cast<std::size_t>(rows), static_cast<std::size_t>(rows) * 10);
        while (result.next()) {
            // A NULL word is listed as an empty line, as the table allows it.
            const std::string_view word = result.column(0).value_or(std::string_view());
            if (word.size() > MaxWordBytes) {
                words = WordList();
                outcome.ok = false;
                outcome.errorNumber = WordTooLong;
                outcome.errorText =
                    "De server stuurde een woord van meer dan " + std::to_string(MaxWordBytes) + " bytes; zo lang is geen woord.";
                break;
            }
            words.append(word);
        }
    }
    // The client library's copy of a large result is gone now, and the list
    // shown before it was freed by the caller: hand the freed pages back, or
    // every whole-table search leaves the process larger than the last.
    if (rows >= LargeResult)
        malloc_trim(0);
    return outcome;
}

StatementOutcome WordDatabase::addWord(std::string_view word, std::string_view length)
{
    const std::string statement = insertStatement(connection_.escape(word), connection_.escape(length));
    const unsigned long thread = connection_.threadId();
    // The INSERT and, should its answer be lost, finding out what became of
    // it: one deadline for the whole add.
    const Connection::Operation operation(connection_, params_.deadline);
    if (connection_.query(statement)) {
        addSearchForms(word);
        return {};
    }
    StatementOutcome outcome = failure();
    if (!outcomeUnknown(outcome.errorNumber))
        return outcome;

    // The INSERT went out and the answer did not come back: it may be stored.
    switch (settleInsert(word, thread)) {
    case Found::Yes: return {};
    case Found::No: break;
    case Found::Unknown: outcome.uncertain = true; break;
    }
    return outcome;
}

void WordDatabase::dropLostConnectionIfLost(unsigned errorNumber)
{
    if (connectionLost(errorNumber))
        dropLostConnection();
}

// The extended search's row for a word just stored, so it is found at once.
// The word is in kvls whatever becomes of this: a missing table (no setup
// for the extended search yet) or a failure leaves it out of that search
// only, until the next catch-up of the queue the trigger on kvls put it in
// (db/searchtable.h) or build of the table, and is not the add's to report.
void WordDatabase::addSearchForms(std::string_view word)
{
    auto escape = [this](std::string_view text) { return connection_.escape(text); };
    const QString text = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    const std::string count =
        "COALESCE((SELECT SUM(aantal) FROM gangbaarheid WHERE vorm = '" + escape(countForm(text).toStdString()) + "'), 0)";
    // Not when a catch-up has just written the word's row (db/searchtable.h).
    const std::string literal = "'" + escape(word) + "'";
    const std::string statement = std::string("INSERT INTO zoekvorm ") + SearchFormColumns + " SELECT " +
        searchFormValues(text, count, escape) + " FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM zoekvorm WHERE woord = " + literal +
        " AND BINARY woord = " + literal + ")";
    if (!connection_.query(statement) && connectionLost(connection_.errorNumber()))
        dropLostConnection();
}

// Ends the lost connection on the server, so its INSERT cannot still come
// through later, then looks whether the word made it.
WordDatabase::Found WordDatabase::settleInsert(std::string_view word, unsigned long lostThread)
{
    if (OpenDatabase() != OpenResult::Connected)
        return Found::Unknown;

    if (lostThread != 0) {
        const std::string id = std::to_string(lostThread);
        // Fails with "Unknown thread id" when the server has already ended it.
        connection_.query("KILL CONNECTION " + id);
        for (int looks = 1;; ++looks) {
            const std::optional<Rows> rows =
                connection_.queryRows("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id);
            if (!rows || rows->empty() || rows->front().empty()) {
                failure();
                return Found::Unknown;
            }
            if (rows->front().front().value_or("") == "0")
                break;
            // Each look ends by the add's deadline, and so does this wait; a
            // bound of its own for a connection without one.
            if (looks == 1000)
                return Found::Unknown;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const std::string literal = connection_.quote(word);
    const std::optional<Rows> rows =
        connection_.queryRows("SELECT COUNT(*) FROM kvls WHERE woord = " + literal + " AND BINARY woord = " + literal);
    if (!rows || rows->empty() || rows->front().empty()) {
        failure();
        return Found::Unknown;
    }
    return rows->front().front().value_or("0") != "0" ? Found::Yes : Found::No;
}

} // namespace kv

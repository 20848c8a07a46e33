// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/configuration.h"
#include "db/connection.h"

namespace kv {

// What a statement came to, for the caller to report.
struct StatementOutcome {
    bool ok = true;
    // The connection failed after the statement went out and it could not be
    // found out afterwards whether the server carried it out.
    bool uncertain = false;
    unsigned errorNumber = 0;
    std::string errorText; // the server's, the client library's or our own message
};

// The words of one search, in the server's order, upper-cased a..z, kept
// end to end in one block of text: a whole table takes a few megabytes and
// no allocation per word, and a list shows a line only when it draws it.
class WordList {
public:
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view at(std::size_t i) const
    {
        const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    void clear();
    void reserve(std::size_t words, std::size_t bytes);
    // Adds a word as found; a..z become A..Z, every other byte stays.
    void append(std::string_view word);

private:
    std::string text_;
    std::vector<std::uint32_t> ends_;
};

// The word table "kvls" in database "kv" on the configured server: the
// connection settings, the one connection (opened on first need, then kept)
// and the statements of the search and of the add-word dialog.
class WordDatabase {
public:
    enum class OpenResult { Connected, ServerNotFound, DatabaseNotOpened };

    // A word longer than this (in bytes) is no word of ours: the search that
    // receives one fails rather than list it.
    static constexpr std::size_t MaxWordBytes = 160;
    // The error number of such a search.
    static constexpr unsigned WordTooLong = 9101;

    // Loads the active configuration when no host is set, connects and
    // selects "kv". Call only while not connected.
    OpenResult OpenDatabase();
    // Reads the active configuration into the settings and clears the connected state.
    void LoadActiveConfiguration();
    bool isConnected() const { return connected_; }
    // True while a statement or connection attempt waits for the server.
    bool isBusy() const { return connection_.busy(); }

    const ConnectionSettings& settings() const { return settings_; }
    // Host, user and password for the next connection attempt (the options
    // dialog's OK); an open connection stays as it is.
    void setSettings(const std::string& host, const std::string& user, const std::string& password);

    // The message for a failed OpenDatabase: the fixed first line, then why,
    // where the cause is one the user can act on.
    std::string openFailureMessage(OpenResult result) const;

    // Sends the search statement for pattern (a LIKE pattern as built by
    // searchPattern; it is escaped here) and puts the words found into words,
    // in the server's order, upper-cased a..z. words is emptied first and
    // left empty when the search fails.
    StatementOutcome search(std::string_view pattern, WordList& words);

    // Inserts word with its length text (both escaped here). When the
    // connection fails after the INSERT went out, connects again and looks
    // whether the word is there, so the caller never offers to store it twice.
    StatementOutcome addWord(std::string_view word, std::string_view length);

    // Text escaped for a quoted literal in this connection's character set.
    std::string escape(std::string_view text) const { return connection_.escape(text); }

    // Port, socket, time-outs and limits of every connection attempt; host,
    // user, password and database always come from the settings.
    void setConnectParams(const ConnectParams& params) { params_ = params; }
    // See Connection::setWaitHook.
    void setWaitHook(std::function<void()> hook) { connection_.setWaitHook(std::move(hook)); }

private:
    // The meanings of the extended search read through this connection too.
    friend class Meanings;
    friend class WordSearch;
    friend class ClueMatcher;
    // The benchmark reads the server's own timings on this very connection.
    friend Connection& benchmarkConnection(WordDatabase& database);
    // After a failure that lost the connection: the next search opens it again.
    void dropLostConnection()
    {
        connected_ = false;
        connection_.close();
    }

    void dropLostConnectionIfLost(unsigned errorNumber);
    void addSearchForms(std::string_view word);

    enum class Found { Yes, No, Unknown };
    StatementOutcome failure();
    Found settleInsert(std::string_view word, unsigned long lostThread);

    ConnectionSettings settings_; // host, user, password, databaseName
    bool connected_ = false;
    ConnectParams params_;
    Connection connection_;
    // Why the last OpenDatabase failed, in words for the user; empty when plain.
    std::string openFailure_;
};

} // namespace kv

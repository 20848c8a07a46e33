// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/configuration.h"
#include "db/connection.h"
#include "db/outcome.h"
#include "db/statement.h"

namespace kv {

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

// The words of a search's rows (the first column; NULL as an empty word)
// into words, which is emptied first and left empty when a row holds more
// than WordDatabase::MaxWordBytes.
Outcome readWordList(Result& rows, WordList& words);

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
    static constexpr unsigned WordTooLong = kv::WordTooLong;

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
    // dialog's OK); an open connection stays as it is. The port and TLS
    // values go with them from the hive's configuration number configuration
    // (none when empty), read at that attempt; the computer's rule holds
    // for every attempt.
    void setLogin(const Login& login, const std::string& configuration = {});

    // Whether the message of a failure on a machine where Kwisvinder was
    // never set up says so: every time (a message line), or only the first
    // time (a message box, which should not nag).
    enum class SetUpNote { Once, Always };
    // The message for a failed OpenDatabase: the fixed first line, then why,
    // where the cause is one the user can act on.
    std::string openFailureMessage(OpenResult result, SetUpNote note = SetUpNote::Once);
    // The same for an attempt that failed with this error of the client
    // library or the server, on a connection of another's: a message line,
    // which says every time that the computer was never set up.
    static std::string openFailureMessage(unsigned errorNumber, const std::string& errorText);

    // Where and how a connection of another's own reaches the same word
    // table: the login of the next attempt (read from the active
    // configuration when none is set; raises RegistryError when the hive
    // cannot be read, and std::runtime_error for a port that is none), the
    // database and this database's limits.
    ConnectParams paramsForOwnConnection() const;
    // The password to try once more after a login refused with errorNumber:
    // the Windows-1252 bytes of one typed in the original program; none
    // when there is no other to try.
    static std::optional<std::string> passwordToRetry(unsigned errorNumber, const std::string& password);

    // Sends the search statement for pattern (a LIKE pattern as built by
    // searchPattern; it is escaped here) and puts the words found into words,
    // in the server's order, upper-cased a..z. words is emptied first and
    // left empty when the search fails.
    Outcome search(std::string_view pattern, WordList& words);

    // Inserts word with its length text. When the connection fails after the
    // INSERT went out, connects again and looks whether the word is there, so
    // the caller never offers to store it twice.
    Outcome addWord(std::string_view word, std::string_view length);
    // A statement that goes with every word added, such as another table's
    // row for it. Its failure is not the add's: the word is stored.
    void setAlsoOnAdd(std::function<Statement(std::string_view word)> statementFor) { alsoOnAdd_ = std::move(statementFor); }

    // The one path of every statement on this connection: sends it and says
    // what it came to. A lost connection (deadline included) leaves the
    // database not connected, so the next caller opens it again. The rows go
    // to result (when given) or, as strings, to rows.
    Outcome run(const Statement& statement, Result* result = nullptr);
    Outcome run(const Statement& statement, Rows& rows);

    // Port, socket, time-outs and limits of every connection attempt; host,
    // user, password and database always come from the settings.
    void setConnectParams(const ConnectParams& params) { params_ = params; }
    // See Connection::setWaitHook.
    void setWaitHook(std::function<void()> hook) { connection_.setWaitHook(std::move(hook)); }

private:
    // What run's callers get: the connection marked not connected when lost,
    // the server's reason in the user's words where ours say more.
    Outcome settle(Outcome outcome);

    static std::string failureMessage(OpenResult result, bool setUpNote, const std::string& why);
    enum class Found { Yes, No, Unknown };
    Found settleInsert(std::string_view word, unsigned long lostThread);

    ConnectionSettings settings_; // host, user, password, databaseName, port and TLS
    std::string serverFrom_; // the configuration whose port and TLS values the next attempt reads; empty: none
    bool connected_ = false;
    ConnectParams params_;
    Connection connection_;
    // Why the last OpenDatabase failed, in words for the user; empty when plain.
    std::string openFailure_;
    // The last OpenDatabase failed where no registry was found at all.
    bool notSetUp_ = false;
    bool setUpNoteGiven_ = false;
    std::function<Statement(std::string_view)> alsoOnAdd_;
};

} // namespace kv

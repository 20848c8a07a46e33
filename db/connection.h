// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/login.h"
#include "db/outcome.h"
#include "db/statement.h"

// The client library's records, known here only by name: nothing above db/
// needs <mysql.h>.
struct st_mysql;
struct st_mysql_res;

namespace kv {

// Where and how to connect. The defaults are the program's: a short wait for
// a host that does not answer, and a small packet limit, since no row of the
// word table comes near it.
struct ConnectParams : Login {
    std::string database; // empty: none selected while connecting
    unsigned port = 0; // 0: the client library's default (MYSQL_TCP_PORT)
    std::string socket; // empty: the client library's default (MYSQL_UNIX_PORT)
    bool tcp = false; // TCP even where the host is "localhost"

    // Over TCP the connection is encrypted whenever the server offers TLS; a
    // server that offers none, or whose TLS fails, is spoken to in clear, as
    // before TLS, unless TLS is required. Required TLS checks the server's
    // certificate (against tlsCa, else the system's trusted certificates) and
    // its name, and nothing of the login goes out before TLS is up. The local
    // socket needs none and gets none.
    std::string tlsCa; // a CA file: TLS required and checked against it
    bool tlsRequired = false; // TLS required, checked against the system's trusted certificates

    std::chrono::seconds connectTimeout{10};
    std::chrono::seconds ioTimeout{15}; // each read or write
    std::chrono::milliseconds deadline{20000}; // a whole connect or statement; 0: none
    unsigned long maxPacket = 64 * 1024; // largest packet accepted; 0: the library's
};

// A client-library record with every option of params set: the character
// set, the time-outs, the packet limit, the login methods allowed and the
// non-blocking calls; with tls, TLS asked for (and, where the parameters
// require it, the server's certificate and name checked). The caller owns it
// (mysql_close).
st_mysql* newClientRecord(const ConnectParams& params, bool tls = false);
// A TCP connection, where TLS has something to protect; over the local
// socket the client library's default host "localhost" goes.
bool overTcp(const ConnectParams& params);
// A server whose TLS fails may be spoken to in clear, as before TLS, only
// when the configuration neither names a CA file nor requires TLS.
bool clearAfterTlsFailure(const ConnectParams& params);
// What a connection says when TLS is required and the server gives none.
extern const char* const TlsMissingText;

// Ends the record's socket at once, both ways: what the server still sends
// is of no use, and closing the record must not wait for it.
void shutDownClientSocket(st_mysql* mysql);

// One row, a column each; SQL NULL is nullopt.
using Row = std::vector<std::optional<std::string>>;
using Rows = std::vector<Row>;

// The stored rows of one statement, owned: freed when this goes, on every
// path, exceptions included.
class Result {
public:
    Result() = default;
    // Takes over a result set of the client library (null: none).
    explicit Result(st_mysql_res* stored);
    Result(Result&&) noexcept = default;
    Result& operator=(Result&&) noexcept = default;
    ~Result();

    bool isNull() const { return !result_; }
    unsigned long long rowCount() const;
    unsigned columnCount() const { return columns_; }
    // Moves to the next row; false after the last.
    bool next();
    // Column i of the current row; nullopt for SQL NULL.
    std::optional<std::string_view> column(unsigned i) const;

private:
    struct Free {
        void operator()(st_mysql_res* result) const;
    };
    std::unique_ptr<st_mysql_res, Free> result_;
    char** row_ = nullptr;
    unsigned long* lengths_ = nullptr;
    unsigned columns_ = 0;
};

// The one owner of a client-library connection. Every connect starts on a
// fresh record with all its options set: the library forgets them after a
// failed attempt. Every call is bounded by the deadline of its parameters as a
// whole, not only per read, so a server that trickles its answer cannot hold
// the program longer than that.
class Connection {
public:
    // See outcome.h. A call made while another still waits on this
    // connection (from the wait hook, say, when a timer fires) is refused as
    // Busy, never interleaved.
    static constexpr unsigned DeadlineExceeded = kv::DeadlineExceeded;
    static constexpr unsigned Busy = ConnectionBusy;
    // TLS was required and the server does not offer it.
    static constexpr unsigned TlsMissing = kv::TlsMissing;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects (and selects params.database when set). False on failure;
    // errorNumber and errorText then say why.
    bool connect(const ConnectParams& params);
    // The same with the program's limits and the library's default port and socket.
    bool connect(const std::string& host, const std::string& user, const std::string& password);
    bool isOpen() const { return open_; }
    // True when the open connection is encrypted (TLS).
    bool encrypted() const;
    // Ends the connection; the next call needs a connect.
    void close();

    bool selectDatabase(const std::string& name);
    // Sends a statement and stores its whole result; false when the server
    // refused it or the connection failed. A result set, if any, goes to
    // result (when given) and is freed otherwise.
    bool query(std::string_view statement, Result* result = nullptr);
    // query, all rows as strings: for small results. nullopt on failure.
    std::optional<Rows> queryRows(std::string_view statement);

    // Sends a statement, its values escaped for this connection, and says
    // what it came to; a lost connection is closed. The result set, if any,
    // goes to result (when given), or as strings to rows.
    Outcome run(const Statement& statement, Result* result = nullptr);
    Outcome run(const Statement& statement, Rows& rows);

    // Escapes text for a quoted SQL string literal, in the connection's character set.
    std::string escape(std::string_view text) const;

    // The socket an empty ConnectParams::socket stands for: MYSQL_UNIX_PORT
    // when set, else the client library's compiled-in path. For messages.
    static std::string defaultSocket();

    unsigned errorNumber() const { return errorNumber_; }
    std::string errorText() const { return errorText_; }
    // Why the last connect failed for TLS's sake, in words for the user
    // (what to check); empty when TLS had nothing to do with it.
    std::string tlsFailure() const;
    // The server's id for this connection (for KILL), 0 when not open.
    unsigned long threadId() const;

    // Called about ten times a second while a call waits for the server,
    // e.g. to let the windows repaint.
    void setWaitHook(std::function<void()> hook) { waitHook_ = std::move(hook); }

    // Until the returned guard goes, every call ends by one deadline from now
    // (the one in params, or the last connect's): for an operation of several
    // calls. A guard made while another lives changes nothing.
    class Operation {
    public:
        Operation(Connection& connection, std::chrono::milliseconds deadline);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        Connection& connection_;
        bool outermost_;
    };

    // The limits of the last connect, for callers that word a message.
    const ConnectParams& params() const { return params_; }
    // True while a call waits for the server.
    bool busy() const { return busy_; }

private:
    struct Close {
        void operator()(st_mysql* mysql) const;
    };
    void fresh(bool tls = false);
    bool attempt(bool tls);
    bool attemptInBackground();
    // The record, made on first use.
    st_mysql* handle() const;
    template <typename Start, typename Cont> bool run(Start start, Cont cont);
    void takeError();
    void abandon();
    // Refuses a call that arrives while another waits; see Busy.
    bool refuseWhileBusy();

    mutable std::unique_ptr<st_mysql, Close> mysql_;
    ConnectParams params_;
    std::function<void()> waitHook_;
    bool open_ = false;
    bool busy_ = false;
    std::optional<std::chrono::steady_clock::time_point> operationDeadline_;
    unsigned errorNumber_ = 0;
    std::string errorText_;
};

} // namespace kv

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "db/backgroundconnect.h"
#include "db/connection.h"
#include "db/outcome.h"
#include "db/statement.h"

namespace kv {

// What a call of an AsyncConnection waits for before it can go on.
struct Wait {
    bool read = false;
    bool write = false;
    int timeoutMs = -1; // the client library's own time-out; -1: none
    bool done() const { return !read && !write && timeoutMs < 0; }
};

// A connection whose calls never wait: each starts, says what it waits for,
// and goes on when resume() is told the socket is ready. For an owner with an
// event loop, which watches socket() and keeps its own deadline. One call at
// a time: a connect, then statements. A connect over TCP runs on a thread of
// its own (BackgroundConnect): its TLS handshake would wait otherwise.
class AsyncConnection {
public:
    AsyncConnection();
    ~AsyncConnection();
    AsyncConnection(const AsyncConnection&) = delete;
    AsyncConnection& operator=(const AsyncConnection&) = delete;

    // Starts connecting (and selecting params.database when set) on a fresh record.
    Wait connect(const ConnectParams& params);
    // Starts sending a statement, its values escaped for this connection;
    // its whole result is stored before the call is done.
    Wait run(const Statement& statement);
    // Goes on with the call under way: the socket is readable or writable,
    // or the library's time-out has passed.
    Wait resume(bool readable, bool writable, bool timedOut);

    // The socket to watch while a call waits; -1 when there is none.
    int socket() const;
    bool isOpen() const { return open_; }
    bool inCall() const { return step_ != Step::None; }
    // What the last call came to, once done; a lost connection is closed.
    const Outcome& outcome() const { return outcome_; }
    // The rows of the last statement, if it had any.
    Result takeResult() { return std::move(result_); }
    // The server's id for this connection (for KILL), 0 when none.
    unsigned long threadId() const;
    // Drops the connection at once, whatever its call waits for.
    void abandon();

private:
    enum class Step { None, Connecting, Querying, Storing };
    struct Close {
        void operator()(st_mysql* mysql) const;
    };
    // What a call's status asks for; a finished step ends, or leads to the next.
    Wait follow(int status);
    Wait startConnect(bool tls);
    // A connect attempt has ended, connected or not.
    Wait connectEnded();
    void finish(unsigned errorNumber);
    void close();

    std::unique_ptr<st_mysql, Close> mysql_;
    // An attempt over TCP, on its own thread until it ends.
    std::unique_ptr<BackgroundConnect> background_;
    // What the library reads while a call is under way: kept here until it ends.
    ConnectParams params_;
    std::string sql_;
    st_mysql* connected_ = nullptr;
    int failed_ = 0;
    st_mysql_res* stored_ = nullptr;
    Step step_ = Step::None;
    bool open_ = false;
    bool tls_ = false; // this attempt asked for TLS
    Outcome outcome_;
    Result result_;
};

} // namespace kv

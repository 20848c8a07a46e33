// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/asyncconnection.h"

#include <errmsg.h>
#include <mysql.h>

namespace kv {

void AsyncConnection::Close::operator()(st_mysql* mysql) const
{
    mysql_close(mysql);
}

AsyncConnection::AsyncConnection() = default;

AsyncConnection::~AsyncConnection()
{
    abandon();
}

int AsyncConnection::socket() const
{
    if (background_)
        return background_->fd();
    if (!mysql_)
        return -1;
    const my_socket fd = mysql_get_socket(mysql_.get());
    // A Windows socket is a handle, but one that always fits an int.
    return fd == static_cast<my_socket>(MARIADB_INVALID_SOCKET) ? -1 : static_cast<int>(fd);
}

unsigned long AsyncConnection::threadId() const
{
    return mysql_ && (open_ || step_ != Step::Connecting) ? mysql_thread_id(mysql_.get()) : 0;
}

void AsyncConnection::close()
{
    open_ = false;
    step_ = Step::None;
    background_.reset();
    mysql_.reset();
}

void AsyncConnection::abandon()
{
    if (mysql_)
        shutDownClientSocket(mysql_.get());
    close();
    result_ = Result();
}

Wait AsyncConnection::connect(const ConnectParams& params)
{
    abandon();
    params_ = params;
    outcome_ = Outcome();
    // TLS as the blocking connection has it: over TCP whenever the server
    // offers it, checked against the configuration's CA file.
    return startConnect(overTcp(params_));
}

Wait AsyncConnection::startConnect(bool tls)
{
    tls_ = tls;
    step_ = Step::Connecting;
    connected_ = nullptr;
    if (overTcp(params_)) {
        // The one before goes only once this one has its own signal to watch.
        auto attempt = std::make_unique<BackgroundConnect>(newClientRecord(params_, tls), params_);
        background_ = std::move(attempt);
        mysql_.reset();
        Wait wait;
        wait.read = true;
        return wait;
    }
    mysql_.reset(newClientRecord(params_, tls));
    auto c = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    // An empty host, port or socket leaves the choice to the client
    // library's defaults (MYSQL_UNIX_PORT, MYSQL_TCP_PORT).
    return follow(mysql_real_connect_start(&connected_, mysql_.get(), c(params_.host), params_.user.c_str(),
                                           params_.password.c_str(), c(params_.database), params_.port, c(params_.socket), 0));
}

Wait AsyncConnection::run(const Statement& statement)
{
    result_ = Result();
    outcome_ = Outcome();
    if (!open_) {
        outcome_ = outcomeOf(CR_SERVER_GONE_ERROR, "De verbinding is niet open.");
        return {};
    }
    sql_ = statement.text([this](std::string_view text) {
        std::string escaped(text.size() * 2 + 1, '\0');
        escaped.resize(mysql_real_escape_string(mysql_.get(), escaped.data(), text.data(), text.size()));
        return escaped;
    });
    step_ = Step::Querying;
    return follow(mysql_real_query_start(&failed_, mysql_.get(), sql_.data(), sql_.size()));
}

Wait AsyncConnection::resume(bool readable, bool writable, bool timedOut)
{
    const int ready = (readable ? MYSQL_WAIT_READ : 0) | (writable ? MYSQL_WAIT_WRITE : 0) | (timedOut ? MYSQL_WAIT_TIMEOUT : 0);
    switch (step_) {
    case Step::None: return {};
    case Step::Connecting:
        if (background_) {
            if (!background_->finished()) {
                Wait wait;
                wait.read = true;
                return wait;
            }
            bool connected = false;
            mysql_.reset(background_->take(connected));
            background_.reset();
            connected_ = connected ? mysql_.get() : nullptr;
            return connectEnded();
        }
        return follow(mysql_real_connect_cont(&connected_, mysql_.get(), ready));
    case Step::Querying: return follow(mysql_real_query_cont(&failed_, mysql_.get(), ready));
    case Step::Storing: return follow(mysql_store_result_cont(&stored_, mysql_.get(), ready));
    }
    return {};
}

Wait AsyncConnection::connectEnded()
{
    if (!connected_ || mysql_errno(mysql_.get()) != 0) {
        const unsigned number = mysql_errno(mysql_.get());
        // A server whose TLS fails is spoken to in clear only where the
        // configuration asks for no TLS.
        if (tls_ && number == CR_SSL_CONNECTION_ERROR && clearAfterTlsFailure(params_))
            return startConnect(false);
        finish(number ? number : CR_SERVER_LOST);
        close();
        return {};
    }
    if (tls_ && !mysql_get_ssl_cipher(mysql_.get()) && !clearAfterTlsFailure(params_)) {
        step_ = Step::None;
        outcome_ = outcomeOf(Connection::TlsMissing, TlsMissingText);
        close();
        return {};
    }
    open_ = true;
    finish(0);
    return {};
}

void AsyncConnection::finish(unsigned errorNumber)
{
    step_ = Step::None;
    outcome_ = outcomeOf(errorNumber, errorNumber ? mysql_error(mysql_.get()) : "");
    if (outcome_.lost())
        close();
}

Wait AsyncConnection::follow(int status)
{
    if (status != 0) {
        Wait wait;
        wait.read = status & MYSQL_WAIT_READ;
        wait.write = status & MYSQL_WAIT_WRITE;
        if (status & MYSQL_WAIT_TIMEOUT)
            wait.timeoutMs = static_cast<int>(mysql_get_timeout_value_ms(mysql_.get()));
        // A wait for nothing would never end; the library asks again at once.
        if (wait.done())
            wait.timeoutMs = 0;
        return wait;
    }
    switch (step_) {
    case Step::None: break;
    case Step::Connecting: return connectEnded();
    case Step::Querying:
        if (failed_) {
            finish(mysql_errno(mysql_.get()));
            break;
        }
        step_ = Step::Storing;
        stored_ = nullptr;
        return follow(mysql_store_result_start(&stored_, mysql_.get()));
    case Step::Storing:
        result_ = Result(stored_);
        // No result set: a statement without rows, or one that failed while its rows came.
        finish(stored_ ? 0 : mysql_errno(mysql_.get()));
        break;
    }
    return {};
}

} // namespace kv

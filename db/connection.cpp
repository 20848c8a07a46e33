// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/connection.h"

#include "db/backgroundconnect.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <winsock2.h>
#endif
#include <errmsg.h>
#include <mysql.h>
#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kv {

namespace {

using Clock = std::chrono::steady_clock;

// Login methods that never put the password on the wire, whatever the
// connection: the server gets a scramble or a signature. "mysql_clear_password"
// and "dialog" would send it as it is typed, and the SHA-256 methods do so
// over a local socket.
constexpr const char* AllowedLoginMethods = "mysql_native_password,client_ed25519";

#ifdef _WIN32
// Winsock's poll: the same fields, but it refuses POLLPRI (no urgent data
// there), and shutdown names both ways differently.
using pollfd = WSAPOLLFD;
int poll(pollfd* fds, unsigned long count, int timeoutMs)
{
    return ::WSAPoll(fds, count, timeoutMs);
}
constexpr short UrgentEvent = 0;
constexpr int ShutBoth = SD_BOTH;
#else
using ::poll;
constexpr short UrgentEvent = POLLPRI;
constexpr int ShutBoth = SHUT_RDWR;
#endif

short pollEvents(int status)
{
    short events = 0;
    if (status & MYSQL_WAIT_READ)
        events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE)
        events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT)
        events |= UrgentEvent;
    return events;
}

int readyStatus(short revents)
{
    int status = 0;
    if (revents & (POLLIN | POLLHUP | POLLERR))
        status |= MYSQL_WAIT_READ;
    if (revents & (POLLOUT | POLLHUP | POLLERR))
        status |= MYSQL_WAIT_WRITE;
    if (revents & POLLPRI)
        status |= MYSQL_WAIT_EXCEPT;
    return status;
}

} // namespace

const char* const TlsMissingText = "De server biedt geen versleutelde verbinding (TLS) aan, en die is hier vereist.";

void Result::Free::operator()(st_mysql_res* result) const
{
    mysql_free_result(result);
}

Result::Result(st_mysql_res* stored)
    : result_(stored)
    , columns_(stored ? mysql_num_fields(stored) : 0)
{ }

Result::~Result() = default;

unsigned long long Result::rowCount() const
{
    return result_ ? mysql_num_rows(result_.get()) : 0;
}

bool Result::next()
{
    if (!result_)
        return false;
    row_ = mysql_fetch_row(result_.get());
    lengths_ = row_ ? mysql_fetch_lengths(result_.get()) : nullptr;
    return row_ != nullptr;
}

std::optional<std::string_view> Result::column(unsigned i) const
{
    if (!row_ || i >= columns_ || !row_[i])
        return std::nullopt;
    return std::string_view(row_[i], lengths_[i]);
}

void Connection::Close::operator()(st_mysql* mysql) const
{
    mysql_close(mysql);
}

// The client library starts (and with it its TLS stack) when a record is
// first needed, not with the window that owns the connection: a program
// start then does not wait for it.
Connection::Connection() = default;

st_mysql* Connection::handle() const
{
    if (!mysql_)
        mysql_.reset(newClientRecord(params_));
    return mysql_.get();
}

Connection::~Connection() = default;

void Connection::fresh(bool tls)
{
    open_ = false;
    mysql_.reset();
    mysql_.reset(newClientRecord(params_, tls));
}

bool overTcp(const ConnectParams& params)
{
    return params.tcp || (!params.host.empty() && params.host != "localhost");
}

bool clearAfterTlsFailure(const ConnectParams& params)
{
    return params.tlsCa.empty() && !params.tlsRequired;
}

st_mysql* newClientRecord(const ConnectParams& params, bool tls)
{
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw std::bad_alloc();

    // The program's texts are UTF-8, and so must be what goes over the wire.
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const unsigned int connectTimeout = static_cast<unsigned>(params.connectTimeout.count());
    const unsigned int ioTimeout = static_cast<unsigned>(params.ioTimeout.count());
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
    if (params.maxPacket != 0)
        mysql_options(mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &params.maxPacket);
    mysql_options(mysql, MARIADB_OPT_RESTRICTED_AUTH, AllowedLoginMethods);
    const my_bool off = 0;
    mysql_options(mysql, MYSQL_ENABLE_CLEARTEXT_PLUGIN, &off);
    if (params.tcp) {
        const unsigned int protocol = MYSQL_PROTOCOL_TCP;
        mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    }
    if (tls) {
        // TLS when the server offers it; without a CA nothing is checked,
        // which still keeps what goes over the wire from onlookers.
        const my_bool on = 1;
        mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
        if (!clearAfterTlsFailure(params)) {
            // Required TLS checks the server: its chain against the CA file,
            // else against the system's trusted certificates, and its name
            // against the host. A server that offers no TLS (or a man in the
            // middle who strips it) is refused after its greeting, before a
            // byte of the login is sent.
            if (!params.tlsCa.empty())
                mysql_options(mysql, MYSQL_OPT_SSL_CA, params.tlsCa.c_str());
            mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        }
    }
    // Every call waits in run(), which holds the deadline.
    mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
    return mysql;
}

void shutDownClientSocket(st_mysql* mysql)
{
    const my_socket fd = mysql_get_socket(mysql);
    if (fd != static_cast<my_socket>(MARIADB_INVALID_SOCKET))
        ::shutdown(fd, ShutBoth);
}

void Connection::close()
{
    open_ = false;
    mysql_.reset();
}

void Connection::takeError()
{
    errorNumber_ = mysql_errno(handle());
    errorText_ = mysql_error(handle());
}

void Connection::abandon()
{
    if (mysql_)
        shutDownClientSocket(mysql_.get());
    close();
    errorNumber_ = DeadlineExceeded;
    const long long seconds = std::chrono::ceil<std::chrono::seconds>(params_.deadline).count();
    errorText_ = "De server antwoordde niet binnen " + std::to_string(seconds) + (seconds == 1 ? " seconde." : " seconden.");
}

// Drives one non-blocking call to its end: start() begins it, cont(ready)
// goes on once the socket is ready or the library's own time-out has passed.
// Gives up, and closes the connection, when the deadline passes first.
template <typename Start, typename Cont> bool Connection::run(Start start, Cont cont)
{
    const bool bounded = operationDeadline_ || params_.deadline.count() > 0;
    const Clock::time_point deadline = operationDeadline_ ? *operationDeadline_ : Clock::now() + params_.deadline;
    if (bounded && Clock::now() >= deadline) {
        abandon();
        return false;
    }
    int status = start();
    Clock::time_point libraryTimeout = Clock::time_point::max();
    if (status & MYSQL_WAIT_TIMEOUT)
        libraryTimeout = Clock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(handle()));
    // The hook runs once as soon as the server keeps us waiting, not only
    // after the first tenth of a second: what it does (repainting a window
    // that has just changed) then overlaps the server's work instead of
    // following it.
    bool hookedEarly = !waitHook_;

    while (status != 0) {
        const Clock::time_point now = Clock::now();
        if (bounded && now >= deadline) {
            abandon();
            return false;
        }
        if ((status & MYSQL_WAIT_TIMEOUT) && now >= libraryTimeout) {
            status = cont(MYSQL_WAIT_TIMEOUT);
        } else {
            Clock::time_point until = std::min(libraryTimeout, bounded ? deadline : Clock::time_point::max());
            if (waitHook_)
                until = std::min(until, now + std::chrono::milliseconds(100));
            long long wait = until == Clock::time_point::max()
                ? -1
                : std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
            if (!hookedEarly) {
                hookedEarly = true;
                wait = 0;
            }
            pollfd p{mysql_get_socket(handle()), pollEvents(status), 0};
            const int n = poll(&p, 1, static_cast<int>(std::min<long long>(wait, 1 << 30)));
            if (n < 0 && errno != EINTR) {
                abandon();
                return false;
            }
            if (n <= 0) {
                if (waitHook_)
                    waitHook_();
                continue;
            }
            status = cont(readyStatus(p.revents));
        }
        if (status & MYSQL_WAIT_TIMEOUT)
            libraryTimeout = Clock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(handle()));
        else
            libraryTimeout = Clock::time_point::max();
    }
    return true;
}

Connection::Operation::Operation(Connection& connection, std::chrono::milliseconds deadline)
    : connection_(connection)
    , outermost_(!connection.operationDeadline_ && deadline.count() > 0)
{
    if (outermost_)
        connection_.operationDeadline_ = Clock::now() + deadline;
}

Connection::Operation::~Operation()
{
    if (outermost_)
        connection_.operationDeadline_.reset();
}

bool Connection::refuseWhileBusy()
{
    if (!busy_)
        return false;
    errorNumber_ = Busy;
    errorText_ = "De verbinding is nog bezig met een andere opdracht.";
    return true;
}

namespace {
// Marks a connection busy for the length of one call.
struct BusyScope {
    explicit BusyScope(bool& flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    ~BusyScope() { flag_ = false; }
    bool& flag_;
};
} // namespace

bool Connection::connect(const ConnectParams& params)
{
    if (refuseWhileBusy())
        return false;
    const BusyScope busy(busy_);
    params_ = params;
    // Both attempts below end by one deadline.
    const Operation operation(*this, params_.deadline);
    const bool tls = overTcp(params_);
    if (attempt(tls)) {
        if (!tls || encrypted() || clearAfterTlsFailure(params_))
            return true;
        close();
        errorNumber_ = TlsMissing;
        errorText_ = TlsMissingText;
        return false;
    }
    // A server whose TLS fails (an old one that knows only protocol versions
    // no longer accepted, say) is spoken to in clear as before TLS, since
    // configurations from then name neither value; never once a CA file or
    // TLSVerplicht asks for TLS.
    if (tls && errorNumber_ == CR_SSL_CONNECTION_ERROR && clearAfterTlsFailure(params_))
        return attempt(false);
    return false;
}

bool Connection::attempt(bool tls)
{
    fresh(tls);
    errorNumber_ = 0;
    errorText_.clear();
    if (overTcp(params_))
        return attemptInBackground();

    MYSQL* mysql = handle();
    MYSQL* connected = nullptr;
    auto c = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    const bool finished = run(
        [&] {
            // An empty host, port or socket leaves the choice to the client
            // library's defaults (MYSQL_UNIX_PORT, MYSQL_TCP_PORT).
            return mysql_real_connect_start(&connected, mysql, c(params_.host), params_.user.c_str(), params_.password.c_str(),
                                            c(params_.database), params_.port, c(params_.socket), 0);
        },
        [&](int ready) { return mysql_real_connect_cont(&connected, mysql, ready); });
    if (!finished)
        return false;
    if (!connected || mysql_errno(mysql) != 0) {
        takeError();
        fresh();
        return false;
    }
    open_ = true;
    return true;
}

// Waits for the attempt as run() waits for the socket: the wait hook ten
// times a second, the deadline over all.
bool Connection::attemptInBackground()
{
    BackgroundConnect attempt(mysql_.release(), params_);
    const bool bounded = operationDeadline_ || params_.deadline.count() > 0;
    const Clock::time_point deadline = operationDeadline_ ? *operationDeadline_ : Clock::now() + params_.deadline;
    bool hookedEarly = !waitHook_;
    while (!attempt.finished()) {
        const Clock::time_point now = Clock::now();
        if (bounded && now >= deadline) {
            abandon();
            return false;
        }
        long long wait =
            bounded ? std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()) : -1;
        if (waitHook_)
            wait = wait < 0 ? 100 : std::min<long long>(wait, 100);
        if (!hookedEarly) {
            hookedEarly = true;
            wait = 0;
        }
        pollfd p{static_cast<decltype(pollfd::fd)>(attempt.fd()), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min<long long>(wait, 1 << 30))) <= 0 && waitHook_)
            waitHook_();
    }
    bool connected = false;
    mysql_.reset(attempt.take(connected));
    if (!connected) {
        takeError();
        fresh();
        return false;
    }
    open_ = true;
    return true;
}

std::string Connection::tlsFailure() const
{
    const std::string missing = TlsMissingText;
    if (errorNumber_ == TlsMissing)
        return missing;
    if (errorNumber_ != CR_SSL_CONNECTION_ERROR)
        return {};
    // The client library says what went wrong only in its English text.
    const std::string& ca = params_.tlsCa;
    if (!ca.empty()) {
        std::FILE* file = std::fopen(ca.c_str(), "rb");
        if (!file)
            return "Het CA-bestand '" + ca + "' kan niet worden gelezen (" + std::strerror(errno) + ").";
        std::fclose(file);
    }
    if (errorText_.find("SSL is required") != std::string::npos)
        return missing;
    if (errorText_.find("Validation of SSL server certificate failed") != std::string::npos)
        return "Het certificaat van de server is niet voor '" + (params_.host.empty() ? std::string("localhost") : params_.host) +
            "' uitgegeven.";
    if (!ca.empty())
        return "Het certificaat van de server is niet te vertrouwen volgens het CA-bestand '" + ca + "' (" + errorText_ + ").";
    if (params_.tlsRequired && errorText_.find("certificate") != std::string::npos)
        return "Het certificaat van de server is niet te vertrouwen: deze computer vertrouwt niet wie het uitgaf (" + errorText_ +
            "). Geef in de configuratie het CA-bestand van de server op (CABestand).";
    return "De versleutelde verbinding (TLS) met de server kwam niet tot stand (" + errorText_ + ").";
}

bool Connection::encrypted() const
{
    return open_ && mysql_get_ssl_cipher(handle()) != nullptr;
}

bool Connection::connect(const std::string& host, const std::string& user, const std::string& password)
{
    ConnectParams params;
    params.host = host;
    params.user = user;
    params.password = password;
    return connect(params);
}

bool Connection::selectDatabase(const std::string& name)
{
    if (refuseWhileBusy())
        return false;
    const BusyScope busy(busy_);
    int failed = 0;
    MYSQL* mysql = handle();
    if (!run([&] { return mysql_select_db_start(&failed, mysql, name.c_str()); },
             [&](int ready) { return mysql_select_db_cont(&failed, mysql, ready); }))
        return false;
    if (failed) {
        takeError();
        return false;
    }
    return true;
}

bool Connection::query(std::string_view statement, Result* result)
{
    if (result)
        *result = Result();
    if (refuseWhileBusy())
        return false;
    const BusyScope busy(busy_);
    MYSQL* mysql = handle();
    int failed = 0;
    if (!run([&] { return mysql_real_query_start(&failed, mysql, statement.data(), statement.size()); },
             [&](int ready) { return mysql_real_query_cont(&failed, mysql, ready); }))
        return false;
    if (failed) {
        takeError();
        return false;
    }

    MYSQL_RES* stored = nullptr;
    if (!run([&] { return mysql_store_result_start(&stored, mysql); },
             [&](int ready) { return mysql_store_result_cont(&stored, mysql, ready); }))
        return false;
    Result owned(stored);
    if (!stored) {
        // No result set: a statement without rows, or one that failed while its rows came.
        if (mysql_errno(mysql) != 0) {
            takeError();
            return false;
        }
        return true;
    }
    if (result)
        *result = std::move(owned);
    return true;
}

namespace {

Rows allRows(Result& result)
{
    Rows rows;
    while (result.next()) {
        Row row;
        row.reserve(result.columnCount());
        for (unsigned i = 0; i < result.columnCount(); ++i) {
            const std::optional<std::string_view> value = result.column(i);
            row.push_back(value ? std::optional<std::string>(std::string(*value)) : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::optional<Rows> Connection::queryRows(std::string_view statement)
{
    Result result;
    if (!query(statement, &result))
        return std::nullopt;
    return allRows(result);
}

Outcome Connection::run(const Statement& statement, Result* result)
{
    if (query(statement.text([this](std::string_view text) { return escape(text); }), result))
        return {};
    Outcome outcome = outcomeOf(errorNumber_, errorText_);
    if (outcome.lost())
        close();
    return outcome;
}

Outcome Connection::run(const Statement& statement, Rows& rows)
{
    rows.clear();
    Result result;
    Outcome outcome = run(statement, &result);
    if (outcome.ok())
        rows = allRows(result);
    return outcome;
}

std::string Connection::escape(std::string_view text) const
{
    std::string escaped(text.size() * 2 + 1, '\0');
    const unsigned long length = mysql_real_escape_string(handle(), escaped.data(), text.data(), text.size());
    escaped.resize(length);
    return escaped;
}

std::string Connection::defaultSocket()
{
    const char* set = std::getenv("MYSQL_UNIX_PORT");
    return set && *set ? set : MARIADB_UNIX_ADDR;
}

unsigned long Connection::threadId() const
{
    return open_ ? mysql_thread_id(handle()) : 0;
}

} // namespace kv

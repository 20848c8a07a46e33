// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/backgroundconnect.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#endif
#include <mysql.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kv {

namespace {

#ifdef _WIN32
// Windows has no eventfd, and Qt watches nothing but sockets there: a
// signal is a connected pair of loopback sockets, the watched end readable
// once a byte was sent from the other.
using Socket = SOCKET;
constexpr Socket NoSocket = INVALID_SOCKET;
using PollFd = WSAPOLLFD;
constexpr int ShutBoth = SD_BOTH;

void closeSocket(Socket s)
{
    if (s != INVALID_SOCKET)
        ::closesocket(s);
}

Socket duplicate(Socket s)
{
    WSAPROTOCOL_INFOW info;
    if (::WSADuplicateSocketW(s, ::GetCurrentProcessId(), &info) != 0)
        return INVALID_SOCKET;
    return ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
}

int pollSockets(PollFd* fds, unsigned long count, int timeoutMs)
{
    return ::WSAPoll(fds, count, timeoutMs);
}

struct Signal {
    Socket watched = INVALID_SOCKET;
    Socket raiser = INVALID_SOCKET;

    Signal()
    {
        const Socket listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        const auto* at = reinterpret_cast<sockaddr*>(&address);
        if (listener != INVALID_SOCKET && ::bind(listener, at, sizeof address) == 0 && ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            raiser = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (raiser != INVALID_SOCKET && ::connect(raiser, at, sizeof address) == 0)
                watched = ::accept(listener, nullptr, nullptr);
        }
        closeSocket(listener);
    }
    ~Signal()
    {
        closeSocket(watched);
        closeSocket(raiser);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void raise() const
    {
        const char one = 1;
        ::send(raiser, &one, 1, 0);
    }
};
#else
using Socket = int;
constexpr Socket NoSocket = -1;
using PollFd = pollfd;
constexpr int ShutBoth = SHUT_RDWR;

void closeSocket(Socket s)
{
    if (s >= 0)
        ::close(s);
}

Socket duplicate(Socket s)
{
    return ::fcntl(s, F_DUPFD_CLOEXEC, 0);
}

int pollSockets(PollFd* fds, unsigned long count, int timeoutMs)
{
    return ::poll(fds, count, timeoutMs);
}

// An eventfd, readable once written to.
struct Signal {
    int watched = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    Signal() = default;
    ~Signal() { ::close(watched); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void raise() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(watched, &one, sizeof one);
    }
};
#endif

} // namespace

struct BackgroundConnect::State {
    std::mutex mutex;
    MYSQL* mysql = nullptr;
    ConnectParams params; // what the library reads while it connects
    Signal done;
    Signal stop;
    bool finished = false;
    bool connected = false;
    // A copy of the library's socket, taken at its first wait: shutting it
    // down ends a read the library makes without waiting here first.
    Socket socket = NoSocket;
    Socket socketCopy = NoSocket;

    ~State()
    {
        if (mysql)
            mysql_close(mysql);
        closeSocket(socketCopy);
    }
};

namespace {

// The attempt the library's waits on this thread belong to.
thread_local BackgroundConnect::State* current = nullptr;

// Every wait of the library's for the socket: also for the stop signal. The
// TLS handshake reads without waiting here first; the copy of the socket
// taken here lets a stop end that read too.
int waitOrStop(my_socket fd, my_bool forReading, int)
{
    if (current && current->socket != fd) {
        const std::lock_guard lock(current->mutex);
        closeSocket(current->socketCopy);
        current->socket = fd;
        current->socketCopy = duplicate(fd);
    }
    // The library passes some of its time-outs in the wrong unit; the
    // attempt's own connect time-out bounds each wait instead.
    const long long timeout = current ? std::chrono::milliseconds(current->params.connectTimeout).count() : 10000;
    PollFd p[2] = {{fd, static_cast<short>(forReading ? POLLIN : POLLOUT), 0},
                   {current ? current->stop.watched : NoSocket, POLLIN, 0}};
    int ready;
    do {
        ready = pollSockets(p, 2, static_cast<int>(timeout));
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (p[1].revents & POLLIN)) {
        errno = ECANCELED;
        return -1;
    }
    if (ready == 0)
        errno = ETIMEDOUT;
    return ready;
}

} // namespace

BackgroundConnect::BackgroundConnect(st_mysql* record, const ConnectParams& params)
    : state_(std::make_shared<State>())
{
    state_->mysql = record;
    state_->params = params;
    mysql_optionsv(record, MARIADB_OPT_IO_WAIT, &waitOrStop);
    std::thread([state = state_] {
        mysql_thread_init();
        current = state.get();
        const ConnectParams& p = state->params;
        auto c = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
        // An empty host, port or socket leaves the choice to the client
        // library's defaults (MYSQL_UNIX_PORT, MYSQL_TCP_PORT).
        const MYSQL* connected = mysql_real_connect(state->mysql, c(p.host), p.user.c_str(), p.password.c_str(), c(p.database),
                                                    p.port, c(p.socket), 0);
        {
            const std::lock_guard lock(state->mutex);
            state->finished = true;
            state->connected = connected && mysql_errno(state->mysql) == 0;
            state->done.raise();
        }
        current = nullptr;
        mysql_thread_end();
    }).detach();
}

BackgroundConnect::~BackgroundConnect()
{
    // The thread holds the state too: whoever lets go last closes the record.
    state_->stop.raise();
    const std::lock_guard lock(state_->mutex);
    if (!state_->finished && state_->socketCopy != NoSocket)
        ::shutdown(state_->socketCopy, ShutBoth);
}

int BackgroundConnect::fd() const
{
    // A Windows socket is a handle, but one that always fits an int.
    return static_cast<int>(state_->done.watched);
}

bool BackgroundConnect::finished() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->finished;
}

st_mysql* BackgroundConnect::take(bool& connected)
{
    const std::lock_guard lock(state_->mutex);
    connected = state_->connected;
    MYSQL* mysql = state_->mysql;
    state_->mysql = nullptr;
    return mysql;
}

} // namespace kv

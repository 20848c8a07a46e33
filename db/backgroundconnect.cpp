// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/backgroundconnect.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <mysql.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv {

struct BackgroundConnect::State {
    std::mutex mutex;
    MYSQL* mysql = nullptr;
    ConnectParams params; // what the library reads while it connects
    int done = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool finished = false;
    bool connected = false;
    // A copy of the library's socket, taken at its first wait: shutting it
    // down ends a read the library makes without waiting here first.
    int socket = -1;
    int socketCopy = -1;

    ~State()
    {
        if (mysql)
            mysql_close(mysql);
        if (socketCopy >= 0)
            ::close(socketCopy);
        ::close(done);
        ::close(stop);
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
        if (current->socketCopy >= 0)
            ::close(current->socketCopy);
        current->socket = fd;
        current->socketCopy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    // The library passes some of its time-outs in the wrong unit; the
    // attempt's own connect time-out bounds each wait instead.
    const long long timeout = current ? std::chrono::milliseconds(current->params.connectTimeout).count() : 10000;
    pollfd p[2] = {{fd, static_cast<short>(forReading ? POLLIN : POLLOUT), 0}, {current ? current->stop : -1, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(p, 2, static_cast<int>(timeout));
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
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(state->done, &one, sizeof one);
        }
        current = nullptr;
        mysql_thread_end();
    }).detach();
}

BackgroundConnect::~BackgroundConnect()
{
    // The thread holds the state too: whoever lets go last closes the record.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(state_->stop, &one, sizeof one);
    const std::lock_guard lock(state_->mutex);
    if (!state_->finished && state_->socketCopy >= 0)
        ::shutdown(state_->socketCopy, SHUT_RDWR);
}

int BackgroundConnect::fd() const
{
    return state_->done;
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

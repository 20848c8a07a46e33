// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fakemysqlserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// The client library's capability bits the greeting offers: 4.1 protocol,
// secure and plugin login, database at connect, transactions. No TLS and no
// deprecated EOF, so result sets end with EOF packets.
constexpr unsigned Capabilities = 0x1 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x80000;
// Runs a scripted MySQL server on a loopback port the kernel picks: the constructor binds and
// listens, then a thread runs serve(), which accepts one connection at a time and hands it to
// talk(). talk() sends the greeting, reads the login, optionally requests an auth switch, answers
// OK, and then answers each COM_QUERY through the script's handler with OK, an error, rows or a
// dropped connection. Every byte read goes into received_ and every statement into statements_
// under mutex_, so the test thread can read them while the server runs. The destructor sets stop_,
// which the poll and pause loops check every few milliseconds, and then joins the thread.
constexpr unsigned TlsCapability = 0x800;

// Two-byte little-endian integer, as the protocol writes fixed-width numbers; only the low 16 bits
// count, so int2(0x1234) is the bytes 34 12.
std::string int2(unsigned v)
{
    return {char(v & 0xff), char((v >> 8) & 0xff)};
}

// Four bytes little-endian, low half first, so int4(1) is 01 00 00 00.
std::string int4(unsigned v)
{
    return int2(v & 0xffff) + int2(v >> 16);
}

// Prefixes text with its length-encoded size: one byte below 251, 0xfc and two bytes below 65536,
// otherwise 0xfd and three bytes; a 300-byte value gets fc 2c 01.
std::string lenenc(const std::string& text)
{
    const std::size_t n = text.size();
    std::string prefix;
    if (n < 251)
        prefix = char(n);
    else if (n < (1u << 16))
        prefix = "\xfc" + int2(unsigned(n));
    else
        prefix = "\xfd" + int2(unsigned(n & 0xffff)) + char((n >> 16) & 0xff);
    return prefix + text;
}

// OK payload: a zero header byte, zero affected rows and zero insert id (the three zero bytes),
// then status word 2 and zero warnings.
const std::string Ok = std::string("\0\0\0", 3) + int2(2) + int2(0);
// EOF payload: the 0xfe marker, zero warnings, then the same status word as Ok.
const std::string Eof = "\xfe" + int2(0) + int2(2);

} // namespace

// Binding to port 0 lets the kernel choose a free port, and getsockname reads it back into address
// so port_ can report it. The thread starts last, once listener_ and port_ are set, because
// serve() uses listener_.
FakeMySqlServer::FakeMySqlServer(Script script)
    : script_(std::move(script))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(listener_, 8) != 0)
        throw std::runtime_error("fake server: cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

// stop_ is set before join so that serve() and the read loops leave at their next check; the
// listener is closed only after the thread no longer polls it.
FakeMySqlServer::~FakeMySqlServer()
{
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::string FakeMySqlServer::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> FakeMySqlServer::statements() const
{
    std::lock_guard lock(mutex_);
    return statements_;
}

// Sleeps in 5 ms steps so a stop cuts a delay short; false means stop_ was set and the caller
// should give up. A zero duration returns !stop_ at once.
bool FakeMySqlServer::pause(std::chrono::milliseconds time) const
{
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        if (stop_)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stop_;
}

// Loops because send may take only part of the buffer; MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE, and any error or zero return yields false.
bool FakeMySqlServer::sendAll(int fd, const std::string& bytes) const
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

// Frames the payload with the four-byte header: a three-byte little-endian length and the sequence
// number.
bool FakeMySqlServer::sendPacket(int fd, unsigned char sequence, const std::string& payload) const
{
    const std::size_t n = payload.size();
    std::string header{char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char(sequence)};
    return sendAll(fd, header + payload);
}

// Reads the four-byte header, then exactly as many payload bytes as it states. Each chunk is added
// to received_ as soon as it arrives, so the bytes of a packet that never completes are still
// recorded.
bool FakeMySqlServer::readPacket(int fd, std::string& payload)
{
    auto readBytes = [&](std::size_t count, std::string& out) {
        out.clear();
        while (out.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (stop_)
                return false;
            // The 20 ms timeout keeps the loop checking stop_ while the client sends nothing.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[4096];
            // Asks for no more than the packet still needs, so the next packet's bytes stay in the
            // socket.
            const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
            if (n <= 0)
                return false;
            out.append(buffer, std::size_t(n));
            std::lock_guard lock(mutex_);
            received_.append(buffer, std::size_t(n));
        }
        return true;
    };
    std::string header;
    if (!readBytes(4, header))
        return false;
    const std::size_t length = std::size_t((unsigned char)header[0]) | std::size_t((unsigned char)header[1]) << 8 |
        std::size_t((unsigned char)header[2]) << 16;
    return readBytes(length, payload);
}

// Connections are handled one after another on this thread; a second client waits in the backlog
// of 8 until talk() returns for the first. id numbers connections from 1 and is sent as the
// greeting's connection id.
void FakeMySqlServer::serve()
{
    unsigned id = 0;
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        talk(fd, ++id);
        ::close(fd);
    }
}

void FakeMySqlServer::talk(int fd, unsigned id)
{
    // Silent mode records whatever the client sends and answers nothing, until the client closes
    // or the server stops.
    if (script_.silent) {
        std::string ignored;
        while (readPacket(fd, ignored)) {
        }
        return;
    }

    // The 20-byte scramble is sent as 8 bytes in the first part of the greeting and the remaining
    // 12 after the filler, each part followed by a zero byte.
    const std::string scramble = "abcdefghijklmnopqrst"; // 20 bytes
    const unsigned capabilities = Capabilities | (script_.offersTls ? TlsCapability : 0);
    std::string greeting;
    greeting += char(10);
    greeting += std::string("5.5.5-10.11.0-fake") + '\0';
    greeting += int4(id);
    greeting += scramble.substr(0, 8) + '\0';
    greeting += int2(capabilities & 0xffff);
    greeting += char(45); // utf8mb4_general_ci
    greeting += int2(2);
    greeting += int2(capabilities >> 16);
    greeting += char(21);
    greeting += std::string(10, '\0');
    greeting += scramble.substr(8) + '\0';
    greeting += script_.greetingMethod + '\0';
    const std::size_t n = greeting.size();
    // The greeting carries sequence number 0, and the client's login arrives as 1.
    const std::string packet = std::string{char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), 0} + greeting;
    // With a delay set, the greeting leaves one byte at a time with a pause before each, and a
    // stop during any pause abandons the connection.
    if (script_.greetingByteDelay.count() > 0) {
        for (char c : packet)
            if (!pause(script_.greetingByteDelay) || !sendAll(fd, std::string(1, c)))
                return;
    } else if (!sendAll(fd, packet)) {
        return;
    }

    std::string payload;
    if (!readPacket(fd, payload)) // the login
        return;
    // A request to start TLS is the login's first 32 bytes alone.
    const bool asksTls = payload.size() == 32 && (static_cast<unsigned char>(payload[1]) & (TlsCapability >> 8));
    if (asksTls) {
        if (script_.tlsNeverAnswers) {
            // Keeps what the client sends, until it gives up.
            ++waitingForTls_;
            char buffer[4096];
            while (!stop_) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                std::lock_guard lock(mutex_);
                received_.append(buffer, std::size_t(n));
            }
            --waitingForTls_;
        }
        // Whether or not the handshake was read, the connection ends here because no TLS is
        // spoken.
        return;
    }
    // Sequence 2 follows the greeting (0) and the login (1); with an auth switch the request takes
    // 2, the client's reply 3, and the Ok goes out as 4.
    unsigned char sequence = 2;
    if (!script_.switchToMethod.empty()) {
        if (!sendPacket(fd, sequence++, "\xfe" + script_.switchToMethod + '\0' + scramble + '\0'))
            return;
        // The reply to the switch is read and recorded but not checked, so any answer is accepted.
        if (!readPacket(fd, payload))
            return;
        ++sequence;
    }
    if (!sendPacket(fd, sequence, Ok))
        return;

    // Each command restarts the sequence at 0, so the replies below use 1. A failed read or an
    // empty payload ends the connection.
    while (readPacket(fd, payload) && !payload.empty()) {
        const char command = payload[0];
        if (command == 0x01) // quit
            return;
        if (command != 0x03) { // init db, ping and the like
            if (!sendPacket(fd, 1, Ok))
                return;
            continue;
        }
        const std::string statement = payload.substr(1);
        {
            std::lock_guard lock(mutex_);
            statements_.push_back(statement);
        }
        // The handler runs on the server thread without mutex_ held, so it may call statements()
        // or received() without deadlocking.
        const Answer answer = script_.onStatement(statement);
        switch (answer.kind) {
        case Answer::Kind::Drop: return;
        case Answer::Kind::Ok:
            if (!sendPacket(fd, 1, Ok))
                return;
            break;
        case Answer::Kind::Error:
            if (!sendPacket(fd, 1, "\xff" + int2(1064) + "#42000" + "fake error"))
                return;
            break;
        case Answer::Kind::Rows: {
            // A result set always announces at least one column, so an empty row list gives one
            // column and no rows. The count goes out as one byte, the length-encoded form of a
            // number below 251.
            const std::size_t columns = answer.rows.empty() ? 1 : answer.rows.front().size();
            unsigned char s = 1;
            // Within a result set each packet takes the next sequence number: the column count as
            // 1, one definition per column, an EOF, the rows, then a closing EOF.
            bool ok = sendPacket(fd, s++, std::string(1, char(columns)));
            for (std::size_t c = 0; ok && c < columns; ++c) {
                // Columns are named veld1, veld2 and so on; apart from the name, every definition
                // has the same bytes.
                const std::string name = "veld" + std::to_string(c + 1);
                ok = sendPacket(fd, s++,
                                lenenc("def") + lenenc("kv") + lenenc("kvls") + lenenc("kvls") + lenenc(name) + lenenc(name) +
                                    char(0x0c) + int2(45) + int4(40) + char(0xfd) + int2(0) + char(0) + int2(0));
            }
            ok = ok && sendPacket(fd, s++, Eof);
            for (const auto& row : answer.rows) {
                // The delay before each row can hold a client partway through a result; a stop
                // during it drops the connection.
                if (!ok || !pause(answer.rowDelay))
                    return;
                std::string values;
                for (const std::string& value : row)
                    values += lenenc(value);
                ok = sendPacket(fd, s++, values);
            }
            if (!ok || !sendPacket(fd, s, Eof))
                return;
            break;
        }
        }
    }
}

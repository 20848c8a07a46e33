// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for a hostile or broken MySQL server on a loopback port: it
// speaks just enough of the protocol (handshake v10, auth switch, text result
// sets) for the client library, runs on a thread of its own so a client may
// block on it, and keeps every byte clients send.
class FakeMySqlServer {
public:
    // What the server does with one statement (COM_QUERY).
    struct Answer {
        enum class Kind { Ok, Rows, Error, Drop } kind = Kind::Ok;
        std::vector<std::vector<std::string>> rows; // Rows: one column per value
        std::chrono::milliseconds rowDelay{0}; // Rows: pause before each row
    };
    using Handler = std::function<Answer(const std::string& statement)>;

    struct Script {
        bool silent = false; // accept, then never send a byte
        std::chrono::milliseconds greetingByteDelay{0}; // pause before each byte of the greeting
        std::string greetingMethod = "mysql_native_password"; // login method the greeting names
        std::string switchToMethod; // non-empty: answer the login with a switch to this method
        // The greeting offers TLS, which the server cannot speak: a client
        // that asks for it finds the connection closed.
        bool offersTls = false;
        // With offersTls: the client's TLS handshake is read and never answered.
        bool tlsNeverAnswers = false;
        Handler onStatement = [](const std::string&) { return Answer(); };
    };

    explicit FakeMySqlServer(Script script);
    ~FakeMySqlServer();
    FakeMySqlServer(const FakeMySqlServer&) = delete;
    FakeMySqlServer& operator=(const FakeMySqlServer&) = delete;

    unsigned short port() const { return port_; }
    // Everything clients sent so far, all connections end to end.
    std::string received() const;
    // The statements received, in order.
    std::vector<std::string> statements() const;
    int connections() const { return connections_; }
    // Clients whose TLS handshake is read now and not answered (tlsNeverAnswers).
    int waitingForTls() const { return waitingForTls_; }

private:
    void serve();
    void talk(int fd, unsigned id);
    bool pause(std::chrono::milliseconds time) const;
    bool sendAll(int fd, const std::string& bytes) const;
    bool sendPacket(int fd, unsigned char sequence, const std::string& payload) const;
    bool readPacket(int fd, std::string& payload);

    Script script_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> waitingForTls_{0};
    mutable std::mutex mutex_;
    std::string received_;
    std::vector<std::string> statements_;
    std::thread thread_;
};

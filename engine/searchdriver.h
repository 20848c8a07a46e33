// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "db/connection.h"
#include "engine/meanings.h"
#include "engine/search.h"

class QSocketNotifier;
class QTimer;

namespace kv {

class AsyncConnection;
struct Wait;

// Runs searches and meaning look-ups on a connection of its own without ever
// waiting: each statement goes out with the client library's non-blocking
// calls, and the event loop says when the socket is ready. So a window that
// searches as the user types takes every key whatever the server does. A new
// search abandons the one under way (its statement is killed on the server
// with the next connection's first statement); one deadline covers a whole
// search, connecting included.
class SearchDriver : public QObject {
public:
    // Where to connect, asked each time a connection is opened; may raise
    // (a hive that cannot be read), which ends that search with its message.
    using ParamsSource = std::function<ConnectParams()>;
    using Finished = std::function<void(SearchResult&&)>;

    explicit SearchDriver(ParamsSource params, QObject* parent = nullptr);
    ~SearchDriver() override;

    // Called with what each search came to, a search abandoned aside; may be
    // called from within start() for a query that needs no statement.
    void onFinished(Finished handler) { finished_ = std::move(handler); }
    // Called when meanings asked for by lookUpMeanings() have been read.
    void onMeanings(std::function<void()> handler) { meaningsRead_ = std::move(handler); }

    // Starts a search; one under way is abandoned.
    void start(const Query& query);
    // Reads the meanings of these words not known yet. False when a search
    // or look-up is under way, or there is no connection: ask again once it
    // has finished.
    bool lookUpMeanings(const std::vector<std::string_view>& words);
    const MeaningCache& meanings() const { return meanings_; }
    // True while a search or look-up waits for the server.
    bool busy() const { return job_ != Job::None; }

    // The message of a search that ran past its deadline.
    static QString noAnswer(std::chrono::milliseconds deadline);

private:
    enum class Job { None, Search, Meanings };
    enum class Phase { Connecting, Killing, Statement };

    void connectNow();
    void send(const Statement& statement, Phase phase);
    void sendNext();
    // Waits for what the call under way asks, or takes its end.
    void follow(const Wait& wait);
    void callDone();
    void ready(bool readable, bool writable, bool timedOut);
    void deadlinePassed();
    // Drops the connection at once; a statement under way is killed with the next.
    void dropConnection();
    void endJob(const QString& why);
    void report();
    void unwatch();
    // Runs an event's handling; what it raises ends the job under way.
    template <typename Body> void guarded(Body&& body);

    ParamsSource params_;
    ConnectParams connected_;
    std::unique_ptr<AsyncConnection> connection_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    QTimer* libraryTimeout_;
    QTimer* deadline_;
    Job job_ = Job::None;
    Phase phase_ = Phase::Statement;
    bool passwordRetried_ = false;
    std::optional<Search> search_;
    MeaningCache meanings_;
    // The server's ids of connections dropped while a statement ran, to be
    // killed by the next connection.
    std::vector<unsigned long> stale_;
    Finished finished_;
    std::function<void()> meaningsRead_;
};

} // namespace kv

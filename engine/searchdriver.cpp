// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/searchdriver.h"

#include <QSocketNotifier>
#include <QTimer>

#include "db/asyncconnection.h"
#include "db/worddatabase.h"

namespace kv {

namespace {

// Connections dropped before the next could kill their statements: the
// oldest are forgotten beyond this (their statements end on their own).
constexpr std::size_t MaxStale = 8;

int milliseconds(std::chrono::milliseconds time)
{
    // Clamps to 2^30 ms, about 12 days, so the count fits the int that QTimer::start takes.
    return static_cast<int>(std::min<long long>(time.count(), 1 << 30));
}

} // namespace

// libraryTimeout_ fires when the client library's own wait has timed out and resumes its call with
// timedOut set; deadline_ limits a whole job. Both are single-shot and restarted for each wait or
// job.
SearchDriver::SearchDriver(ParamsSource params, QObject* parent)
    : QObject(parent)
    , params_(std::move(params))
    , connection_(std::make_unique<AsyncConnection>())
    , libraryTimeout_(new QTimer(this))
    , deadline_(new QTimer(this))
{
    libraryTimeout_->setSingleShot(true);
    deadline_->setSingleShot(true);
    connect(libraryTimeout_, &QTimer::timeout, this, [this] { ready(false, false, true); });
    connect(deadline_, &QTimer::timeout, this, [this] { deadlinePassed(); });
}

// The notifiers go before the connection whose socket they watch.
SearchDriver::~SearchDriver() = default;

QString SearchDriver::noAnswer(std::chrono::milliseconds deadline)
{
    // Rounds up: a deadline of 1500 ms reads as 2 seconds, 1000 ms as 1 second.
    const long long seconds = std::chrono::ceil<std::chrono::seconds>(deadline).count();
    return QStringLiteral("De server antwoordt niet binnen %1 %2; het zoeken is gestopt.")
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("seconde") : QStringLiteral("seconden"));
}

// Any std::exception raised by the body drops the connection and ends the job with the exception's
// message.
template <typename Body> void SearchDriver::guarded(Body&& body)
{
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& error) {
        dropConnection();
        endJob(QString::fromUtf8(error.what()));
    }
}

void SearchDriver::start(const Query& query)
{
    guarded([&] {
        // A job under way is abandoned by dropping its connection, so the new search opens a fresh
        // one.
        if (job_ != Job::None) {
            dropConnection();
            job_ = Job::None;
        }
        search_.emplace(query);
        job_ = Job::Search;
        // A query rejected at once is reported before start returns, without a connection.
        if (search_->done())
            return report();
        // connectNow starts the deadline itself, so it is started here only for an open
        // connection.
        if (!connection_->isOpen())
            return connectNow();
        if (connected_.deadline.count() > 0)
            deadline_->start(milliseconds(connected_.deadline));
        sendNext();
    });
}

bool SearchDriver::lookUpMeanings(const std::vector<std::string_view>& words)
{
    // Refused while any job runs, since the connection carries one call at a time.
    if (job_ != Job::None || !connection_->isOpen())
        return false;
    const std::optional<Statement> statement = meanings_.ask(words);
    // ask gives no statement when every word is known already: there is nothing to wait for.
    if (!statement)
        return true;
    job_ = Job::Meanings;
    if (connected_.deadline.count() > 0)
        deadline_->start(milliseconds(connected_.deadline));
    guarded([&] { send(*statement, Phase::Statement); });
    return true;
}

void SearchDriver::connectNow()
{
    // params_ may raise; the guarded caller then ends the search with its message.
    ConnectParams params = params_();
    // The library's own time-outs lie beyond the deadline, which says what happened.
    if (params.deadline.count() > 0) {
        // For example, a deadline of 2500 ms gives library time-outs of 4 seconds, so the deadline
        // fires first and noAnswer reports it.
        const auto beyond = std::chrono::ceil<std::chrono::seconds>(params.deadline) + std::chrono::seconds(1);
        params.connectTimeout = beyond;
        params.ioTimeout = beyond;
        deadline_->start(milliseconds(params.deadline));
    }
    connected_ = params;
    // One password retry is allowed per connection opened.
    passwordRetried_ = false;
    // Another server, or the same one later, may hold other meanings.
    meanings_.forget();
    phase_ = Phase::Connecting;
    follow(connection_->connect(connected_));
}

void SearchDriver::send(const Statement& statement, Phase phase)
{
    phase_ = phase;
    follow(connection_->run(statement));
}

void SearchDriver::sendNext()
{
    // Stale connections are killed one statement at a time, each before the search's own; callDone
    // pops each and sendNext comes back here until none is left.
    if (!stale_.empty()) {
        // The id is ours: a number, never text from elsewhere.
        return send(Statement("KILL " + std::to_string(stale_.back())), Phase::Killing);
    }
    send(*search_->next(), Phase::Statement);
}

void SearchDriver::follow(const Wait& wait)
{
    // The call ended without waiting, so its outcome is taken at once.
    if (wait.done()) {
        unwatch();
        return callDone();
    }
    const int fd = connection_->socket();
    // Notifiers are made anew only when the socket changed, as after a new connection.
    if (!readable_ || readable_->socket() != fd) {
        unwatch();
        readable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        writable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        connect(readable_.get(), &QSocketNotifier::activated, this, [this] { ready(true, false, false); });
        connect(writable_.get(), &QSocketNotifier::activated, this, [this] { ready(false, true, false); });
    }
    readable_->setEnabled(wait.read);
    writable_->setEnabled(wait.write);
    // A negative timeout means the library's wait has no time-out of its own.
    if (wait.timeoutMs >= 0)
        libraryTimeout_->start(wait.timeoutMs);
    else
        libraryTimeout_->stop();
}

void SearchDriver::ready(bool readable, bool writable, bool timedOut)
{
    guarded([&] {
        // Both notifiers and the timer are stopped before resuming, so none fires again while the
        // call goes on; follow enables again what the next wait asks.
        if (readable_)
            readable_->setEnabled(false);
        if (writable_)
            writable_->setEnabled(false);
        libraryTimeout_->stop();
        follow(connection_->resume(readable, writable, timedOut));
    });
}

void SearchDriver::callDone()
{
    // The phase says which call just ended and so how its outcome is read.
    const Outcome outcome = connection_->outcome();
    switch (phase_) {
    case Phase::Connecting:
        if (!connection_->isOpen()) {
            if (!passwordRetried_) {
                // passwordToRetry may offer another password for this error; it is tried once on
                // the same connection before the failure is reported.
                if (const auto retry = WordDatabase::passwordToRetry(outcome.errorNumber, connected_.password)) {
                    passwordRetried_ = true;
                    ConnectParams params = connected_;
                    params.password = *retry;
                    return follow(connection_->connect(params));
                }
            }
            return endJob(QString::fromStdString(WordDatabase::openFailureMessage(outcome.errorNumber, outcome.errorText)));
        }
        break;
    case Phase::Killing:
        // A connection already gone is as good as killed.
        stale_.pop_back();
        if (!connection_->isOpen())
            return endJob(QString::fromStdString(outcome.errorText));
        break;
    case Phase::Statement: {
        Result rows = connection_->takeResult();
        // A look-up has one statement: its rows fill the meaning cache and the job ends.
        if (job_ == Job::Meanings) {
            meanings_.take(outcome, rows);
            job_ = Job::None;
            deadline_->stop();
            if (meaningsRead_)
                meaningsRead_();
            return;
        }
        search_->take(outcome, rows);
        if (search_->done())
            return report();
        if (!connection_->isOpen())
            return endJob(QString::fromStdString(outcome.errorText));
        break;
    }
    }
    // After connecting or a kill, a search goes on with its next statement.
    if (job_ == Job::Search)
        return sendNext();
    // Connected for a look-up that was dropped meanwhile: nothing more to send.
    job_ = Job::None;
    deadline_->stop();
}

void SearchDriver::deadlinePassed()
{
    // A deadline that fires after the job ended is ignored.
    if (job_ == Job::None)
        return;
    dropConnection();
    endJob(noAnswer(connected_.deadline));
}

void SearchDriver::dropConnection()
{
    unwatch();
    libraryTimeout_->stop();
    deadline_->stop();
    // Only a connection with a call under way and a server id is remembered for killing.
    if (connection_->inCall()) {
        if (const unsigned long id = connection_->threadId()) {
            if (stale_.size() == MaxStale)
                stale_.erase(stale_.begin());
            stale_.insert(stale_.begin(), id);
        }
    }
    connection_->abandon();
}

void SearchDriver::endJob(const QString& why)
{
    // A search ends as Stopped with the reason, and is reported like any other.
    if (job_ == Job::Search && search_) {
        search_->stop(why);
        return report();
    }
    // A look-up that failed leaves its words unknown, to be asked again.
    job_ = Job::None;
    deadline_->stop();
}

void SearchDriver::report()
{
    // The job is cleared and the search reset before the handler runs, so the handler can start
    // another search without abandoning this one.
    job_ = Job::None;
    deadline_->stop();
    SearchResult result = search_->takeResult();
    search_.reset();
    if (finished_)
        finished_(std::move(result));
}

void SearchDriver::unwatch()
{
    // Not deleted at once: this may run in a notifier's own signal.
    for (std::unique_ptr<QSocketNotifier>* notifier : {&readable_, &writable_}) {
        // Disabled first so the notifier sends no more signals before its deferred deletion.
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
}

} // namespace kv

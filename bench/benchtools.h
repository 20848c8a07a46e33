// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the benchmarks share: timing, the setup tool as a process,
// and the server's own time for a statement.
#pragma once

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "db/connection.h"
#include "db/worddatabase.h"
#include "tests/support/privateserver.h"
#include "tests/support/setuptool.h"

namespace kv::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The middle value; with an even count the mean of the two middle ones.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The benchmark's "--name value" pairs by name. An option it does not know,
// or one without its value, ends it: a mistyped option must not pass
// unnoticed into a run of many minutes.
inline QHash<QString, QString> options(const QStringList& arguments, const QStringList& known)
{
    QHash<QString, QString> values;
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        if (!known.contains(arguments[i]) || i + 1 == arguments.size())
            qFatal("unknown option or no value: %s (options: %s, each with a value)", qPrintable(arguments[i]),
                   qPrintable(known.join(u' ')));
        values.insert(arguments[i], arguments[i + 1]);
    }
    return values;
}

// Runs kwisvinder-setup with these arguments, passes on what it prints and
// gives up the benchmark when it fails; returns how long it took.
inline double runTool(const QStringList& arguments)
{
    const auto start = Clock::now();
    const kvtest::ToolRun run = kvtest::runTool(arguments, 900000);
    const double ms = msSince(start);
    std::fputs(run.err.toLocal8Bit().constData(), stderr);
    if (run.exitCode != 0)
        qFatal("kwisvinder-setup %s failed", qPrintable(arguments.join(u' ')));
    std::fputs(run.out.toUtf8().constData(), stdout);
    return ms;
}

// Has the server time every statement of the program's connection from now on.
inline void startProfiling(WordDatabase& database)
{
    database.run(Statement("SET profiling = 1"));
}

// The server's own time for the last statement of the program's connection.
inline double serverMs(WordDatabase& database)
{
    double last = 0;
    Rows rows;
    if (database.run(Statement("SHOW PROFILES"), rows).ok())
        for (const Row& row : rows)
            last = row.size() > 1 && row[1] ? std::atof(row[1]->c_str()) * 1000 : 0;
    return last;
}

// The server's own time for every statement of this connection between
// start() and stop(), for a search made of several statements. Needs
// "SET profiling = 1, profiling_history_size = 100".
class ServerClock {
public:
    void start(WordDatabase& database) { sum(database); }
    double stop(WordDatabase& database) { return sum(database); }

private:
    double sum(WordDatabase& database)
    {
        double ms = 0;
        Rows rows;
        if (database.run(Statement("SHOW PROFILES"), rows).ok())
            for (const Row& row : rows) {
                if (row.size() < 2 || !row[0] || !row[1])
                    continue;
                const long long id = std::atoll(row[0]->c_str());
                if (id > last_) {
                    ms += std::atof(row[1]->c_str()) * 1000;
                    last_ = id;
                }
            }
        return ms;
    }
    long long last_ = 0;
};

// The value below which share of v lies (0.95: the 95th percentile).
inline double percentile(std::vector<double> v, double share)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(share * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, i == 0 ? 0 : i - 1)];
}

// Starts server with the word table imported from words, an account "bench"
// and a hive in home that points the program at it; returns the setup
// tool's arguments for the server's administrator.
inline QStringList startWithWords(PrivateServer& server, const QTemporaryDir& home, const QString& words)
{
    server.start();
    server.createWordTable();
    server.createUser(QStringLiteral("bench"), QStringLiteral("bench"));
    const QString hive = home.filePath(QStringLiteral("registry.reg"));
    qputenv("KWISVINDER_REGISTRY", QFile::encodeName(hive));
    PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                          {{QStringLiteral("1"), QStringLiteral("bench"), QStringLiteral("localhost"),
                                            QStringLiteral("bench"), QStringLiteral("bench")}});
    const QStringList admin{QStringLiteral("--admin-socket"), server.socketPath()};
    runTool(QStringList{QStringLiteral("import"), words} + admin);
    return admin;
}

} // namespace kv::bench

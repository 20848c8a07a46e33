// SPDX-License-Identifier: GPL-3.0-or-later
// kv_cluster_bench: the main window's search and the add-word dialog's
// INSERT on a three-node Galera cluster beside a single server, both private
// to this run, both with the Dutch word table as the setup tool imports it,
// both reached over TCP, and so over TLS as the program does when a server
// offers it, as a club member's desk reaches them; the single server also
// over its socket, as on the server's own machine. Figures for
// docs/shared-server.md.
//
//   kv_cluster_bench [--runs N] [--words FILE] [--buffer-pool SIZE]
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/benchtools.h"
#include "db/connection.h"
#include "db/statements.h"
#include "tests/support/galeracluster.h"
#include "tests/support/privateserver.h"
#include "tests/support/testcertificates.h"

using kv::bench::Clock;
using kv::bench::median;
using kv::bench::msSince;

namespace {

struct Pattern {
    const char* name;
    const char* like;
};

const Pattern Patterns[] = {
    {"rare", "K_A__"}, {"first letter", "A_________"}, {"last letter", "_________S"}, {"open, 5", "_____"}, {"whole table", "%_"},
};

const QString Account = QStringLiteral("lid");
const QString Password = QStringLiteral("lid-geheim");

// One of the places searched: a server's address, or its socket.
struct Target {
    std::string name;
    QString host; // empty: the socket
    quint16 port;
    QString socket;
};

// The search as the program sends it, timed from the query to the last row
// read; median of runs after one untimed pass. Also the rows found.
double searchMs(kv::Connection& c, const char* like, int runs, unsigned long long& rows)
{
    const kv::Statement statement = kv::searchStatement(like);
    std::vector<double> times;
    for (int r = -1; r < runs; ++r) {
        const auto start = Clock::now();
        kv::Result result;
        if (const kv::Outcome outcome = c.run(statement, &result); !outcome.ok())
            qFatal("search failed: %s", outcome.errorText.c_str());
        rows = 0;
        while (result.next())
            ++rows;
        if (r >= 0)
            times.push_back(msSince(start));
    }
    return median(times);
}

// Adding words as the add-word dialog does, one INSERT each; median.
double addMs(kv::Connection& c, const std::string& prefix, int count)
{
    std::vector<double> times;
    for (int n = 0; n < count; ++n) {
        std::string word = prefix;
        for (int k = n; k > 0 || word.size() == prefix.size(); k /= 26)
            word += char('a' + k % 26);
        const auto start = Clock::now();
        if (const kv::Outcome outcome = c.run(kv::insertStatement(word, std::to_string(kv::characterCount(word)))); !outcome.ok())
            qFatal("add failed: %s", outcome.errorText.c_str());
        times.push_back(msSince(start));
    }
    return median(times);
}

kv::Connection& connectTo(std::map<std::string, kv::Connection>& connections, const Target& t, const QString& ca)
{
    kv::ConnectParams p;
    p.host = t.host.isEmpty() ? "localhost" : t.host.toStdString();
    p.port = t.port;
    p.socket = QFile::encodeName(t.socket).toStdString();
    p.user = Account.toStdString();
    p.password = Password.toStdString();
    p.database = "kv";
    p.maxPacket = 0;
    p.deadline = std::chrono::milliseconds(0);
    if (!t.host.isEmpty())
        p.tlsCa = ca.toStdString();
    kv::Connection& c = connections[t.name];
    if (!c.connect(p))
        qFatal("%s: %s", t.name.c_str(), c.errorText().c_str());
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 15;
    QString words = QStringLiteral("/usr/share/dict/dutch");
    QString bufferPool = QStringLiteral("256M");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--words"))
            words = args[i + 1];
        else if (args[i] == QLatin1String("--buffer-pool"))
            bufferPool = args[i + 1];
    }

    PrivateServer::Options options;
    options.bufferPoolSize = bufferPool;
    options.generalLog = false;
    TestCertificates certificates;
    QTemporaryDir home;
    const QString adminPassword = home.filePath(QStringLiteral("beheer.txt"));
    {
        QFile f(adminPassword);
        f.open(QIODevice::WriteOnly);
        f.write(GaleraCluster::AdminPassword.toUtf8() + '\n');
    }

    // The single server, on an address of its own beside the cluster's.
    PrivateServer::Options singleOptions = options;
    singleOptions.address = QStringLiteral("127.0.1.1");
    GaleraCluster cluster(3, options);
    QStringList names{singleOptions.address};
    for (int i = 0; i < cluster.size(); ++i)
        names << cluster.address(i);
    const QStringList tls = TestCertificates::serverArguments(certificates.issue(QStringLiteral("server"), names));
    singleOptions.arguments = tls;
    cluster.addServerArguments(tls);
    PrivateServer single(singleOptions);

    auto started = Clock::now();
    single.start();
    const double singleStartMs = msSince(started);
    started = Clock::now();
    cluster.start();
    const double clusterStartMs = msSince(started);
    std::printf("Started: single server %.1f s, cluster of %d %.1f s\n", singleStartMs / 1000, cluster.size(),
                clusterStartMs / 1000);

    // The table and the words through the setup tool, as an administrator
    // at a desk would: over TCP, and on the cluster through its first node.
    struct Import {
        const char* name;
        PrivateServer& server;
        double ms = 0;
    };
    Import imports[] = {{"single server", single}, {"cluster", cluster.node(0)}};
    for (Import& import : imports) {
        import.server.exec(QStringLiteral("CREATE USER IF NOT EXISTS %1@'%' IDENTIFIED BY '%2'")
                               .arg(GaleraCluster::Admin, GaleraCluster::AdminPassword));
        import.server.exec(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO %1@'%' WITH GRANT OPTION").arg(GaleraCluster::Admin));
        import.server.createWordTable();
        import.server.createUser(Account, Password);
        const QStringList admin{QStringLiteral("--admin-host"),          import.server.address(),
                                QStringLiteral("--admin-port"),          QString::number(import.server.port()),
                                QStringLiteral("--admin-user"),          GaleraCluster::Admin,
                                QStringLiteral("--admin-password-file"), adminPassword};
        import.ms = kv::bench::runTool(QStringList{QStringLiteral("import"), words} + admin);
    }
    cluster.waitUntilSynced();

    const std::vector<Target> targets{
        {"single server, socket", {}, 0, single.socketPath()},
        {"single server", single.address(), single.port(), {}},
        {"node 1 (imported there)", cluster.address(0), cluster.port(), {}},
        {"node 2", cluster.address(1), cluster.port(), {}},
    };
    std::map<std::string, kv::Connection> connections;
    for (const Target& t : targets)
        connectTo(connections, t, certificates.caFile());

    std::printf("\nSearch, ms from the query to the last row read (median of %d):\n\n| pattern | rows |", runs);
    for (const Target& t : targets)
        std::printf(" %s |", t.name.c_str());
    std::printf("\n|---|---:|");
    for (std::size_t i = 0; i < targets.size(); ++i)
        std::printf("---:|");
    std::printf("\n");
    for (const Pattern& p : Patterns) {
        std::vector<double> ms;
        unsigned long long rows = 0;
        for (const Target& t : targets)
            ms.push_back(searchMs(connections[t.name], p.like, runs, rows));
        std::printf("| %s `%s` | %llu |", p.name, p.like, rows);
        for (double m : ms)
            std::printf(" %.2f |", m);
        std::printf("\n");
    }

    std::printf("\nAdd one word (INSERT, autocommit), ms, median of %d:\n\n", runs * 2);
    std::printf("| single server | node 1 | node 2 |\n|---:|---:|---:|\n");
    std::printf("| %.2f | %.2f | %.2f |\n", addMs(connections["single server"], "zzs", runs * 2),
                addMs(connections["node 1 (imported there)"], "zzc", runs * 2), addMs(connections["node 2"], "zzd", runs * 2));

    std::printf("\nImport of %s (setup tool over TCP, one transaction): single server %.1f s, cluster %.1f s\n",
                qPrintable(words), imports[0].ms / 1000, imports[1].ms / 1000);
    return 0;
}

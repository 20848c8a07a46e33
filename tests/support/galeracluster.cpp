// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/galeracluster.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <stdexcept>

namespace {

// Builds and runs a Galera cluster of PrivateServer nodes. The constructor picks a random 127.0.N.
// network, reserves four distinct ports shared by every node, and makes one PrivateServer per node
// with arguments from nodeArguments(); only node 0 gets install set and the bootstrap flag.
// start() brings node 0 up, creates the admin account, clears its bootstrap flag and then starts
// each other node, waiting for each to sync before the next. Node state is read through SHOW
// GLOBAL STATUS, and each failure here throws std::runtime_error.
const char* const Provider = "/usr/lib/galera/libgalera_smm.so";

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Returns the Value column of the first matching row, or an empty string when no row matches;
// anything select() throws reaches the caller.
QString nodeStatus(PrivateServer& node, const QString& name)
{
    const QList<QStringList> rows = node.select(QStringLiteral("SHOW GLOBAL STATUS LIKE '%1'").arg(name));
    return rows.isEmpty() ? QString() : rows.first().value(1);
}

} // namespace

GaleraCluster::GaleraCluster(int nodes, const PrivateServer::Options& base)
    : count_(nodes)
{
    if (!QFile::exists(QString::fromLatin1(Provider)))
        fail(QStringLiteral("%1 is missing (Debian package galera-4; scripts/deps.sh installs it)")
                 .arg(QString::fromLatin1(Provider)));
    // A network of its own in 127.0.0.0/8, so clusters of test programs
    // running side by side do not meet even on the same port.
    network_ = QStringLiteral("127.0.%1.").arg(QRandomGenerator::global()->bounded(2, 255));
    QStringList addresses;
    for (int i = 0; i < nodes; ++i)
        addresses << address(i);
    std::vector<quint16> taken;
    // freePort is asked for a port free on all the node addresses; ports already handed out are
    // rejected and drawn again, so the four roles get four different ports.
    auto port = [&] {
        quint16 p = 0;
        do
            p = PrivateServer::freePort(addresses);
        while (std::find(taken.begin(), taken.end(), p) != taken.end());
        taken.push_back(p);
        return p;
    };
    // Brace order follows Ports: sql, group, incremental, snapshot.
    ports_ = {port(), port(), port(), port()};
    // extra_ keeps base.arguments because each node's arguments are replaced below by
    // nodeArguments(), which appends extra_ at the end.
    extra_ = base.arguments;

    for (int i = 0; i < nodes; ++i) {
        PrivateServer::Options options = base;
        options.address = address(i);
        options.port = ports_.sql;
        options.install = i == 0;
        options.systemUser = QStringLiteral("mysql");
        options.arguments = nodeArguments(i, i == 0);
        nodes_.push_back(std::make_unique<PrivateServer>(options));
    }
}

GaleraCluster::~GaleraCluster()
{
    // The data goes with the test: no clean shutdown to wait for.
    for (auto& node : nodes_)
        node->kill();
}

QString GaleraCluster::address(int i) const
{
    return network_ + QString::number(i + 1);
}

QStringList GaleraCluster::nodeArguments(int i, bool bootstrap) const
{
    QStringList members;
    for (int j = 0; j < count_; ++j)
        members << QStringLiteral("%1:%2").arg(address(j)).arg(ports_.group);
    const QString a = address(i);
    QStringList arguments{
        QStringLiteral("--wsrep-on=ON"),
        QStringLiteral("--wsrep-provider=") + QString::fromLatin1(Provider),
        QStringLiteral("--wsrep-cluster-name=kwisvinder-test"),
        QStringLiteral("--wsrep-cluster-address=gcomm://") + members.join(QLatin1Char(',')),
        QStringLiteral("--wsrep-node-address=") + a,
        QStringLiteral("--wsrep-node-name=node%1").arg(i + 1),
        QStringLiteral("--wsrep-provider-options=gmcast.listen_addr=tcp://%1:%2;ist.recv_addr=%1:%3;gcache.size=16M")
            .arg(a)
            .arg(ports_.group)
            .arg(ports_.incremental),
        QStringLiteral("--wsrep-sst-method=rsync"),
        QStringLiteral("--wsrep-sst-receive-address=%1:%2").arg(a).arg(ports_.snapshot),
        // What Galera needs of every node.
        QStringLiteral("--binlog-format=ROW"),
        QStringLiteral("--innodb-autoinc-lock-mode=2"),
    };
    if (bootstrap)
        arguments << QStringLiteral("--wsrep-new-cluster");
    return arguments + extra_;
}

// Every node's arguments are rebuilt from scratch with the new extras, node 0 again with the
// bootstrap flag as in the constructor.
void GaleraCluster::addServerArguments(const QStringList& arguments)
{
    extra_ += arguments;
    for (int i = 0; i < size(); ++i)
        node(i).setArguments(nodeArguments(i, i == 0));
}

// Order matters: node 0 must be synced before it takes the account statements, and the account
// exists before the other nodes join.
void GaleraCluster::start()
{
    node(0).start();
    waitUntilSynced(0);
    node(0).exec(QStringLiteral("CREATE USER %1@'%' IDENTIFIED BY '%2'").arg(Admin, AdminPassword));
    node(0).exec(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO %1@'%' WITH GRANT OPTION").arg(Admin));
    // From now on node 1 joins the others when it starts again.
    node(0).setArguments(nodeArguments(0, false));
    for (int i = 1; i < size(); ++i)
        startNode(i);
}

void GaleraCluster::stopNode(int i)
{
    node(i).stop();
}

void GaleraCluster::startNode(int i)
{
    node(i).start();
    waitUntilSynced(i);
}

QString GaleraCluster::status(int i, const QString& name)
{
    return nodeStatus(node(i), name);
}

bool GaleraCluster::isRunning(int i) const
{
    return nodes_.at(static_cast<std::size_t>(i))->isRunning();
}

// Polls every 100 ms for up to 120 s; a status query that throws counts as not yet synced, while a
// node that is no longer running fails at once with the tail of its error log.
void GaleraCluster::waitUntilSynced(int i) const
{
    PrivateServer& n = *nodes_.at(static_cast<std::size_t>(i));
    const QDeadlineTimer deadline(120000);
    for (;;) {
        // 4: Synced; ready: it takes statements. A node that has just come
        // back may still drop a connection while it catches up.
        try {
            if (nodeStatus(n, QStringLiteral("wsrep_local_state")) == QLatin1String("4") &&
                nodeStatus(n, QStringLiteral("wsrep_ready")) == QLatin1String("ON"))
                return;
        } catch (const std::runtime_error&) {
        }
        if (deadline.hasExpired() || !n.isRunning())
            fail(QStringLiteral("node %1 did not get synced:\n%2").arg(i + 1).arg(n.errorLogTail()));
        QThread::msleep(100);
    }
}

// Two passes: first each running node is synced and the highest wsrep_last_committed among them
// becomes the target, 57 if the nodes show 55, 57 and 56; then each running node is polled every
// 20 ms until it reaches that number, all under one 60 s deadline. Nodes that are not running are
// skipped in both passes.
void GaleraCluster::waitUntilSynced()
{
    qint64 last = 0;
    for (int i = 0; i < size(); ++i) {
        if (!isRunning(i))
            continue;
        waitUntilSynced(i);
        last = std::max(last, nodeStatus(node(i), QStringLiteral("wsrep_last_committed")).toLongLong());
    }
    const QDeadlineTimer deadline(60000);
    for (int i = 0; i < size(); ++i) {
        while (isRunning(i) && nodeStatus(node(i), QStringLiteral("wsrep_last_committed")).toLongLong() < last) {
            if (deadline.hasExpired())
                fail(QStringLiteral("node %1 did not apply up to %2").arg(i + 1).arg(last));
            QThread::msleep(20);
        }
    }
}

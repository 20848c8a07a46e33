// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "tests/support/privateserver.h"

// A MariaDB Galera cluster of one test program's own: each node a
// PrivateServer with wsrep on (Debian's galera-4 provider), listening on an
// address of its own in 127.0.0.0/8 and on the same ports, as machines of a
// club would; a joining node gets its data by state transfer (rsync).
//
// start() bootstraps the first node, lets the others join and waits until
// every node is synced. The client defaults point at the cluster's SQL
// port, so a configuration names a node by its address alone. Errors raise
// std::runtime_error, as PrivateServer's do.
class GaleraCluster {
public:
    // base: every node's settings (buffer pool, log) but the address, port,
    // install and the cluster's own options, which the cluster sets.
    explicit GaleraCluster(int nodes = 3, const PrivateServer::Options& base = {});
    ~GaleraCluster();
    GaleraCluster(const GaleraCluster&) = delete;
    GaleraCluster& operator=(const GaleraCluster&) = delete;

    // Options every node gets besides the cluster's own (certificates, say);
    // before start().
    void addServerArguments(const QStringList& arguments);
    void start();
    int size() const { return count_; }
    PrivateServer& node(int i) { return *nodes_.at(static_cast<std::size_t>(i)); }
    // The address node i listens on: the host a configuration names.
    QString address(int i) const;
    // The SQL port of every node.
    quint16 port() const { return ports_.sql; }

    // Clean shutdown of node i; the others carry on as the cluster.
    void stopNode(int i);
    // Starts node i again and waits until it has caught up with the others.
    void startNode(int i);
    bool isRunning(int i) const;
    // A global status value of node i ("wsrep_local_cert_failures").
    QString status(int i, const QString& name);

    // Waits until every running node is synced and has applied every
    // transaction any of them committed: what one node stored, the others
    // then show.
    void waitUntilSynced();

    // Root's connection to node i over TCP (not its socket), for the setup
    // tool as a remote administrator: account "beheerder" on any host, with
    // every right and the given password, made by start().
    static inline const QString Admin = QStringLiteral("beheerder");
    static inline const QString AdminPassword = QStringLiteral("beheer-geheim");

private:
    struct Ports {
        quint16 sql = 0;
        quint16 group = 0; // gmcast.listen_addr
        quint16 incremental = 0; // ist.recv_addr
        quint16 snapshot = 0; // wsrep_sst_receive_address
    };
    QStringList nodeArguments(int i, bool bootstrap) const;
    void waitUntilSynced(int i) const;

    int count_;
    QStringList extra_;
    QString network_; // "127.0.N."
    Ports ports_;
    std::vector<std::unique_ptr<PrivateServer>> nodes_;
};

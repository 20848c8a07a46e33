// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "tests/support/galeracluster.h"

class TestCluster : public QObject {
    Q_OBJECT

    GaleraCluster cluster;

private slots:
    void initTestCase()
    {
        QElapsedTimer timer;
        timer.start();
        cluster.start();
        qInfo("cluster of %d nodes started in %lld ms", cluster.size(), timer.elapsed());
    }

    void replicates()
    {
        cluster.node(0).exec(QStringLiteral("CREATE DATABASE proef"));
        cluster.node(1).exec(QStringLiteral("CREATE TABLE proef.t (id INT PRIMARY KEY)"));
        cluster.node(2).exec(QStringLiteral("INSERT INTO proef.t VALUES (1)"));
        cluster.waitUntilSynced();
        QCOMPARE(cluster.node(0).select(QStringLiteral("SELECT id FROM proef.t")), (QList<QStringList>{{"1"}}));
    }
};

QTEST_GUILESS_MAIN(TestCluster)
#include "tst_cluster.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// An installed program finds kv.hlp in the data directory beside its own
// bin/, also when installed under another prefix than the build was
// configured for (the Debian package is built from a /usr/local build and
// installs under /usr). The test copies itself into such a tree and asks the
// copy where the help file is.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include "platform/help.h"

namespace {
const char* const ResolveMode = "--resolve-help";
}

class TestInstalledHelp : public QObject {
    Q_OBJECT

private slots:
    void helpIsFoundBesideTheInstalledProgram_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("withHelp");
        QTest::newRow("/usr") << QStringLiteral("usr") << true;
        QTest::newRow("/opt/kv") << QStringLiteral("opt/kv") << true;
        QTest::newRow("not installed") << QStringLiteral("usr") << false;
    }
    void helpIsFoundBesideTheInstalledProgram()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, withHelp);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir tree(root.filePath(prefix));
        QVERIFY(tree.mkpath(QStringLiteral("bin")) && tree.mkpath(QStringLiteral("share/kwisvinder")));
        const QString program = tree.filePath(QStringLiteral("bin/kwisvinder"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        const QString help = tree.filePath(QStringLiteral("share/kwisvinder/kv.hlp"));
        if (withHelp) {
            QFile file(help);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("# Onderwerp\n");
        }

        // Started from elsewhere, as a menu starts it.
        QProcess copy;
        copy.setWorkingDirectory(root.path());
        copy.start(program, {QString::fromLatin1(ResolveMode)});
        QVERIFY(copy.waitForFinished(30000));
        QCOMPARE(copy.exitCode(), 0);
        const QString found = QString::fromUtf8(copy.readAllStandardOutput()).trimmed();
        QCOMPARE(found, withHelp ? QFileInfo(help).canonicalFilePath() : QString());
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], ResolveMode) == 0) {
        QCoreApplication application(argc, argv);
        // Nothing at the configured data directory, so only the relative rule can find it.
        kv::HelpSystem::instance().setDataDirectory(QDir::currentPath() + QStringLiteral("/absent"));
        const QString found = kv::HelpSystem::instance().resolve(QStringLiteral("kv.hlp"));
        std::printf("%s\n", qPrintable(found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath()));
        return 0;
    }
    QCoreApplication application(argc, argv);
    TestInstalledHelp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installedhelp.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The built setup tool run as a user runs it; for tests that link
// kv_setup_tool, which names it.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvtest {

struct SetupRun {
    int exitCode = -1; // -1: crashed or timed out
    QString out;
    QString err;
};

inline SetupRun runSetupTool(const QStringList& arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.start(QStringLiteral(KV_SETUP_TOOL), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    SetupRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace kvtest

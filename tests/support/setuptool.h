// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// For tests that link kv_setup_tool, which names the built tool in
// KV_SETUP_TOOL and builds it first.
namespace kvtest {

// What one run of the setup tool gave: its exit status (-1 when it crashed
// or hung) and what it wrote.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The built tool, as a user runs it; killed when it has not ended within
// the time.
inline ToolRun runTool(const QStringList& arguments, int withinMs = 120000)
{
    QProcess process;
    process.start(QStringLiteral(KV_SETUP_TOOL), arguments);
    if (!process.waitForFinished(withinMs)) {
        process.kill();
        process.waitForFinished();
    }
    ToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace kvtest

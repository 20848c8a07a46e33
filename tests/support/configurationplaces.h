// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace kvtest {

// The program's two places for its registry in a folder of the test's own:
// the user's hive under home/.config (XDG_CONFIG_HOME) and the machine's
// under etc/xdg (XDG_CONFIG_DIRS), with KWISVINDER_REGISTRY unset so the
// program looks there as it does on a desktop.
class ConfigurationPlaces {
public:
    // Empties the folder and points the environment at it; for init().
    void reset() const
    {
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        qunsetenv("KWISVINDER_REGISTRY");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("home/.config"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path(QStringLiteral("etc/xdg"))));
    }

    QString own() const { return path(QStringLiteral("home/.config/kwisvinder/registry.reg")); }
    QString machine() const { return path(QStringLiteral("etc/xdg/kwisvinder/registry.reg")); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString folder() const { return dir_.path(); }
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

} // namespace kvtest

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The program's own kv::MessageBox, not the Windows function's macro.
#undef MessageBox

namespace kvtest {

// The tests' own hands on the registry, straight through the Win32 calls, so
// that what the program's accessor does is checked by something else.
namespace reg {

// Removes the key with everything under it (no error when it is missing).
void removeTree(const QString& path, HKEY root = HKEY_LOCAL_MACHINE);
// Creates the key (and those above it).
bool create(const QString& path, HKEY root = HKEY_LOCAL_MACHINE);
bool exists(const QString& path, HKEY root = HKEY_LOCAL_MACHINE);
// A value of any type, its bytes as given.
bool setRaw(const QString& path, const QString& name, DWORD type, const QByteArray& bytes, HKEY root = HKEY_LOCAL_MACHINE);
bool setString(const QString& path, const QString& name, const QString& text, HKEY root = HKEY_LOCAL_MACHINE);
struct Stored {
    DWORD type = REG_NONE;
    QByteArray bytes;
    // The bytes as UTF-16 text up to the first NUL.
    QString text() const;
};
// nullopt when the key or the value is missing.
std::optional<Stored> get(const QString& path, const QString& name, HKEY root = HKEY_LOCAL_MACHINE);
// Gives the key a security descriptor of its own in SDDL form, e.g.
// "D:P(A;;KR;;;WD)" (everyone may read, nobody write), inherited by nothing.
bool setSecurity(const QString& path, const QString& sddl, HKEY root = HKEY_LOCAL_MACHINE);

} // namespace reg

} // namespace kvtest

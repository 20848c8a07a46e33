// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/windows/registrykeys.h"

#include <QStringList>

#include <sddl.h>

namespace kvtest::reg {

namespace {

// Converts to the wide, UTF-16 string that the Win32 W calls in this file take.
std::wstring w(const QString& s)
{
    return s.toStdWString();
}

} // namespace

namespace {

// Gives everyone every right on the key and all keys under it, so that none
// whose rights a test took away stands in the way of removing them. The
// owner may always change the rights.
void grantAll(const QString& path, HKEY root)
{
    // The key's own rights are opened up first, so that the KEY_READ open below can list its
    // subkeys even when a test left it with no rights at all.
    setSecurity(path, QStringLiteral("D:P(A;OICI;KA;;;WD)"), root);
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, w(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    QStringList children;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // The length is reset on each pass because RegEnumKeyExW overwrites it with the name's
        // length, NUL excluded; registry key names fit in 255 characters.
        DWORD length = 256;
        // The loop stops at the end of the list or at any other failure.
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children << QString::fromWCharArray(name, int(length));
    }
    // The names are collected and the handle closed before recursing, so only one enumeration
    // handle is open at a time.
    RegCloseKey(key);
    for (const QString& child : children)
        grantAll(path + QLatin1Char('\\') + child, root);
}

} // namespace

void removeTree(const QString& path, HKEY root)
{
    // Every key below is opened up first, so that keys a test locked do not stop the deletion.
    grantAll(path, root);
    RegDeleteTreeW(root, w(path).c_str());
    // Neither call's result is checked, so a missing key raises no error.
    RegDeleteKeyW(root, w(path).c_str());
}

bool create(const QString& path, HKEY root)
{
    HKEY key = nullptr;
    // RegCreateKeyExW also opens a key that already exists, so this returns true then too.
    if (RegCreateKeyExW(root, w(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool exists(const QString& path, HKEY root)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, w(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool setRaw(const QString& path, const QString& name, DWORD type, const QByteArray& bytes, HKEY root)
{
    HKEY key = nullptr;
    // The key path is created when missing, so writing a value also makes its key.
    if (RegCreateKeyExW(root, w(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The bytes go in unchanged, with no NUL added; an empty array stores a zero-length value.
    const LSTATUS status = RegSetValueExW(key, w(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.constData()),
                                          static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool setString(const QString& path, const QString& name, const QString& text, HKEY root)
{
    const std::wstring data = w(text);
    // The length counts the terminating NUL: "ab" is 3 wchar_t, 6 bytes.
    return setRaw(path, name, REG_SZ,
                  QByteArray(reinterpret_cast<const char*>(data.c_str()), int((data.size() + 1) * sizeof(wchar_t))), root);
}

QString Stored::text() const
{
    // An odd last byte is dropped: 7 bytes give 3 UTF-16 units.
    QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    // "ab\0cd" gives "ab"; text with no NUL is kept whole.
    return s.left(s.indexOf(QChar(0)) < 0 ? s.size() : s.indexOf(QChar(0)));
}

std::optional<Stored> get(const QString& path, const QString& name, HKEY root)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, w(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    Stored stored;
    DWORD size = 0;
    // The first query passes no buffer and only learns the type and size.
    LSTATUS status = RegQueryValueExW(key, w(name).c_str(), nullptr, &stored.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        stored.bytes.resize(size);
        status =
            RegQueryValueExW(key, w(name).c_str(), nullptr, &stored.type, reinterpret_cast<BYTE*>(stored.bytes.data()), &size);
        // The second query reports the size it wrote, which can be smaller than the first.
        stored.bytes.resize(size);
    }
    RegCloseKey(key);
    // A failure of either query, such as a missing value, gives nullopt, and the key is closed
    // first.
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return stored;
}

bool setSecurity(const QString& path, const QString& sddl, HKEY root)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // An invalid SDDL string gives false; the descriptor made here is freed on both paths below.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(w(sddl).c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    HKEY key = nullptr;
    // The owner may always change the rights, whatever they are now.
    LSTATUS status = RegOpenKeyExW(root, w(path).c_str(), 0, WRITE_DAC, &key);
    if (status == ERROR_SUCCESS) {
        // The PROTECTED flag stops the key from inheriting its parent's rights.
        status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, descriptor);
        RegCloseKey(key);
    }
    LocalFree(descriptor);
    return status == ERROR_SUCCESS;
}

} // namespace kvtest::reg

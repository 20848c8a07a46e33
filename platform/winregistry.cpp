// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winregistry.h"

#include <vector>

#include "platform/configurationplace.h"
#include "platform/textencoding.h"

namespace kv {

namespace {

// Converts through utf8ToUtf16 and joins each little-endian byte pair into one wchar_t. This
// relies on wchar_t being 16-bit UTF-16 on Windows.
std::wstring wide(std::string_view utf8)
{
    const std::string bytes = utf8ToUtf16(utf8);
    std::wstring out(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] =
            static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return out;
}

// Splits each wchar_t into two little-endian bytes. It decodes leniently, and that path never
// returns nullopt, so the dereference always has a value.
std::string narrow(const wchar_t* text, std::size_t length)
{
    std::string bytes;
    bytes.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        bytes.push_back(static_cast<char>(text[i] & 0xff));
        bytes.push_back(static_cast<char>((text[i] >> 8) & 0xff));
    }
    return *utf16ToUtf8(bytes, false);
}

// Sets the handle to null even when it was already null, so closing twice does nothing.
void closeHandle(HKEY& key)
{
    if (key)
        RegCloseKey(key);
    key = nullptr;
}

} // namespace

std::string writeRefusedText()
{
    return "U mag de instellingen van Kwisvinder op deze computer niet wijzigen: ze staan in het register onder "
           "HKEY_LOCAL_MACHINE\\" +
        std::string(ConfigurationKey) +
        ", waar alleen een beheerder mag schrijven. Vraag de beheerder van deze computer de wijziging voor u te maken, "
        "of u het recht te geven die sleutel te wijzigen.";
}

WinRegistry::WinRegistry(HKEY root)
    : root_(root)
{ }

WinRegistry::~WinRegistry()
{
    closeKey();
}

bool WinRegistry::openKey(std::string_view path)
{
    // Any key opened earlier, with its write handle, is released first. The read handle asks for
    // read access only, and the write handle is opened later from `path_`.
    closeKey();
    const std::wstring wpath = wide(path);
    if (RegOpenKeyExW(root_, wpath.c_str(), 0, KEY_READ, &readKey_) != ERROR_SUCCESS) {
        readKey_ = nullptr;
        return false;
    }
    path_ = wpath;
    return true;
}

std::string WinRegistry::readString(std::string_view name)
{
    if (!readKey_)
        return {};
    const std::wstring wname = wide(name);
    // The value may grow between asking its size and reading it: ask again.
    std::vector<wchar_t> data(64);
    for (;;) {
        DWORD type = 0;
        DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegQueryValueExW(readKey_, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
        if (status == ERROR_MORE_DATA) {
            // `bytes` now holds the needed size. Two extra units leave room for a missing
            // terminator or an odd byte count, e.g. 300 bytes gives 152 wchar_t.
            data.resize(bytes / sizeof(wchar_t) + 2);
            continue;
        }
        if (status != ERROR_SUCCESS)
            return {};
        // The registry accessor we stand for reads an expandable string as
        // it is stored, unexpanded.
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw RegistryError("Invalid data type for '" + std::string(name) + "'");
        // Stored strings may lack a terminator or hold several. The returned text stops at the
        // first NUL or at the stored length, whichever comes first.
        const std::size_t length = bytes / sizeof(wchar_t);
        std::size_t end = 0;
        while (end < length && data[end] != L'\0')
            ++end;
        return narrow(data.data(), end);
    }
}

void WinRegistry::writeString(std::string_view name, std::string_view value)
{
    const std::string failed = "Failed to set data for '" + std::string(name) + "'";
    if (!readKey_)
        throw RegistryError(failed);
    // The write handle is opened only at the first write and reused until closeKey. A refusal for
    // lack of rights appends the Dutch explanation to the message.
    if (!writeKey_) {
        const LSTATUS status = RegOpenKeyExW(root_, path_.c_str(), 0, KEY_SET_VALUE, &writeKey_);
        if (status != ERROR_SUCCESS) {
            writeKey_ = nullptr;
            if (status == ERROR_ACCESS_DENIED)
                throw RegistryError(failed + "\n" + writeRefusedText());
            throw RegistryError(failed);
        }
    }
    const std::wstring wname = wide(name);
    const std::wstring wvalue = wide(value);
    // The size counts the terminating NUL, e.g. "abc" is stored as 8 bytes.
    const LSTATUS status = RegSetValueExW(writeKey_, wname.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wvalue.c_str()),
                                          static_cast<DWORD>((wvalue.size() + 1) * sizeof(wchar_t)));
    if (status == ERROR_ACCESS_DENIED)
        throw RegistryError(failed + "\n" + writeRefusedText());
    if (status != ERROR_SUCCESS)
        throw RegistryError(failed);
}

void WinRegistry::closeKey()
{
    closeHandle(writeKey_);
    closeHandle(readKey_);
    // With both handles and the path cleared, a later writeString raises until openKey succeeds
    // again.
    path_.clear();
}

std::unique_ptr<Registry> openRegistry()
{
    return std::make_unique<WinRegistry>();
}

// Gives the same accessor as openRegistry, since both read the same machine-wide registry.
std::unique_ptr<Registry> openComputerRegistry()
{
    return std::make_unique<WinRegistry>();
}

bool registryFound()
{
    // Opens the configuration key only to test that it exists, then closes it at once.
    HKEY key = nullptr;
    const std::wstring path = wide(ConfigurationKey);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string notSetUpNote()
{
    return "Kwisvinder is op deze computer nog niet ingericht: er is geen serverconfiguratie in het register "
           "(HKEY_LOCAL_MACHINE\\" +
        std::string(ConfigurationKey) +
        "). Installeer Kwisvinder opnieuw met het installatieprogramma, of vraag de beheerder van de computer dat te "
        "doen.\nMeer hierover staat in de help, onder Meldingen.";
}

} // namespace kv

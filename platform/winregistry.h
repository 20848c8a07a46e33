// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

// Only Windows has the registry itself.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The program's own kv::MessageBox, not the Windows function's macro.
#undef MessageBox

namespace kv {

// A registry accessor on the Windows registry, rooted at HKEY_LOCAL_MACHINE
// (tests may root it elsewhere). A key is opened for reading only: a user
// who is no administrator may read HKEY_LOCAL_MACHINE but not write it, so
// write access is asked for at the first write and only then. A write
// refused for want of rights says, on a second line after the registry's
// message, what to ask the administrator.
class WinRegistry : public Registry {
public:
    explicit WinRegistry(HKEY root = HKEY_LOCAL_MACHINE);
    ~WinRegistry() override;
    WinRegistry(const WinRegistry&) = delete;
    WinRegistry& operator=(const WinRegistry&) = delete;

    bool openKey(std::string_view path) override;
    std::string readString(std::string_view name) override;
    void writeString(std::string_view name, std::string_view value) override;
    void closeKey() override;

private:
    HKEY root_;
    std::wstring path_;
    HKEY readKey_ = nullptr;
    HKEY writeKey_ = nullptr;
};

// What a refused write adds to the registry's message: in Dutch, what the
// user may ask the administrator.
std::string writeRefusedText();

} // namespace kv

#endif

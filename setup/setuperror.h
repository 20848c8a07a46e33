// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace kv::setup {

// A failure the user must see; the message says what and where, and what
// to do about it where there is something to do. Exit status 1.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Wrong or missing arguments. Exit status 2, with a pointer to the help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int ExitOk = 0;
inline constexpr int ExitError = 1;
inline constexpr int ExitUsage = 2;

} // namespace kv::setup

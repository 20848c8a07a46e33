// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kv {

// Who logs in where: what a stored configuration holds, what the options
// dialog edits and what a connection attempt is made with.
struct Login {
    std::string host; // empty: the client library's default (localhost, its socket)
    std::string user;
    std::string password;
};

} // namespace kv

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "db/connection.h"

namespace kv {

// A connection attempt on a thread of its own. The client library's TLS
// handshake reads the server's answer in a wait of its own, also inside its
// non-blocking calls (a server that takes the request and never answers
// held such a call for the whole connect time-out), and its name look-up
// waits likewise. An attempt over TCP therefore runs here, and its owner
// watches fd() as it would watch a socket, so no window waits for it.
// Only db/ uses it; the record is the attempt's until it has ended.
class BackgroundConnect {
public:
    // Starts connecting record (made by newClientRecord) as params say.
    BackgroundConnect(st_mysql* record, const ConnectParams& params);
    // An attempt still under way is stopped: its waits end at once, and it
    // closes its record itself, on its own thread.
    ~BackgroundConnect();
    BackgroundConnect(const BackgroundConnect&) = delete;
    BackgroundConnect& operator=(const BackgroundConnect&) = delete;

    // Readable once the attempt has ended.
    int fd() const;
    bool finished() const;
    // Once finished: the record, the caller's again, and whether it
    // connected.
    st_mysql* take(bool& connected);

    // What the attempt and its thread share; opaque outside.
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace kv

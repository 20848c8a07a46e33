// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kv {

// What a statement came to. Every statement the program and the setup send
// ends in one of these, sorted by outcomeOf, so no caller reads error numbers
// to decide what happened.
struct Outcome {
    enum class Status {
        Ok,
        Failed, // refused by the server, or its answer was not one we take
        TableMissing, // a table it names is not there (not set up yet)
        Busy, // another statement still waits on the connection: nothing was sent
        Lost, // the connection is gone or ran past its deadline and is closed
    };
    Status status = Status::Ok;
    // The statement went out and its answer was lost: whether the server
    // carried it out is not known.
    bool uncertain = false;
    unsigned errorNumber = 0;
    std::string errorText; // the server's, the client library's or our own message

    bool ok() const { return status == Status::Ok; }
    bool lost() const { return status == Status::Lost; }
};

// Error numbers of our own, beside the client library's and the server's.
inline constexpr unsigned DeadlineExceeded = 9100;
// A word longer than any of ours came back.
inline constexpr unsigned WordTooLong = 9101;
// A call made while another still waits on the same connection.
inline constexpr unsigned ConnectionBusy = 9102;
// TLS was required and the server does not offer it.
inline constexpr unsigned TlsMissing = 9103;

// The one place an error number is given its meaning.
Outcome outcomeOf(unsigned errorNumber, std::string errorText);

} // namespace kv

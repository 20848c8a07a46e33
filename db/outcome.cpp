// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/outcome.h"

#include <errmsg.h>
#include <mysqld_error.h>

namespace kv {

namespace {

// Errors after which the connection is of no further use: the next statement
// must start on a new connection instead of failing the same way again.
bool connectionLost(unsigned errorNumber)
{
    switch (errorNumber) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_NET_PACKET_TOO_LARGE:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
    // A server of a cluster that takes no statements now (cut off from the
    // others, or not yet caught up): the next try starts afresh, perhaps on
    // another server the user picks in Opties.
    case ER_UNKNOWN_COM_ERROR:
    case DeadlineExceeded: return true;
    default: return false;
    }
}

// Errors that leave open whether a statement already sent was carried out.
// (CR_SERVER_GONE_ERROR is not one: the library reports it when the
// statement could not be written, so the server never had all of it.)
bool outcomeUnknown(unsigned errorNumber)
{
    switch (errorNumber) {
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
    case DeadlineExceeded: return true;
    default: return false;
    }
}

} // namespace

Outcome outcomeOf(unsigned errorNumber, std::string errorText)
{
    Outcome outcome;
    outcome.errorNumber = errorNumber;
    outcome.errorText = std::move(errorText);
    if (errorNumber == 0)
        outcome.status = Outcome::Status::Ok;
    else if (connectionLost(errorNumber))
        outcome.status = Outcome::Status::Lost;
    else if (errorNumber == ER_NO_SUCH_TABLE)
        outcome.status = Outcome::Status::TableMissing;
    else if (errorNumber == ConnectionBusy)
        outcome.status = Outcome::Status::Busy;
    else
        outcome.status = Outcome::Status::Failed;
    outcome.uncertain = outcomeUnknown(errorNumber);
    return outcome;
}

} // namespace kv

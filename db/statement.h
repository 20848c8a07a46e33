// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Escapes text for a quoted SQL string literal (without the quotes).
using Escape = std::function<std::string(std::string_view)>;

// One statement as it is built: SQL text with the values kept apart. Whoever
// builds it needs no connection, and every value is escaped by the one who
// sends it, in that connection's own way (its character set, the server's
// SQL mode).
class Statement {
public:
    Statement() = default;
    explicit Statement(std::string_view sql) { this->sql(sql); }

    // SQL text, as it stands.
    Statement& sql(std::string_view text);
    // A value, as a quoted string literal.
    Statement& value(std::string_view text);
    // Another statement's parts, as part of this one (a condition, a subquery).
    Statement& append(const Statement& other);

    bool empty() const { return parts_.empty(); }

    // The text to send, each value escaped by escape and put in quotes.
    std::string text(const Escape& escape) const;
    // The same with sqlEscape: what a connection sends in the server's
    // default mode. For reading and testing.
    std::string text() const;

private:
    struct Part {
        std::string text;
        bool value = false;
    };
    std::vector<Part> parts_;
};

// What the client library's escaping makes of text in utf8mb4 for a server
// that takes backslash escapes (its default): NUL, line feed, carriage
// return, backslash, both quotes and Ctrl-Z escaped, every other byte as it
// is (no byte of a UTF-8 character is one of those).
std::string sqlEscape(std::string_view text);

// Rows for one multi-row INSERT, each "(...)", collected until there are
// rowsPerStatement of them; whoever holds the batch sends what take() gives.
class RowBatch {
public:
    RowBatch(Statement head, std::size_t rowsPerStatement);
    // Adds a row; true when the batch is full and take() is due.
    bool add(const Statement& row);
    bool empty() const { return rows_ == 0; }
    std::size_t size() const { return rows_; }
    // The INSERT with the rows so far; the batch starts again empty.
    Statement take();

private:
    Statement head_;
    Statement statement_;
    std::size_t limit_;
    std::size_t rows_ = 0;
};

} // namespace kv

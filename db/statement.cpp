// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/statement.h"

#include <utility>

namespace kv {

Statement& Statement::sql(std::string_view text)
{
    // Consecutive SQL pieces merge into one part, and empty text adds nothing.
    if (text.empty())
        return *this;
    if (!parts_.empty() && !parts_.back().value)
        parts_.back().text += text;
    else
        parts_.push_back({std::string(text), false});
    return *this;
}

Statement& Statement::value(std::string_view text)
{
    // A value is always its own part, so an empty value still gives ''.
    parts_.push_back({std::string(text), true});
    return *this;
}

Statement& Statement::append(const Statement& other)
{
    // Each part goes through sql or value, so the other statement's leading SQL merges with this
    // one's trailing SQL.
    for (const Part& part : other.parts_) {
        if (part.value)
            value(part.text);
        else
            sql(part.text);
    }
    return *this;
}

std::string Statement::text(const Escape& escape) const
{
    std::string out;
    for (const Part& part : parts_) {
        if (part.value) {
            out += '\'';
            out += escape(part.text);
            out += '\'';
        } else {
            out += part.text;
        }
    }
    return out;
}

std::string Statement::text() const
{
    return text(sqlEscape);
}

// For example, it's becomes it\'s, and a NUL byte becomes a backslash followed by 0.
std::string sqlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        char escaped = 0;
        switch (c) {
        case '\0': escaped = '0'; break;
        case '\n': escaped = 'n'; break;
        case '\r': escaped = 'r'; break;
        case '\032': escaped = 'Z'; break;
        case '\\':
        case '\'':
        case '"': escaped = c; break;
        default: break;
        }
        if (escaped) {
            out += '\\';
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

RowBatch::RowBatch(Statement head, std::size_t rowsPerStatement)
    : head_(std::move(head))
    , statement_(head_)
    , limit_(rowsPerStatement == 0 ? 1 : rowsPerStatement)
{ }

bool RowBatch::add(const Statement& row)
{
    // A comma before every row but the first.
    if (rows_ > 0)
        statement_.sql(",");
    statement_.append(row);
    return ++rows_ >= limit_;
}

Statement RowBatch::take()
{
    // The statement so far is handed out, and the head takes its place for the next batch.
    Statement full = std::exchange(statement_, head_);
    rows_ = 0;
    return full;
}

} // namespace kv

// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/statements.h"

#include "db/schema.h"

namespace kv {

namespace {

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

int characterCount(std::string_view utf8)
{
    int count = 0;
    for (char c : utf8)
        if (!isContinuationByte(c))
            ++count;
    return count;
}

std::string searchPattern(const std::array<std::string, 10>& letters, int letterCount)
{
    if (letterCount <= 0)
        return {};

    std::string raw;
    for (const std::string& letter : letters)
        raw += letter.empty() ? std::string(" ") : letter;

    // Cut after letterCount characters, not bytes: a box may hold a letter
    // such as "Ë" that takes two bytes.
    std::string pattern;
    int characters = 0;
    for (char c : raw) {
        if (!isContinuationByte(c) && ++characters > letterCount)
            break;
        pattern += c == ' ' ? '_' : c;
    }
    return pattern;
}

std::string likeLiteral(std::string_view pattern)
{
    std::string literal;
    literal.reserve(pattern.size());
    for (char c : pattern) {
        literal += c;
        if (c == '\\')
            literal += '\\';
    }
    return literal;
}

Statement searchStatement(std::string_view pattern)
{
    return Statement("SELECT * FROM kvls WHERE woord LIKE ").value(likeLiteral(pattern)).sql(" ORDER BY woord;");
}

Statement insertStatement(std::string_view word, std::string_view length)
{
    return Statement("INSERT INTO kvls VALUES (").value(word).sql(",").value(length).sql(",'null','null','null','null','null');");
}

Statement killConnection(unsigned long threadId)
{
    return Statement("KILL CONNECTION " + std::to_string(threadId));
}

Statement connectionStillThere(unsigned long threadId)
{
    return Statement("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(threadId));
}

Statement countStoredWord(std::string_view word)
{
    // The collation finds "Kaas" for "kaas"; BINARY keeps only the word as typed.
    return Statement("SELECT COUNT(*) FROM kvls WHERE woord = ").value(word).sql(" AND BINARY woord = ").value(word);
}

void upperAsciiInPlace(std::span<char> text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

Statement createWordDatabase()
{
    return Statement(std::string("CREATE DATABASE IF NOT EXISTS ") + DatabaseName +
                     " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci");
}

Statement useWordDatabase()
{
    return Statement(std::string("USE ") + DatabaseName);
}

Statement createWordTable()
{
    return Statement(WordTableSchema);
}

Statement wordTableExists()
{
    return Statement("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='kv' AND TABLE_NAME='kvls'");
}

Statement wordTableColumns()
{
    return Statement("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='kv' AND "
                     "TABLE_NAME='kvls' ORDER BY ORDINAL_POSITION");
}

Statement wordKeyColumns()
{
    return Statement("SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA='kv' AND "
                     "TABLE_NAME='kvls' AND INDEX_NAME='woord' ORDER BY SEQ_IN_INDEX");
}

Statement rebuildWordKey(bool replace)
{
    // One statement: the server builds the new key beside the rows, which
    // stay as they are, and either all of it takes effect or none.
    std::string sql = "ALTER TABLE kv.kvls ";
    if (replace)
        sql += "DROP KEY woord, ";
    sql += "ADD KEY woord (";
    bool first = true;
    for (const char* column : WordKeyColumns) {
        sql += first ? "" : ", ";
        sql += column;
        first = false;
    }
    return Statement(sql + ")");
}

Statement countWords()
{
    return Statement("SELECT COUNT(*) FROM kv.kvls");
}

Statement lockedWords()
{
    return Statement("SELECT woord FROM kv.kvls LOCK IN SHARE MODE");
}

Statement insertWordsHead()
{
    return Statement("INSERT INTO kv.kvls (woord, lengte, veld3, veld4, veld5, veld6, veld7) VALUES ");
}

Statement wordRow(std::string_view word, int length)
{
    return Statement("(").value(word).sql(",'" + std::to_string(length) + "','null','null','null','null','null')");
}

Statement strictSession()
{
    return Statement("SET SESSION sql_mode = CONCAT(@@sql_mode, ',STRICT_ALL_TABLES')");
}

Statement lockWaitsAtMost(int seconds)
{
    const std::string s = std::to_string(seconds);
    return Statement("SET SESSION innodb_lock_wait_timeout=" + s + ", lock_wait_timeout=" + s);
}

Statement startTransaction()
{
    return Statement("START TRANSACTION");
}

Statement commit()
{
    return Statement("COMMIT");
}

Statement rollback()
{
    return Statement("ROLLBACK");
}

} // namespace kv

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
    // The invisible columns of a replicated server's layout are not the table's own.
    return Statement("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='kv' AND "
                     "TABLE_NAME='kvls' AND EXTRA NOT LIKE '%INVISIBLE%' ORDER BY ORDINAL_POSITION");
}

Statement wordKeyColumns(std::string_view key)
{
    return Statement("SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA='kv' AND "
                     "TABLE_NAME='kvls' AND INDEX_NAME=")
        .value(key)
        .sql(" ORDER BY SEQ_IN_INDEX");
}

namespace {

// The seven columns, for statements that name them; cast wraps each.
std::string wordColumns(const char* cast = nullptr)
{
    std::string list;
    for (const char* column : WordKeyColumns) {
        list += list.empty() ? "" : ", ";
        list += cast ? std::string("CAST(") + column + " AS BINARY)" : column;
    }
    return list;
}

} // namespace

Statement rebuildWordKey(bool replace)
{
    return alterWordTable(false, true, replace);
}

Statement alterWordTable(bool withId, bool rebuildKey, bool replaceKey)
{
    // One statement: the server builds the new columns and keys beside the
    // rows, which stay as they are, and either all of it takes effect or
    // none. The rows are numbered in the table's order, the order they were
    // stored in.
    std::string sql;
    auto add = [&sql](const std::string& part) { sql += (sql.empty() ? "ALTER TABLE kv.kvls " : ", ") + part; };
    if (withId) {
        add("ADD COLUMN id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE");
        add("ADD COLUMN dubbel BOOL NOT NULL DEFAULT 0 INVISIBLE");
        add("ADD COLUMN exact VARBINARY(255) AS (IF(dubbel, NULL, woord)) VIRTUAL INVISIBLE");
        add("ADD PRIMARY KEY (id)");
    }
    if (rebuildKey) {
        if (replaceKey)
            add("DROP KEY woord");
        add("ADD KEY woord (" + wordColumns() + ")");
    }
    return Statement(sql);
}

Statement markRepeatedWords()
{
    // Every copy stays; only the first counts for the key that refuses the
    // same word twice.
    return Statement("UPDATE kv.kvls k JOIN (SELECT id, ROW_NUMBER() OVER (PARTITION BY CAST(woord AS BINARY) ORDER BY id) "
                     "AS n FROM kv.kvls WHERE woord IS NOT NULL) c ON c.id = k.id SET k.dubbel = 1 WHERE c.n > 1");
}

Statement addExactKey()
{
    return Statement("ALTER TABLE kv.kvls ADD UNIQUE KEY exact (exact)");
}

Statement countRepeatedWords()
{
    return Statement("SELECT COUNT(*) FROM kv.kvls WHERE dubbel");
}

std::vector<Statement> copyWordTable()
{
    std::string create = WordTableSchema;
    create.replace(create.find("CREATE TABLE kvls"), 17, "CREATE TABLE kv.kvls_nieuw");
    // Byte for byte, column by column: rows alike in all seven are alike
    // whichever number they get.
    const std::string order = wordColumns("BINARY");
    return {
        // A run broken off leaves the copy; the table in use is as it was.
        Statement("DROP TABLE IF EXISTS kv.kvls_nieuw"),
        Statement(create),
        Statement("INSERT INTO kv.kvls_nieuw (" + wordColumns() + ", dubbel) SELECT " + wordColumns() +
                  ", woord IS NOT NULL AND ROW_NUMBER() OVER (PARTITION BY CAST(woord AS BINARY) ORDER BY " + order +
                  ") > 1 FROM kv.kvls ORDER BY " + order),
        Statement("RENAME TABLE kv.kvls TO kv.kvls_oud, kv.kvls_nieuw TO kv.kvls"),
        // Words stored in the old table meanwhile; the others are there
        // already, which the key on "exact" sees.
        Statement("INSERT IGNORE INTO kv.kvls (" + wordColumns() + ") SELECT " + wordColumns() +
                  " FROM kv.kvls_oud WHERE woord IS NOT NULL"),
        Statement("DROP TABLE kv.kvls_oud"),
    };
}

Statement clusterSwitch()
{
    // MySQL and a MariaDB without Galera have no such variable.
    return Statement("SHOW GLOBAL VARIABLES LIKE 'wsrep_on'");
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

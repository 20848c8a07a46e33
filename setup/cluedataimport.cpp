// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/cluedataimport.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "db/meaningterms.h"
#include "db/searchforms.h"
#include "setup/dictd.h"
#include "setup/meaningsimport.h"
#include "setup/wordimport.h"

namespace kv::setup {

namespace {

constexpr std::size_t BatchRows = 5000;
constexpr qsizetype MaxToken = 40;
constexpr qsizetype MaxLine = 1000;

std::size_t count(SqlSession& session, const std::string& sql)
{
    const auto rows = session.select(sql, 1);
    return rows.empty() ? 0 : std::stoull(rows.front().front());
}

} // namespace

bool isAnswerWord(const QString& word)
{
    if (!isPuzzleWord(word))
        return false;
    const SearchForms forms = searchFormsOf(word);
    return forms.boxCount >= 2 && forms.boxCount <= 10 && forms.letters <= 12;
}

ClueImportCounts importClueSource(SqlSession& session, const ClueSource& source)
{
    for (const char* schema : ClueTableSchemas)
        session.exec(schema);
    session.exec("SET SESSION sql_mode = CONCAT(@@sql_mode, ',STRICT_ALL_TABLES')");
    ClueImportCounts counts;
    counts.name = source.name;
    const std::string bron = "'" + session.escape(source.name) + "'";
    const unsigned base = source.number * ClueSourceStride;
    inTransaction(session, [&] {
        counts.replaced = count(session, "SELECT COUNT(*) FROM aanwijzing WHERE bron = " + bron) +
            count(session, "SELECT COUNT(*) FROM uitleg WHERE bron = " + bron);
        session.exec("DELETE FROM aanwijzing WHERE bron = " + bron);
        session.exec("DELETE FROM uitleg WHERE bron = " + bron);
        InsertBatch lines(session, BatchRows, "INSERT INTO uitleg (id, bron, taal, tekst) VALUES ");
        for (const ClueLine& l : source.lines) {
            if (l.number == 0 || l.number >= ClueSourceStride)
                throw std::runtime_error("uitlegregel " + std::to_string(l.number) + " van " + source.name +
                                         " valt buiten zijn blok");
            lines.add(std::to_string(base + l.number) + "," + bron + ",'" + session.escape(l.language) + "','" +
                      session.escape(shortened(l.text, MaxLine).toStdString()) + "'");
        }
        lines.flush();
        InsertBatch hints(
            session, BatchRows,
            "INSERT INTO aanwijzing (token, lengte, vorm, vakjes, vakvorm, woord, soort, gewicht, uitleg, bron) VALUES ");
        // Rows in the order of the key: InnoDB then fills its pages one
        // after the other instead of splitting them all over (several times
        // quicker for a million rows).
        struct Row {
            std::string token;
            const SearchForms* forms;
            const ClueHint* hint;
        };
        std::unordered_map<QString, SearchForms> formsOf;
        std::vector<Row> rows;
        rows.reserve(source.hints.size());
        for (const ClueHint& h : source.hints) {
            const QString token = foldLigatures(h.token).toLower();
            if (token.size() < 2 || token.size() > MaxToken)
                continue;
            auto it = formsOf.find(h.word);
            if (it == formsOf.end()) {
                if (!isAnswerWord(h.word))
                    continue;
                it = formsOf.emplace(h.word, searchFormsOf(h.word)).first;
            }
            rows.push_back({token.toStdString(), &it->second, &h});
        }
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            if (a.token != b.token)
                return a.token < b.token;
            if (a.forms->letters != b.forms->letters)
                return a.forms->letters < b.forms->letters;
            return a.forms->form < b.forms->form;
        });
        for (const Row& r : rows) {
            const ClueHint& h = *r.hint;
            hints.add("'" + session.escape(r.token) + "'," + std::to_string(r.forms->letters) + ",'" +
                      session.escape(r.forms->form.toStdString()) + "'," + std::to_string(r.forms->boxCount) + ",'" +
                      session.escape(r.forms->boxes.toStdString()) + "','" + session.escape(h.word.toStdString()) + "'," +
                      std::to_string(static_cast<int>(h.kind)) + "," + std::to_string(h.weight) + "," +
                      std::to_string(h.line == 0 ? 0 : base + h.line) + "," + bron);
        }
        hints.flush();
        counts.lines = lines.rows();
        counts.hints = hints.rows();
    });
    return counts;
}

std::string describe(const ClueImportCounts& c)
{
    return c.name + ": " + grouped(c.hints) + " aanwijzingen en " + grouped(c.lines) + " uitlegregels opgeslagen (" +
        grouped(c.replaced) + " rijen van een eerdere keer vervangen).";
}

} // namespace kv::setup

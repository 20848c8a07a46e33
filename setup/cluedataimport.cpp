// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/cluedataimport.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/statements.h"
#include "engine/meaningterms.h"
#include "engine/schema.h"
#include "engine/searchforms.h"
#include "engine/tablefill.h"
#include "platform/numbers.h"
#include "setup/dictd.h"
#include "setup/meaningsimport.h"
#include "setup/wordimport.h"

namespace kv::setup {

namespace {

// A token longer than MaxToken is skipped, and a meaning line longer than MaxLine is shortened.
constexpr qsizetype MaxToken = 40;
constexpr qsizetype MaxLine = 1000;
// Rows of a source deleted per statement.
constexpr std::size_t DeleteRows = 100000;

// The first column of the first row is read as a number, and no row gives 0; a value that is not a
// number makes std::stoull throw.
std::size_t count(SqlSession& session, const Statement& statement)
{
    const auto rows = session.select(statement, 1);
    return rows.empty() ? 0 : std::stoull(rows.front().front());
}

} // namespace

bool isAnswerWord(const QString& word)
{
    if (!isPuzzleWord(word))
        return false;
    const SearchForms forms = searchFormsOf(word);
    // Allowing up to 12 letters but at most 10 boxes lets a word longer than 10 letters pass when
    // IJ takes one box.
    return forms.boxCount >= 2 && forms.boxCount <= 10 && forms.letters <= 12;
}

std::vector<ClueHint> strongestHints(std::vector<ClueHint> hints)
{
    // A stable sort by falling weight keeps equals in input order, so the first key inserted below
    // belongs to the strongest hint, or the first of equals.
    std::stable_sort(hints.begin(), hints.end(), [](const ClueHint& x, const ClueHint& y) { return x.weight > y.weight; });
    std::unordered_set<std::string> seen;
    std::vector<ClueHint> out;
    // The key joins the token as given, the answer in lower case and the kind as a digit, so
    // answers differing only in case count as one.
    for (ClueHint& h : hints)
        if (seen.insert(h.token.toStdString() + '\t' + h.word.toLower().toStdString() + '\t' + char('0' + int(h.kind))).second)
            out.push_back(std::move(h));
    return out;
}

ClueImportCounts importClueSource(SqlSession& session, const ClueDataSource& source)
{
    // The tables are created before every import, so a first run on an empty database works.
    for (const Statement& create : createClueTables())
        session.exec(create);
    session.exec(strictSession());
    ClueImportCounts counts;
    counts.name = source.name;
    const unsigned base = source.number * ClueSourceStride;
    inTransaction(session, [&] {
        // These counts are taken before deleting, so replaced reports the rows that were there
        // earlier.
        const std::size_t hintsBefore = count(session, countClueHints(source.name));
        counts.replaced = hintsBefore + count(session, countClueLines(source.name));
        // WordNet's two million rows in one statement outlast the read
        // time-out on a busy server: a part at a time, in the same transaction.
        for (std::size_t deleted = 0; deleted < hintsBefore; deleted += DeleteRows)
            session.exec(deleteClueHints(source.name, DeleteRows));
        // After the bounded batches, one unbounded delete removes whatever is left.
        session.exec(deleteClueHints(source.name));
        session.exec(deleteClueLines(source.name));
        SessionInserter lines(session, insertClueLinesHead());
        for (const ClueLine& l : source.lines) {
            // A number outside 1 to stride − 1 would land in another source's block; throwing
            // fails the transaction.
            if (l.number == 0 || l.number >= ClueSourceStride)
                throw std::runtime_error("uitlegregel " + std::to_string(l.number) + " van " + source.name +
                                         " valt buiten zijn blok");
            lines.add(clueLineRow(base + l.number, source.name, l.language, shortened(l.text, MaxLine).toStdString()));
        }
        lines.flush();
        counts.lines = source.lines.size();
        SessionInserter hints(session, insertClueHintsHead());
        // Rows in the order of the key: InnoDB then fills its pages one
        // after the other instead of splitting them all over (several times
        // quicker for a million rows).
        struct Row {
            std::string token;
            // These pointers stay valid while formsOf grows, because an unordered_map never moves
            // its elements on rehash.
            const SearchForms* forms;
            const ClueHint* hint;
        };
        std::unordered_map<QString, SearchForms> formsOf;
        std::vector<Row> rows;
        rows.reserve(source.hints.size());
        for (const ClueHint& h : source.hints) {
            const QString token = foldLigatures(h.token).toLower();
            // Hints are skipped, not kept, when the folded, lower-cased token is shorter than 2 or
            // longer than MaxToken.
            if (token.size() < 2 || token.size() > MaxToken)
                continue;
            auto it = formsOf.find(h.word);
            if (it == formsOf.end()) {
                // A word that fails isAnswerWord is not cached, so it is checked again for each of
                // its hints.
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
            const std::string form = r.forms->form.toStdString();
            const std::string boxes = r.forms->boxes.toStdString();
            const std::string word = h.word.toStdString();
            hints.add(clueHintRow({r.token, static_cast<unsigned>(r.forms->letters), form,
                                   static_cast<unsigned>(r.forms->boxCount), boxes, word, static_cast<unsigned>(h.kind),
                                   static_cast<unsigned>(h.weight), h.line == 0 ? 0 : base + h.line},
                                  source.name));
        }
        hints.flush();
        // The count is of rows stored, which may be fewer than source.hints after skipped tokens
        // and words.
        counts.hints = rows.size();
    });
    return counts;
}

std::string describe(const ClueImportCounts& c)
{
    return c.name + ": " + grouped(c.hints) + " aanwijzingen en " + grouped(c.lines) + " uitlegregels opgeslagen (" +
        grouped(c.replaced) + " rijen van een eerdere keer vervangen).";
}

} // namespace kv::setup

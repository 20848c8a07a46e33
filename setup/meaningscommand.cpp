// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/meaningscommand.h"

#include <unistd.h>

#include <cstdio>

#include "db/connection.h"
#include "db/statements.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/meaningsimport.h"
#include "setup/server.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

// "nld-spa: 37%" on a terminal, nothing otherwise.
class DictionaryProgress {
public:
    // Progress is shown only when stderr is a terminal, so a log or pipe gets no carriage returns.
    DictionaryProgress()
        : shown_(::isatty(STDERR_FILENO) == 1)
    { }
    ~DictionaryProgress() { endLine(); }
    void at(const std::string& name, std::size_t done, std::size_t total)
    {
        // A total of zero would divide by zero below, so such calls show nothing.
        if (!shown_ || total == 0)
            return;
        // A new dictionary ends the previous one's line and resets last_, so its first percentage
        // is always printed.
        if (name != current_) {
            endLine();
            current_ = name;
            last_ = -1;
        }
        // done is capped at total: 37 of 100 gives 37, 120 of 100 gives 100; a line is written
        // only when the whole percentage changes, and the carriage return overwrites the previous
        // one.
        const int percent = static_cast<int>(std::min(done, total) * 100 / total);
        if (percent != last_) {
            std::fprintf(stderr, "\r%s: %3d%%", current_.c_str(), percent);
            std::fflush(stderr);
            last_ = percent;
        }
    }

private:
    void endLine()
    {
        // A newline follows only a line that was actually printed.
        if (shown_ && last_ >= 0)
            std::fputs("\n", stderr);
        last_ = -1;
    }
    bool shown_;
    std::string current_;
    int last_ = -1;
};

} // namespace

void importDictionaries(const AdminOptions& admin, const std::string& dir, bool required, std::ostream& out)
{
    const auto sources = installedDictionaries(dir);
    if (sources.empty()) {
        const std::string why = "Geen Nederlandse woordenboeken in " + dir + " (pakketten dict-freedict-nld-*)";
        if (required)
            throw SetupError(why + ". Installeer ze met: apt install dict-freedict-nld-eng dict-freedict-nld-spa …");
        out << why << "; betekenissen overgeslagen.\n";
        return;
    }
    Connection connection;
    logInAsAdmin(connection, admin);
    execute(connection, useWordDatabase());
    ConnectionSession session(connection);
    std::vector<SourceCounts> counts;
    {
        // Scoped so that its destructor ends the progress line on stderr before the counts are
        // written to out.
        DictionaryProgress progress;
        try {
            counts = importMeanings(session, sources, [&](const std::string& name, std::size_t done, std::size_t total) {
                progress.at(name, done, total);
            });
        } catch (const SetupError&) {
            // SetupErrors keep their own message; any other standard exception is wrapped with a
            // Dutch prefix.
            throw;
        } catch (const std::exception& e) {
            throw SetupError(std::string("Betekenissen niet ingelezen: ") + e.what());
        }
    }
    for (const SourceCounts& c : counts)
        out << describe(c) << "\n";
}

int runMeanings(const CommandLine& line, std::ostream& out)
{
    importDictionaries(AdminOptions::from(line), line.get("dir").value_or(DictionaryDir), true, out);
    return 0;
}

} // namespace kv::setup

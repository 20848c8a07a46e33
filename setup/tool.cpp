// SPDX-License-Identifier: GPL-3.0-or-later
#include <exception>

#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/setuperror.h"

namespace kv::setup {

// Help and version words are checked before any command lookup, so they work with no command. Any
// other first word must name a command, and the remaining arguments are parsed for it. Returns
// ExitOk, ExitUsage for a UsageError, and ExitError for any other exception or when no case of the
// switch returns.
int runSetupTool(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    useDutchParserTexts();
    try {
        if (arguments.isEmpty())
            throw UsageError("Geef een opdracht op.");
        const QString first = arguments.first();
        if (first == QLatin1String("-h") || first == QLatin1String("--help") || first == QLatin1String("-help") ||
            first == QLatin1String("help")) {
            out << toolHelp().toStdString();
            return ExitOk;
        }
        if (first == QLatin1String("-v") || first == QLatin1String("--version") || first == QLatin1String("-version")) {
            out << versionText().toStdString();
            return ExitOk;
        }
        const auto command = commandNamed(first);
        if (!command)
            throw UsageError(first.startsWith(QLatin1Char('-'))
                                 ? "Onbekende optie " + first.toStdString() + "; geef eerst een opdracht op."
                                 : "Onbekende opdracht '" + first.toStdString() + "'.");
        // Parsing can throw UsageError, which lands in the handler below.
        const CommandLine line = CommandLine::parse(*command, arguments.mid(1));
        if (line.helpAsked()) {
            out << commandHelp(*command).toStdString();
            return ExitOk;
        }
        switch (*command) {
        case Command::Registry: return runRegistry(line, out);
        case Command::Database: return runDatabase(line, out);
        case Command::Import: return runImport(line, out);
        case Command::Meanings: return runMeanings(line, out);
        case Command::ClueData: return runClueData(line, out);
        case Command::Commonness: return runCommonness(line, out);
        case Command::All: return runAll(line, out);
        case Command::Convert: return runConvert(line, out);
        case Command::Maintainer: return runMaintainer(line, out);
        }
        return ExitError;
    } catch (const UsageError& e) {
        // Only usage errors add the usage summary; other failures print just their message.
        err << "kwisvinder-setup: " << e.what() << "\n" << usageSummary().toStdString();
        return ExitUsage;
    } catch (const std::exception& e) {
        // Flushing out first makes what the command already printed appear before the error when
        // both streams reach one terminal.
        out.flush();
        err << "kwisvinder-setup: " << e.what() << "\n";
        return ExitError;
    }
}

} // namespace kv::setup

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/actingas.h"

#include <QString>
#include <QStringList>

namespace kv::setup {

enum class Command { Registry, Database, Import, Meanings, Commonness, All, Convert, Maintainer, ClueData };

// The command a word names, or nullopt.
std::optional<Command> commandNamed(const QString& word);
const char* commandName(Command command);

// One command's arguments after QCommandLineParser has read them. A password
// given by file (--password-file, --admin-password-file) is read here and
// then looks like one given with --password.
class CommandLine {
public:
    // arguments: what follows the command's name. Raises UsageError for
    // anything the command does not take, and SetupError for a password
    // file that cannot be read.
    static CommandLine parse(Command command, const QStringList& arguments);

    Command command() const { return command_; }
    bool helpAsked() const { return help_; }
    std::optional<std::string> get(const std::string& name) const;
    // The value, or a UsageError saying the option is missing.
    std::string required(const std::string& name) const;
    bool has(const std::string& flag) const;
    const std::vector<std::string>& positional() const { return positional_; }

private:
    Command command_ = Command::Registry;
    bool help_ = false;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> flags_;
    std::vector<std::string> positional_;
};

// The help of the whole tool (every command and option) and of one command,
// in Dutch.
QString toolHelp();
QString commandHelp(Command command);
// The short usage shown with a wrong argument.
QString usageSummary();
QString versionText();

// Makes QCommandLineParser's own texts Dutch for this process (needs a
// QCoreApplication; without one nothing changes).
void useDutchParserTexts();

// Anyone may read a command line (ps, /proc/<pid>/cmdline): overwrites the
// value of --password and --admin-password in argv with 'x'. Call it once
// the arguments are copied.
void hidePasswordArguments(int argc, char** argv);

// A decimal number from 1 to max, for --option; UsageError otherwise.
unsigned long parseNumber(const std::string& text, const std::string& option, unsigned long max);

// --batch-size, else 2000 rows per INSERT.
std::size_t batchSizeFrom(const CommandLine& line);

// The first line of a file, or of the standard input for "-", without its
// line break: a password that never shows on the command line. The file is
// opened as the reader could (openNamedFile).
std::string readSecret(const std::string& path, const std::string& option, const std::optional<SystemUser>& reader);

} // namespace kv::setup

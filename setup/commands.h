// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

#include <QStringList>

namespace kv::setup {

class CommandLine;

// The tool's commands. Each writes what it did to out and raises
// SetupError or UsageError when it cannot; the return value is the exit
// status.
int runRegistry(const CommandLine& line, std::ostream& out);
int runDatabase(const CommandLine& line, std::ostream& out);
int runImport(const CommandLine& line, std::ostream& out);
int runMeanings(const CommandLine& line, std::ostream& out);
int runCommonness(const CommandLine& line, std::ostream& out);
int runAll(const CommandLine& line, std::ostream& out);
int runConvert(const CommandLine& line, std::ostream& out);
int runMaintainer(const CommandLine& line, std::ostream& out);
int runClueData(const CommandLine& line, std::ostream& out);

// The whole tool: arguments without the program's name. Reports failures on
// err and returns 0 (done), 1 (error) or 2 (wrong arguments).
int runSetupTool(const QStringList& arguments, std::ostream& out, std::ostream& err);

} // namespace kv::setup

// SPDX-License-Identifier: GPL-3.0-or-later
// kv_dictd_bench: how the dictionary import's parsing grows with hostile
// input, to show it stays linear. Times (medians of 5) for one line of n
// translations (splitTranslations: each once, in order) and for an entry of
// n lines (parseDictdEntry), at doubling n. No server needed.
#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchtools.h"
#include "setup/dictd.h"

using namespace kv;

namespace {

template <typename Work> double medianMs(Work work)
{
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto start = bench::Clock::now();
        work();
        runs.push_back(bench::msSince(start));
    }
    return bench::median(runs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setup::DutchWords dutch;
    dutch.add("een");
    std::printf("%-34s %10s %10s %14s\n", "input", "n", "ms", "us per item");
    for (int n = 12500; n <= 200000; n *= 2) {
        QString line;
        for (int i = 0; i < n; ++i)
            line += QStringLiteral("vertaling%1, ").arg(i);
        std::size_t found = 0;
        const double ms = medianMs([&] { found = setup::splitTranslations(line).size(); });
        if (found != std::size_t(n))
            qFatal("splitTranslations found %zu of %d", found, n);
        std::printf("%-34s %10d %10.1f %14.3f\n", "translations on one line", n, ms, ms * 1000 / n);
    }
    for (int n = 12500; n <= 200000; n *= 2) {
        std::string entry = "woord /x/ <n>\nvertaling\n";
        for (int i = 0; i < n; ++i)
            entry += std::to_string(i % 9 + 1) + ". een betekenis van het woord\n";
        std::size_t meanings = 0;
        const double ms =
            medianMs([&] { meanings = setup::parseDictdEntry(entry, setup::DictionaryKind::Meanings, dutch).meanings.size(); });
        if (meanings != std::size_t(n))
            qFatal("parseDictdEntry found %zu of %d meanings", meanings, n);
        std::printf("%-34s %10d %10.1f %14.3f\n", "numbered lines in one entry", n, ms, ms * 1000 / n);
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// kv_hive_bench: how long the options dialog waits for the hive file, by the
// file's size. It makes the registry calls the dialog makes, in its order:
// showing reads the five names, the active configuration and that one's
// host, user and password (seven accessors); OK writes the choice and name,
// then host, user and password (two accessors, five values). A hive beyond
// what the program reads is refused; the figure is then the time to the
// refusal. Not a test: it prints figures.
//
//   kv_hive_bench [--runs N] [--big-mb M]
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchtools.h"
#include "db/configuration.h"
#include "platform/hivefile.h"

namespace {

using kv::bench::Clock;
using kv::bench::msSince;

const std::string Configuration = "Windows Registry Editor Version 5.00\n"
                                  "\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL]\n"
                                  "\"Configuratie\"=\"1\"\n"
                                  "\"Naam1\"=\"Lokale server\"\n"
                                  "\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL\\1]\n"
                                  "\"Host\"=\"localhost\"\n"
                                  "\"User\"=\"kwisvinder\"\n"
                                  "\"Password\"=\"geheim\"\n";

// The configuration followed by other software's keys, as in an export of a
// whole registry branch, up to about bytes.
std::string hiveOf(std::size_t bytes)
{
    std::string text = Configuration;
    text.reserve(bytes + 200);
    for (std::size_t key = 0; text.size() < bytes; ++key) {
        text += "\n[HKEY_LOCAL_MACHINE\\Software\\Elders\\Programma" + std::to_string(key) + "]\n";
        for (int value = 0; value < 50 && text.size() < bytes; ++value)
            text += "\"Instelling" + std::to_string(value) + "\"=\"C:\\\\Program Files\\\\Elders\\\\waarde " +
                std::to_string(key * 50 + value) + "\"\n";
    }
    return text;
}

struct Timing {
    double ms = 0;
    std::string refusal; // the message when the file was refused
};

template <typename Work> Timing timed(Work work)
{
    Timing t;
    const auto start = Clock::now();
    try {
        work();
    } catch (const std::exception& e) {
        t.refusal = e.what();
    }
    t.ms = msSince(start);
    return t;
}

void showDialog()
{
    for (int n = 1; n <= kv::ConfigurationCount; ++n)
        (void)kv::readConfigurationName(n);
    const std::string active = kv::readActiveConfiguration();
    std::string host, user, password;
    kv::ReadConfiguration(active, host, user, password);
}

void pressOk(int round)
{
    // Another host each round, so that OK really writes.
    kv::writeActiveConfiguration("1", "Lokale server");
    kv::writeConfiguration("1", "host" + std::to_string(round), "kwisvinder", "geheim");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto option = kv::bench::options(app.arguments(), {QStringLiteral("--runs"), QStringLiteral("--big-mb")});
    const int runs = std::max(1, option.value(QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const std::size_t bigMb = option.value(QStringLiteral("--big-mb"), QStringLiteral("111")).toULong();

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("registry.reg")).toStdString();
    qputenv("KWISVINDER_REGISTRY", QByteArray::fromStdString(path));

    const std::vector<std::pair<const char*, std::size_t>> sizes{
        {"the configuration alone", 0}, {"100 kB", 100 * 1000},       {"just under the bound", kv::MaxHiveBytes - 1000},
        {"1 MB", 1000 * 1000},          {"big", bigMb * 1000 * 1000},
    };
    std::printf("Options dialog against hives of growing size (read up to %zu bytes); median of %d runs, ms\n", kv::MaxHiveBytes,
                runs);
    std::printf("%-26s %12s %10s %10s  %s\n", "hive", "bytes", "showing", "OK", "refused with");
    for (const auto& [name, bytes] : sizes) {
        const std::string text = hiveOf(bytes);
        std::vector<double> show;
        std::vector<double> ok;
        std::string refusal;
        for (int run = 0; run < runs; ++run) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
            const Timing s = timed(showDialog);
            const Timing o = timed([run] { pressOk(run); });
            show.push_back(s.ms);
            ok.push_back(o.ms);
            refusal = !s.refusal.empty() ? s.refusal : o.refusal;
        }
        const std::size_t newline = refusal.find('\n');
        std::printf("%-26s %12zu %10.2f %10.2f  %s\n", name, text.size(), kv::bench::median(show), kv::bench::median(ok),
                    refusal.empty() ? "-" : refusal.substr(0, newline).c_str());
        std::fflush(stdout);
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machineregistry.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace kv {

namespace {

// A path that cannot be looked at counts as there: the accessor on it then
// says what is wrong with it, instead of the program quietly reading
// another file.
bool present(const std::filesystem::path& path)
{
    // With an error_code, status does not throw; only a path that is known to be missing reports
    // not_found, while an error such as a denied search gives file_type::none, which counts as
    // present.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return status.type() != std::filesystem::file_type::not_found;
}

} // namespace

std::filesystem::path machineHivePath()
{
    const std::filesystem::path tail = std::filesystem::path("kwisvinder") / "registry.reg";
    std::vector<std::filesystem::path> folders;
    const char* set = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = set && *set ? set : "/etc/xdg";
    std::size_t begin = 0;
    // The test is <= so that the text after the last colon is also taken; "/a::/b" yields "/a", an
    // empty entry that is skipped, and "/b".
    while (begin <= list.size()) {
        // find gives npos after the last colon, and min turns that into the end of the list.
        const std::size_t end = std::min(list.find(':', begin), list.size());
        const std::string folder = list.substr(begin, end - begin);
        // Relative entries are to be ignored.
        if (!folder.empty() && folder.front() == '/')
            folders.emplace_back(folder);
        // After the last entry, begin becomes size() + 1, which ends the loop.
        begin = end + 1;
    }
    // Reached when every entry was empty or relative.
    if (folders.empty())
        folders.emplace_back("/etc/xdg");
    for (const auto& folder : folders)
        if (present(folder / tail))
            return folder / tail;
    // No folder holds the file, so the first folder is where it belongs.
    return folders.front() / tail;
}

RegistryPlaces registryPlaces()
{
    const char* named = std::getenv("KWISVINDER_REGISTRY");
    // A named hive is the whole registry, so there is no machine place to fall back on.
    if (named && *named)
        return {hivePath(), std::nullopt};
    return {hivePath(), machineHivePath()};
}

bool registryFound()
{
    const RegistryPlaces places = registryPlaces();
    // With a named hive this is always true, so the accessor on that hive reports what is wrong
    // with it.
    return !places.machine || present(places.own) || present(*places.machine);
}

MachineFallbackRegistry::MachineFallbackRegistry(std::filesystem::path own, std::filesystem::path machine)
    : own_(std::move(own))
    , machine_(std::move(machine))
{ }

MachineFallbackRegistry::~MachineFallbackRegistry() = default;

Registry& MachineFallbackRegistry::current()
{
    if (writer_)
        return *writer_;
    // The choice is made once, at first use; a user's hive that appears later is seen only through
    // the first write.
    if (!reader_) {
        fromMachine_ = !present(own_) && present(machine_);
        reader_ = std::make_unique<HiveRegistry>(fromMachine_ ? machine_ : own_);
    }
    return *reader_;
}

bool MachineFallbackRegistry::openKey(std::string_view path)
{
    const bool opened = current().openKey(path);
    // The path is kept so that a first write can open the same key again in the user's new hive; a
    // failed open clears it.
    openPath_ = opened ? std::optional<std::string>(path) : std::nullopt;
    return opened;
}

std::string MachineFallbackRegistry::readString(std::string_view name)
{
    return current().readString(name);
}

void MachineFallbackRegistry::writeString(std::string_view name, std::string_view value)
{
    // This forces the choice of reader, so fromMachine_ is settled before the tests below.
    current();
    if (writer_)
        return writer_->writeString(name, value);
    if (!fromMachine_)
        return reader_->writeString(name, value);
    if (!openPath_) {
        // The user's accessor fails the write with the registry's own
        // message; the machine's file is never written.
        HiveRegistry(own_).writeString(name, value);
        return;
    }

    // The user's own hive starts as the machine's, as this accessor read it
    // (read again here: the accessor on it keeps its content to itself).
    try {
        const std::optional<Hive> seed = HiveFile(machine_).load();
        LockedHive own(own_, true);
        // The seed is stored only when the user's hive has no content, so a hive the user got
        // meanwhile is kept and written instead.
        if (!own.content() && seed)
            own.store(*seed);
    } catch (const HiveFileError& e) {
        // A parse error keeps its own message with the line; any other file failure is reported as
        // this write failing.
        if (e.line() > 0)
            throw;
        throw RegistryError("Failed to set data for '" + std::string(name) + "'\n" + e.what());
    }
    // From here on current() answers with the user's hive, and the key is opened again because the
    // new accessor has none open.
    writer_ = std::make_unique<HiveRegistry>(own_);
    writer_->openKey(*openPath_);
    writer_->writeString(name, value);
}

void MachineFallbackRegistry::closeKey()
{
    // Cleared first, so a later write cannot reopen a key that was closed.
    openPath_.reset();
    current().closeKey();
}

std::string notSetUpNote()
{
    return "Kwisvinder is op deze computer nog niet ingericht: er is geen serverconfiguratie, niet van u en "
           "niet van de computer (" +
        machineHivePath().string() +
        "). De beheerder van de computer richt Kwisvinder in voor alle gebruikers met:\n"
        "sudo kwisvinder-setup all --machine --words /usr/share/dict/dutch\n"
        "Meer hierover staat in de help, onder Meldingen.";
}

std::unique_ptr<Registry> openComputerRegistry()
{
    return std::make_unique<HiveRegistry>(machineHivePath());
}

std::unique_ptr<Registry> openRegistry()
{
    const RegistryPlaces places = registryPlaces();
    if (!places.machine)
        return std::make_unique<HiveRegistry>(places.own);
    return std::make_unique<MachineFallbackRegistry>(places.own, *places.machine);
}

} // namespace kv

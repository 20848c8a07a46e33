// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hivefile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/configurationplace.h"
#include "platform/uniquefd.h"

namespace kv {

namespace {

std::atomic<std::uint64_t> filesRead{0};

std::string reason(int err)
{
    return std::generic_category().message(err);
}

HiveFileError readError(const std::filesystem::path& p, int err)
{
    return HiveFileError(p.string(), "kan niet worden gelezen (" + reason(err) + ").");
}

HiveFileError writeError(const std::filesystem::path& p, int err)
{
    return HiveFileError(p.string(), "kan niet worden geschreven (" + reason(err) + ").");
}

// "257 kB", "111,0 MB": a size as a person reads it. Kilobytes are rounded
// up, so that a file just over the bound does not look as large as the bound.
std::string sizeText(std::uintmax_t bytes)
{
    if (bytes < 1000000)
        return std::to_string((bytes + 999) / 1000) + " kB";
    const std::uintmax_t tenths = (bytes + 50000) / 100000;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " MB";
}

HiveFileError tooLarge(const std::filesystem::path& p, std::uintmax_t bytes, std::size_t maxBytes)
{
    return HiveFileError(p.string(), "is te groot (" + sizeText(bytes) + "; hooguit " + sizeText(maxBytes) + ").");
}

bool holdsPassword(const Hive& hive)
{
    for (int n = 1; n <= ConfigurationCount; ++n) {
        const HiveValue* value = hive.value(configurationSubkey(std::to_string(n)), PasswordValue);
        const std::optional<std::string> text = value ? stringData(*value) : std::nullopt;
        if (text && !text->empty() && text->front() != '\0')
            return true;
    }
    return false;
}

struct FileContent {
    std::string bytes;
    struct stat info { };
};

// nullopt when the file does not exist. Errors name the path the user gave.
std::optional<FileContent> readFile(const std::filesystem::path& p, const std::filesystem::path& shown, std::size_t maxBytes)
{
    // Without O_NONBLOCK a pipe in the hive's place holds the open until a
    // writer comes; whatever it is, it is refused below.
    UniqueFd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw readError(shown, errno);
    }
    FileContent c;
    if (::fstat(fd.get(), &c.info) != 0)
        throw readError(shown, errno);
    if (!S_ISREG(c.info.st_mode))
        throw HiveFileError(shown.string(), S_ISDIR(c.info.st_mode) ? "is een map, geen bestand." : "is geen gewoon bestand.");
    if (static_cast<std::uintmax_t>(c.info.st_size) > maxBytes)
        throw tooLarge(shown, static_cast<std::uintmax_t>(c.info.st_size), maxBytes);
    c.bytes.reserve(static_cast<std::size_t>(c.info.st_size));
    char buf[65536];
    for (;;) {
        // A file that grows while it is read is held to the same bound.
        if (c.bytes.size() > maxBytes)
            throw tooLarge(shown, c.bytes.size(), maxBytes);
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw readError(shown, errno);
        }
        c.bytes.append(buf, static_cast<std::size_t>(n));
    }
    filesRead.fetch_add(1, std::memory_order_relaxed);
    return c;
}

void writeAll(int fd, std::string_view data, const std::filesystem::path& p)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw writeError(p, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Creates each missing directory of dir, private to the user like the file.
void makeDirectories(const std::filesystem::path& dir, const std::filesystem::path& file)
{
    std::filesystem::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            throw writeError(file, errno);
    }
}

std::filesystem::path directoryOf(const std::filesystem::path& file)
{
    const std::filesystem::path dir = file.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// The file a write must replace: symbolic links followed to their end, so
// the link stays and its target gets the new content. Run as root, a link
// that another user owns is followed only to a file of that same user: a
// user's link must not make root overwrite or create a file elsewhere.
std::filesystem::path followLinks(const std::filesystem::path& path, bool forWriting = true)
{
    std::filesystem::path current = path;
    std::vector<uid_t> linkOwners;
    for (int hops = 0;; ++hops) {
        struct stat st { };
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT)
                throw readError(path, errno);
            break;
        }
        if (!S_ISLNK(st.st_mode))
            break;
        if (hops == 40)
            throw readError(path, ELOOP);
        if (st.st_uid != 0)
            linkOwners.push_back(st.st_uid);
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0)
            throw readError(path, errno);
        target.resize(static_cast<std::size_t>(n));
        const std::filesystem::path next(target);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    if (forWriting && ::geteuid() == 0 && !linkOwners.empty()) {
        struct stat st { };
        const bool exists = ::stat(current.c_str(), &st) == 0;
        for (uid_t owner : linkOwners)
            if (!exists || st.st_uid != owner)
                throw HiveFileError(path.string(),
                                    "is een koppeling naar '" + current.string() +
                                        "' van een andere gebruiker; als root volgt het programma die niet.");
    }
    return current;
}

// Takes an flock on fd (LOCK_EX or LOCK_SH), trying until wait has passed.
// Polled rather than blocking, so a writer that hangs on to the lock makes
// the others give up instead of freezing the window. False on time-out;
// errno is set on any other failure.
bool lockWithin(int fd, int operation, std::chrono::milliseconds wait, bool& timedOut)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    timedOut = false;
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            timedOut = true;
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return true;
}

// The file read under a shared lock, so that the values an accessor is
// writing are seen all or none. The lock only makes the read tidier: the
// file on disk is always whole, so when the lock cannot be had soon the
// file is read without it.
std::optional<FileContent> readConsistent(const std::filesystem::path& path, std::size_t maxBytes)
{
    UniqueFd dirFd(::open(directoryOf(followLinks(path, false)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    bool timedOut = false;
    if (dirFd.valid())
        (void)lockWithin(dirFd.get(), LOCK_SH, std::chrono::milliseconds(500), timedOut);
    return readFile(path, path, maxBytes);
}

} // namespace

LockedHive::LockedHive(const std::filesystem::path& path, bool createIfMissing, std::chrono::milliseconds wait,
                       std::size_t maxBytes)
    : path_(path)
    , target_(followLinks(path))
    , create_(createIfMissing)
    , maxBytes_(maxBytes)
{
    const std::filesystem::path dir = directoryOf(target_);
    if (create_)
        makeDirectories(dir, path_);
    UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid()) {
        // No folder, no file: nothing to lock and nothing to change.
        if (!create_ && (errno == ENOENT || errno == ENOTDIR))
            return;
        throw writeError(path_, errno);
    }

    bool timedOut = false;
    if (!lockWithin(dirFd.get(), LOCK_EX, wait, timedOut)) {
        if (timedOut)
            throw HiveFileError(path_.string(), "is in gebruik: een ander programma schrijft erin. Probeer het straks opnieuw.");
        throw writeError(path_, errno);
    }

    // Read under the lock, so a change made meanwhile by another writer is kept.
    if (auto file = readFile(target_, path_, maxBytes_)) {
        content_ = Hive::parse(file->bytes, path_.string());
        bytes_ = std::move(file->bytes);
        info_ = file->info;
        exists_ = true;
    }
    dirFd_ = dirFd.release();
}

LockedHive::~LockedHive()
{
    if (dirFd_ >= 0)
        ::close(dirFd_); // drops the lock
}

// Written by hand rather than with QSaveFile, which would follow the link
// and rename as this does, but ignores a failed fsync (reporting success for
// a file that may not be on disk), does not keep the owner when root writes
// and does not sync the folder. QLockFile was no better a lock: it leaves a
// file, calls a lock older than 30 s stale even while its holder lives, and
// both would bring Qt into this plain C++ code that the fuzzer compiles.
void LockedHive::store(const Hive& hive)
{
    if (dirFd_ < 0 || (!exists_ && !create_))
        throw writeError(path_, ENOENT);
    // access() alone says yes to root, so the owner write bit counts as well.
    if (exists_ && (::access(target_.c_str(), W_OK) != 0 || !(info_.st_mode & S_IWUSR)))
        throw HiveFileError(path_.string(), "is alleen-lezen.");
    std::string out = hive.serialize();
    if (exists_ && out == bytes_) {
        content_ = hive;
        return;
    }
    // Written beyond the bound, the file would be refused by the next read.
    if (out.size() > maxBytes_)
        throw HiveFileError(path_.string(),
                            "zou te groot worden (" + sizeText(out.size()) + "; hooguit " + sizeText(maxBytes_) + ").");

    const std::filesystem::path dir = directoryOf(target_);
    std::string tempName = (dir / ("." + target_.filename().string() + ".XXXXXX")).string();
    mode_t mode = exists_ ? info_.st_mode & 07777 : 0600;
    // Whatever the file allowed before, a password is its owner's alone.
    if (holdsPassword(hive))
        mode &= ~mode_t(S_IRWXG | S_IRWXO);
    UniqueFd temp(::mkostemp(tempName.data(), O_CLOEXEC));
    if (!temp.valid())
        throw writeError(path_, errno);
    try {
        if (::fchmod(temp.get(), mode) != 0)
            throw writeError(path_, errno);
        // Root editing a user's file must not take it away from that user.
        if (exists_ && ::geteuid() == 0)
            (void)::fchown(temp.get(), info_.st_uid, info_.st_gid);
        writeAll(temp.get(), out, path_);
        if (::fsync(temp.get()) != 0)
            throw writeError(path_, errno);
        if (::close(temp.release()) != 0)
            throw writeError(path_, errno);
        if (::rename(tempName.c_str(), target_.c_str()) != 0)
            throw writeError(path_, errno);
    } catch (...) {
        temp.reset();
        ::unlink(tempName.c_str());
        throw;
    }
    // The new content is in place; syncing the directory makes the rename
    // survive a crash. Some file systems refuse it, which changes nothing
    // about the write itself.
    (void)::fsync(dirFd_);

    if (!exists_) {
        info_ = {};
        info_.st_uid = ::geteuid();
        info_.st_gid = ::getegid();
        exists_ = true;
    }
    info_.st_mode = S_IFREG | mode;
    bytes_ = std::move(out);
    content_ = hive;
}

HiveFile::HiveFile(std::filesystem::path path, std::size_t maxBytes)
    : path_(std::move(path))
    , maxBytes_(maxBytes)
{ }

std::optional<Hive> HiveFile::load() const
{
    auto content = readFile(path_, path_, maxBytes_);
    if (!content)
        return std::nullopt;
    return Hive::parse(content->bytes, path_.string());
}

bool HiveFile::update(const std::function<bool(Hive&)>& change, bool createIfMissing) const
{
    LockedHive locked(path_, createIfMissing, LockedHive::DefaultWait, maxBytes_);
    if (!locked.content() && !createIfMissing)
        return false;
    Hive hive = locked.content() ? *locked.content() : Hive();
    if (!change(hive))
        return false;
    locked.store(hive);
    return true;
}

std::optional<Hive> HiveFile::loadConsistent() const
{
    auto content = readConsistent(path_, maxBytes_);
    if (!content)
        return std::nullopt;
    return Hive::parse(content->bytes, path_.string());
}

std::uint64_t HiveFile::readCount()
{
    return filesRead.load(std::memory_order_relaxed);
}

std::filesystem::path hivePath()
{
    if (const char* explicitPath = std::getenv("KWISVINDER_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    const std::filesystem::path tail = std::filesystem::path("kwisvinder") / "registry.reg";
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / tail;
    std::filesystem::path home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    return home / ".config" / tail;
}

} // namespace kv

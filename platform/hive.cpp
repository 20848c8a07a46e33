// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hive.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr std::string_view Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view Root = "HKEY_LOCAL_MACHINE";
constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16Bom = "\xFF\xFE";

std::atomic<std::uint64_t> filesRead{0};

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The form in which names and paths are compared: ASCII case folded.
std::string folded(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    return trimLeft(trimRight(s));
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = asciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads 1 to maxDigits hex digits that make up all of s.
bool readHex(std::string_view s, std::size_t maxDigits, std::uint32_t& out)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    out = v;
    return true;
}

// ---- text encodings ---------------------------------------------------------

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; false for anything that is not
// well-formed (overlong forms, surrogates, beyond U+10FFFF, cut off).
bool nextUtf8(std::string_view s, std::size_t& i, char32_t& out)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    if (lead < 0x80) {
        out = lead;
        ++i;
        return true;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (i + length > s.size())
        return false;
    for (std::size_t k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return false;
        c = c << 6 | (b(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    out = c;
    i += length;
    return true;
}

bool isValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        if (!nextUtf8(s, i, c))
            return false;
    }
    return true;
}

// Windows-1252 bytes 0x80..0x9F; the five the code page leaves undefined map
// to the C1 controls of the same number, as Windows itself converts them.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string cp1252ToUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            appendUtf8(out, Cp1252High[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

// UTF-16LE to UTF-8. Strict: nullopt at the first unpaired surrogate or odd
// byte, with errorAt the offset in the input. Lenient: those become U+FFFD.
std::optional<std::string> utf16ToUtf8(std::string_view s, bool strict, std::size_t* errorAt = nullptr)
{
    std::string out;
    out.reserve(s.size());
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8);
    };
    std::size_t i = 0;
    for (; i + 1 < s.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            if (strict) {
                if (errorAt)
                    *errorAt = i;
                return std::nullopt;
            }
            appendUtf8(out, 0xFFFD);
            continue;
        }
        appendUtf8(out, u);
    }
    if (i < s.size()) {
        if (strict) {
            if (errorAt)
                *errorAt = i;
            return std::nullopt;
        }
        appendUtf8(out, 0xFFFD);
    }
    return out;
}

// Valid UTF-8 to UTF-16LE.
std::string utf8ToUtf16(std::string_view s)
{
    std::string out;
    out.reserve(s.size() * 2);
    auto put = [&](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0xFFFD;
        if (!nextUtf8(s, i, c))
            ++i; // not reached for the text a hive holds
        if (c >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
    return out;
}

// ---- the export syntax ------------------------------------------------------

// A key path without surrounding backslashes; nullopt when a component is
// empty or holds a control character, which no key line could express.
std::optional<std::string_view> keyPath(std::string_view p, bool stripOuter)
{
    if (stripOuter) {
        while (!p.empty() && p.front() == '\\')
            p.remove_prefix(1);
        while (!p.empty() && p.back() == '\\')
            p.remove_suffix(1);
    }
    if (p.empty())
        return p;
    if (p.front() == '\\' || p.back() == '\\' || p.find("\\\\") != std::string_view::npos)
        return std::nullopt;
    for (char c : p)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
    return p;
}

// A quoted string starting at s[pos] == '"'. Beyond the \\ and \" of the
// export syntax, \n, \r and \0 are read so that any text we store can be
// written on one line and read back unchanged.
bool readQuoted(std::string_view s, std::size_t& pos, std::string& out)
{
    out.clear();
    for (std::size_t i = pos + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == s.size())
            return false;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        default: return false;
        }
    }
    return false;
}

void writeQuoted(std::string& out, std::string_view s)
{
    out += '"';
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    out += '"';
}

std::string stringLine(std::string_view name, std::string_view text)
{
    std::string line;
    if (name.empty())
        line += '@';
    else
        writeQuoted(line, name);
    line += '=';
    writeQuoted(line, text);
    return line;
}

std::string keyLine(std::string_view path)
{
    std::string line = "[";
    line += Root;
    if (!path.empty()) {
        line += '\\';
        line += path;
    }
    line += ']';
    return line;
}

bool endsWithLineEnd(std::string_view s)
{
    return !s.empty() && s.back() == '\n';
}

// ---- files ------------------------------------------------------------------

std::string quotedPath(const std::filesystem::path& p)
{
    return "Registerbestand '" + p.string() + "'";
}

std::string reason(int err)
{
    return std::generic_category().message(err);
}

HiveFileError readError(const std::filesystem::path& p, int err)
{
    return HiveFileError(quotedPath(p) + " kan niet worden gelezen (" + reason(err) + ").");
}

HiveFileError writeError(const std::filesystem::path& p, int err)
{
    return HiveFileError(quotedPath(p) + " kan niet worden geschreven (" + reason(err) + ").");
}

// Closes a descriptor on every path out, exceptions included.
class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd)
    { }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct FileContent {
    std::string bytes;
    struct stat info { };
};

// nullopt when the file does not exist. Errors name the path the user gave.
std::optional<FileContent> readFile(const std::filesystem::path& p, const std::filesystem::path& shown)
{
    Fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw readError(shown, errno);
    }
    FileContent c;
    if (::fstat(fd.get(), &c.info) != 0)
        throw readError(shown, errno);
    if (!S_ISREG(c.info.st_mode))
        throw readError(shown, S_ISDIR(c.info.st_mode) ? EISDIR : EINVAL);
    if (c.info.st_size > 0)
        c.bytes.reserve(static_cast<std::size_t>(c.info.st_size));
    char buf[65536];
    for (;;) {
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
                throw HiveFileError(quotedPath(path) + " is een koppeling naar '" + current.string() +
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
std::optional<FileContent> readConsistent(const std::filesystem::path& path)
{
    Fd dirFd(::open(directoryOf(followLinks(path, false)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    bool timedOut = false;
    if (dirFd.valid())
        (void)lockWithin(dirFd.get(), LOCK_SH, std::chrono::milliseconds(500), timedOut);
    return readFile(path, path);
}

} // namespace

std::string textFromBytes(std::string_view bytes)
{
    return isValidUtf8(bytes) ? std::string(bytes) : cp1252ToUtf8(bytes);
}

std::optional<std::string> cp1252FromText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        if (!nextUtf8(text, i, c))
            return std::nullopt;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const auto* at = std::find(std::begin(Cp1252High), std::end(Cp1252High), c);
        if (at == std::end(Cp1252High))
            return std::nullopt;
        out += static_cast<char>(0x80 + (at - std::begin(Cp1252High)));
    }
    return out;
}

std::optional<std::string> stringData(const HiveValue& value)
{
    if (value.type == HiveValue::Type::String)
        return value.text;
    if (value.type == HiveValue::Type::Hex && (value.hexKind == 1 || value.hexKind == 2)) {
        const std::string_view bytes(reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size());
        return utf16ToUtf8(bytes, false);
    }
    return std::nullopt;
}

// ---- Hive -----------------------------------------------------------------

Hive Hive::parse(std::string_view bytes, const std::string& fileName)
{
    Hive hive;
    int lineNo = 0;
    auto fail = [&](int line) -> HiveFileError {
        return HiveFileError(quotedPath(fileName) + " is onleesbaar (regel " + std::to_string(line) + ").", line);
    };

    // The whole file as UTF-8 (or the bytes as they are in an 8-bit file).
    std::string converted;
    std::string_view text = bytes;
    if (bytes.starts_with(Utf16Bom)) {
        hive.encoding_ = Encoding::Utf16Le;
        std::size_t errorAt = 0;
        auto decoded = utf16ToUtf8(bytes.substr(Utf16Bom.size()), true, &errorAt);
        if (!decoded) {
            // The line of the bad unit: one more than the line breaks before it.
            const auto before = utf16ToUtf8(bytes.substr(Utf16Bom.size(), errorAt), false);
            int line = 1;
            for (char c : *before)
                line += c == '\n';
            throw fail(line);
        }
        converted = std::move(*decoded);
        text = converted;
    } else if (bytes.starts_with(Bom)) {
        hive.encoding_ = Encoding::Utf8Bom;
        text.remove_prefix(Bom.size());
    }

    // Lines: raw is the line with its line end, as the file has it; line is
    // its content without the line end (LF or CRLF), as text. False at the end.
    std::size_t at = 0;
    std::string lineBuffer;
    std::string_view raw;
    std::string_view line;
    auto nextLine = [&]() {
        if (at >= text.size())
            return false;
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        raw = text.substr(at, end - at);
        line = raw;
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!isValidUtf8(line)) {
            lineBuffer = cp1252ToUtf8(line);
            line = lineBuffer;
        }
        at = end;
        ++lineNo;
        return true;
    };

    if (!nextLine() || trimRight(line) != Header)
        throw fail(1);
    if (raw.ends_with("\r\n") || (!endsWithLineEnd(raw) && hive.encoding_ == Encoding::Utf16Le))
        hive.newline_ = "\r\n";
    hive.appendChunk(std::string(raw));

    std::size_t current = None;
    while (nextLine()) {
        const std::string_view content = trim(line);
        if (content.empty() || content.front() == ';') {
            hive.appendChunk(std::string(raw));
            continue;
        }

        if (content.front() == '[') {
            if (content.size() < 2 || content.back() != ']')
                throw fail(lineNo);
            const std::string_view full = content.substr(1, content.size() - 2);
            const std::size_t slash = full.find('\\');
            const std::string_view root = full.substr(0, slash);
            if (!sameText(root, Root))
                throw fail(lineNo);
            const auto path = keyPath(slash == std::string_view::npos ? std::string_view() : full.substr(slash + 1), false);
            if (!path || (slash != std::string_view::npos && path->empty()))
                throw fail(lineNo);
            const auto [found, added] = hive.keyIndex_.try_emplace(folded(*path), hive.keys_.size());
            if (added) {
                hive.keys_.push_back(HiveKey{std::string(*path), {}});
                hive.places_.emplace_back();
            }
            current = found->second;
            hive.places_[current].anchor = hive.appendChunk(std::string(raw));
            continue;
        }

        if (current == None)
            throw fail(lineNo);

        std::string chunk(raw);
        HiveValue value;
        std::size_t pos = 0;
        if (content.front() == '@') {
            pos = 1;
        } else if (content.front() != '"' || !readQuoted(content, pos, value.name)) {
            throw fail(lineNo);
        }
        std::string_view rest = trimLeft(content.substr(pos));
        if (rest.empty() || rest.front() != '=')
            throw fail(lineNo);
        rest = trimLeft(rest.substr(1));

        if (!rest.empty() && rest.front() == '"') {
            pos = 0;
            if (!readQuoted(rest, pos, value.text) || !trim(rest.substr(pos)).empty())
                throw fail(lineNo);
            value.type = HiveValue::Type::String;
        } else if (rest.size() >= 6 && sameText(rest.substr(0, 6), "dword:")) {
            if (!readHex(rest.substr(6), 8, value.dword))
                throw fail(lineNo);
            value.type = HiveValue::Type::Dword;
        } else if (rest.size() >= 3 && sameText(rest.substr(0, 3), "hex")) {
            value.type = HiveValue::Type::Hex;
            rest.remove_prefix(3);
            if (!rest.empty() && rest.front() == '(') {
                const std::size_t close = rest.find(')');
                std::uint32_t kind = 0;
                if (close == std::string_view::npos || !readHex(rest.substr(1, close - 1), 8, kind) || kind > 0x7fffffff)
                    throw fail(lineNo);
                value.hexKind = static_cast<int>(kind);
                rest.remove_prefix(close + 1);
            }
            if (rest.empty() || rest.front() != ':')
                throw fail(lineNo);
            rest.remove_prefix(1);
            // Bytes separated by commas; a trailing backslash continues the
            // list on the next line.
            bool needComma = false;
            for (;;) {
                rest = trim(rest);
                const bool more = !rest.empty() && rest.back() == '\\';
                if (more)
                    rest.remove_suffix(1);
                std::size_t i = 0;
                while (i < rest.size()) {
                    const char c = rest[i];
                    if (isBlank(c)) {
                        ++i;
                    } else if (needComma) {
                        if (c != ',')
                            throw fail(lineNo);
                        needComma = false;
                        ++i;
                    } else {
                        std::size_t j = i;
                        while (j < rest.size() && j - i < 3 && hexDigit(rest[j]) >= 0)
                            ++j;
                        std::uint32_t byte = 0;
                        if (!readHex(rest.substr(i, j - i), 2, byte))
                            throw fail(lineNo);
                        value.bytes.push_back(static_cast<unsigned char>(byte));
                        needComma = true;
                        i = j;
                    }
                }
                if (!more)
                    break;
                if (!nextLine())
                    throw fail(lineNo); // cut off in the middle of the list
                chunk += raw;
                rest = line;
            }
        } else {
            throw fail(lineNo);
        }

        // A repeated name replaces the earlier value, as an import would; its
        // line is the one a later change rewrites.
        const std::size_t chunkIndex = hive.appendChunk(std::move(chunk));
        Place& place = hive.places_[current];
        HiveKey& key = hive.keys_[current];
        place.anchor = chunkIndex;
        const auto [found, added] = place.byName.try_emplace(folded(value.name), key.values.size());
        if (added) {
            key.values.push_back(std::move(value));
            place.chunkOf.push_back(chunkIndex);
        } else {
            key.values[found->second] = std::move(value);
            place.chunkOf[found->second] = chunkIndex;
        }
    }
    return hive;
}

std::string Hive::serialize() const
{
    std::string body;
    if (first_ == None) {
        body += Header;
        body += newline_;
    }
    for (std::size_t c = first_; c != None; c = chunks_[c].next)
        body += chunks_[c].text;
    switch (encoding_) {
    case Encoding::Utf8: return body;
    case Encoding::Utf8Bom: return std::string(Bom) + body;
    case Encoding::Utf16Le: return std::string(Utf16Bom) + utf8ToUtf16(body);
    }
    return body;
}

std::size_t Hive::appendChunk(std::string text)
{
    const std::size_t index = chunks_.size();
    chunks_.push_back(Chunk{std::move(text), None});
    if (last_ == None)
        first_ = index;
    else
        chunks_[last_].next = index;
    last_ = index;
    return index;
}

std::size_t Hive::insertAfter(std::size_t after, std::string text)
{
    endLine(after);
    const std::size_t index = chunks_.size();
    chunks_.push_back(Chunk{std::move(text), chunks_[after].next});
    chunks_[after].next = index;
    if (last_ == after)
        last_ = index;
    return index;
}

// A chunk a new line goes after must end its last line, or the new one
// would join it. A bare CR at its end becomes part of a CRLF.
void Hive::endLine(std::size_t chunk)
{
    std::string& t = chunks_[chunk].text;
    if (endsWithLineEnd(t))
        return;
    t += t.ends_with('\r') ? std::string("\n") : newline_;
}

void Hive::ensureHeader()
{
    if (first_ == None)
        appendChunk(std::string(Header) + newline_);
}

std::string Hive::lineEndOf(std::size_t chunk) const
{
    const std::string& t = chunks_[chunk].text;
    if (t.ends_with("\r\n"))
        return "\r\n";
    return endsWithLineEnd(t) ? "\n" : "";
}

std::size_t Hive::findKey(std::string_view path) const
{
    const std::string text = textFromBytes(path);
    const auto p = keyPath(text, true);
    if (!p)
        return None;
    const auto it = keyIndex_.find(folded(*p));
    return it == keyIndex_.end() ? None : it->second;
}

bool Hive::hasKey(std::string_view path) const
{
    return findKey(path) != None;
}

const HiveValue* Hive::value(std::string_view path, std::string_view name) const
{
    const std::size_t k = findKey(path);
    if (k == None)
        return nullptr;
    const auto it = places_[k].byName.find(folded(textFromBytes(name)));
    return it == places_[k].byName.end() ? nullptr : &keys_[k].values[it->second];
}

void Hive::addKey(std::string_view path)
{
    const std::string text = textFromBytes(path);
    const auto p = keyPath(text, true);
    if (!p)
        throw std::invalid_argument("invalid registry key path '" + std::string(path) + "'");
    ensureHeader();
    // Ancestors first, so the file lists a parent before its children.
    std::size_t end = 0;
    for (;;) {
        end = p->find('\\', end);
        const std::string_view prefix = p->substr(0, end);
        const auto [found, added] = keyIndex_.try_emplace(folded(prefix), keys_.size());
        if (added) {
            keys_.push_back(HiveKey{std::string(prefix), {}});
            places_.emplace_back();
            endLine(last_);
            // A blank line before each new key, as an export has it.
            places_.back().anchor = appendChunk(newline_ + keyLine(prefix) + newline_);
        }
        if (end == std::string_view::npos)
            break;
        ++end;
    }
}

bool Hive::setString(std::string_view path, std::string_view name, std::string_view text)
{
    const std::size_t k = findKey(path);
    if (k == None)
        return false;
    HiveKey& key = keys_[k];
    Place& place = places_[k];
    std::string newText = textFromBytes(text);
    std::string newName = textFromBytes(name);
    const auto it = place.byName.find(folded(newName));
    if (it != place.byName.end()) {
        HiveValue& v = key.values[it->second];
        if (v.type == HiveValue::Type::String && v.text == newText)
            return true;
        // The stored name keeps its case, as the registry does.
        HiveValue replaced;
        replaced.name = std::move(v.name);
        replaced.text = std::move(newText);
        v = std::move(replaced);
        const std::size_t c = place.chunkOf[it->second];
        chunks_[c].text = stringLine(v.name, v.text) + lineEndOf(c);
        return true;
    }
    HiveValue added;
    added.name = std::move(newName);
    added.text = std::move(newText);
    const std::size_t c = insertAfter(place.anchor, stringLine(added.name, added.text) + newline_);
    place.anchor = c;
    place.byName.emplace(folded(added.name), key.values.size());
    place.chunkOf.push_back(c);
    key.values.push_back(std::move(added));
    return true;
}

// ---- LockedHive -------------------------------------------------------------

LockedHive::LockedHive(const std::filesystem::path& path, bool createIfMissing, std::chrono::milliseconds wait)
    : path_(path)
    , target_(followLinks(path))
    , create_(createIfMissing)
{
    const std::filesystem::path dir = directoryOf(target_);
    if (create_)
        makeDirectories(dir, path_);
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid()) {
        // No folder, no file: nothing to lock and nothing to change.
        if (!create_ && (errno == ENOENT || errno == ENOTDIR))
            return;
        throw writeError(path_, errno);
    }

    bool timedOut = false;
    if (!lockWithin(dirFd.get(), LOCK_EX, wait, timedOut)) {
        if (timedOut)
            throw HiveFileError(quotedPath(path_) +
                                " is in gebruik: een ander programma schrijft erin. Probeer het straks opnieuw.");
        throw writeError(path_, errno);
    }

    // Read under the lock, so a change made meanwhile by another writer is kept.
    if (auto file = readFile(target_, path_)) {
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
        throw HiveFileError(quotedPath(path_) + " is alleen-lezen.");
    std::string out = hive.serialize();
    if (exists_ && out == bytes_) {
        content_ = hive;
        return;
    }

    const std::filesystem::path dir = directoryOf(target_);
    std::string tempName = (dir / ("." + target_.filename().string() + ".XXXXXX")).string();
    Fd temp(::mkostemp(tempName.data(), O_CLOEXEC));
    if (!temp.valid())
        throw writeError(path_, errno);
    try {
        const mode_t mode = exists_ ? info_.st_mode & 07777 : 0600;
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
        info_.st_mode = S_IFREG | 0600;
        info_.st_uid = ::geteuid();
        info_.st_gid = ::getegid();
        exists_ = true;
    }
    bytes_ = std::move(out);
    content_ = hive;
}

// ---- HiveFile ---------------------------------------------------------------

HiveFile::HiveFile(std::filesystem::path path)
    : path_(std::move(path))
{ }

std::optional<Hive> HiveFile::load() const
{
    auto content = readFile(path_, path_);
    if (!content)
        return std::nullopt;
    return Hive::parse(content->bytes, path_.string());
}

bool HiveFile::update(const std::function<bool(Hive&)>& change, bool createIfMissing) const
{
    LockedHive locked(path_, createIfMissing);
    if (!locked.content() && !createIfMissing)
        return false;
    Hive hive = locked.content() ? *locked.content() : Hive();
    if (!change(hive))
        return false;
    locked.store(hive);
    return true;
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

// ---- HiveRegistry -----------------------------------------------------------

HiveRegistry::HiveRegistry(std::filesystem::path hive, std::chrono::milliseconds lockWait)
    : file_(std::move(hive))
    , lockWait_(lockWait)
{ }

HiveRegistry::~HiveRegistry() = default;

const std::optional<Hive>& HiveRegistry::content()
{
    if (lock_)
        return lock_->content();
    if (!loaded_) {
        if (auto file = readConsistent(file_.path()))
            read_ = Hive::parse(file->bytes, file_.path().string());
        loaded_ = true;
    }
    return read_;
}

bool HiveRegistry::openKey(std::string_view path)
{
    openPath_.reset();
    const std::optional<Hive>& hive = content();
    if (!hive || !hive->hasKey(path))
        return false;
    openPath_ = std::string(path);
    return true;
}

std::string HiveRegistry::readString(std::string_view name)
{
    if (!openPath_)
        return {};
    const std::optional<Hive>& hive = content();
    const HiveValue* v = hive ? hive->value(*openPath_, name) : nullptr;
    if (!v)
        return {};
    std::optional<std::string> text = stringData(*v);
    if (!text)
        throw RegistryError("Invalid data type for '" + std::string(name) + "'");
    text->resize(std::min(text->size(), text->find('\0')));
    return std::move(*text);
}

void HiveRegistry::writeString(std::string_view name, std::string_view value)
{
    const std::string failed = "Failed to set data for '" + std::string(name) + "'";
    if (!openPath_)
        throw RegistryError(failed);
    // A damaged file is worth its own message; any other trouble with the
    // file follows the registry's message on a line of its own.
    if (!lock_) {
        try {
            lock_ = std::make_unique<LockedHive>(file_.path(), false, lockWait_);
        } catch (const HiveFileError& e) {
            if (e.line() > 0)
                throw;
            throw RegistryError(failed + "\n" + e.what());
        }
    }
    const std::optional<Hive>& now = lock_->content();
    if (!now || !now->hasKey(*openPath_))
        throw RegistryError(failed);

    Hive changed = *now;
    // A value that already reads as this text keeps its bytes: what the user
    // did not change is not rewritten, whatever its encoding or form.
    const HiveValue* current = changed.value(*openPath_, name);
    std::optional<std::string> stored = current ? stringData(*current) : std::nullopt;
    if (stored)
        stored->resize(std::min(stored->size(), stored->find('\0')));
    if (!stored || *stored != textFromBytes(value))
        changed.setString(*openPath_, name, value);
    try {
        lock_->store(changed);
    } catch (const HiveFileError& e) {
        throw RegistryError(failed + "\n" + e.what());
    }
}

void HiveRegistry::closeKey()
{
    openPath_.reset();
}

} // namespace kv

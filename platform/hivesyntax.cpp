// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hivesyntax.h"

#include "platform/textencoding.h"

namespace kv {

namespace {

// parse demands this exact text as the first line, allowing only trailing blanks, and serialize
// writes it when the hive has no chunks at all.
constexpr std::string_view Header = "Windows Registry Editor Version 5.00";
// Every key line must begin with this root, compared without ASCII case; keyLine writes it back in
// this spelling.
constexpr std::string_view Root = "HKEY_LOCAL_MACHINE";
// The UTF-8 byte order mark: parse strips it and records Utf8Bom, and serialize puts it back in
// front.
constexpr std::string_view Bom = "\xEF\xBB\xBF";
// The UTF-16 little-endian byte order mark: a file starting with it is decoded whole to UTF-8
// before lines are split, and serialize encodes it back.
constexpr std::string_view Utf16Bom = "\xFF\xFE";

// Only A to Z are folded; bytes of multibyte UTF-8 pass unchanged, so non-ASCII letters compare by
// exact bytes.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The form in which names and paths are compared: ASCII case folded.
std::string folded(std::string_view s)
{
    // Used as the lookup key of keyIndex_ and byName, so "Foo" and "FOO" name the same key or
    // value.
    std::string out(s);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

// Gives the same answer as folded(a) == folded(b) without building two strings.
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
    // With at most 8 digits of 4 bits, v never exceeds 32 bits. For example "1f" gives 1, then
    // 0x1f = 31; "123" with maxDigits 2 is refused.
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

// A key path without surrounding backslashes; nullopt when a component is
// empty or holds a control character, which no key line could express.
std::optional<std::string_view> keyPath(std::string_view p, bool stripOuter)
{
    // Lookups and addKey pass true, so "\\a\\b\\" finds "a\\b"; parse passes false, so a key
    // line's own path must have no outer backslashes.
    if (stripOuter) {
        while (!p.empty() && p.front() == '\\')
            p.remove_prefix(1);
        while (!p.empty() && p.back() == '\\')
            p.remove_suffix(1);
    }
    // An empty path is the root key itself and is accepted.
    if (p.empty())
        return p;
    // "a\\\\b" has an empty component between the two backslashes and is refused.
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
    // On success pos moves just past the closing quote. An unknown escape or a missing closing
    // quote returns false and leaves pos as it was. For example, in "a\"b" the result is a"b with
    // pos at 6.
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

// The inverse of readQuoted: each character that readQuoted decodes from an escape is written as
// that escape, so any text survives one line.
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
    // An empty name is the key's default value, written as @; parse reads @ back as an empty name.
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
    // The root key gives "[HKEY_LOCAL_MACHINE]" with no backslash.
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

} // namespace

// parse passes the failing line number; HiveRegistry::writeString relies on line() > 0 to tell a
// damaged file from trouble opening or locking it.
HiveFileError::HiveFileError(const std::string& file, const std::string& what, int line)
    : RegistryError("Registerbestand '" + file + "' " + what)
    , line_(line)
{ }

std::optional<std::string> stringData(const HiveValue& value)
{
    if (value.type == HiveValue::Type::String)
        return value.text;
    // Hex values of kind 1 or 2 hold UTF-16 text and count as strings; every other type gives
    // nullopt.
    if (value.type == HiveValue::Type::Hex && (value.hexKind == 1 || value.hexKind == 2)) {
        const std::string_view bytes(reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size());
        return utf16ToUtf8(bytes, false);
    }
    return std::nullopt;
}

Hive Hive::parse(std::string_view bytes, const std::string& fileName)
{
    Hive hive;
    int lineNo = 0;
    // Each parse failure names the line; the message is the same for every kind of syntax error.
    auto fail = [&](int line) -> HiveFileError {
        return HiveFileError(fileName, "is onleesbaar (regel " + std::to_string(line) + ").", line);
    };

    // The whole file as UTF-8 (or the bytes as they are in an 8-bit file).
    std::string converted;
    std::string_view text = bytes;
    if (bytes.starts_with(Utf16Bom)) {
        hive.encoding_ = Encoding::Utf16Le;
        std::size_t errorAt = 0;
        auto decoded = utf16ToUtf8(bytes.substr(Utf16Bom.size()), true, &errorAt);
        // The decoder reports errorAt, the byte offset of the bad unit; the text before it is
        // decoded again only to count its line breaks.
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
    // raw keeps the line end so chunks reproduce the file byte for byte; only line, which is used
    // for reading, is cut and, when not valid UTF-8, read as CP1252. raw itself stays as the file
    // has it.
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
    // The header's line end sets the line end of lines added later. A UTF-16 file whose header has
    // no line end at all also gets CRLF.
    if (raw.ends_with("\r\n") || (!endsWithLineEnd(raw) && hive.encoding_ == Encoding::Utf16Le))
        hive.newline_ = "\r\n";
    // Every line becomes a chunk, blank and comment lines too, so a hive that is not changed
    // serializes to exactly the text it was read from.
    hive.appendChunk(std::string(raw));

    // None until the first key line; a value line before it is an error.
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
            // "[HKEY_LOCAL_MACHINE\\]" has a slash but an empty path and is refused, unlike the
            // bare root.
            if (!path || (slash != std::string_view::npos && path->empty()))
                throw fail(lineNo);
            // A key that appears twice is one key: its later section adds to or replaces values of
            // the earlier one, and the anchor moves to the later header.
            const auto [found, added] = hive.keyIndex_.try_emplace(folded(*path), hive.keys_.size());
            if (added) {
                hive.keys_.push_back(HiveKey{std::string(*path), {}});
                hive.places_.emplace_back();
            }
            current = found->second;
            hive.places_[current].anchor = hive.appendChunk(std::string(raw));
            continue;
        }

        // A value needs a key line above it.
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

        // Anything but blanks after the closing quote fails the line.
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
                // The kind must be hex within int range, as it is stored in an int; "hex(2):"
                // marks UTF-16 text for stringData.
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
                        // Up to three digits are taken so that "123" is refused as too long rather
                        // than read as two bytes. For example "0a, ff" gives the bytes 0x0a and
                        // 0xff.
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
                // A backslash on the file's last line leaves the list cut off in the middle.
                if (!nextLine())
                    throw fail(lineNo); // cut off in the middle of the list
                // All lines of one value form one chunk, so setString replaces them as a unit.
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
        // New values are inserted after the key's last value line, keeping them inside the
        // section.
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
    // Chunks are taken in list order, not in vector order, because insertAfter links new chunks
    // into the middle.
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
    // Indices are never reused or moved, so chunkOf and anchor stay valid across later inserts.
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
    // The new chunk takes over its predecessor's successor, so it sits between the two.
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
    // For example, a final chunk "x\r" becomes "x\r\n" rather than gaining a second line end.
    t += t.ends_with('\r') ? std::string("\n") : newline_;
}

void Hive::ensureHeader()
{
    if (first_ == None)
        appendChunk(std::string(Header) + newline_);
}

// A rewritten line keeps the ending its old line had; a last line without one gets none.
std::string Hive::lineEndOf(std::size_t chunk) const
{
    const std::string& t = chunks_[chunk].text;
    if (t.ends_with("\r\n"))
        return "\r\n";
    return endsWithLineEnd(t) ? "\n" : "";
}

std::size_t Hive::findKey(std::string_view path) const
{
    // The path is converted as stored text is, stripped of outer backslashes and folded; a path no
    // key line could hold is simply not found.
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
    // A path with an empty component or a control character raises invalid_argument instead of
    // writing a line parse would refuse.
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
            // last_ is set here because ensureHeader has made at least one chunk.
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
    // A value is set only in an existing key; false otherwise, and nothing changes.
    if (k == None)
        return false;
    HiveKey& key = keys_[k];
    Place& place = places_[k];
    std::string newText = textFromBytes(text);
    std::string newName = textFromBytes(name);
    const auto it = place.byName.find(folded(newName));
    if (it != place.byName.end()) {
        HiveValue& v = key.values[it->second];
        // An equal string leaves its chunk as it is, so its bytes and form stay untouched.
        if (v.type == HiveValue::Type::String && v.text == newText)
            return true;
        // The stored name keeps its case, as the registry does.
        HiveValue replaced;
        replaced.name = std::move(v.name);
        replaced.text = std::move(newText);
        v = std::move(replaced);
        const std::size_t c = place.chunkOf[it->second];
        // The value's whole chunk, possibly a multi-line hex list, becomes one string line.
        chunks_[c].text = stringLine(v.name, v.text) + lineEndOf(c);
        return true;
    }
    HiveValue added;
    added.name = std::move(newName);
    added.text = std::move(newText);
    // A new value goes after the key's last value line, or after its key line when it has none.
    const std::size_t c = insertAfter(place.anchor, stringLine(added.name, added.text) + newline_);
    place.anchor = c;
    place.byName.emplace(folded(added.name), key.values.size());
    place.chunkOf.push_back(c);
    key.values.push_back(std::move(added));
    return true;
}

} // namespace kv

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textencoding.h"

#include <algorithm>
#include <iterator>

namespace kv {

namespace {

// Windows-1252 bytes 0x80..0x9F.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

// Reads the byte at `at`, so `at` must be below `text.size()`. The high bits of the lead byte give
// the length, the payload bits and the smallest code point that length may carry. Worked example:
// C3 A9 has lead C3, and C3 & E0 is C0, so the length is 2 and c starts at 3. After the loop c is
// 3 << 6 | 0x29 = 0xE9. A continuation byte (80..BF) or F8..FF as lead falls to the final else.
bool decodeUtf8(std::string_view text, std::size_t& at, char32_t& out)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        out = lead;
        ++at;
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
    // A sequence cut off by the end of the text fails before any byte past the end is read.
    if (at + length > text.size())
        return false;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return false;
        c = c << 6 | (byte(at + k) & 0x3F);
    }
    // Overlong forms fail here: C0 80 yields c = 0, which is below min 0x80. So do values past
    // U+10FFFF and UTF-16 surrogates.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    out = c;
    at += length;
    return true;
}

// Empty text is valid. ASCII bytes skip the decoder, and any other byte must start a well-formed
// sequence.
bool isValidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t c = 0;
        if (!decodeUtf8(text, at, c))
            return false;
    }
    return true;
}

// Picks the shortest form by range, e.g. 0xE9 gives C3 A9. Nothing here rejects surrogates, so the
// caller keeps to valid code points.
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

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Every byte gives one output byte if ASCII and two or three otherwise, so half again the
    // input is only a starting guess.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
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

std::string textFromBytes(std::string_view bytes)
{
    // Text that is pure ASCII is valid UTF-8 and comes back unchanged.
    return isValidUtf8(bytes) ? std::string(bytes) : cp1252ToUtf8(bytes);
}

// Inverse of cp1252ToUtf8. ASCII and U+00A0..U+00FF map to the byte of the same value. Anything
// else must appear in the table, and its index gives the byte 0x80 + index.
std::optional<std::string> cp1252FromText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        if (!decodeUtf8(text, at, c))
            return std::nullopt;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const auto* found = std::find(std::begin(Cp1252High), std::end(Cp1252High), c);
        if (found == std::end(Cp1252High))
            return std::nullopt;
        out += static_cast<char>(0x80 + (found - std::begin(Cp1252High)));
    }
    return out;
}

// Each unit is two bytes, low byte first. On success `errorAt` is left untouched.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool strict, std::size_t* errorAt)
{
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        // A high surrogate pairs only when a full second unit follows, e.g. D800 DC00 gives
        // 0x10000 + 0 + 0 = U+10000.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Reached by a high surrogate without a low one after it, or by a low surrogate on its
        // own.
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
    // The loop stops one byte short only when the input length is odd, so this is the stray last
    // byte.
    if (i < bytes.size()) {
        if (strict) {
            if (errorAt)
                *errorAt = i;
            return std::nullopt;
        }
        appendUtf8(out, 0xFFFD);
    }
    return out;
}

std::string utf8ToUtf16(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t at = 0; at < text.size();) {
        // Reset each pass, because decodeUtf8 leaves `out` untouched on failure. A bad byte thus
        // yields U+FFFD, and `++at` skips just that byte.
        char32_t c = 0xFFFD;
        if (!decodeUtf8(text, at, c))
            ++at;
        // Code points past U+FFFF become a surrogate pair, e.g. U+10000 gives D800 then DC00.
        if (c >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
    return out;
}

} // namespace kv

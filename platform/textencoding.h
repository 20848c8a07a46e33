// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Conversions between the encodings a person's files and the original
// Windows program use: UTF-8, UTF-16LE and Windows-1252. Plain C++, so the
// hive's fuzzer compiles it with the parser.
namespace kv {

// Decodes one UTF-8 sequence at text[at] and moves at past it. False, with
// at unchanged, for anything that is not well-formed UTF-8: a stray or cut
// off sequence, an overlong form, a surrogate, beyond U+10FFFF.
bool decodeUtf8(std::string_view text, std::size_t& at, char32_t& out);

bool isValidUtf8(std::string_view text);

// Appends the UTF-8 form of a code point up to U+10FFFF.
void appendUtf8(std::string& out, char32_t c);

// Windows-1252 bytes as UTF-8. The five bytes the code page leaves
// undefined become the C1 controls of the same number, as Windows converts
// them.
std::string cp1252ToUtf8(std::string_view bytes);

// Bytes as the hive reads text: UTF-8 when they are valid UTF-8, otherwise
// Windows-1252, the code page the original Windows program wrote in.
// The result is always valid UTF-8.
std::string textFromBytes(std::string_view bytes);

// The Windows-1252 bytes of UTF-8 text, the way the original program held
// it; nullopt when the text is not valid UTF-8 or has a character the code
// page lacks.
std::optional<std::string> cp1252FromText(std::string_view text);

// UTF-16LE to UTF-8. Strict: nullopt at the first unpaired surrogate or odd
// byte, with errorAt the offset in the input. Lenient: those become U+FFFD.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool strict, std::size_t* errorAt = nullptr);

// Valid UTF-8 to UTF-16LE; a byte that is not valid UTF-8 becomes U+FFFD.
std::string utf8ToUtf16(std::string_view text);

} // namespace kv

// Windows-1251, the code page of recipe names on the appliance. Converted
// by table, both ways; never through the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pultara {

// The character of one Windows-1251 byte (0x98, unassigned, maps to U+0098
// so that every byte survives a round trip).
char32_t Cp1251ToUnicode(std::uint8_t byte);

// The byte of a character, or nothing when Windows-1251 has no such character.
std::optional<std::uint8_t> UnicodeToCp1251(char32_t character);

// Windows-1251 bytes to UTF-8 (every byte, NUL included, becomes a character).
std::string Cp1251ToUtf8(const std::uint8_t *bytes, std::size_t count);

// UTF-8 text to Windows-1251 bytes. Characters without a byte, and malformed
// UTF-8 sequences, become `replacement`; `lossless` (if given) tells whether
// that happened.
std::vector<std::uint8_t> Utf8ToCp1251(std::string_view utf8, std::uint8_t replacement = '?',
                                       bool *lossless = nullptr);

// UTF-8 helpers of the text conversions.
// Appends one character (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string &out, char32_t character);
// Decodes the UTF-8 character at text[pos] and advances pos past it; a
// malformed sequence gives nothing and moves pos past one byte.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t &pos);

} // namespace pultara

/*
 * Converts between Windows-1251 bytes and UTF-8, with a Unicode code point as the step in between.
 * Bytes below 0x80 stand for themselves; the others go through one table, indexed in one direction
 * and searched in the other, so the two directions cannot disagree. DecodeUtf8 moves the caller's
 * position forward on success and on failure alike, and the loop in Utf8ToCp1251 depends on that
 * to end.
 */
#include "recipes/cp1251.h"

#include <array>

namespace pultara {

namespace {

// Entry i belongs to byte 0x80 + i, so the order is the mapping itself: 0x0410 at index 64 is byte
// 0xC0. The entries must stay distinct, or the reverse search would return the first match and a
// byte would not survive a round trip.
constexpr std::array<char16_t, 128> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

} // namespace

// The thresholds pick the shortest form: U+0416 is below 0x800 and becomes 0xD0 0x96. Surrogates
// are not filtered here, so a caller that may hold one has to replace it first.
void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The caller must ensure pos < text.size(), as the lead byte is read unchecked. After a failure
// the next call retries one byte on, so a text ending in the cut sequence 0xE2 0x82 gives two
// failures.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t &pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        // A continuation byte or a value from 0xF8 up cannot start a character.
        ++pos;
        return std::nullopt;
    }
    // Must come before the loop below, which reads up to pos + length - 1 without a check.
    if (pos + length > text.size()) {
        ++pos;
        return std::nullopt;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            // Skips the lead alone: the byte that broke the sequence may itself start a valid
            // character.
            ++pos;
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by sequence length, to refuse overlong forms: 0xC0 0xAF decodes to 0x2F, below the
    // 0x80 that two bytes require.
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < Smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += length;
    return c;
}

char32_t Cp1251ToUnicode(std::uint8_t byte)
{
    return byte < 0x80 ? char32_t(byte) : char32_t(UpperHalf[byte - 0x80]);
}

std::optional<std::uint8_t> UnicodeToCp1251(char32_t character)
{
    if (character < 0x80)
        return static_cast<std::uint8_t>(character);
    for (std::size_t i = 0; i < UpperHalf.size(); ++i)
        if (UpperHalf[i] == character)
            return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

std::string Cp1251ToUtf8(const std::uint8_t *bytes, std::size_t count)
{
    std::string out;
    // An estimate that suits Cyrillic letters at two bytes each; U+20AC takes three, and the
    // string then grows if needed.
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i)
        AppendUtf8(out, Cp1251ToUnicode(bytes[i]));
    return out;
}

std::vector<std::uint8_t> Utf8ToCp1251(std::string_view utf8, std::uint8_t replacement, bool *lossless)
{
    std::vector<std::uint8_t> out;
    // Enough for any input, since each pass consumes at least one byte and writes exactly one.
    out.reserve(utf8.size());
    bool exact = true;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto c = DecodeUtf8(utf8, pos);
        // Malformed input and a character without a byte both end as an empty value here, and so
        // share the replacement branch.
        const auto b = c ? UnicodeToCp1251(*c) : std::nullopt;
        if (b) {
            out.push_back(*b);
        } else {
            out.push_back(replacement);
            exact = false;
        }
    }
    if (lossless)
        *lossless = exact;
    return out;
}

} // namespace pultara

/*
 * Converts between the text of grid cells and numbers, using integer arithmetic throughout.
 * Durations are stored as ticks of 1/64 second; for display they become hundredths, which
 * FormatHundredths turns into text for both duration formatters. Reading goes the other way,
 * collecting a decimal mantissa and a power of ten and scaling them to ticks at the end. Display
 * rounds while reading truncates, so a value shown and read back may differ by a tick.
 */
#include "recipes/grid_text.h"

#include <cctype>
#include <limits>

namespace pultara {

namespace {

// The result is a view into the caller's characters, empty when the text is all blanks.
std::string_view Trim(std::string_view text)
{
    // The cast matters: std::isspace is undefined for a negative char.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

using Wide = unsigned __int128;

} // namespace

std::optional<std::int32_t> TryReadGridInteger(std::string_view text)
{
    text = Trim(text);
    if (text.empty() || text == "-")
        return 0;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches a lone "+"; a lone "-" has already been read as 0.
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Lets 2147483648 through because the sign is not applied yet and -2147483648 is valid;
        // the range test below refuses the positive one. Testing after each digit also keeps the
        // 64-bit value from overflowing on long input.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadGridInteger(std::string_view text)
{
    const auto value = TryReadGridInteger(text);
    if (!value)
        throw GridConversionError("Cell does not contain integer value");
    return *value;
}

std::string FormatHundredths(std::uint64_t hundredths, std::string_view decimalSeparator)
{
    std::string text = std::to_string(hundredths / 100);
    text += decimalSeparator;
    const unsigned fraction = static_cast<unsigned>(hundredths % 100);
    // Two separate digits keep the leading zero: 105 gives a fraction of 5, written "05".
    text.push_back(static_cast<char>('0' + fraction / 10));
    text.push_back(static_cast<char>('0' + fraction % 10));
    return text;
}

std::string FormatTicksAsSeconds(std::uint32_t ticks, std::string_view decimalSeparator)
{
    // ticks / 64 seconds = ticks * 25 / 16 hundredths; round half up.
    const std::uint64_t scaled = std::uint64_t(ticks) * 25;
    // Adding 8, half the divisor, rounds: 69 ticks give 1725, then 1733 / 16 = 108, shown as 1.08.
    return FormatHundredths((scaled + 8) / 16, decimalSeparator);
}

std::string FormatWholeSeconds(std::uint32_t seconds, std::string_view decimalSeparator)
{
    // Widened before multiplying, as the product can exceed 32 bits.
    return FormatHundredths(std::uint64_t(seconds) * 100, decimalSeparator);
}

// Scans the number in one pass, then scales it. "1.09" gives mantissa 109 with 2 decimals; 109 *
// 64 = 6976, divided by ten twice, is 69 ticks.
std::uint32_t ReadGridSecondsAsTicks(std::string_view original, std::string_view decimalSeparator)
{
    const auto fail = [&]() -> GridConversionError {
        return GridConversionError("'" + std::string(original) + "' is not a valid floating point value");
    };
    std::string_view text = Trim(original);
    if (text.empty())
        return 0;
    // Only '+' is skipped; a '-' stops the scan before any digit and so is refused.
    if (text.front() == '+')
        text.remove_prefix(1);

    // Mantissa digits (leading zeros dropped) and the count of digits after
    // the separator; an unsigned __int128 holds 38 digits.
    Wide mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool anyDigit = false;
    bool separatorSeen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (IsDigit(c)) {
            anyDigit = true;
            if (mantissa != 0 || c != '0')
                ++digits;
            // Tested before the digit is added: 36 digits times 64 still fit in 128 bits.
            if (digits > 36)
                throw fail();
            mantissa = mantissa * 10 + unsigned(c - '0');
            // Zeros after the separator count here even while the mantissa is 0, so "0.05" becomes
            // 5 with 2 decimals.
            if (separatorSeen)
                ++decimals;
            ++pos;
            continue;
        }
        // Tried before '.', and may be longer than one character. A second separator of either
        // kind ends the scan, and the leftover text is then refused.
        if (!separatorSeen && !decimalSeparator.empty() && text.substr(pos, decimalSeparator.size()) == decimalSeparator) {
            separatorSeen = true;
            pos += decimalSeparator.size();
            continue;
        }
        if (!separatorSeen && c == '.') {
            separatorSeen = true;
            ++pos;
            continue;
        }
        break;
    }
    if (!anyDigit)
        throw fail();
    int exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negative = text[pos] == '-';
            ++pos;
        }
        bool expDigit = false;
        while (pos < text.size() && IsDigit(text[pos])) {
            expDigit = true;
            exponent = exponent * 10 + (text[pos] - '0');
            // Keeps the int from overflowing and bounds the scaling loops.
            if (exponent > 1000)
                throw fail();
            ++pos;
        }
        if (!expDigit)
            throw fail();
        if (negative)
            exponent = -exponent;
    }
    if (pos != text.size())
        throw fail();

    // ticks = trunc(mantissa * 64 * 10^(exponent - decimals)), exactly.
    int scale = exponent - decimals;
    // Multiplied before the divisions below, so that the fraction of a second still counts.
    Wide ticks = mantissa * 64;
    const Wide limit = Wide(1) << 63;
    if (ticks == 0)
        return 0;
    while (scale > 0) {
        // Checked before each step, which keeps the product far below 128 bits.
        if (ticks >= limit)
            throw fail();
        ticks *= 10;
        --scale;
    }
    // Dropping one digit at a time truncates to the same result as a single division by the whole
    // power of ten.
    while (scale < 0 && ticks != 0) {
        ticks /= 10;
        ++scale;
    }
    if (ticks >= limit)
        throw fail();
    // Keeps the low 32 bits: 67108864 seconds are 2^32 ticks and give 0.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks));
}

} // namespace pultara

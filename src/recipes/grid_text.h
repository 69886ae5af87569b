// Numbers as the recipe grids show and read them: integer cells, and
// durations shown as seconds with two decimals in the user's decimal
// separator. All conversions are exact (no binary floating point, no locale).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pultara {

// A grid cell that does not hold what it is read as.
class GridConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a cell as an integer: blanks around it ignored, "" and "-" read as 0,
// otherwise an optional sign and decimal digits within the signed 32-bit range.
// Anything else throws GridConversionError("Cell does not contain integer value").
std::int32_t ReadGridInteger(std::string_view text);
// The same, without the exception.
std::optional<std::int32_t> TryReadGridInteger(std::string_view text);

// Writes hundredths as "<whole><separator><two digits>", e.g. 108 -> "1.08".
std::string FormatHundredths(std::uint64_t hundredths, std::string_view decimalSeparator);

// Ticks (1/64 s) as seconds with two decimals, rounded half away from zero:
// 69 -> "1.08", 128 -> "2.00", 70 -> "1.09".
std::string FormatTicksAsSeconds(std::uint32_t ticks, std::string_view decimalSeparator);

// Whole seconds as a two-decimal value: 90 -> "90.00".
std::string FormatWholeSeconds(std::uint32_t seconds, std::string_view decimalSeparator);

// Reads a cell holding seconds (the user's entry) and gives trunc(seconds x 64)
// as 32 bits. Blanks around it ignored; an empty cell reads as 0. Accepted: an
// optional '+', digits, optionally the decimal separator (or '.') and more
// digits, optionally an exponent (e/E, optional sign, digits). Negative values
// and anything else throw GridConversionError("'<text>' is not a valid
// floating point value"); a value of 2^63 ticks or more is refused the same way.
// Larger tick counts keep their low 32 bits.
std::uint32_t ReadGridSecondsAsTicks(std::string_view text, std::string_view decimalSeparator);

} // namespace pultara

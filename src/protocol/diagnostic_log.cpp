/*
 * Widens received bytes to UTF-16 text for the log, one code unit per byte, so 0x41 stays 0x0041
 * and 0x9C becomes 0xFF9C.
 */
#include "protocol/diagnostic_log.h"

namespace pultara {

char16_t LogCharFromByte(std::uint8_t byte)
{
    return byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(0xFF00u | byte);
}

std::u16string LogTextFromBytes(const std::uint8_t *data, std::size_t length)
{
    std::u16string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(LogCharFromByte(data[i]));
    return text;
}

} // namespace pultara

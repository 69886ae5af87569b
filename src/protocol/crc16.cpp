#include "protocol/crc16.h"

namespace pultara {

std::uint16_t Crc16(const std::uint8_t *data, std::size_t length)
{
    // Byte-wise form without a table; gives the same values as the usual
    // bit-by-bit loop.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>((crc >> 8) | (crc << 8));
        crc ^= data[i];
        crc ^= static_cast<std::uint16_t>((crc & 0xFF) >> 4);
        crc ^= static_cast<std::uint16_t>(crc << 12);
        crc ^= static_cast<std::uint16_t>((crc & 0xFF) << 5);
    }
    return crc;
}

} // namespace pultara

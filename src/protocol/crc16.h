// CRC-16/CCITT-FALSE (polynomial 0x1021, initial value 0xFFFF, not reflected,
// no final XOR), the checksum of every frame, data block and answer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pultara {

std::uint16_t Crc16(const std::uint8_t *data, std::size_t length);

template <typename Container>
std::uint16_t Crc16(const Container &bytes)
{
    return Crc16(bytes.data(), bytes.size());
}

} // namespace pultara

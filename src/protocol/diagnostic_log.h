// The log memo's feed: every received byte becomes one UTF-16 code unit by
// sign extension (0x00..0x7F stay as they are, 0x80..0xFF become
// 0xFF80..0xFFFF), and the memo is cleared before a notification's text is
// added when it already holds more than LogClearLength characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pultara {

constexpr std::size_t LogClearLength = 2000;

char16_t LogCharFromByte(std::uint8_t byte);
std::u16string LogTextFromBytes(const std::uint8_t *data, std::size_t length);

// True when a memo of this many characters is cleared before the next
// notification's text is appended (2001 and more; 2000 is kept).
constexpr bool LogNeedsClearing(std::size_t memoLength)
{
    return memoLength > LogClearLength;
}

} // namespace pultara

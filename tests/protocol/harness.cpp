/*
 * Turns values into plain text for the tests: UTF-16 host texts into UTF-8 strings that can be
 * recorded and compared, and codes and numbers into parts of test names. The functions keep no
 * state. CommandName falls back on HexName for a code it doesn't know, so a name comes out for
 * every value.
 */
#include "harness.h"

namespace pultara::test {

std::string Utf8(const std::u16string &text)
{
    std::string out;
    for (char16_t ch : text) {
        const auto c = static_cast<std::uint32_t>(ch);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two bytes hold up to 11 bits: U+041D gives 0xD0 from its upper five bits and 0x9D
            // from its lower six.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // A single char16_t is at most 0xFFFF, so three bytes are the longest form needed.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string CommandName(std::int32_t code)
{
    switch (code) {
    case CmdLiquid: return "Liquid";
    case CmdTime: return "Time";
    case CmdPlus: return "Plus";
    case CmdMinus: return "Minus";
    case CmdStart: return "Start";
    case CmdReadCustomRecipes: return "ReadCustomRecipes";
    case CmdSaveCustomRecipes: return "SaveCustomRecipes";
    case CmdReadTraditionalRecipe: return "ReadTraditionalRecipe";
    case CmdSaveTraditionalRecipe: return "SaveTraditionalRecipe";
    case CmdResetTraditionalRecipe: return "ResetTraditionalRecipe";
    case CmdReadStatus: return "ReadStatus";
    case CmdResetController: return "ResetController";
    case CmdRunRecipe: return "RunRecipe";
    case CmdStopRecipe: return "StopRecipe";
    case CmdResetCustomRecipes: return "ResetCustomRecipes";
    default: return "Code" + HexName(static_cast<std::uint32_t>(code));
    }
}

std::string NumberName(long long value)
{
    return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}

std::string HexName(std::uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out(8, '0');
    // Fills the digits from the right and leaves leading zeros, so 5 becomes "00000005" and the
    // width is always eight.
    for (int i = 7; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return out;
}

} // namespace pultara::test

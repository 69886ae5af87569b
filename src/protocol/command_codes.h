// The command codes the appliance understands, the refusal code of its
// answers, and the length of the answer that belongs to each command.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pultara {

constexpr std::uint8_t CmdLiquid = 0x02;                 // liquid key
constexpr std::uint8_t CmdTime = 0x03;                   // time key
constexpr std::uint8_t CmdPlus = 0x04;                   // plus key
constexpr std::uint8_t CmdMinus = 0x05;                  // minus key
constexpr std::uint8_t CmdStart = 0x06;                  // start key
constexpr std::uint8_t CmdReadCustomRecipes = 0x11;      // 962-byte answer into RecipeBlock
constexpr std::uint8_t CmdSaveCustomRecipes = 0x12;      // frame, then the 962-byte recipe block
constexpr std::uint8_t CmdReadTraditionalRecipe = 0x13;  // 30-byte answer into SettingsBlock
constexpr std::uint8_t CmdSaveTraditionalRecipe = 0x14;  // frame, then the 30-byte settings block
constexpr std::uint8_t CmdResetTraditionalRecipe = 0x15; // appliance default settings
constexpr std::uint8_t CmdReadStatus = 0x17;             // 20-byte status answer
constexpr std::uint8_t CmdResetController = 0x18;
constexpr std::uint8_t CmdRunRecipe = 0x19;              // run SelectedRecipe
constexpr std::uint8_t CmdStopRecipe = 0x1A;
constexpr std::uint8_t CmdResetCustomRecipes = 0x1C;     // appliance standard recipes

// Byte 0 of a 20-byte answer that refuses the command.
constexpr std::uint8_t BadDataResult = 0x1B;

// Attempts given by EnqueueCommand: every handler uses 5, the plus key 3.
constexpr std::uint8_t DefaultAttempts = 5;
constexpr std::uint8_t PlusKeyAttempts = 3;

// Sizes on the wire.
constexpr std::size_t CommandFrameSize = 20;
constexpr std::size_t FramePayloadSize = 18; // frame bytes 0..17, covered by the CRC
constexpr std::size_t ShortAnswerSize = 20;
constexpr std::size_t SettingsAnswerSize = 30;
constexpr std::size_t RecipeAnswerSize = 962;
constexpr std::size_t MaxWriteSize = 20;

// Length of the whole answer (payload and two CRC bytes) to a command code,
// 0 for a code that has no answer.
constexpr std::size_t AnswerLength(std::int32_t code)
{
    switch (code) {
    case CmdLiquid:
    case CmdTime:
    case CmdPlus:
    case CmdMinus:
    case CmdStart:
    case CmdSaveCustomRecipes:
    case CmdSaveTraditionalRecipe:
    case CmdResetTraditionalRecipe:
    case CmdReadStatus:
    case CmdResetController: // acknowledged like every other 20-byte command
    case CmdRunRecipe:
    case CmdStopRecipe:
    case CmdResetCustomRecipes:
        return ShortAnswerSize;
    case CmdReadTraditionalRecipe:
        return SettingsAnswerSize;
    case CmdReadCustomRecipes:
        return RecipeAnswerSize;
    default:
        return 0;
    }
}

} // namespace pultara

// Command frames, data blocks and answers.
#include "protocol/crc16.h"
#include "protocol/exchange_engine.h"

#include <algorithm>

namespace pultara {

void ExchangeEngine::SendCommandFrame(std::uint8_t code)
{
    // Late bytes of an earlier answer would add to UnreadCount and spoil the exact-length test for
    // this command's answer.
    state_.EmptyBuffers();
    auto &frame = state_.FrameBuffer;
    frame[0] = code;
    std::fill(frame.begin() + 1, frame.begin() + 6, std::uint8_t{0});
    frame[7] = state_.SelectedRecipe;
    frame[16] = 0;
    frame[17] = 0;
    // Bytes 6 and 8..15 go out as the last accepted answer left them.
    for (std::uint8_t b : frame)
        AppendTxByte(b);
    // Computed after the last change to the frame and over all 18 bytes, including those carried
    // over; with the CRC the frame is 20 bytes long.
    state_.FrameCrc = Crc16(frame);
    AppendCrcToTx();
    SendTxBuffer();
}

// High byte first, the order ReadAnswerCrc expects too: 0x29B1 goes out as 0x29, 0xB1.
void ExchangeEngine::AppendCrcToTx()
{
    // Each append checks the link itself.
    AppendTxByte(static_cast<std::uint8_t>(state_.FrameCrc >> 8));
    AppendTxByte(static_cast<std::uint8_t>(state_.FrameCrc & 0xFF));
}

void ExchangeEngine::SendDataBlock()
{
    state_.EmptyBuffers();
    const std::uint8_t *block = nullptr;
    std::size_t length = 0;
    switch (state_.HeadCommand()) {
    case CmdSaveTraditionalRecipe:
        block = records_.SettingsBlock.data();
        length = records_.SettingsBlock.size();
        break;
    case CmdSaveCustomRecipes:
        block = records_.RecipeBlock.data();
        length = records_.RecipeBlock.size();
        break;
    default:
        break;
    }
    if (block != nullptr) {
        // The CRC covers the block alone, not the command frame sent before it. The settings make
        // 28 + 2 = 30 bytes, the recipes 960 + 2 = 962.
        state_.FrameCrc = Crc16(block, length);
        for (std::size_t i = 0; i < length; ++i)
            AppendTxByte(block[i]);
        AppendCrcToTx();
    }
    SendTxBuffer();
}

// Chooses by answer length rather than by code, so the three lengths must stay distinct.
std::uint8_t *ExchangeEngine::AnswerDestination(std::size_t &length)
{
    switch (AnswerLength(state_.HeadCommand())) {
    case ShortAnswerSize:
        length = state_.FrameBuffer.size();
        return state_.FrameBuffer.data();
    case SettingsAnswerSize:
        length = records_.SettingsBlock.size();
        return records_.SettingsBlock.data();
    case RecipeAnswerSize:
        length = records_.RecipeBlock.size();
        return records_.RecipeBlock.data();
    default:
        length = 0;
        return nullptr;
    }
}

bool ExchangeEngine::TakeAnswer()
{
    if (state_.QueueEmpty())
        return false;
    const std::size_t length = AnswerLength(state_.HeadCommand());
    if (length == 0)
        return false;
    if (state_.UnreadCount() != static_cast<std::int32_t>(length))
        return false;
    // The last two bytes are the CRC, leaving 18, 28 or 960 payload bytes; the largest fills
    // AnswerPayload exactly.
    const std::size_t payload = length - 2;
    for (std::size_t i = 0; i < payload; ++i)
        state_.AnswerPayload[i] = state_.ReadRxByte();
    state_.AnswerPayloadLength = payload;
    // Must follow the payload loop, since it takes the next two unread bytes; reading the last one
    // returns the receive indices to 0.
    ReadAnswerCrc();
    return true;
}

void ExchangeEngine::ReadAnswerCrc()
{
    // Two separate statements fix the order of the reads; within one expression the order of the
    // two calls would be unspecified.
    const std::uint8_t high = state_.ReadRxByte();
    const std::uint8_t low = state_.ReadRxByte();
    state_.FrameCrc = static_cast<std::uint16_t>((high << 8) | low);
}

bool ExchangeEngine::CheckAnswerCrc() const
{
    if (state_.QueueEmpty())
        return false;
    const std::size_t length = AnswerLength(state_.HeadCommand());
    // The held payload must be the answer of the command now at the head.
    if (length == 0 || state_.AnswerPayloadLength != length - 2)
        return false;
    return Crc16(state_.AnswerPayload.data(), state_.AnswerPayloadLength) == state_.FrameCrc;
}

void ExchangeEngine::StoreCheckedAnswer()
{
    std::size_t length = 0;
    std::uint8_t *destination = AnswerDestination(length);
    if (destination == nullptr || state_.AnswerPayloadLength != length)
        return;
    std::copy_n(state_.AnswerPayload.begin(), length, destination);
    // Marks the payload as used: CheckAnswerCrc then fails its length test, so the same answer
    // cannot be accepted twice.
    state_.AnswerPayloadLength = 0;
}

} // namespace pultara

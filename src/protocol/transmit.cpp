// Transmit and receive paths: the transmit buffer and its writes, the
// notification intake with the log feed, and the raw send.
#include "protocol/diagnostic_log.h"
#include "protocol/exchange_engine.h"

#include <vector>

namespace pultara {

void ExchangeEngine::AppendTxByte(std::uint8_t byte)
{
    if (!state_.IsConnected)
        return;
    constexpr auto capacity = static_cast<std::int32_t>(TxBufferSize);
    // A send that stopped half-way (the link was declared down during the
    // walk) leaves its count behind; never store past the end because of it.
    if (state_.TxCount >= capacity) {
        SendTxBuffer();
        if (!state_.IsConnected || state_.TxCount >= capacity)
            return;
    }
    state_.TxBuffer[static_cast<std::size_t>(state_.TxCount)] = byte;
    ++state_.TxCount;
    if (state_.TxCount == capacity)
        SendTxBuffer();
}

std::int32_t ExchangeEngine::SendTxBuffer()
{
    if (!state_.IsConnected)
        return 1;
    if (state_.TxCount <= 0)
        return 0;

    host_.SetEngineTimerEnabled(false);
    const std::size_t count = static_cast<std::size_t>(state_.TxCount);
    std::uint8_t chunk[MaxWriteSize];
    std::size_t chunkLength = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!state_.IsConnected) {
            // Declared down meanwhile: the rest stays unsent.
            host_.SetEngineTimerEnabled(true);
            return 0;
        }
        chunk[chunkLength++] = state_.TxBuffer[i];
        if (chunkLength == MaxWriteSize || i + 1 == count) {
            const std::int32_t result = host_.WriteCharacteristic(chunk, chunkLength);
            host_.Sleep(20);
            chunkLength = 0;
            if (result != 0) {
                state_.TxCount = 0;
                host_.SetConnectionState(false);
                host_.ShowMessageBox(WriteFailedMessage(result, host_.CurrentLanguage()),
                                     MessageType::Error);
                host_.SetEngineTimerEnabled(true);
                return result;
            }
        }
    }
    state_.TxCount = 0;
    host_.SetEngineTimerEnabled(true);
    return 0;
}

void ExchangeEngine::ReceiveNotification(const std::uint8_t *data, std::size_t length)
{
    std::u16string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        state_.StoreRxByte(data[i]);
        text.push_back(LogCharFromByte(data[i]));
    }
    if (LogNeedsClearing(host_.LogLength()))
        host_.ClearLog();
    host_.AppendToLog(text);
}

void ExchangeEngine::SendRawText(const std::u16string &text)
{
    for (char16_t ch : text)
        AppendTxByte(static_cast<std::uint8_t>(ch & 0xFF));
    SendTxBuffer();
}

} // namespace pultara

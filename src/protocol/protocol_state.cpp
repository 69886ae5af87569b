/*
 * Keeps the command queue and the receive buffer as plain arrays with a read and a write index.
 * Neither wraps around: a reader that catches up with the writer sends both indices back to their
 * start values.
 */
#include "protocol/protocol_state.h"

namespace pultara {

std::int32_t ProtocolState::HeadCommand() const
{
    if (QueueEmpty())
        return 0;
    return CommandQueue[static_cast<std::size_t>(QueueHead)];
}

bool ProtocolState::AppendToQueue(std::int32_t code)
{
    // QueueLast 98 still passes and fills slot 99; at 99 the code is refused, even if earlier
    // slots have been consumed.
    if (QueueLast > static_cast<std::int32_t>(CommandQueueSize) - 2)
        return false;
    ++QueueLast;
    CommandQueue[static_cast<std::size_t>(QueueLast)] = code;
    return true;
}

void ProtocolState::AdvanceQueue()
{
    if (QueueHead <= static_cast<std::int32_t>(CommandQueueSize) - 1)
        ++QueueHead;
    // With one command, head and last are both 0; the step makes the head 1, past the last, and
    // the queue starts afresh at slot 0.
    if (QueueHead > QueueLast)
        ClearQueue();
}

void ProtocolState::ClearQueue()
{
    QueueHead = 0;
    QueueLast = -1;
}

std::uint8_t ProtocolState::ReadRxByte()
{
    // Callers read only when a complete answer is waiting; the bound check
    // keeps a stray call inside the buffer all the same.
    std::uint8_t b = 0;
    if (RxRead >= 0 && RxRead < static_cast<std::int32_t>(RxBufferSize))
        b = RxBuffer[static_cast<std::size_t>(RxRead)];
    ++RxRead;
    if (RxRead >= RxWrite) {
        RxRead = 0;
        RxWrite = 0;
    }
    return b;
}

void ProtocolState::StoreRxByte(std::uint8_t byte)
{
    RxBuffer[static_cast<std::size_t>(RxWrite)] = byte;
    ++RxWrite;
    if (RxWrite >= static_cast<std::int32_t>(RxBufferSize)) {
        RxWrite = 0;
        RxRead = 0;
    }
}

void ProtocolState::EmptyBuffers()
{
    RxRead = 0;
    RxWrite = 0;
    TxCount = 0;
}

} // namespace pultara

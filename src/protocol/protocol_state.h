// Everything the protocol remembers between two calls: the frame buffer and
// its CRC, the transmit and receive buffers, the command queue with its retry
// count, the exchange engine's state and tick counters, and the connection and
// recipe selection that every frame depends on. The main window owns one
// ProtocolState; tests create a fresh one per case.
//
// The operations here need nothing outside the state. Those that reach the
// window or the link live in ExchangeEngine.
#pragma once

#include "protocol/command_codes.h"
#include "protocol/device_records.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pultara {

constexpr std::size_t TxBufferSize = 2000;
constexpr std::size_t RxBufferSize = 2000;
constexpr std::size_t CommandQueueSize = 100;

// The nine states of the exchange engine; the numbers are those the engine
// has always used.
enum class EngineState : std::int8_t {
    Idle = 0,            // look at the head of the queue
    Send = 1,            // build and send the command frame
    WaitAnswer = 2,      // wait for exactly ExpectedAnswerLength bytes
    Check = 3,           // compare the answer's CRC
    NoAnswer = 4,        // failure path: nothing (complete) came
    BadAnswer = 5,       // failure path: wrong CRC or refusal
    GoodAnswer = 6,      // dispatch the answer
    Next = 7,            // move the queue on
    WaitBeforeBlock = 8, // pause between the frame and the data block
};

struct ProtocolState {
    // --- frame layer -----------------------------------------------------
    // Bytes 0..17 of the frame being built and, once a 20-byte answer has
    // been accepted, of that answer. Bytes 6 and 8..15 are never written by
    // frame building, so they go out as the last accepted answer left them.
    std::array<std::uint8_t, FramePayloadSize> FrameBuffer{};
    // The CRC computed last for sending, or received last with an answer.
    std::uint16_t FrameCrc = 0;
    // Payload of the answer taken last, held here until its CRC has been
    // checked; only a matching CRC copies it to FrameBuffer, SettingsBlock or
    // RecipeBlock.
    std::array<std::uint8_t, RecipeBlockSize> AnswerPayload{};
    std::size_t AnswerPayloadLength = 0;

    // --- buffers ---------------------------------------------------------
    std::array<std::uint8_t, TxBufferSize> TxBuffer{};
    std::int32_t TxCount = 0;
    std::array<std::uint8_t, RxBufferSize> RxBuffer{};
    std::int32_t RxWrite = 0;
    std::int32_t RxRead = 0;

    // --- command queue ---------------------------------------------------
    // Linear, not circular: codes go in at QueueLast + 1 and come out at
    // QueueHead; the slots are reused only after the queue has been reset.
    std::array<std::int32_t, CommandQueueSize> CommandQueue{};
    std::int32_t QueueHead = 0;
    std::int32_t QueueLast = -1;
    std::uint8_t RetriesLeft = 0; // one count for the whole queue

    // --- exchange engine -------------------------------------------------
    EngineState ExchangeState = EngineState::Idle;
    // Engine ticks since start. 64 bits wide so that neither the count nor a
    // deadline derived from it can overflow in any run.
    std::int64_t TickCount = 0;
    std::int64_t Deadline = 0;
    std::int32_t ExpectedAnswerLength = 0;
    bool LastExchangeFailed = false;

    // --- shared with the window -------------------------------------------
    // Written only by ExchangeEngine::EnterConnectionState, which the main
    // window's SetConnectionState calls.
    bool IsConnected = false;
    // 0..3 a custom recipe, 4 the traditional one; sent in byte 7 of every
    // frame. Written by the recipe pages' page change.
    std::uint8_t SelectedRecipe = 4;

    // --- queue operations ---------------------------------------------------
    bool QueueEmpty() const { return QueueLast < QueueHead; }
    // The command in progress, 0 when the queue is empty.
    std::int32_t HeadCommand() const;
    // Step 1 of EnqueueCommand: store the code behind the last one, or drop
    // it silently when index 99 is taken. Returns whether it was stored.
    bool AppendToQueue(std::int32_t code);
    // Moves past the command in progress; resets the queue when it was the
    // last one.
    void AdvanceQueue();
    void ClearQueue();

    // --- receive buffer -----------------------------------------------------
    std::int32_t UnreadCount() const { return RxWrite - RxRead; }
    // Next unread byte; both indices return to 0 once the reader catches up.
    std::uint8_t ReadRxByte();
    // Stores one received byte; reaching the end drops every unread byte,
    // this one included.
    void StoreRxByte(std::uint8_t byte);
    // Discards everything waiting in both buffers (start of a frame or block).
    void EmptyBuffers();
};

} // namespace pultara

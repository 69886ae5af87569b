// The exchange engine and the operations around it: command frames and data
// blocks with their CRC, the transmit path in 20-byte writes, answers taken
// at their exact length and checked, the command queue's appending rule, the
// tick-driven state machine, the receive path with its log feed, the raw send
// and the protocol's part of a change of connection state.
//
// The engine keeps no state of its own: it works on a ProtocolState and the
// appliance's DeviceRecords, and reaches the window and the link through an
// EngineHost. All three are owned by the caller (the main window).
#pragma once

#include "protocol/command_codes.h"
#include "protocol/device_records.h"
#include "protocol/engine_host.h"
#include "protocol/protocol_state.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace pultara {

class ExchangeEngine {
public:
    ExchangeEngine(ProtocolState &state, DeviceRecords &records, EngineHost &host);

    ProtocolState &State() { return state_; }
    const ProtocolState &State() const { return state_; }
    DeviceRecords &Records() { return records_; }

    // --- engine ---------------------------------------------------------
    // One engine tick (StateMachineTimer, 20 ms).
    void ExchangeStep();

    // --- command queue ----------------------------------------------------
    // The appending rule of every handler: store the code, RetriesLeft =
    // attempts, debug label "Send...". A code dropped by the full queue
    // changes nothing.
    void EnqueueCommand(std::int32_t code, std::uint8_t attempts);
    // Several codes at once (the settings write queues a status request
    // first): each code is stored or dropped in turn, then RetriesLeft and the
    // label are set once, when at least one code was stored.
    void EnqueueCommands(std::initializer_list<std::int32_t> codes, std::uint8_t attempts);

    // --- connection state -------------------------------------------------
    // The protocol's part of SetConnectionState, both directions: IsConnected,
    // the emptied queue and LastExchangeFailed cleared. The engine state, the
    // retry count and the buffers stay as they are.
    void EnterConnectionState(bool connected);

    // --- receive path and log ---------------------------------------------
    // A notification of the characteristic: each byte goes into the receive
    // buffer and, as one character, into the log text; the memo is cleared
    // first when it holds more than 2000 characters.
    void ReceiveNotification(const std::uint8_t *data, std::size_t length);

    // --- raw send ------------------------------------------------------------
    // The low byte of each UTF-16 code unit, appended while connected, then
    // sent as it is (no frame, no CRC, no queue).
    void SendRawText(const std::u16string &text);

    // --- transmit buffer -----------------------------------------------------
    // Appends one byte while connected; a full buffer is sent at once.
    void AppendTxByte(std::uint8_t byte);
    // Writes the waiting bytes in writes of at most 20 bytes, 20 ms apart,
    // with the engine timer stopped. 0 when written or nothing to write,
    // 1 when the link is down, otherwise the code of the failed write.
    std::int32_t SendTxBuffer();

    // --- frame layer --------------------------------------------------------
    void SendCommandFrame(std::uint8_t code);
    void AppendCrcToTx();
    // The data block of the command at the head of the queue (nothing for
    // any command but the two writes).
    void SendDataBlock();
    // Takes the head command's answer out of the receive buffer when exactly
    // its full length is waiting. The payload is held aside, not yet stored.
    bool TakeAnswer();
    void ReadAnswerCrc();
    // True when the CRC of the held payload equals FrameCrc.
    bool CheckAnswerCrc() const;
    // Copies the held, checked payload to its destination: FrameBuffer,
    // SettingsBlock or RecipeBlock.
    void StoreCheckedAnswer();

private:
    void CountFailure();
    void RunFailurePath();
    void RunGoodAnswer();
    void CloseProgressIfVisible();
    void ShowProgressIfHidden(ProgressText text);
    // Where an answer's payload belongs, by the head command.
    std::uint8_t *AnswerDestination(std::size_t &length);

    ProtocolState &state_;
    DeviceRecords &records_;
    EngineHost &host_;
};

} // namespace pultara

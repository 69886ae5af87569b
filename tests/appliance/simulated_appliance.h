// A simulated Brevona appliance behind its serial Bluetooth LE module, for
// tests and for the in-process Bluetooth simulation. Plain C++.
//
// The link side is two calls:
//   OnWrite(bytes)  one characteristic write (1..20 bytes); returns the write's
//                   result code (0 written, non-zero failed).
//   Advance(units)  lets time pass; returns the notifications (at most 20
//                   bytes each) that fell due, in the order they are sent.
// A time unit is whatever the driver makes it: one engine tick in the
// tick-driven tests, one timer period in an event-loop-driven simulation.
// Answers fall due AnswerDelay units after the write that completed the
// request: delay 0 is delivered by the next Advance call, delay d by the
// (d + 1)-th.
//
// The appliance reassembles command frames (one 20-byte write while no data
// block is expected) and data blocks (any number of writes after the frame of
// a write command), checks their CRC, keeps its own settings record, recipe
// block and status, and answers every command with the length the program
// expects. Faults can be injected for the tests.
#pragma once

#include "protocol/device_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace pultara {

using Bytes = std::vector<std::uint8_t>;
using StatusBytes = std::array<std::uint8_t, 18>;

enum class AnswerFault {
    Lose,       // no answer at all
    CorruptCrc, // the answer's last CRC byte is flipped
    Refuse,     // a 20-byte answer with byte 0 = 0x1B and a correct CRC
    ShortByOne, // the answer's last byte is missing (19 instead of 20, ...)
    LongByOne,  // one extra byte follows the answer (21 instead of 20, ...)
};

struct ReceivedFrame {
    std::array<std::uint8_t, 20> bytes{};
    bool crcOk = false;
    std::uint8_t code() const { return bytes[0]; }
    std::uint8_t recipe() const { return bytes[7]; }
};

struct WriteRecord {
    Bytes bytes;
    std::int32_t result = 0;
};

class SimulatedAppliance {
public:
    SimulatedAppliance();

    // --- link side ----------------------------------------------------------
    std::int32_t OnWrite(const std::uint8_t *data, std::size_t length);
    std::vector<Bytes> Advance(unsigned units = 1);
    // Every notification still waiting, due or not, in sending order.
    std::vector<Bytes> TakeAllPending();
    bool HasPending() const { return !pending_.empty(); }
    std::uint64_t Now() const { return now_; }

    // --- timing and shape of the answers --------------------------------------
    void SetAnswerDelay(unsigned units) { answerDelay_ = units; }
    // Bytes per notification, 1..20 (20 by default).
    void SetNotificationSize(std::size_t bytes);
    // Units between two notifications of one answer (0: all due together).
    void SetNotificationInterval(unsigned units) { notificationInterval_ = units; }
    // A data block left incomplete for this many units is discarded.
    void SetBlockTimeout(unsigned units) { blockTimeout_ = units; }

    // --- faults ---------------------------------------------------------------
    // The next `count` answers (to command `onlyCode`, or to any command when
    // it is negative) get the fault. Rules apply in the order given.
    void InjectFault(AnswerFault fault, int count = 1, int onlyCode = -1);
    // Write number `writeNumber` (1-based, counted over the appliance's life,
    // see WriteCount) fails with `code`; its bytes never arrive.
    void FailWrite(std::size_t writeNumber, std::int32_t code);
    // Unrequested bytes, sent after `delay` units in notifications of the
    // usual size.
    void SendStray(const Bytes &bytes, unsigned delay = 0);
    // The link is gone: pending notifications are dropped, nothing more is
    // sent, every write returns `writeResult` (0: writes seem to succeed but
    // vanish).
    void DropLink(std::int32_t writeResult = 0);
    void RestoreLink();
    bool LinkUp() const { return linkUp_; }

    // --- the appliance's own data ---------------------------------------------
    SettingsBytes &Settings() { return settings_; }
    RecipeBytes &Recipes() { return recipes_; }
    StatusBytes &Status() { return status_; }
    // What the two reset commands restore.
    SettingsBytes &FactorySettings() { return factorySettings_; }
    RecipeBytes &FactoryRecipes() { return factoryRecipes_; }

    // --- observations -----------------------------------------------------------
    const std::vector<WriteRecord> &Writes() const { return writes_; }
    std::size_t WriteCount() const { return writes_.size(); }
    const std::vector<ReceivedFrame> &Frames() const { return frames_; }
    std::size_t BlocksReceived() const { return blocksReceived_; }
    std::size_t BadBlocks() const { return badBlocks_; }
    std::size_t AnswersSent() const { return answersSent_; }
    // Writes received while no frame or block was expected, not 20 bytes long.
    const std::vector<Bytes> &RawWrites() const { return rawWrites_; }

    // The answer payload (without CRC) the appliance gives to a 20-byte
    // command: the status bytes with byte 0 set to the command code.
    Bytes ShortAnswerPayload(std::uint8_t code) const;

private:
    struct FaultRule {
        AnswerFault fault;
        int count;
        int onlyCode;
    };
    struct Pending {
        std::uint64_t due;
        std::uint64_t seq;
        Bytes bytes;
    };

    void HandleFrame(const std::uint8_t *frame);
    void HandleBlock();
    void Answer(std::uint8_t code, Bytes payload);
    void Schedule(const Bytes &stream, unsigned delay);
    void ExpireBlock();

    SettingsBytes settings_{};
    RecipeBytes recipes_{};
    StatusBytes status_{};
    SettingsBytes factorySettings_{};
    RecipeBytes factoryRecipes_{};

    std::uint64_t now_ = 0;
    std::uint64_t seq_ = 0;
    unsigned answerDelay_ = 0;
    std::size_t notificationSize_ = 20;
    unsigned notificationInterval_ = 0;
    unsigned blockTimeout_ = 100;

    std::vector<FaultRule> faults_;
    std::map<std::size_t, std::int32_t> failingWrites_;
    bool linkUp_ = true;
    std::int32_t droppedWriteResult_ = 0;

    // Data block being received after the frame of a write command.
    std::uint8_t blockCommand_ = 0;
    std::size_t blockExpected_ = 0;
    Bytes block_;
    std::uint64_t blockLastByte_ = 0;

    std::vector<Pending> pending_;
    std::vector<WriteRecord> writes_;
    std::vector<ReceivedFrame> frames_;
    std::vector<Bytes> rawWrites_;
    std::size_t blocksReceived_ = 0;
    std::size_t badBlocks_ = 0;
    std::size_t answersSent_ = 0;
};

} // namespace pultara

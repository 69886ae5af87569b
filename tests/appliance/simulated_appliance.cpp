/*
 * Plays the appliance's end of the link in memory, so that tests can drive the program without a
 * device. A write is either a command frame, part of a data block announced by a save command, or
 * neither, and is then only recorded. Commands change the stored status, settings or recipes, and
 * the answer is cut into notifications that wait in a queue until Advance or TakeAllPending hands
 * them out. Time is a plain counter moved by Advance, which makes delays and block timeouts
 * repeatable.
 */
#include "appliance/simulated_appliance.h"

#include "protocol/command_codes.h"
#include "protocol/crc16.h"

#include <algorithm>

namespace pultara {

SimulatedAppliance::SimulatedAppliance()
{
    // Neighbouring bytes differ (1, 4, 7, ... here; 5, 12, 19, ... for the recipes), so data
    // shifted by a byte shows up in a comparison.
    for (std::size_t i = 0; i < factorySettings_.size(); ++i)
        factorySettings_[i] = static_cast<std::uint8_t>(3 * i + 1);
    for (std::size_t i = 0; i < factoryRecipes_.size(); ++i)
        factoryRecipes_[i] = static_cast<std::uint8_t>((7 * i + 5) & 0xFF);
    // The factory copies stay apart from the working ones, so that the reset commands can bring
    // them back.
    settings_ = factorySettings_;
    recipes_ = factoryRecipes_;
    // A plausible status with non-zero bytes where the program carries them
    // back in its next frame (6 and 8..15).
    status_ = {0x00, 24, 31, 45, 12, 0x21, 0x66, 4, 93, 2, 0xA1, 0xA2, 0xA3, 0x07, 0x34, 0x12, 0, 0};
}

void SimulatedAppliance::SetNotificationSize(std::size_t bytes)
{
    // A size of 0 would keep the loop in Schedule from ever moving on.
    notificationSize_ = std::clamp<std::size_t>(bytes, 1, 20);
}

void SimulatedAppliance::InjectFault(AnswerFault fault, int count, int onlyCode)
{
    faults_.push_back({fault, count, onlyCode});
}

void SimulatedAppliance::FailWrite(std::size_t writeNumber, std::int32_t code)
{
    // Writes are numbered from 1 and failed ones count too. A second call for the same number
    // replaces the code.
    failingWrites_[writeNumber] = code;
}

void SimulatedAppliance::SendStray(const Bytes &bytes, unsigned delay)
{
    if (linkUp_)
        Schedule(bytes, delay);
}

void SimulatedAppliance::DropLink(std::int32_t writeResult)
{
    linkUp_ = false;
    droppedWriteResult_ = writeResult;
    // Undelivered notifications and a half-received block are lost with the link; settings,
    // recipes, status and fault rules stay.
    pending_.clear();
    blockExpected_ = 0;
    block_.clear();
}

void SimulatedAppliance::RestoreLink()
{
    linkUp_ = true;
}

std::int32_t SimulatedAppliance::OnWrite(const std::uint8_t *data, std::size_t length)
{
    // Must come first, or a block that has timed out would swallow a new command frame as its
    // data.
    ExpireBlock();
    WriteRecord record{Bytes(data, data + length), 0};
    const std::size_t number = writes_.size() + 1;
    // A failing write is recorded, but its bytes reach neither a frame nor a block.
    if (auto failing = failingWrites_.find(number); failing != failingWrites_.end()) {
        record.result = failing->second;
        writes_.push_back(record);
        return record.result;
    }
    if (!linkUp_) {
        record.result = droppedWriteResult_;
        writes_.push_back(record);
        return record.result;
    }
    writes_.push_back(record);

    if (blockExpected_ > 0) {
        // While a block is open, a write of any length is block data. Bytes past the end are
        // dropped: with 98 of 100 received, a write of 5 adds 2.
        const std::size_t take = std::min(length, blockExpected_ - block_.size());
        block_.insert(block_.end(), data, data + take);
        blockLastByte_ = now_;
        if (block_.size() == blockExpected_)
            HandleBlock();
        return 0;
    }
    if (length == CommandFrameSize)
        HandleFrame(data);
    else
        rawWrites_.push_back(record.bytes);
    return 0;
}

void SimulatedAppliance::HandleFrame(const std::uint8_t *data)
{
    ReceivedFrame frame;
    std::copy_n(data, frame.bytes.size(), frame.bytes.begin());
    // The CRC travels high byte first: 0x12, 0x34 is 0x1234.
    const auto crc = static_cast<std::uint16_t>((data[18] << 8) | data[19]);
    frame.crcOk = Crc16(data, FramePayloadSize) == crc;
    frames_.push_back(frame);
    if (!frame.crcOk)
        return; // a garbled frame is ignored

    const std::uint8_t code = frame.code();
    switch (code) {
    case CmdSaveCustomRecipes:
    case CmdSaveTraditionalRecipe:
        blockCommand_ = code;
        // The data plus two CRC bytes. No answer goes out yet; HandleBlock sends it when the block
        // is complete.
        blockExpected_ = (code == CmdSaveCustomRecipes ? recipes_.size() : settings_.size()) + 2;
        block_.clear();
        blockLastByte_ = now_;
        return;
    case CmdReadCustomRecipes:
        Answer(code, Bytes(recipes_.begin(), recipes_.end()));
        return;
    case CmdReadTraditionalRecipe:
        Answer(code, Bytes(settings_.begin(), settings_.end()));
        return;
    case CmdStart:
        // Start toggles the bit that running a recipe sets and stopping clears. The status begins
        // with 0x21 here, so the first start gives 0x01 and the second 0x21 again.
        status_[5] ^= 0x20;
        break;
    case CmdPlus:
        ++status_[8];
        break;
    case CmdMinus:
        --status_[8];
        break;
    case CmdRunRecipe:
        status_[7] = frame.recipe();
        status_[5] |= 0x20;
        break;
    case CmdStopRecipe:
        status_[5] &= static_cast<std::uint8_t>(~0x20);
        break;
    case CmdResetTraditionalRecipe:
        settings_ = factorySettings_;
        break;
    case CmdResetCustomRecipes:
        recipes_ = factoryRecipes_;
        break;
    case CmdLiquid:
    case CmdTime:
    case CmdReadStatus:
    case CmdResetController:
        break;
    default: {
        Bytes refusal = ShortAnswerPayload(code);
        // A refusal carries the result code in byte 0, where a normal answer repeats the command.
        refusal[0] = BadDataResult;
        Answer(code, refusal);
        return;
    }
    }
    // Answered after the change, so the status sent back already shows it.
    Answer(code, ShortAnswerPayload(code));
}

void SimulatedAppliance::HandleBlock()
{
    const std::uint8_t code = blockCommand_;
    const std::size_t payload = blockExpected_ - 2;
    const auto crc = static_cast<std::uint16_t>((block_[payload] << 8) | block_[payload + 1]);
    // On a mismatch the stored data stays as it was and the answer is a refusal.
    const bool ok = Crc16(block_.data(), payload) == crc;
    ++blocksReceived_;
    if (ok) {
        if (code == CmdSaveCustomRecipes)
            std::copy_n(block_.begin(), recipes_.size(), recipes_.begin());
        else
            std::copy_n(block_.begin(), settings_.size(), settings_.begin());
    } else {
        ++badBlocks_;
    }
    // Back to taking commands; without this the next frame would be treated as block data.
    blockExpected_ = 0;
    block_.clear();
    Bytes answer = ShortAnswerPayload(code);
    if (!ok)
        answer[0] = BadDataResult; // refuse a garbled block
    Answer(code, answer);
}

Bytes SimulatedAppliance::ShortAnswerPayload(std::uint8_t code) const
{
    Bytes payload(status_.begin(), status_.end());
    payload[0] = code;
    return payload;
}

void SimulatedAppliance::Answer(std::uint8_t code, Bytes payload)
{
    const AnswerFault *fault = nullptr;
    for (auto &rule : faults_) {
        // The first rule with uses left that fits the code is taken, and only that one, so each
        // answer has at most one fault. A negative onlyCode fits any command.
        if (rule.count > 0 && (rule.onlyCode < 0 || rule.onlyCode == code)) {
            --rule.count;
            fault = &rule.fault;
            break;
        }
    }
    // A lost answer uses up its rule but is not counted as sent.
    if (fault != nullptr && *fault == AnswerFault::Lose)
        return;
    if (fault != nullptr && *fault == AnswerFault::Refuse) {
        payload = ShortAnswerPayload(code);
        // Replaced before the CRC is computed, so the refusal arrives as a well-formed answer.
        payload[0] = BadDataResult;
    }
    const std::uint16_t crc = Crc16(payload);
    Bytes stream = std::move(payload);
    stream.push_back(static_cast<std::uint8_t>(crc >> 8));
    stream.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    if (fault != nullptr) {
        switch (*fault) {
        case AnswerFault::CorruptCrc:
            stream.back() ^= 0xFF;
            break;
        case AnswerFault::ShortByOne:
            stream.pop_back();
            break;
        case AnswerFault::LongByOne:
            // The extra byte follows the CRC, which no longer stands at the end.
            stream.push_back(0x5A);
            break;
        default:
            break;
        }
    }
    ++answersSent_;
    Schedule(stream, answerDelay_);
}

void SimulatedAppliance::Schedule(const Bytes &stream, unsigned delay)
{
    // With now_ 10, delay 3, interval 2 and size 20, a stream of 45 bytes becomes pieces of 20, 20
    // and 5 due at 13, 15 and 17.
    std::uint64_t due = now_ + delay;
    for (std::size_t offset = 0; offset < stream.size(); offset += notificationSize_) {
        const std::size_t end = std::min(stream.size(), offset + notificationSize_);
        pending_.push_back({due, seq_++,
                            Bytes(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                                  stream.begin() + static_cast<std::ptrdiff_t>(end))});
        due += notificationInterval_;
    }
    // Streams may overlap in time. Advance relies on the queue being sorted by due time, and the
    // sequence number keeps pieces due together in the order they were queued.
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending &a, const Pending &b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
}

std::vector<Bytes> SimulatedAppliance::Advance(unsigned units)
{
    std::vector<Bytes> out;
    for (unsigned u = 0; u < units; ++u) {
        // Pieces are handed out before the clock steps, so one queued with delay 0 comes with the
        // next unit and one with delay 3 with the fourth.
        auto firstLater = std::find_if(pending_.begin(), pending_.end(),
                                       [this](const Pending &p) { return p.due > now_; });
        for (auto it = pending_.begin(); it != firstLater; ++it)
            out.push_back(std::move(it->bytes));
        pending_.erase(pending_.begin(), firstLater);
        ++now_;
        ExpireBlock();
    }
    return out;
}

// Due times are ignored and the clock stands still, so no open block expires here.
std::vector<Bytes> SimulatedAppliance::TakeAllPending()
{
    std::vector<Bytes> out;
    for (auto &p : pending_)
        out.push_back(std::move(p.bytes));
    pending_.clear();
    return out;
}

void SimulatedAppliance::ExpireBlock()
{
    // A gap equal to the timeout is still accepted: with timeout 5 and the last byte at 10, the
    // block lives at 15 and is dropped at 16. No answer is sent and it does not count as a bad
    // block.
    if (blockExpected_ > 0 && now_ - blockLastByte_ > blockTimeout_) {
        blockExpected_ = 0;
        block_.clear();
    }
}

} // namespace pultara

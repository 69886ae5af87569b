// CRC, command frames, data blocks, answers and the transmit/receive buffers.
#include "harness.h"
#include "protocol/crc16.h"

#include <gtest/gtest.h>

#include <random>

namespace pultara::test {
namespace {

// The usual bit-by-bit CRC-16/CCITT-FALSE, to check the byte-wise form.
std::uint16_t BitwiseCrc(const Bytes &data)
{
    // The register starts with all bits set, so a message of no bytes yields 0xFFFF, the value
    // CheckValues also expects for a null pointer with length 0.
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : data) {
        // The register shifts out at bit 15, so each byte is lined up with the upper eight bits
        // before its eight rounds. The polynomial is applied when the bit about to leave is set,
        // and the cast drops that bit.
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

TEST(Crc16, CheckValues)
{
    const std::string digits = "123456789";
    EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t *>(digits.data()), digits.size()), 0x29B1);
    EXPECT_EQ(Crc16(nullptr, 0), 0xFFFF);
}

TEST(Crc16, MatchesBitwiseComputation)
{
    // A fixed seed gives the same bytes on every run, so a mismatch can be reproduced.
    std::mt19937 rng(7);
    // 18 is the part of a command frame that its CRC covers, as FrameWrites in the harness checks
    // it.
    for (std::size_t length : {1u, 2u, 18u, 28u, 960u}) {
        Bytes data(length);
        for (auto &b : data)
            b = static_cast<std::uint8_t>(rng());
        EXPECT_EQ(Crc16(data), BitwiseCrc(data)) << "length " << length;
    }
}

TEST(CommandFrame, StatusRequestBeforeAnyAnswer)
{
    Harness h;
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    h.Tick(); // idle -> send
    EXPECT_TRUE(h.host.writes.empty());
    h.Tick(); // the frame
    ASSERT_EQ(h.host.writes.size(), 1u);
    // The command code comes first and the CRC last, high byte first. Byte 7 is 4 while
    // SelectedRecipe is left untouched; the next test sets it to 2 and finds 2 there. The rest is
    // zero because no answer has been accepted yet.
    const Bytes expected = {0x17, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x16, 0xC6};
    EXPECT_EQ(h.host.writes[0].bytes, expected);
    EXPECT_EQ(h.host.writes[0].tick, 2);
    // One write, then one 20 ms pause, with the engine timer stopped around them.
    EXPECT_EQ(h.host.Kinds(), (std::vector<std::string>{"label", "timer", "write", "sleep",
                                                         "timer", "progress-place"}));
    EXPECT_EQ(h.host.Texts("sleep"), std::vector<std::string>{"20"});
}

TEST(CommandFrame, CarriesBytesOfTheLastAcceptedAnswer)
{
    Harness h;
    h.state.SelectedRecipe = 2;
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    // The status exchange has to finish first, since the next frame copies its bytes from the
    // answer accepted here.
    h.RunUntilIdle();
    h.engine.EnqueueCommand(CmdStopRecipe, DefaultAttempts);
    // Two steps are enough: the first leaves the idle state, the second writes the frame.
    h.Ticks(2);
    const auto frames = h.FrameWrites(CmdStopRecipe);
    ASSERT_EQ(frames.size(), 1u);
    const Bytes &f = frames[0].bytes;
    const StatusBytes &status = h.sim.Status();
    EXPECT_EQ(f[6], status[6]);
    for (int i = 8; i <= 15; ++i)
        EXPECT_EQ(f[i], status[i]) << "byte " << i;
    for (int i : {1, 2, 3, 4, 5, 16, 17})
        EXPECT_EQ(f[i], 0) << "byte " << i;
    EXPECT_EQ(f[7], 2);
    // Stops the test here if no frame was recorded, because back() on an empty container is
    // undefined.
    ASSERT_FALSE(h.sim.Frames().empty());
    EXPECT_TRUE(h.sim.Frames().back().crcOk); // the CRC covers the carried bytes
}

class TakeAnswerLength : public ::testing::TestWithParam<std::pair<int, bool>> {};

TEST_P(TakeAnswerLength, TakenOnlyAtExactLength)
{
    const auto [unread, taken] = GetParam();
    Harness h;
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    Bytes answer = h.sim.ShortAnswerPayload(CmdReadStatus);
    const std::uint16_t crc = Crc16(answer);
    answer.push_back(static_cast<std::uint8_t>(crc >> 8));
    answer.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    // The full answer is 18 payload bytes and two CRC bytes. Resizing to 19 cuts off the low CRC
    // byte, 20 changes nothing, and 21 adds a stray 0x33, so only the length decides the outcome.
    answer.resize(static_cast<std::size_t>(unread), 0x33);
    h.Receive(answer);
    EXPECT_EQ(h.engine.TakeAnswer(), taken);
    // An answer of the wrong length is left in the receive buffer untouched.
    EXPECT_EQ(h.state.UnreadCount(), taken ? 0 : unread);
    if (taken) {
        // Taking the last unread byte sends both indices back to 0 instead of leaving them at 20.
        EXPECT_EQ(h.state.RxRead, 0);
        EXPECT_EQ(h.state.RxWrite, 0);
        EXPECT_TRUE(h.engine.CheckAnswerCrc());
    }
}

INSTANTIATE_TEST_SUITE_P(UnreadCounts, TakeAnswerLength,
                         ::testing::Values(std::make_pair(19, false), std::make_pair(20, true),
                                           std::make_pair(21, false)),
                         [](const auto &info) { return "Unread" + NumberName(info.param.first); });

TEST(TakeAnswer, NothingWithoutACommand)
{
    Harness h;
    // Twenty bytes would be the right length for a status answer, but with an empty queue there is
    // no command they could belong to, so they stay unread.
    h.Receive(Bytes(20, 1));
    EXPECT_FALSE(h.engine.TakeAnswer());
    EXPECT_FALSE(h.engine.CheckAnswerCrc());
    EXPECT_EQ(h.state.UnreadCount(), 20);
}

TEST(DataBlock, NothingForACommandWithoutBlock)
{
    Harness h;
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    h.Receive(Bytes(5, 9));
    h.engine.SendDataBlock();
    EXPECT_TRUE(h.host.writes.empty());
    EXPECT_EQ(h.state.UnreadCount(), 0); // the buffers are emptied all the same
}

// Bytes appended -> the writes that go out.
struct WriteCase {
    int bytes;
    std::vector<std::size_t> writeSizes;
};

class TransmitWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TransmitWrites, SplitIntoWritesOfTwenty)
{
    const WriteCase &c = GetParam();
    Harness h;
    // The 2000th byte makes AppendTxByte send by itself. In the 2000 case SendTxBuffer then finds
    // nothing left and still returns 0; in the 2001 case it sends only the last byte.
    for (int i = 0; i < c.bytes; ++i)
        h.engine.AppendTxByte(static_cast<std::uint8_t>(i));
    EXPECT_EQ(h.engine.SendTxBuffer(), 0);
    std::vector<std::size_t> sizes;
    Bytes sent;
    for (const auto &w : h.host.writes) {
        sizes.push_back(w.bytes.size());
        sent.insert(sent.end(), w.bytes.begin(), w.bytes.end());
    }
    EXPECT_EQ(sizes, c.writeSizes);
    // Must be an assertion that ends the test, since the loop below indexes `sent` up to c.bytes.
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.bytes));
    for (int i = 0; i < c.bytes; ++i)
        ASSERT_EQ(sent[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i));
    // One pause follows each write, including the last, shorter one.
    EXPECT_EQ(h.host.Calls("sleep").size(), sizes.size());
    EXPECT_EQ(h.state.TxCount, 0);
    EXPECT_TRUE(h.host.timerEnabled);
}

// A rest of 0 adds no entry, because an empty write never goes out: 962 bytes are 48 writes of 20
// and one of 2, while 2000 are exactly 100 writes.
std::vector<std::size_t> Sizes(std::size_t twenties, std::size_t rest)
{
    std::vector<std::size_t> s(twenties, 20);
    if (rest)
        s.push_back(rest);
    return s;
}

INSTANTIATE_TEST_SUITE_P(Counts, TransmitWrites,
                         ::testing::Values(WriteCase{1, Sizes(0, 1)}, WriteCase{20, Sizes(1, 0)},
                                           WriteCase{21, Sizes(1, 1)}, WriteCase{30, Sizes(1, 10)},
                                           WriteCase{962, Sizes(48, 2)},
                                           WriteCase{2000, Sizes(100, 0)},
                                           WriteCase{2001, Sizes(100, 1)}),
                         [](const auto &info) { return "Bytes" + NumberName(info.param.bytes); });

TEST(TransmitBuffer, TwoThousandthByteSendsAtOnce)
{
    Harness h;
    for (int i = 0; i < 1999; ++i)
        h.engine.AppendTxByte(0xAB);
    EXPECT_TRUE(h.host.writes.empty());
    h.engine.AppendTxByte(0xAB);
    EXPECT_EQ(h.host.writes.size(), 100u);
    EXPECT_EQ(h.state.TxCount, 0);
    // The next byte lands at index 0, which shows that the automatic send emptied the buffer
    // rather than just writing it out.
    h.engine.AppendTxByte(0x42);
    EXPECT_EQ(h.state.TxCount, 1);
    EXPECT_EQ(h.state.TxBuffer[0], 0x42);
}

TEST(TransmitBuffer, EmptyOrDisconnected)
{
    Harness h;
    EXPECT_EQ(h.engine.SendTxBuffer(), 0);
    // With nothing to send, even the engine timer is left alone.
    EXPECT_TRUE(h.host.calls.empty());

    for (int i = 0; i < 5; ++i)
        h.engine.AppendTxByte(1);
    // Called on the engine directly, not through the host's SetConnectionState, so the list of
    // host calls stays empty.
    h.engine.EnterConnectionState(false);
    h.engine.AppendTxByte(2); // not appended
    // The result 1 marks the disconnected state, and the five bytes appended earlier are kept.
    EXPECT_EQ(h.engine.SendTxBuffer(), 1);
    EXPECT_EQ(h.state.TxCount, 5);
    EXPECT_TRUE(h.host.calls.empty()); // no write, no timer, no message
}

TEST(TransmitBuffer, WalkStopsWhenTheLinkIsDeclaredDownMeanwhile)
{
    Harness h;
    // The hook runs inside the second write, so the state changes while SendTxBuffer is still
    // walking the buffer. The 70 bytes would need four writes (20, 20, 20, 10); the walk has to
    // look at the connection state again before the third.
    h.host.afterWrite = [&](std::size_t n) {
        if (n == 2)
            h.engine.EnterConnectionState(false);
    };
    for (int i = 0; i < 70; ++i)
        h.engine.AppendTxByte(1);
    // Both writes succeeded, so the result is 0 and no error box appears, although the count is
    // kept.
    EXPECT_EQ(h.engine.SendTxBuffer(), 0);
    EXPECT_EQ(h.host.writes.size(), 2u);
    EXPECT_EQ(h.state.TxCount, 70); // the rest stays, unsent
    EXPECT_TRUE(h.host.timerEnabled);
    EXPECT_TRUE(h.host.Calls("box-error").empty());
}

TEST(TransmitBuffer, LeftoverOfAnInterruptedSendNeverOverflows)
{
    // A send interrupted by a change to the disconnected state keeps its
    // count; a full leftover is sent before anything else is stored.
    Harness h;
    // Sets the count directly to the value at which the buffer is full. The old bytes must go out
    // before the new one is stored, which is why 0x55 ends up at index 0.
    h.state.TxCount = 2000;
    h.engine.AppendTxByte(0x55);
    EXPECT_EQ(h.host.writes.size(), 100u);
    EXPECT_EQ(h.state.TxCount, 1);
    EXPECT_EQ(h.state.TxBuffer[0], 0x55);
}

struct FailedWriteCase {
    std::int32_t code;
    int language;
    std::string text;
};

class FailedWrite : public ::testing::TestWithParam<FailedWriteCase> {};

TEST_P(FailedWrite, DisconnectsAndReportsTheCode)
{
    const FailedWriteCase &c = GetParam();
    Harness h;
    h.host.uiLanguage = c.language;
    h.sim.FailWrite(2, c.code);
    // 45 bytes would need writes of 20, 20 and 5, and the second is the one that fails.
    for (int i = 0; i < 45; ++i)
        h.engine.AppendTxByte(7);
    h.host.calls.clear();
    EXPECT_EQ(h.engine.SendTxBuffer(), c.code);
    EXPECT_EQ(h.host.writes.size(), 2u); // the third write is never tried
    // A failed write discards the whole buffer, unlike a walk stopped by a state change, which
    // keeps its count.
    EXPECT_EQ(h.state.TxCount, 0);
    EXPECT_FALSE(h.state.IsConnected);
    // The pause follows the failed write too. The connection state changes before the message box
    // is shown, and the timer is restarted last.
    EXPECT_EQ(h.host.Kinds(),
              (std::vector<std::string>{"timer", "write", "sleep", "write", "sleep",
                                        "SetConnectionState", "box-error", "timer"}));
    EXPECT_EQ(h.host.Texts("box-error"), std::vector<std::string>{c.text});
    EXPECT_TRUE(h.host.timerEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FailedWrite,
    ::testing::Values(FailedWriteCase{5, 0, "No communication, error: 0x00000005"},
                      FailedWriteCase{-1, 0, "No communication, error: 0xFFFFFFFF"},
                      FailedWriteCase{INT32_MIN, 2, "No communication, error: 0x80000000"},
                      FailedWriteCase{0x1A2B3C4D, 1, "Нет связи, ошибка: 0x1A2B3C4D"}),
    [](const auto &info) {
        // The cast shows a negative code by its 32-bit pattern, so -1 in language 0 gives
        // "CodeFFFFFFFF_Language0".
        return "Code" + HexName(static_cast<std::uint32_t>(info.param.code)) + "_Language"
               + NumberName(info.param.language);
    });

TEST(ReceiveBuffer, OverflowDropsUnreadBytes)
{
    Harness h;
    h.Receive(Bytes(1999, 1));
    EXPECT_EQ(h.state.RxWrite, 1999);
    // This byte brings the write index to 2000, so both indices return to 0. The 1999 unread bytes
    // are lost, and so is this one; reception then starts again at index 0.
    h.Receive(Bytes{2});
    EXPECT_EQ(h.state.RxWrite, 0);
    EXPECT_EQ(h.state.UnreadCount(), 0);
    h.Receive(Bytes{3});
    EXPECT_EQ(h.state.RxBuffer[0], 3);
    EXPECT_EQ(h.state.UnreadCount(), 1);
}

TEST(ReceiveBuffer, ReadingTheLastByteResetsBothIndices)
{
    Harness h;
    h.Receive(Bytes{1, 2});
    // A read moves only the read index as long as unread bytes remain; the read that catches up
    // with the write index resets both.
    EXPECT_EQ(h.state.ReadRxByte(), 1);
    EXPECT_EQ(h.state.RxRead, 1);
    EXPECT_EQ(h.state.ReadRxByte(), 2);
    EXPECT_EQ(h.state.RxRead, 0);
    EXPECT_EQ(h.state.RxWrite, 0);
}

} // namespace
} // namespace pultara::test

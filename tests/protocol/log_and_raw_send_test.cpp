// The diagnostic log feed and the raw send.
#include "harness.h"
#include "protocol/diagnostic_log.h"

#include <gtest/gtest.h>

namespace pultara::test {
namespace {

TEST(LogFeed, BytesBecomeSignExtendedCharacters)
{
    // Bytes from 0x80 up count as negative and are widened with their sign, so 0xC8 becomes 0xFFC8
    // while 0x7F stays 0x007F. The zero byte is kept as a character, since the length is passed
    // and not searched for.
    const Bytes bytes = {0x41, 0xC8, 0x00, 0x7F, 0x80, 0xFF};
    EXPECT_EQ(LogTextFromBytes(bytes.data(), bytes.size()),
              (std::u16string{u'\u0041', u'\uFFC8', u'\0', u'\u007F', u'\uFF80', u'\uFFFF'}));
}

TEST(LogFeed, NotificationAddsItsCharactersWithoutLineBreak)
{
    Harness h;
    h.host.log.assign(1, u'x');
    h.Receive({0x41, 0xC8});
    EXPECT_EQ(h.host.log, (std::u16string{u'x', u'\u0041', u'\uFFC8'}));
    // The same bytes go two ways: into the log and into the receive buffer.
    EXPECT_EQ(h.state.UnreadCount(), 2);
}

struct ClearCase {
    std::size_t before;
    bool cleared;
};

class LogClearing : public ::testing::TestWithParam<ClearCase> {};

TEST_P(LogClearing, ClearedOnlyAboveTwoThousand)
{
    const ClearCase &c = GetParam();
    Harness h;
    h.host.log.assign(c.before, u'a');
    h.Receive({0x42});
    // The length is checked before the new character is added. A log of 2000 therefore grows to
    // 2001, and only the next notification clears it, leaving just its own character.
    EXPECT_EQ(h.host.log.size(), c.cleared ? 1u : c.before + 1);
    EXPECT_EQ(h.host.log.back(), u'B');
}

INSTANTIATE_TEST_SUITE_P(Lengths, LogClearing,
                         ::testing::Values(ClearCase{1999, false}, ClearCase{2000, false},
                                           ClearCase{2001, true}, ClearCase{5000, true}),
                         [](const auto &info) { return "Memo" + NumberName(static_cast<long long>(info.param.before)); });

TEST(LogFeed, TagsNeverClear)
{
    Harness h;
    h.host.log.assign(3000, u'a');
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    // The 20-byte answer arrives as a single notification, so exactly one clearing is expected.
    h.sim.SetNotificationSize(20);
    // Run the exchange with the memo far past the limit: the answer's
    // notification clears it, the tag that follows does not.
    h.RunUntilIdle();
    EXPECT_EQ(h.host.Calls("log-clear").size(), 1u);
    h.host.log.assign(3000, u'a');
    h.host.calls.clear();
    // Without a link no notification arrives, so whatever is added to the log during this exchange
    // comes from the engine's tags.
    h.sim.DropLink();
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    h.RunUntilIdle();
    EXPECT_TRUE(h.host.Calls("log-clear").empty());
    EXPECT_GT(h.host.log.size(), 3000u);
}

struct RawCase {
    std::u16string text;
    std::vector<Bytes> writes;
};

class RawSend : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawSend, LowBytesGoOutUnframed)
{
    const RawCase &c = GetParam();
    Harness h;
    h.engine.SendRawText(c.text);
    std::vector<Bytes> writes;
    // Only the bytes are compared, because the tick and result of a write don't matter here.
    for (const auto &w : h.host.writes)
        writes.push_back(w.bytes);
    EXPECT_EQ(writes, c.writes);
    // Raw text bypasses the command queue, so no exchange is started and no answer is awaited.
    EXPECT_TRUE(h.state.QueueEmpty());
    EXPECT_EQ(h.state.TxCount, 0);
    EXPECT_TRUE(h.host.Calls("box-error").empty());
}

std::vector<Bytes> LongTextWrites()
{
    // 2001 characters fill a hundred writes of 20 and leave one byte for a last write.
    std::vector<Bytes> w(100, Bytes(20, 0x61));
    w.push_back(Bytes{0x61});
    return w;
}

// U+0416 goes out as 0x16, as only the low byte of each character is sent; an empty text causes no
// write at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, RawSend,
    ::testing::Values(RawCase{u"123456", {{0x31, 0x32, 0x33, 0x34, 0x35, 0x36}}},
                      RawCase{u"\u0416", {{0x16}}}, RawCase{u"", {}},
                      RawCase{std::u16string(2001, u'a'), LongTextWrites()}),
    [](const auto &info) { return "Units" + NumberName(static_cast<long long>(info.param.text.size())); });

TEST(RawSendDisconnected, SendsAndShowsNothing)
{
    Harness h(false);
    h.engine.SendRawText(u"123456");
    EXPECT_TRUE(h.host.calls.empty());
    // The characters are not kept for later either, so nothing goes out on reconnecting.
    EXPECT_EQ(h.state.TxCount, 0);
}

TEST(RawSendAnswer, LandsInTheReceiveBufferAndTheLog)
{
    Harness h;
    h.engine.SendRawText(u"123456");
    // The six bytes fit into one write, which the simulated appliance files as raw, not as a
    // command frame.
    EXPECT_EQ(h.sim.RawWrites().size(), 1u);
    h.Receive({0x01, 0x02});
    // No command is queued that could take these bytes, so they remain unread.
    EXPECT_EQ(h.state.UnreadCount(), 2);
    EXPECT_EQ(h.host.log, (std::u16string{u'\u0001', u'\u0002'}));
}

} // namespace
} // namespace pultara::test

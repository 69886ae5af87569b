// The command queue and its appending rule.
#include "harness.h"

#include <gtest/gtest.h>

namespace pultara::test {
namespace {

TEST(CommandQueue, FirstAppend)
{
    Harness h;
    EXPECT_EQ(h.state.HeadCommand(), 0);
    h.engine.EnqueueCommand(CmdStart, DefaultAttempts);
    EXPECT_EQ(h.state.QueueHead, 0);
    EXPECT_EQ(h.state.QueueLast, 0);
    EXPECT_EQ(h.state.CommandQueue[0], CmdStart);
    EXPECT_EQ(h.state.HeadCommand(), CmdStart);
    EXPECT_EQ(h.state.RetriesLeft, 5);
    EXPECT_EQ(h.host.Texts("label"), std::vector<std::string>{"Send..."});
}

TEST(CommandQueue, CodeDroppedByTheFullQueueChangesNothing)
{
    Harness h;
    for (int i = 0; i < 100; ++i)
        h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    EXPECT_EQ(h.state.QueueLast, 99);
    h.state.RetriesLeft = 1; // the command in progress has one attempt left
    const auto queueBefore = h.state.CommandQueue;
    h.host.calls.clear();
    h.engine.EnqueueCommand(CmdPlus, PlusKeyAttempts);
    h.engine.EnqueueCommands({CmdReadStatus, CmdSaveTraditionalRecipe}, DefaultAttempts);
    EXPECT_EQ(h.state.QueueLast, 99);
    EXPECT_EQ(h.state.CommandQueue, queueBefore);
    EXPECT_EQ(h.state.RetriesLeft, 1);
    EXPECT_TRUE(h.host.Texts("label").empty());
}

// The manual page's poll queues a status request every second while a
// refused command is retried: once the queue is full, the dropped requests
// no longer refill the attempts, and the command gives up.
TEST(CommandQueue, RefusedCommandGivesUpWhilePollsFillTheQueue)
{
    Harness h;
    h.sim.InjectFault(AnswerFault::Refuse, 1000000);
    h.sim.SetAnswerDelay(10); // 200 ms
    h.engine.EnqueueCommand(CmdStart, DefaultAttempts);
    int ticks = 0;
    while (h.host.Calls("CloseBluetoothManager").empty() && ticks < 20000) {
        if (ticks % 50 == 0)
            h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
        h.Tick();
        ++ticks;
    }
    // 99 polls fill the queue behind the command (about 100 s); then five
    // attempts remain.
    EXPECT_LT(ticks, 101 * 50 + 5 * 40);
    EXPECT_FALSE(h.state.IsConnected);
    EXPECT_EQ(h.host.Texts("label").back(), "NO_CONNECTION attempt=0");
}

TEST(CommandQueue, TwoCodeAppendAtIndex98)
{
    Harness h;
    for (int i = 0; i < 99; ++i)
        h.state.AppendToQueue(CmdLiquid);
    ASSERT_EQ(h.state.QueueLast, 98);
    h.engine.EnqueueCommands({CmdReadStatus, CmdSaveTraditionalRecipe}, DefaultAttempts);
    EXPECT_EQ(h.state.QueueLast, 99);
    EXPECT_EQ(h.state.CommandQueue[99], CmdReadStatus);
    EXPECT_EQ(h.state.RetriesLeft, 5);
    EXPECT_EQ(h.host.Texts("label").size(), 1u);
}

struct AdvanceCase {
    std::int32_t head, last;
    std::int32_t headAfter, lastAfter;
};

class AdvanceQueue : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceQueue, MovesOrResets)
{
    const AdvanceCase &c = GetParam();
    ProtocolState s;
    s.QueueHead = c.head;
    s.QueueLast = c.last;
    s.AdvanceQueue();
    EXPECT_EQ(s.QueueHead, c.headAfter);
    EXPECT_EQ(s.QueueLast, c.lastAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdvanceQueue,
                         ::testing::Values(AdvanceCase{0, 0, 0, -1}, AdvanceCase{0, 1, 1, 1},
                                           AdvanceCase{98, 99, 99, 99}, AdvanceCase{99, 99, 0, -1},
                                           AdvanceCase{0, -1, 0, -1}),
                         [](const auto &info) {
                             return "Head" + NumberName(info.param.head) + "_Last" + NumberName(info.param.last);
                         });

TEST(CommandQueue, ConsumedSlotsAreReusedOnlyAfterAReset)
{
    Harness h;
    h.engine.EnqueueCommands({CmdLiquid, CmdTime}, DefaultAttempts);
    h.state.AdvanceQueue();
    h.engine.EnqueueCommand(CmdStart, DefaultAttempts);
    EXPECT_EQ(h.state.QueueHead, 1);
    EXPECT_EQ(h.state.QueueLast, 2);
    EXPECT_EQ(h.state.HeadCommand(), CmdTime);
}

TEST(CommandQueue, PlusKeyWhileRetryingGivesTheRetriedCommandThreeAttempts)
{
    Harness h;
    h.sim.DropLink(); // writes succeed, nothing answers
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    h.RunUntilState(EngineState::NoAnswer);
    EXPECT_EQ(h.state.RetriesLeft, 4);
    h.engine.EnqueueCommand(CmdPlus, PlusKeyAttempts);
    h.RunUntilIdle();
    // One send before the plus key, three after it.
    EXPECT_EQ(h.FrameWrites(CmdReadStatus).size(), 4u);
    EXPECT_TRUE(h.FrameWrites(CmdPlus).empty()); // dropped with the queue on giving up
}

} // namespace
} // namespace pultara::test

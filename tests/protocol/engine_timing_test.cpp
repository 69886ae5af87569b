// The exchange engine's timing: when frames and blocks go out, when a missing
// answer is noticed, retries, giving up, refusals and answers of the wrong
// length.
#include "harness.h"

#include <gtest/gtest.h>

#include <climits>

namespace pultara::test {
namespace {

// Three idle steps pass first. Step 4 then chooses the command and step 5 writes its frame.
TEST(ExchangeTiming, QueuedCommandIsSentInTheSecondStep)
{
    Harness h;
    h.Ticks(3);
    h.engine.EnqueueCommand(CmdLiquid, DefaultAttempts);
    EXPECT_EQ(h.RunUntilFrame(CmdLiquid), 5);
}

struct MissingAnswerCase {
    std::uint8_t code;
    int blockOffset;   // step of the data block after the frame's step, 0: none
    std::size_t blockWrites;
    int noticedOffset; // step that notices the missing answer
};

class MissingAnswer : public ::testing::TestWithParam<MissingAnswerCase> {};

// Loses one answer and follows the exchange from the frame at step s to the notice at step f, then
// to the second frame. For a status request, the notice comes at s + 21 and the retry at s + 24.
TEST_P(MissingAnswer, NoticedAtItsDeadlineAndRetriedThreeStepsLater)
{
    const MissingAnswerCase &c = GetParam();
    Harness h;
    h.sim.InjectFault(AnswerFault::Lose, 1);
    h.engine.EnqueueCommand(c.code, DefaultAttempts);
    const std::int64_t s = h.RunUntilFrame(c.code);
    ASSERT_GT(s, 0);
    const std::int64_t f = h.RunUntilState(EngineState::NoAnswer);
    EXPECT_EQ(f, s + c.noticedOffset);
    EXPECT_TRUE(h.state.LastExchangeFailed);
    EXPECT_EQ(h.state.RetriesLeft, 4);

    std::size_t blockWrites = 0;
    // The run has stopped before the retry, so a write at a step other than s belongs to the data
    // block.
    for (const auto &w : h.host.writes)
        if (w.tick != s)
            ++blockWrites;
    if (c.blockOffset == 0) {
        EXPECT_EQ(blockWrites, 0u);
    } else {
        EXPECT_EQ(blockWrites, c.blockWrites);
        // The whole block goes out in a single step, however many writes it takes.
        for (const auto &w : h.host.writes) {
            if (w.tick != s) {
                EXPECT_EQ(w.tick, s + c.blockOffset);
            }
        }
    }

    h.Tick(); // the failure path
    // The label shows the attempts left after this failure, 4 out of 5.
    EXPECT_EQ(h.host.Texts("label").back(), "NO_CONNECTION attempt=4");
    EXPECT_EQ(h.host.Texts("lamp").back(), "unlit");
    // The failure path takes step f + 1, and two steps later the command has been chosen again and
    // its frame written.
    EXPECT_EQ(h.RunUntilFrame(c.code, 2), f + 3);
    h.RunUntilIdle();
    EXPECT_EQ(h.host.Texts("label").back(), "CORRECT_DATA");
    EXPECT_FALSE(h.state.LastExchangeFailed);
}

// Short commands are given up after 21 steps and long reads after 101. A save writes its block at
// step 6 and waits another 201 from there, which makes 207.
INSTANTIATE_TEST_SUITE_P(
    Commands, MissingAnswer,
    ::testing::Values(MissingAnswerCase{CmdReadStatus, 0, 0, 21},
                      MissingAnswerCase{CmdStart, 0, 0, 21},
                      MissingAnswerCase{CmdReadCustomRecipes, 0, 0, 101},
                      MissingAnswerCase{CmdReadTraditionalRecipe, 0, 0, 101},
                      MissingAnswerCase{CmdSaveCustomRecipes, 6, 49, 207},
                      MissingAnswerCase{CmdSaveTraditionalRecipe, 6, 2, 207}),
    [](const auto &info) { return CommandName(info.param.code); });

struct LateAnswerCase {
    std::uint8_t code;
    unsigned delay;     // appliance delay in steps
    int outcomeOffset;  // step (after the frame) that takes or gives up
    bool taken;
};

class LateAnswer : public ::testing::TestWithParam<LateAnswerCase> {};

// Finds the edge of the waiting time by delaying the answer step by step around it. An answer that
// arrives in the deadline step itself is still taken.
TEST_P(LateAnswer, TakenUpToTheDeadlineStep)
{
    const LateAnswerCase &c = GetParam();
    Harness h;
    h.sim.SetAnswerDelay(c.delay);
    h.engine.EnqueueCommand(c.code, DefaultAttempts);
    const std::int64_t s = h.RunUntilFrame(c.code);
    std::int64_t outcome = -1;
    // Stops at whichever of the two states comes first. The limit of 400 steps lies above the
    // longest wait of 207; if neither state appears, outcome stays -1 and the comparison fails.
    for (int i = 0; i < 400 && outcome < 0; ++i) {
        h.Tick();
        if (h.state.ExchangeState == EngineState::Check ||
            h.state.ExchangeState == EngineState::NoAnswer)
            outcome = h.Step();
    }
    EXPECT_EQ(outcome, s + c.outcomeOffset);
    EXPECT_EQ(h.state.ExchangeState == EngineState::Check, c.taken);
}

// An answer to a read is taken one step after its delay: delay 20 gives step 21, the last good
// one, and delay 21 is too late. For a save the delay counts from the block, so 6 + 200 + 1 = 207
// is the last good step.
INSTANTIATE_TEST_SUITE_P(
    Delays, LateAnswer,
    ::testing::Values(LateAnswerCase{CmdReadStatus, 0, 1, true},
                      LateAnswerCase{CmdReadStatus, 19, 20, true},
                      LateAnswerCase{CmdReadStatus, 20, 21, true},
                      LateAnswerCase{CmdReadStatus, 21, 21, false},
                      LateAnswerCase{CmdReadCustomRecipes, 99, 100, true},
                      LateAnswerCase{CmdReadCustomRecipes, 100, 101, true},
                      LateAnswerCase{CmdReadCustomRecipes, 101, 101, false},
                      LateAnswerCase{CmdSaveTraditionalRecipe, 200, 207, true},
                      LateAnswerCase{CmdSaveTraditionalRecipe, 201, 207, false}),
    [](const auto &info) { return CommandName(info.param.code) + "_Delay" + NumberName(info.param.delay); });

TEST(ExchangeTiming, DeadlinesHoldPastTheThirtyTwoBitRange)
{
    Harness h;
    // The frame goes out at INT32_MAX - 48, which puts the deadline at INT32_MAX + 53. A deadline
    // kept in 32 bits could not hold that value.
    h.state.TickCount = INT32_MAX - 50;
    h.sim.DropLink();
    h.engine.EnqueueCommand(CmdReadCustomRecipes, DefaultAttempts);
    const std::int64_t s = h.RunUntilFrame(CmdReadCustomRecipes);
    EXPECT_EQ(h.RunUntilState(EngineState::NoAnswer), s + 101);
    // Confirms that the run did cross the limit.
    EXPECT_GT(h.Step(), static_cast<std::int64_t>(INT32_MAX));
}

struct GiveUpCase {
    std::uint8_t code;
    std::uint8_t attempts;
    int language;
    std::vector<std::string> labels; // the NO_CONNECTION labels in order
    std::string box;
};

class GiveUp : public ::testing::TestWithParam<GiveUpCase> {};

// Follows a command that never gets an answer through its attempts to step g, where the engine
// disconnects, and then step by step until the queue is empty again.
TEST_P(GiveUp, RetriesThenDisconnectsAndReports)
{
    const GiveUpCase &c = GetParam();
    Harness h;
    h.host.uiLanguage = c.language;
    h.sim.DropLink(); // writes succeed, nothing ever answers
    h.engine.EnqueueCommand(c.code, c.attempts);
    // The slowest case is the save: five attempts of about 210 steps each, roughly 1050, well
    // inside the 3000 allowed.
    const std::int64_t g = h.RunUntilCall("CloseBluetoothManager", 3000);
    ASSERT_GT(g, 0);

    EXPECT_EQ(h.FrameWrites(c.code).size(), c.attempts);
    std::vector<std::string> labels;
    // A label counts when it starts with the prefix: rfind with position 0 looks nowhere else.
    for (const auto &l : h.host.Texts("label"))
        if (l.rfind("NO_CONNECTION", 0) == 0)
            labels.push_back(l);
    EXPECT_EQ(labels, c.labels);
    const auto log = Utf8(h.host.log);
    std::size_t tags = 0;
    // The search goes on one character behind the last hit, so the count equals the number of tags
    // in the log, one for each attempt.
    for (std::size_t at = log.find("/**NO_CONNECTION**/"); at != std::string::npos;
         at = log.find("/**NO_CONNECTION**/", at + 1))
        ++tags;
    EXPECT_EQ(tags, c.attempts);

    // Step g: disconnected, manager closed, two status requests queued.
    const auto set = h.host.Calls("SetConnectionState");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].tick, g);
    EXPECT_EQ(set[0].text, "false");
    EXPECT_FALSE(h.state.IsConnected);
    EXPECT_EQ(h.state.ExchangeState, EngineState::Next);
    // Head 0 and last 1 mean two entries. The command that failed is no longer among them.
    EXPECT_EQ(h.state.QueueHead, 0);
    EXPECT_EQ(h.state.QueueLast, 1);
    EXPECT_EQ(h.state.CommandQueue[0], CmdReadStatus);
    EXPECT_EQ(h.state.CommandQueue[1], CmdReadStatus);
    EXPECT_EQ(h.state.RetriesLeft, 0);
    EXPECT_EQ(h.host.Texts("lamp").back(), "unlit");
    // Giving up shows no message by itself. The message comes two steps later, when a queued
    // status request meets the closed connection.
    EXPECT_TRUE(h.host.Calls("box-error").empty());

    // This step takes the first of the two status requests off the queue without a message, which
    // leaves one to be reported.
    h.Tick(); // g + 1
    EXPECT_EQ(h.state.QueueHead, 1);
    EXPECT_EQ(h.state.ExchangeState, EngineState::Idle);
    h.Tick(); // g + 2
    const auto boxes = h.host.Calls("box-error");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].tick, g + 2);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_TRUE(h.state.QueueEmpty());
    // The indexes return to their starting values one step after the queue has run empty.
    h.Tick(); // g + 3
    EXPECT_TRUE(h.Idle());
    EXPECT_EQ(h.state.QueueHead, 0);
    EXPECT_EQ(h.state.QueueLast, -1);

    // Nothing may start again on its own: no write and no second message in the next 50 steps.
    const std::size_t writes = h.host.writes.size();
    h.Ticks(50);
    EXPECT_EQ(h.host.writes.size(), writes);
    EXPECT_EQ(h.host.Calls("box-error").size(), 1u);
}

// The number of labels follows the attempts given: five count down from 4 to 0, and the three of
// CmdPlus from 2 to 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, GiveUp,
    ::testing::Values(
        GiveUpCase{CmdReadStatus, DefaultAttempts, 0,
                   {"NO_CONNECTION attempt=4", "NO_CONNECTION attempt=3", "NO_CONNECTION attempt=2",
                    "NO_CONNECTION attempt=1", "NO_CONNECTION attempt=0"},
                   "No connection to device"},
        GiveUpCase{CmdPlus, PlusKeyAttempts, 0,
                   {"NO_CONNECTION attempt=2", "NO_CONNECTION attempt=1", "NO_CONNECTION attempt=0"},
                   "No connection to device"},
        GiveUpCase{CmdSaveTraditionalRecipe, DefaultAttempts, 1,
                   {"NO_CONNECTION attempt=4", "NO_CONNECTION attempt=3", "NO_CONNECTION attempt=2",
                    "NO_CONNECTION attempt=1", "NO_CONNECTION attempt=0"},
                   "Нет связи с устройством"}),
    [](const auto &info) { return CommandName(info.param.code); });

// A refusal has a good CRC, so the connection is sound and LastExchangeFailed stays false. The
// engine state is still BadAnswer, and the command is retried as after a corrupted answer.
TEST(Refusal, ReportedRetriedAndNotAFailedExchange)
{
    Harness h;
    h.sim.InjectFault(AnswerFault::Refuse, 1);
    h.engine.EnqueueCommand(CmdRunRecipe, DefaultAttempts);
    const std::int64_t box = h.RunUntilCall("box-error");
    EXPECT_EQ(h.host.Texts("box-error"), std::vector<std::string>{"BAD_DATA_RESULT: 0x"});
    EXPECT_EQ(h.state.ExchangeState, EngineState::BadAnswer);
    EXPECT_EQ(h.state.RetriesLeft, 4);
    EXPECT_FALSE(h.state.LastExchangeFailed);
    EXPECT_EQ(h.host.Texts("lamp").back(), "lit"); // the answer itself was sound

    h.Tick(); // the failure path runs in the next step
    const auto labels = h.host.Calls("label");
    EXPECT_EQ(labels.back().text, "NO_CONNECTION attempt=4");
    EXPECT_EQ(labels.back().tick, box + 1);
    EXPECT_FALSE(h.state.LastExchangeFailed);

    h.RunUntilIdle();
    EXPECT_EQ(h.FrameWrites(CmdRunRecipe).size(), 2u);
    EXPECT_EQ(h.host.Texts("label").back(), "CORRECT_DATA");
    EXPECT_EQ(h.host.Calls("box-error").size(), 1u);
}

// The limit of 100 refusals is far above the five attempts, so no attempt succeeds. Each one shows
// its own message, and the last entry comes from giving up, which disconnects although the
// appliance did answer.
TEST(Refusal, EveryRefusalCostsAnAttempt)
{
    Harness h;
    h.sim.InjectFault(AnswerFault::Refuse, 100);
    h.engine.EnqueueCommand(CmdStopRecipe, DefaultAttempts);
    h.RunUntilIdle();
    EXPECT_EQ(h.FrameWrites(CmdStopRecipe).size(), 5u);
    EXPECT_EQ(h.host.Texts("box-error"),
              (std::vector<std::string>{"BAD_DATA_RESULT: 0x", "BAD_DATA_RESULT: 0x",
                                        "BAD_DATA_RESULT: 0x", "BAD_DATA_RESULT: 0x",
                                        "BAD_DATA_RESULT: 0x", "No connection to device"}));
    EXPECT_FALSE(h.state.IsConnected);
}

// The engine waits for the length that belongs to the command. Twenty bytes are too few for a long
// read, so the refusal is not looked at, no message appears and the deadline at 101 steps decides.
TEST(Refusal, TwentyByteRefusalOfALongReadIsNoAnswer)
{
    Harness h;
    h.sim.InjectFault(AnswerFault::Refuse, 1, CmdReadCustomRecipes);
    h.engine.EnqueueCommand(CmdReadCustomRecipes, DefaultAttempts);
    const std::int64_t s = h.RunUntilFrame(CmdReadCustomRecipes);
    EXPECT_EQ(h.RunUntilState(EngineState::NoAnswer), s + 101);
    EXPECT_TRUE(h.state.LastExchangeFailed);
    EXPECT_TRUE(h.host.Calls("box-error").empty());
}

struct WrongLengthCase {
    AnswerFault fault;
    const char *name;
};

class WrongLength : public ::testing::TestWithParam<WrongLengthCase> {};

// An answer one byte short or long is not judged when it arrives; the exchange ends at the
// deadline like a lost one. The retry then shows the status once.
TEST_P(WrongLength, NeverTakenWaitsForTheDeadline)
{
    Harness h;
    h.sim.InjectFault(GetParam().fault, 1);
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    const std::int64_t s = h.RunUntilFrame(CmdReadStatus);
    EXPECT_EQ(h.RunUntilState(EngineState::NoAnswer), s + 21);
    EXPECT_TRUE(h.state.LastExchangeFailed);
    EXPECT_TRUE(h.host.Calls("ShowStatus").empty());
    h.RunUntilIdle();
    EXPECT_EQ(h.host.Texts("ShowStatus"), std::vector<std::string>{"true"});
}

INSTANTIATE_TEST_SUITE_P(Faults, WrongLength,
                         ::testing::Values(WrongLengthCase{AnswerFault::ShortByOne, "19"},
                                           WrongLengthCase{AnswerFault::LongByOne, "21"}),
                         [](const auto &info) { return std::string("Bytes") + info.param.name; });

TEST(StrayBytes, AByteBehindTheAnswerSpoilsIt)
{
    Harness h;
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    h.Tick();
    // Does by hand what a tick does, so that the stray byte can be put in between sending the
    // frame and delivering the answer.
    h.engine.ExchangeStep(); // the frame; the answer is now on its way
    h.sim.SendStray({0x99});
    const std::int64_t s = h.Step();
    // Delivers the answer together with the stray byte, 21 bytes in place of 20, which is no
    // longer the expected length.
    h.Deliver(h.sim.Advance());
    EXPECT_EQ(h.RunUntilState(EngineState::NoAnswer), s + 21);
}

// Left in the buffer, these three bytes would make the answer 23 bytes long and cost an attempt. A
// single frame shows that they were thrown away before the answer came.
TEST(StrayBytes, BytesBeforeTheFrameAreDiscarded)
{
    Harness h;
    h.Receive({1, 2, 3});
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    h.RunUntilIdle();
    EXPECT_EQ(h.FrameWrites(CmdReadStatus).size(), 1u);
    EXPECT_EQ(h.host.Texts("label").back(), "CORRECT_DATA");
}

// Two commands are queued but one message is shown, because the first step empties the whole
// queue.
TEST(Disconnected, QueuedCommandIsDroppedAndReported)
{
    for (int language : {0, 1}) {
        Harness h(false);
        h.host.uiLanguage = language;
        h.engine.EnqueueCommands({CmdStart, CmdLiquid}, DefaultAttempts);
        h.Tick();
        EXPECT_EQ(h.host.Texts("box-error"),
                  std::vector<std::string>{language == 1 ? "Нет связи с устройством"
                                                         : "No connection to device"});
        EXPECT_TRUE(h.state.QueueEmpty());
        EXPECT_EQ(h.state.RetriesLeft, 5); // no attempt counted
        EXPECT_FALSE(h.state.LastExchangeFailed);
        h.Ticks(10);
        EXPECT_TRUE(h.Idle());
        EXPECT_TRUE(h.host.writes.empty());
        EXPECT_EQ(h.host.Calls("box-error").size(), 1u);
    }
}

// Breaks off a save in the middle of its data block. The connection is given up at once, but the
// exchange already begun still runs to its normal deadline.
TEST(FailedWriteInExchange, DataBlockWriteFails)
{
    Harness h;
    h.engine.EnqueueCommand(CmdSaveCustomRecipes, DefaultAttempts);
    const std::int64_t s = h.RunUntilFrame(CmdSaveCustomRecipes);
    // Writes are counted from the start of the session: one frame so far, so this is the fourth
    // write in all.
    h.sim.FailWrite(h.sim.WriteCount() + 3, 5); // the third write of the block
    h.Ticks(6);
    // The frame and three block writes, the failed one included. The rest of the 49 are not tried.
    EXPECT_EQ(h.host.writes.size(), 4u);
    EXPECT_EQ(h.host.Texts("box-error"),
              std::vector<std::string>{"No communication, error: 0x00000005"});
    EXPECT_FALSE(h.state.IsConnected);
    EXPECT_TRUE(h.state.QueueEmpty());
    // The timer has to stay on, as its steps are what carry the exchange to its deadline.
    EXPECT_TRUE(h.host.timerEnabled);
    // The wait runs to its deadline and ends as no answer.
    EXPECT_EQ(h.RunUntilState(EngineState::NoAnswer), s + 207);
    EXPECT_TRUE(h.state.LastExchangeFailed);
    h.RunUntilIdle();
    // The queue was emptied by the failure, so there is no command left to retry.
    EXPECT_EQ(h.host.writes.size(), 4u);
    EXPECT_EQ(h.sim.BlocksReceived(), 0u);
}

} // namespace
} // namespace pultara::test

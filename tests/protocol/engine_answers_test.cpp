// What the engine does with good answers, with answers whose CRC is wrong,
// the progress window, the connection state's effect on the engine, and the
// same outcome whether answer bytes arrive one by one or in bulk.
#include "harness.h"

#include <gtest/gtest.h>

#include <set>

namespace pultara::test {
namespace {

// Recorded call kinds that count as display work. Labels, lamp changes and progress calls are left
// out, so the expected lists below need not mention them.
const std::set<std::string> kDisplayKinds = {
    "ShowCustomRecipes",    "DrawCustomRecipeChart",    "ShowSettingsInGrid",
    "ShowSettingsOnTrackBars", "DrawTraditionalChart",  "ShowStatus",
    "press-AllScaleButton", "press-ReadTraditionalRecipeButton", "press-ReadCustomRecipeButton"};

// Keeps the recorded order and joins kind and text, so a "ShowStatus" call with the text "true"
// becomes "ShowStatus(true)". A call without text gives its bare kind.
std::vector<std::string> DisplayCalls(const TestHost &host)
{
    std::vector<std::string> out;
    for (const auto &c : host.calls)
        if (kDisplayKinds.count(c.kind))
            out.push_back(c.text.empty() ? c.kind : c.kind + "(" + c.text + ")");
    return out;
}

// Fills the array with bytes that step by 11 modulo 256: seed 0x40 gives 0x40, 0x4B, 0x56. As 11
// is odd, values repeat only after 256 bytes, so a block copied to a shifted place would be
// noticed.
template <typename Array>
void FillPattern(Array &a, std::uint8_t seed)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<std::uint8_t>(seed + 11 * i);
}

struct GoodCase {
    std::uint8_t code;
    int page;
    std::vector<std::string> displays; // display calls and presses, in order
    bool traditionalModified;          // flags after the answer (both set before)
    bool customModified;
};

class GoodAnswer : public ::testing::TestWithParam<GoodCase> {};

// Looks at the engine twice: in the step that reaches Next, for displays, flags, label and log,
// and again once idle, for the data itself. The second look has to wait because a reset is
// followed by a read that brings the new contents into the records.
TEST_P(GoodAnswer, DispatchesAndFinishes)
{
    const GoodCase &c = GetParam();
    Harness h;
    h.host.pageIndex = c.page;
    // The records start with patterns of their own, so that a transfer that copied nothing does
    // not pass as a good one.
    FillPattern(h.records.SettingsBlock, 0x40);
    FillPattern(h.records.RecipeBlock, 0x80);
    // XOR with 0xFF changes a byte whatever it held, so a reset that did nothing would show up
    // against the factory contents.
    h.sim.Settings()[3] ^= 0xFF; // differs from its factory settings too
    h.sim.Recipes()[5] ^= 0xFF;
    // Both flags start set, which makes visible a command that clears the wrong one as well as one
    // that clears none.
    h.records.TraditionalModified = true;
    h.records.CustomModified = true;
    h.engine.EnqueueCommand(c.code, DefaultAttempts);

    ASSERT_GT(h.RunUntilState(EngineState::Next), 0);
    EXPECT_EQ(DisplayCalls(h.host), c.displays);
    EXPECT_EQ(h.records.TraditionalModified, c.traditionalModified);
    EXPECT_EQ(h.records.CustomModified, c.customModified);
    EXPECT_EQ(h.host.Texts("label").back(), "CORRECT_DATA");
    EXPECT_EQ(h.host.Texts("lamp").back(), "lit");
    const std::string log = Utf8(h.host.log);
    const std::string tag = "/**CORRECT_DATA**/";
    // Without this check a shorter log would make the unsigned subtraction below wrap, and substr
    // would throw instead of the test failing plainly.
    ASSERT_GE(log.size(), tag.size());
    EXPECT_EQ(log.substr(log.size() - tag.size()), tag);
    EXPECT_FALSE(h.host.progressVisible);
    EXPECT_FALSE(h.state.LastExchangeFailed);
    // Presses made by the engine never met a set flag.
    for (bool flag : h.host.flagAtPress)
        EXPECT_FALSE(flag);

    // Lets follow-up commands finish too, such as the read that a reset starts by pressing a read
    // button.
    h.RunUntilIdle();
    EXPECT_TRUE(h.state.IsConnected);
    switch (c.code) {
    case CmdReadCustomRecipes:
        EXPECT_EQ(h.records.RecipeBlock, h.sim.Recipes());
        break;
    case CmdSaveCustomRecipes:
        EXPECT_EQ(h.sim.Recipes(), h.records.RecipeBlock);
        break;
    case CmdReadTraditionalRecipe:
        EXPECT_EQ(h.records.SettingsBlock, h.sim.Settings());
        break;
    case CmdSaveTraditionalRecipe:
        EXPECT_EQ(h.sim.Settings(), h.records.SettingsBlock);
        break;
    case CmdResetTraditionalRecipe: // reset, then read back
        EXPECT_EQ(h.records.SettingsBlock, h.sim.FactorySettings());
        break;
    case CmdResetCustomRecipes:
        EXPECT_EQ(h.records.RecipeBlock, h.sim.FactoryRecipes());
        break;
    default: {
        // The payload of a short answer ends up at the start of FrameBuffer. The comparison takes
        // its length from the answer, so the payload must not be longer than the 18 bytes of that
        // buffer.
        const Bytes answer = h.sim.ShortAnswerPayload(c.code);
        EXPECT_TRUE(std::equal(answer.begin(), answer.end(), h.state.FrameBuffer.begin()));
        break;
    }
    }
}

const std::vector<std::string> kNone;
const std::vector<std::string> kCustomShown = {"ShowCustomRecipes", "DrawCustomRecipeChart"};
// The scale press follows a read of the custom recipes on pages 2 and 5, but not on page 0.
const std::vector<std::string> kCustomShownScaled = {"ShowCustomRecipes", "DrawCustomRecipeChart",
                                                     "press-AllScaleButton"};
const std::vector<std::string> kSettingsShown = {"ShowSettingsInGrid", "ShowSettingsOnTrackBars",
                                                 "DrawTraditionalChart"};
// For the settings it is the other way round: the press comes on page 0 and not on page 3.
const std::vector<std::string> kSettingsShownScaled = {
    "ShowSettingsInGrid", "ShowSettingsOnTrackBars", "DrawTraditionalChart", "press-AllScaleButton"};

// A read, save or reset clears the modified flag of its own block and leaves the other one set;
// the remaining commands touch neither. The page is part of the test name because
// CmdReadCustomRecipes and CmdReadTraditionalRecipe occur with several pages, and GoogleTest needs
// unique names.
INSTANTIATE_TEST_SUITE_P(
    Codes, GoodAnswer,
    ::testing::Values(
        GoodCase{CmdLiquid, 0, kNone, true, true}, GoodCase{CmdTime, 0, kNone, true, true},
        GoodCase{CmdPlus, 5, kNone, true, true}, GoodCase{CmdMinus, 5, kNone, true, true},
        GoodCase{CmdStart, 5, kNone, true, true},
        GoodCase{CmdReadCustomRecipes, 0, kCustomShown, true, false},
        GoodCase{CmdReadCustomRecipes, 2, kCustomShownScaled, true, false},
        GoodCase{CmdReadCustomRecipes, 5, kCustomShownScaled, true, false},
        GoodCase{CmdSaveCustomRecipes, 1, kNone, true, false},
        GoodCase{CmdReadTraditionalRecipe, 0, kSettingsShownScaled, false, true},
        GoodCase{CmdReadTraditionalRecipe, 3, kSettingsShown, false, true},
        GoodCase{CmdSaveTraditionalRecipe, 0, kNone, false, true},
        GoodCase{CmdResetTraditionalRecipe, 0, {"press-ReadTraditionalRecipeButton"}, false, true},
        GoodCase{CmdReadStatus, 5, {"ShowStatus(true)"}, true, true},
        GoodCase{CmdResetController, 5, kNone, true, true},
        GoodCase{CmdRunRecipe, 0, kNone, true, true}, GoodCase{CmdStopRecipe, 0, kNone, true, true},
        GoodCase{CmdResetCustomRecipes, 1, {"press-ReadCustomRecipeButton"}, true, false}),
    [](const auto &info) { return CommandName(info.param.code) + "_Page" + NumberName(info.param.page); });

// A wrong CRC never lets the answer reach its destination.
struct BadCrcCase {
    std::uint8_t code;
};

class BadCrc : public ::testing::TestWithParam<BadCrcCase> {};

// Corrupts the first answer and lets the second one through. Between the two, the test checks that
// records, frame buffer and displays are as they were; after the retry, it checks that the data
// did arrive.
TEST_P(BadCrc, PayloadIsHeldBackUntilAGoodAnswer)
{
    const std::uint8_t code = GetParam().code;
    Harness h;
    FillPattern(h.records.SettingsBlock, 0x10);
    FillPattern(h.records.RecipeBlock, 0x20);
    // Copies taken before the command is queued, to compare with after the bad answer.
    const auto settings = h.records.SettingsBlock;
    const auto recipes = h.records.RecipeBlock;
    h.sim.InjectFault(AnswerFault::CorruptCrc, 1);
    h.engine.EnqueueCommand(code, DefaultAttempts);
    h.RunUntilFrame(code);
    const auto frame = h.state.FrameBuffer; // as built for sending

    ASSERT_GT(h.RunUntilState(EngineState::BadAnswer), 0);
    EXPECT_EQ(h.records.SettingsBlock, settings);
    EXPECT_EQ(h.records.RecipeBlock, recipes);
    // Short answers are delivered into this same buffer, so it must stay untouched until the CRC
    // has been found right.
    EXPECT_EQ(h.state.FrameBuffer, frame);
    EXPECT_TRUE(h.state.LastExchangeFailed);
    // One of the five default attempts is used up.
    EXPECT_EQ(h.state.RetriesLeft, 4);
    EXPECT_TRUE(DisplayCalls(h.host).empty());

    // The retry's frame carries nothing of the corrupted answer.
    ASSERT_GT(h.RunUntilFrame(code, 2), 0);
    // Index 1 is the second frame, which the assertion above has made sure exists. Its first 18
    // bytes must match the buffer saved before the bad answer; had the rejected payload been
    // copied into FrameBuffer, the retry would send it back to the appliance.
    const Bytes retry = h.FrameWrites(code)[1].bytes;
    EXPECT_TRUE(std::equal(retry.begin(), retry.begin() + 18, frame.begin()));

    h.RunUntilIdle();
    EXPECT_EQ(h.host.Texts("label").back(), "CORRECT_DATA");
    // The two reads are checked in the record block they fill. The status request and the save get
    // short answers, so for them one byte of FrameBuffer is compared.
    if (code == CmdReadCustomRecipes)
        EXPECT_EQ(h.records.RecipeBlock, h.sim.Recipes());
    else if (code == CmdReadTraditionalRecipe)
        EXPECT_EQ(h.records.SettingsBlock, h.sim.Settings());
    else
        EXPECT_EQ(h.state.FrameBuffer[8], h.sim.Status()[8]);
}

// Covers a short answer, both long reads and a save, whose answer comes after a data block.
INSTANTIATE_TEST_SUITE_P(Codes, BadCrc,
                         ::testing::Values(BadCrcCase{CmdReadStatus},
                                           BadCrcCase{CmdReadTraditionalRecipe},
                                           BadCrcCase{CmdReadCustomRecipes},
                                           BadCrcCase{CmdSaveTraditionalRecipe}),
                         [](const auto &info) { return CommandName(info.param.code); });

// One frame and no call that changes the connection: a reset that is acknowledged counts as an
// ordinary good exchange.
TEST(ControllerReset, AcknowledgedResetKeepsTheConnection)
{
    Harness h;
    h.engine.EnqueueCommand(CmdResetController, DefaultAttempts);
    h.RunUntilIdle();
    EXPECT_EQ(h.FrameWrites(CmdResetController).size(), 1u);
    EXPECT_EQ(h.host.Texts("label").back(), "CORRECT_DATA");
    EXPECT_TRUE(h.state.IsConnected);
    EXPECT_TRUE(h.host.Calls("SetConnectionState").empty());
    EXPECT_TRUE(h.host.Calls("CloseBluetoothManager").empty());
}

TEST(ControllerReset, UnansweredResetStillGivesUp)
{
    Harness h;
    // Five lost answers use up the five default attempts. The fault is tied to the reset's code,
    // so other commands would not consume it.
    h.sim.InjectFault(AnswerFault::Lose, 5, CmdResetController);
    h.engine.EnqueueCommand(CmdResetController, DefaultAttempts);
    h.RunUntilIdle();
    EXPECT_EQ(h.FrameWrites(CmdResetController).size(), 5u);
    EXPECT_FALSE(h.state.IsConnected);
    EXPECT_EQ(h.host.Calls("CloseBluetoothManager").size(), 1u);
    EXPECT_EQ(h.host.Texts("box-error"), std::vector<std::string>{"No connection to device"});
}

// Covers the gap between choosing a command and writing its frame, which are two separate steps.
// If the queue is emptied in between, the Send state finds nothing to send and must go back to
// idle without a write.
TEST(SendState, EmptiedQueueSendsNoFrame)
{
    Harness h;
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    h.Tick();
    // Makes sure the engine really stands between the two steps; otherwise the rest would test
    // nothing.
    ASSERT_EQ(h.state.ExchangeState, EngineState::Send);
    h.engine.EnterConnectionState(true); // the link is set up again meanwhile
    h.Ticks(5);
    EXPECT_TRUE(h.host.writes.empty());
    EXPECT_TRUE(h.Idle());
}

TEST(SendState, FailedFrameWriteReturnsToIdle)
{
    Harness h;
    // The first write fails with error 5, which is the number shown in the message box as
    // 0x00000005.
    h.sim.FailWrite(1, 5);
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    h.Ticks(2);
    // The host records the failed write as well, so the count is 1 and not 0.
    EXPECT_EQ(h.host.writes.size(), 1u);
    EXPECT_FALSE(h.state.IsConnected);
    EXPECT_EQ(h.host.Texts("box-error"),
              std::vector<std::string>{"No communication, error: 0x00000005"});
    EXPECT_TRUE(h.Idle());
    // Connecting again must not bring the lost command back: the failure emptied the queue, and
    // the ten steps that follow add no write.
    h.engine.EnterConnectionState(true);
    h.Ticks(10);
    EXPECT_EQ(h.host.writes.size(), 1u); // no frames with code 0
    EXPECT_TRUE(h.Idle());
}

struct ProgressCase {
    std::uint8_t code;
    int language;
    std::string text; // empty: not shown
};

class ProgressWindow : public ::testing::TestWithParam<ProgressCase> {};

// Stops at the step that sends the frame to look at the window, then runs to idle to see it
// closed.
TEST_P(ProgressWindow, ShownWithItsTextAndClosedAtTheEnd)
{
    const ProgressCase &c = GetParam();
    Harness h;
    h.host.uiLanguage = c.language;
    h.engine.EnqueueCommand(c.code, DefaultAttempts);
    const std::int64_t s = h.RunUntilFrame(c.code);
    const auto places = h.host.Calls("progress-place");
    ASSERT_EQ(places.size(), 1u);
    // The window is placed in the same step that writes the frame. This holds for commands without
    // a text too, where placing is not followed by showing.
    EXPECT_EQ(places[0].tick, s);
    if (c.text.empty()) {
        EXPECT_TRUE(h.host.Calls("progress-show").empty());
    } else {
        EXPECT_EQ(h.host.Texts("progress-show"), std::vector<std::string>{c.text});
        EXPECT_TRUE(h.host.progressVisible);
    }
    h.RunUntilIdle();
    EXPECT_FALSE(h.host.progressVisible);
    // A window that was never shown must not be closed either, hence 0 calls for an empty text.
    EXPECT_EQ(h.host.Calls("progress-close").size(), c.text.empty() ? 0u : 1u);
}

// Language 1 gives the Russian texts, while 0 and 2 give the English ones. The last two rows are
// short commands, which show no window in either language.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProgressWindow,
    ::testing::Values(ProgressCase{CmdReadCustomRecipes, 0, "Reading user recipes..."},
                      ProgressCase{CmdReadCustomRecipes, 1, "Читаем рецепты пользователя..."},
                      ProgressCase{CmdReadTraditionalRecipe, 2, "Reading settings ..."},
                      ProgressCase{CmdReadTraditionalRecipe, 1, "Читаем настройки..."},
                      ProgressCase{CmdSaveCustomRecipes, 0, "Recording in progress..."},
                      ProgressCase{CmdSaveTraditionalRecipe, 1, "Идет запись..."},
                      ProgressCase{CmdReadStatus, 0, ""}, ProgressCase{CmdStart, 1, ""}),
    [](const auto &info) {
        return CommandName(info.param.code) + "_Language" + NumberName(info.param.language);
    });

// A window that is already open keeps its label and is not shown a second time, yet the engine
// still closes it when the command ends.
TEST(ProgressWindowUse, AlreadyVisibleKeepsItsText)
{
    Harness h;
    // Set directly on the host, so no "progress-show" call is recorded and the later check for
    // none stays meaningful.
    h.host.progressVisible = true;
    h.host.progressLabel = u"Looking for a device ...";
    h.engine.EnqueueCommand(CmdReadCustomRecipes, DefaultAttempts);
    h.RunUntilFrame(CmdReadCustomRecipes);
    EXPECT_TRUE(h.host.Calls("progress-show").empty());
    EXPECT_EQ(h.host.progressLabel, u"Looking for a device ...");
    h.RunUntilIdle();
    EXPECT_FALSE(h.host.progressVisible);
}

// One lost answer makes two attempts, and each has its own pair of show and close. The window
// therefore does not stay open across the retry.
TEST(ProgressWindowUse, ClosedByAFailureShownAgainForTheNextAttempt)
{
    Harness h;
    h.sim.InjectFault(AnswerFault::Lose, 1);
    h.engine.EnqueueCommand(CmdReadTraditionalRecipe, DefaultAttempts);
    h.RunUntilIdle();
    std::vector<std::string> sequence;
    // Placing calls are left out, because only the order of showing and closing matters here.
    // Closing carries no text, so its entry ends with the colon.
    for (const auto &c : h.host.calls)
        if (c.kind == "progress-show" || c.kind == "progress-close")
            sequence.push_back(c.kind + ":" + c.text);
    EXPECT_EQ(sequence, (std::vector<std::string>{"progress-show:Reading settings ...",
                                                  "progress-close:",
                                                  "progress-show:Reading settings ...",
                                                  "progress-close:"}));
}

class ConnectionState : public ::testing::TestWithParam<bool> {};

// Brings the engine into a state where there is something to lose: a queue with commands, a failed
// exchange and unread bytes. Then it changes the connection state and compares field by field with
// a copy taken just before.
TEST_P(ConnectionState, EmptiesQueueAndClearsFailureLeavesTheRest)
{
    const bool connected = GetParam();
    Harness h;
    h.sim.DropLink();
    h.engine.EnqueueCommands({CmdReadStatus, CmdStart}, DefaultAttempts);
    h.RunUntilState(EngineState::NoAnswer);
    // Without these bytes the receive position might already be at its starting value, and the
    // check that it is left alone would prove little.
    h.Receive({1, 2, 3});
    ASSERT_TRUE(h.state.LastExchangeFailed);
    const ProtocolState before = h.state;

    h.engine.EnterConnectionState(connected);
    EXPECT_EQ(h.state.IsConnected, connected);
    EXPECT_TRUE(h.state.QueueEmpty());
    // An empty queue is kept as head 0 and last -1.
    EXPECT_EQ(h.state.QueueHead, 0);
    EXPECT_EQ(h.state.QueueLast, -1);
    EXPECT_FALSE(h.state.LastExchangeFailed);
    // The exchange is not restarted by the change. The engine still stands where the missing
    // answer left it and finds its own way to idle afterwards.
    EXPECT_EQ(h.state.ExchangeState, before.ExchangeState);
    EXPECT_EQ(h.state.RetriesLeft, before.RetriesLeft);
    EXPECT_EQ(h.state.RxWrite, before.RxWrite);
    EXPECT_EQ(h.state.FrameBuffer, before.FrameBuffer);

    // The engine runs on with the empty queue; a command queued now is sent
    // or, while disconnected, reported at once.
    h.RunUntilIdle();
    // Two steps are enough for both directions: while connected, the first chooses the command and
    // the second writes the frame; while disconnected, the command is dropped with a message and
    // nothing is written.
    h.engine.EnqueueCommand(CmdLiquid, DefaultAttempts);
    h.Ticks(2);
    EXPECT_EQ(h.FrameWrites(CmdLiquid).size(), connected ? 1u : 0u);
    EXPECT_EQ(h.host.Calls("box-error").size(), connected ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Directions, ConnectionState, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Connected" : "Disconnected"); });

// One run of reads and writes; its outcome must not depend on how the
// appliance's bytes are cut into notifications.
struct Outcome {
    DeviceRecords records;
    std::array<std::uint8_t, 18> frame;
    std::vector<std::string> calls; // kind and text, no ticks
    std::vector<Bytes> writes;
    std::u16string log;
};

// Plays a fixed session of three reads, a change to the recipes and a save, and collects what can
// be seen from outside. Each command runs to idle before the next is queued, so the sequence does
// not depend on how fast the bytes arrive.
Outcome RunSession(std::size_t notificationSize, bool bulk, unsigned interval)
{
    Harness h;
    h.bulk = bulk;
    h.sim.SetNotificationSize(notificationSize);
    h.sim.SetNotificationInterval(interval);
    h.state.SelectedRecipe = 1;
    h.engine.EnqueueCommand(CmdReadCustomRecipes, DefaultAttempts);
    h.RunUntilIdle();
    h.engine.EnqueueCommand(CmdReadTraditionalRecipe, DefaultAttempts);
    h.RunUntilIdle();
    h.engine.EnqueueCommand(CmdReadStatus, DefaultAttempts);
    h.RunUntilIdle();
    // XOR with a value other than zero always changes the byte, so the save has something new to
    // send. Writing to the block directly does not set the flag, which is why the next line does.
    h.records.RecipeBlock[100] ^= 0x5A;
    h.records.CustomModified = true;
    h.engine.EnqueueCommand(CmdSaveCustomRecipes, DefaultAttempts);
    h.RunUntilIdle();
    Outcome o;
    o.records = h.records;
    o.frame = h.state.FrameBuffer;
    // Step numbers are dropped on purpose: slower notifications move calls to later steps, and
    // that must not count as a difference.
    for (const auto &c : h.host.calls)
        o.calls.push_back(c.kind + ":" + c.text);
    for (const auto &w : h.host.writes)
        o.writes.push_back(w.bytes);
    o.log = h.host.log;
    return o;
}

struct ArrivalCase {
    std::size_t size;
    bool bulk;
    unsigned interval;
};

class ByteArrival : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(ByteArrival, SameOutcomeOneByOneOrInBulk)
{
    const ArrivalCase &c = GetParam();
    // The reference uses 20-byte notifications without bulk delivery or an interval.
    const Outcome reference = RunSession(20, false, 0);
    const Outcome o = RunSession(c.size, c.bulk, c.interval);
    EXPECT_EQ(o.records.RecipeBlock, reference.records.RecipeBlock);
    EXPECT_EQ(o.records.SettingsBlock, reference.records.SettingsBlock);
    EXPECT_EQ(o.records.CustomModified, reference.records.CustomModified);
    EXPECT_EQ(o.frame, reference.frame);
    EXPECT_EQ(o.calls, reference.calls);
    EXPECT_EQ(o.writes, reference.writes);
    EXPECT_EQ(o.log, reference.log);
    // Guards the comparison itself: the flag is cleared by a completed save, so two sessions that
    // failed in the same way cannot pass as equal.
    EXPECT_FALSE(reference.records.CustomModified);
}

// Sizes 3, 7 and 13 do not divide 20, so a 20-byte answer arrives with a shorter last piece: 7, 7
// and 6 bytes, or 13 and 7. The row with size 20 and interval 1 differs from the reference in the
// interval alone.
INSTANTIATE_TEST_SUITE_P(Cuts, ByteArrival,
                         ::testing::Values(ArrivalCase{1, false, 0}, ArrivalCase{1, true, 0},
                                           ArrivalCase{3, false, 0}, ArrivalCase{7, true, 0},
                                           ArrivalCase{20, true, 0}, ArrivalCase{20, false, 1},
                                           ArrivalCase{13, false, 1}),
                         [](const auto &info) {
                             return "Notifications" + NumberName(static_cast<long long>(info.param.size))
                                    + (info.param.bulk ? "_Bulk" : "")
                                    + (info.param.interval != 0 ? "_Interval" + NumberName(info.param.interval) : "");
                         });

} // namespace
} // namespace pultara::test

// The commands that edit no recipe: the appliance keys, the controller reset,
// run (with the unsaved-changes question) and stop, the status poll and its
// rate on the manual page, and the two diagnostic buttons.
#include "program_fixture.h"

#include "protocol/command_codes.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <QTest>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace {

// Returns a copy of the waiting codes, oldest first, so tests can compare the full content and
// order of the queue at one moment. It reads Form1 and needs the program to be started.
std::vector<std::int32_t> Queued()
{
    const pultara::ProtocolState &p = Form1->Protocol;
    std::vector<std::int32_t> codes;
    // QueueLast is the index of the last entry, not one past it. An empty queue has QueueLast
    // below QueueHead, and the signed index lets the loop end at once even for -1.
    for (std::int32_t i = p.QueueHead; i <= p.QueueLast; ++i)
        codes.push_back(p.CommandQueue[static_cast<std::size_t>(i)]);
    return codes;
}

// Continue presses Button2 and Cancel presses Button1. There is no value for "no question": a case
// that expects none still names an answer, which is then not used.
enum class Answer { Continue, Cancel, CloseBox };

// Answers the unsaved-changes question if it opens during the next press;
// counts the times it was asked.
class QuestionAnswerer {
public:
    // Must be built before the press it is to answer. The press waits inside the question, and the
    // zero timer fires there. It fires once, so one answerer handles at most one question.
    explicit QuestionAnswerer(Answer answer)
    {
        QTimer::singleShot(0, &context_, [this, answer] {
            // The timer can also fire when no question was opened, for example during a later
            // pump. It then leaves the count at 0.
            if (!MessageForm->isVisible())
                return;
            ++asked;
            if (answer == Answer::Continue)
                QTest::mouseClick(MessageForm->Button2, Qt::LeftButton);
            else if (answer == Answer::Cancel)
                QTest::mouseClick(MessageForm->Button1, Qt::LeftButton);
            else
                MessageForm->close();
        });
    }
    int asked = 0;

private:
    QObject context_; // ends the pending answer with the answerer
};

// Starts the program with no appliance attached and the engine's timer off, so queued commands
// stay where they are and a test can look at them. The connection state is set by hand through the
// two Enter methods.
class ManualControlTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
        // The engine runs only when the test steps it.
        Form1->StateMachineTimer->SetEnabled(false);
        // The tests compare the whole queue, so a command left over from the start would spoil
        // their results. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(Queued().empty());
    }

    // The connected state as the link enters it after subscribing.
    void EnterConnected()
    {
        // The timer is switched off after the state change, not before, so that a state change
        // which starts the engine cannot leave it running and sending the queue.
        Form1->SetConnectionState(true);
        Form1->StateMachineTimer->SetEnabled(false);
    }

    void EnterDisconnected()
    {
        Form1->SetConnectionState(false);
        Form1->StateMachineTimer->SetEnabled(false);
    }

    // Index 5 is the manual page in these tests. Selecting it by program still runs the page's own
    // show handling, which the poll tests rely on.
    void ShowPage(int index) { Form1->MainPageControl->SetActivePageIndex(index); }
};

} // namespace

TEST_F(ManualControlTest, EachButtonQueuesItsCodeWithItsAttempts)
{
    struct Case {
        const char *button;
        std::int32_t code;
        int attempts;
    };
    // Plus is the one key with 3 attempts. Stop and run have two buttons each, and both of a pair
    // must queue the same code.
    const Case cases[] = {
        {"LiquidButton", pultara::CmdLiquid, 5},
        {"TimeButton", pultara::CmdTime, 5},
        {"PlusButton", pultara::CmdPlus, 3},
        {"MinusButton", pultara::CmdMinus, 5},
        {"StartButton", pultara::CmdStart, 5},
        {"RESET_CONTROLLERButton1", pultara::CmdResetController, 5},
        {"SpeedButton1", pultara::CmdStopRecipe, 5},
        {"StopRecipeButton", pultara::CmdStopRecipe, 5},
        {"ReadStatusButton", pultara::CmdReadStatus, 5},
        {"SpeedButton2", pultara::CmdRunRecipe, 5},
        {"RunRecipeButton", pultara::CmdRunRecipe, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        Form1->Protocol.ClearQueue();
        // Neither 9 attempts nor the caption "OK" can result from a press, so the values checked
        // below must have been set by this one.
        Form1->Protocol.RetriesLeft = 9;
        Form1->Label1->SetCaption(QStringLiteral("OK"));
        QObject *control = Form1->findChild<QObject *>(QString::fromLatin1(c.button));
        ASSERT_NE(control, nullptr);
        // The table mixes two button classes, so the control is found by name and then cast. A
        // name added here must belong to a TSpeedButton or a TButton, as the second cast is not
        // checked.
        if (auto *speed = qobject_cast<TSpeedButton *>(control))
            speed->Click();
        else
            qobject_cast<TButton *>(control)->Click();
        EXPECT_EQ(Queued(), std::vector<std::int32_t>{c.code});
        EXPECT_EQ(Form1->Protocol.RetriesLeft, c.attempts);
        EXPECT_EQ(Form1->Label1->Caption(), QStringLiteral("Send..."));
    }
}

TEST_F(ManualControlTest, ThePlusKeyLeavesACommandBeingRetriedOnlyThreeAttempts)
{
    // The status request stands for a command already being tried with 5 attempts. The plus key
    // cuts that to 3 for both entries, and the next key with 5 attempts raises it again for all
    // three.
    Form1->Protocol.AppendToQueue(pultara::CmdReadStatus);
    Form1->Protocol.RetriesLeft = 5;
    Form1->PlusButton->Click();
    EXPECT_EQ(Queued(), (std::vector<std::int32_t>{pultara::CmdReadStatus, pultara::CmdPlus}));
    EXPECT_EQ(Form1->Protocol.RetriesLeft, 3) << "one retry count for the whole queue";
    Form1->StartButton->Click();
    EXPECT_EQ(Form1->Protocol.RetriesLeft, 5);
}

TEST_F(ManualControlTest, AKeyDroppedByTheFullQueueChangesNothing)
{
    // One hundred entries fill the queue, at indexes 0 to 99. The next code has no place, so the
    // press must leave the last entry, the attempts and the caption alone.
    for (int i = 0; i < 100; ++i)
        Form1->Protocol.AppendToQueue(pultara::CmdReadStatus);
    Form1->Protocol.RetriesLeft = 1;
    Form1->Label1->SetCaption(QStringLiteral("OK"));
    Form1->LiquidButton->Click();
    EXPECT_EQ(Form1->Protocol.QueueLast, 99);
    EXPECT_EQ(Form1->Protocol.CommandQueue[99], pultara::CmdReadStatus);
    EXPECT_EQ(Form1->Protocol.RetriesLeft, 1) << "the command in progress keeps its attempts";
    EXPECT_EQ(Form1->Label1->Caption(), QStringLiteral("OK"));
}

TEST_F(ManualControlTest, RunAsksOnlyWhenARecipeWasChangedAndGoesOnOnlyOnContinue)
{
    struct Case {
        const char *what;
        bool traditional, custom;
        Answer answer;
        bool asked, queued;
    };
    // The first row carries Cancel although no question is expected: if one did open, it would be
    // cancelled, nothing would be queued and the row would fail.
    const Case cases[] = {
        {"nothing changed", false, false, Answer::Cancel, false, true},
        {"traditional changed, continue", true, false, Answer::Continue, true, true},
        {"custom changed, continue", false, true, Answer::Continue, true, true},
        {"traditional changed, cancel", true, false, Answer::Cancel, true, false},
        {"custom changed, close box", false, true, Answer::CloseBox, true, false},
        {"both changed, cancel", true, true, Answer::Cancel, true, false},
    };
    for (TSpeedButton *button : {Form1->SpeedButton2, Form1->RunRecipeButton}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(button->objectName().toStdString() + ": " + c.what);
            Form1->Protocol.ClearQueue();
            // A run that goes ahead sets 5, so a 0 left afterwards shows that the cancelled press
            // did not touch the count.
            Form1->Protocol.RetriesLeft = 0;
            Form1->Records.TraditionalModified = c.traditional;
            Form1->Records.CustomModified = c.custom;
            // Lives for one pass of the loop. Its destruction drops a timer that has not fired, so
            // it cannot answer the question of the next case.
            QuestionAnswerer answerer(c.answer);
            button->Click();
            EXPECT_EQ(answerer.asked, c.asked ? 1 : 0);
            EXPECT_EQ(Queued(), c.queued ? std::vector<std::int32_t>{pultara::CmdRunRecipe}
                                         : std::vector<std::int32_t>{});
            EXPECT_EQ(Form1->Protocol.RetriesLeft, c.queued ? 5 : 0) << "a cancelled run changes nothing";
            EXPECT_EQ(Form1->Records.TraditionalModified, c.traditional) << "the flags stay as they are";
            EXPECT_EQ(Form1->Records.CustomModified, c.custom);
        }
    }
}

TEST_F(ManualControlTest, StopAndTheKeysNeverAsk)
{
    // With both flags set, a press that consulted them would open the question and be counted.
    Form1->Records.TraditionalModified = true;
    Form1->Records.CustomModified = true;
    QuestionAnswerer answerer(Answer::Cancel);
    for (TSpeedButton *button : {Form1->SpeedButton1, Form1->StopRecipeButton, Form1->LiquidButton,
                                 Form1->StartButton})
        button->Click();
    Form1->RESET_CONTROLLERButton1->Click();
    EXPECT_EQ(answerer.asked, 0);
    // The queue is not cleared between the presses, so this also checks that the codes wait in the
    // order in which the keys were pressed.
    EXPECT_EQ(Queued(), (std::vector<std::int32_t>{pultara::CmdStopRecipe, pultara::CmdStopRecipe,
                                                   pultara::CmdLiquid, pultara::CmdStart,
                                                   pultara::CmdResetController}));
}

TEST_F(ManualControlTest, ThePollQueuesAStatusRequestUnlessTheLastExchangeFailed)
{
    Form1->Protocol.AppendToQueue(pultara::CmdLiquid);
    Form1->Protocol.RetriesLeft = 2;
    Form1->LastExchangeFailed = true;
    // The handler is called directly, so the test needs no waiting and no running timer.
    Form1->CheckStatusTimerTimer(nullptr);
    EXPECT_EQ(Queued(), std::vector<std::int32_t>{pultara::CmdLiquid}) << "skipped while failing";
    EXPECT_EQ(Form1->Protocol.RetriesLeft, 2) << "the retries of the failing command stay";

    // The diagnostic button asks all the same.
    Form1->ReadStatusButton->Click();
    EXPECT_EQ(Queued(), (std::vector<std::int32_t>{pultara::CmdLiquid, pultara::CmdReadStatus}));

    Form1->LastExchangeFailed = false;
    Form1->CheckStatusTimerTimer(nullptr);
    EXPECT_EQ(Queued(), (std::vector<std::int32_t>{pultara::CmdLiquid, pultara::CmdReadStatus,
                                                   pultara::CmdReadStatus}))
        << "the queue is not inspected: the request goes behind the others";
    EXPECT_EQ(Form1->Protocol.RetriesLeft, 5);
}

TEST_F(ManualControlTest, ThePollTimerQueuesStatusRequestsWhileConnected)
{
    EnterConnected();
    ASSERT_TRUE(Form1->CheckStatusTimer->Enabled());
    ShowPage(5);
    ASSERT_EQ(Form1->CheckStatusTimer->Interval(), 1000);
    // The limit of 4500 ms lies between the two rates: ample for the 1000 ms poll, too short for a
    // first request at 5000 ms. Pumping stops at the first request, which is why exactly one is
    // expected.
    ASSERT_TRUE(PumpUntil([] { return !Queued().empty(); }, 4500)) << "a request within a second, not at the 5-second poll";
    EXPECT_EQ(Queued(), std::vector<std::int32_t>{pultara::CmdReadStatus});
}

TEST_F(ManualControlTest, TheManualPageSetsThePollIntervalWhileConnected)
{
    EnterConnected();
    TTimer *poll = Form1->CheckStatusTimer;
    ASSERT_EQ(poll->Interval(), 5000);
    ASSERT_TRUE(poll->Enabled());

    ShowPage(5);
    EXPECT_EQ(poll->Interval(), 1000);
    EXPECT_TRUE(poll->Running());
    // An interval changed without a restart could still have up to 5000 ms to run, so the
    // remaining time is checked as well as the interval.
    EXPECT_LE(poll->RemainingTime(), 1000) << "a new full period of one second";

    ShowPage(2);
    EXPECT_EQ(poll->Interval(), 5000);
    EXPECT_TRUE(poll->Enabled());
    // More than 1000 ms left cannot be the rest of the one-second period, so the timer was started
    // anew at the slow rate.
    EXPECT_GT(poll->RemainingTime(), 1000);

    ShowPage(5);
    ShowPage(0);
    EXPECT_EQ(poll->Interval(), 5000);
}

TEST_F(ManualControlTest, ShowingTheManualPageAgainDoesNotRestartThePoll)
{
    // The page is shown before the connection here, the reverse of the test above, so the rate has
    // to be picked when the connection state is set.
    ShowPage(5);
    EnterConnected();
    TTimer *poll = Form1->CheckStatusTimer;
    ASSERT_EQ(poll->Interval(), 1000) << "the connection state chose the manual page's rate";
    // With this flag set the poll handler queues nothing, even if the timer fires during the pump.
    Form1->LastExchangeFailed = true; // keep the queue still while time passes
    PumpFor(400);
    // The page is already in front, so selecting it again would not show it anew; its handler is
    // called instead.
    Form1->HandControlSheetShow(Form1->HandControlSheet);
    EXPECT_EQ(poll->Interval(), 1000);
    EXPECT_TRUE(poll->Running());
    // After 400 ms of a 1000 ms period about 600 are left. A restart would bring this back to
    // nearly 1000, so 650 tells the two apart with some room for timing.
    EXPECT_LE(poll->RemainingTime(), 650) << "an unchanged interval keeps the running period";
}

TEST_F(ManualControlTest, WhileDisconnectedThePageChangesNoIntervalAndShowsTheLampsOff)
{
    EnterDisconnected();
    TTimer *poll = Form1->CheckStatusTimer;
    ASSERT_FALSE(poll->Enabled());
    const int interval = poll->Interval();
    // Lights the lamps first, so that finding them grey later is the effect of showing the page.
    // The value sets the low six bits, and six lamps are checked below.
    Form1->Protocol.FrameBuffer[5] = 0x3F;
    Form1->Protocol.FrameBuffer[1] = 77;
    Form1->ShowStatus(true);
    ASSERT_TRUE(Form1->StartLEDImage->Picture().toImage() == Form1->RedImage->Picture().toImage());

    ShowPage(5);
    EXPECT_EQ(poll->Interval(), interval);
    EXPECT_FALSE(poll->Enabled()) << "the page never switches the poll on";
    // Byte 5 itself is cleared, not just the lamps drawn from it. Byte 1 is left alone, so the
    // label further down still shows 77.
    EXPECT_EQ(Form1->Protocol.FrameBuffer[5], 0);
    for (TImage *lamp : {Form1->CoffeeLEDImage, Form1->WaterLEDImage, Form1->MilkLEDImage, Form1->TimeLEDImage,
                         Form1->TemperatureLEDImage, Form1->StartLEDImage})
        EXPECT_TRUE(lamp->Picture().toImage() == Form1->GrayImage->Picture().toImage())
            << lamp->objectName().toStdString();
    EXPECT_EQ(Form1->Label11->Caption(), QStringLiteral("77"));

    ShowPage(0);
    EXPECT_EQ(poll->Interval(), interval);
    EXPECT_FALSE(poll->Enabled());
}

TEST_F(ManualControlTest, ShowingTheManualPageWhileConnectedRedrawsTheLastAnswerAtOnce)
{
    EnterConnected();
    // A reference to the live buffer, so the later check of byte 5 sees whether showing the page
    // changed it.
    auto &buffer = Form1->Protocol.FrameBuffer;
    buffer[1] = 88;
    // This bit alone lights the start lamp. The coffee lamp must stay grey, which shows that the
    // lamps are drawn from separate bits.
    buffer[5] = 0x20;
    buffer[9] = 4;
    ShowPage(5);
    EXPECT_EQ(Form1->Label11->Caption(), QStringLiteral("88"));
    EXPECT_EQ(Form1->StepLabel->Caption(), QStringLiteral("4"));
    EXPECT_EQ(buffer[5], 0x20) << "connected: the lamps follow the buffer";
    EXPECT_TRUE(Form1->StartLEDImage->Picture().toImage() == Form1->RedImage->Picture().toImage());
    EXPECT_TRUE(Form1->CoffeeLEDImage->Picture().toImage() == Form1->GrayImage->Picture().toImage());
}

TEST_F(ManualControlTest, SendBadDataDoesNothingWhileDisconnected)
{
    EnterDisconnected();
    const std::size_t boxesBefore = boxes.boxes.size();
    Form1->BadDataButton->Click();
    EXPECT_EQ(Form1->Protocol.TxCount, 0);
    EXPECT_TRUE(Queued().empty());
    // Gives a message that is put up later from the event loop the chance to appear before the
    // boxes are counted.
    PumpFor(5);
    EXPECT_EQ(boxes.boxes.size(), boxesBefore);
}

// ---------------------------------------------------------------- on the wire

namespace {

// The program linked, by its own start-up, to the simulated appliance, with
// the reads of the link set-up answered.
class ApplianceControlTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fatal failure inside a helper only leaves that helper. The wrapper makes it end the
        // set-up too, so no test runs without a link.
        ASSERT_NO_FATAL_FAILURE(StartLinkedTo(appliance));
    }

    // Waits for the next frame with `code` to reach the appliance.
    const pultara::ReceivedFrame *NextFrame(std::uint8_t code, std::size_t after)
    {
        // Stays null when the wait runs out, so callers must check it. The result points into the
        // appliance's list of frames, which can move as it grows: use it before pumping events
        // again.
        const pultara::ReceivedFrame *found = nullptr;
        PumpUntil([&] {
            const auto &frames = appliance->A.Frames();
            // Starts at the number of frames counted before the press, which is the index of the
            // first new one. Frames with other codes, such as status requests from the poll, are
            // passed over.
            for (std::size_t i = after; i < frames.size() && !found; ++i)
                if (frames[i].code() == code)
                    found = &frames[i];
            return found != nullptr;
        });
        return found;
    }

    std::shared_ptr<AppliancePeer> appliance = std::make_shared<AppliancePeer>();
};

} // namespace

TEST_F(ApplianceControlTest, KeysRunAndStopReachTheApplianceAsFramesForTheTraditionalRecipe)
{
    // Pointers to members let the table name the buttons without a window; each is applied to the
    // current Form1 in the loop.
    struct Case {
        TSpeedButton *TForm1::*button;
        std::uint8_t code;
    };
    const Case cases[] = {
        {&TForm1::LiquidButton, pultara::CmdLiquid}, {&TForm1::TimeButton, pultara::CmdTime},
        {&TForm1::PlusButton, pultara::CmdPlus},     {&TForm1::MinusButton, pultara::CmdMinus},
        {&TForm1::StartButton, pultara::CmdStart},   {&TForm1::SpeedButton2, pultara::CmdRunRecipe},
        {&TForm1::SpeedButton1, pultara::CmdStopRecipe},
    };
    for (const Case &c : cases) {
        TSpeedButton *button = Form1->*c.button;
        SCOPED_TRACE(button->objectName().toStdString());
        // Counted before the press, so a frame with the same code from earlier traffic cannot be
        // taken for this one.
        const std::size_t before = appliance->A.Frames().size();
        button->Click();
        const pultara::ReceivedFrame *frame = NextFrame(c.code, before);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->crcOk);
        EXPECT_EQ(frame->recipe(), 4) << "SelectedRecipe from the window's creation";
        // Waits until the command has left the queue, so the next key starts with an empty one and
        // its frame is not held up by this exchange.
        ASSERT_TRUE(PumpUntil([] { return Form1->Protocol.QueueEmpty(); }));
    }
    EXPECT_TRUE(Form1->IsConnected);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ApplianceControlTest, SendBadDataWritesTwoBytesOutsideAnyFrame)
{
    const std::size_t writes = appliance->A.WriteCount();
    const std::size_t frames = appliance->A.Frames().size();
    Form1->CheckStatusTimer->SetEnabled(false); // nothing else goes out meanwhile
    Form1->BadDataButton->Click();
    // Checked straight after the press without pumping events: the button writes to the link
    // itself and does not wait for the engine or the queue.
    ASSERT_EQ(appliance->A.WriteCount(), writes + 1);
    EXPECT_EQ(appliance->A.Writes().back().bytes, (pultara::Bytes{0x01, 0x01}));
    EXPECT_TRUE(Queued().empty()) << "no queue entry";
    // Leaves time for a reaction. The count of frames must not move, as the two bytes make up no
    // frame, and the program must neither write again nor drop the connection.
    PumpFor(100);
    EXPECT_EQ(appliance->A.WriteCount(), writes + 1);
    EXPECT_EQ(appliance->A.Frames().size(), frames);
    EXPECT_TRUE(Form1->IsConnected);
}

TEST_F(ManualControlTest, AKeyPressedWhileDisconnectedIsReportedOnceOnTheNextTick)
{
    EnterDisconnected();
    // Selects the English text expected below.
    Form1->UiLanguage = 0;
    Form1->LiquidButton->Click();
    Form1->PlusButton->Click();
    // The engine's timer is off in this fixture, so one step is run by hand. It finds two waiting
    // keys, empties the queue and must report them with a single message.
    Form1->Engine.ExchangeStep();
    EXPECT_TRUE(Queued().empty()) << "the whole queue is emptied";
    // The pump gives the message, and a wrong second one, time to appear before the count is
    // taken.
    PumpFor(20);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("No connection to device"));
}

// The connected and the disconnected state: connect button, lamp, timers,
// queue, failure flag, status display and progress window, in both
// directions, on the traditional and the manual-control page, in both
// languages.
#include "engine_wiring_fixture.h"

#include "app/popups.h"

namespace {

// Compares pixel content through QImage's ==, so two separate images that hold the same picture
// count as equal.
bool SamePicture(const TImage *a, const TImage *b)
{
    return a->Picture().toImage() == b->Picture().toImage();
}

// Language 1 gives the Russian text and any other value the English one. The result is UTF-8
// bytes, so callers convert it with QString::fromUtf8.
const char *Hint(bool connected, int language)
{
    if (connected)
        return language == 1 ? "Связь установлена - разорвать связь" : "Connection established - break connection";
    return language == 1 ? "Нет связи с устройством - установить связь"
                         : "No connection to device - establish connection";
}

} // namespace

class ConnectionStateTest : public EngineWiringTest {};

TEST_F(ConnectionStateTest, BothDirectionsOnBothPagesInBothLanguages)
{
    StartSettled();
    struct Case {
        bool connected;
        int page;
        int language;
        bool progressShown;
    };
    std::vector<Case> cases;
    // Eight cases. The progress flag is true for page 0 with language 1 and for page 5 with
    // language 0, so each page and each language is tried with the window open and with it closed,
    // in both directions.
    for (bool connected : {true, false})
        for (int page : {0, 5})
            for (int language : {1, 0})
                cases.push_back({connected, page, language, (page == 5) != (language == 1)});

    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "connected " << c.connected << ", page " << c.page << ", language "
                                        << c.language);
        // The page and the language come before the call because the status timer's interval and
        // the button's hint are chosen from them.
        Form1->MainPageControl->SetActivePageIndex(c.page);
        Form1->UiLanguage = c.language;

        // Everything the call sets starts out the other way.
        Form1->Protocol.IsConnected = !c.connected;
        Form1->ConnectButton->SetHint(QStringLiteral("stale"));
        Form1->ConnectButton->SetImageIndex(c.connected ? 0 : 1);
        Form1->ConnectButton->setEnabled(false);
        Form1->SetConnectionLamp(!c.connected);
        Form1->StateMachineTimer->SetEnabled(false);
        Form1->StateMachineTimer->SetInterval(50);
        Form1->CheckStatusTimer->SetEnabled(!c.connected);
        // 1234 is neither 5000 nor 1000, so finding it again after a disconnect proves that the
        // interval was left alone.
        Form1->CheckStatusTimer->SetInterval(1234);
        // Three codes put QueueLast at 2, so the head 0 and last -1 expected below can come only
        // from emptying the queue.
        for (std::int32_t code : {pultara::CmdReadStatus, pultara::CmdRunRecipe, pultara::CmdStopRecipe})
            Form1->Protocol.AppendToQueue(code);
        Form1->LastExchangeFailed = true;
        // The engine's own state is not the connection's business.
        Form1->Protocol.ExchangeState = pultara::EngineState::WaitAnswer;
        // Arbitrary non-zero marks: a reset of the engine's retry count or receive position would
        // show up as a changed value.
        Form1->Protocol.RetriesLeft = 3;
        Form1->Protocol.RxWrite = 7;
        // The status display shows unlit lamps and refreshes the record's device flag.
        Form1->Protocol.FrameBuffer[5] = 0x3F;
        Form1->Records.SettingsBlock[13] = 0;
        // Closed first, so the window is open during the call just in the cases that ask for it.
        pultara::app::CloseProgressWindowIfVisible();
        if (c.progressShown)
            pultara::app::ShowProgressWindow(QStringLiteral("Идет запись..."), QStringLiteral("Recording in progress..."));

        Form1->SetConnectionState(c.connected);

        EXPECT_EQ(Form1->IsConnected, c.connected);
        EXPECT_EQ(Form1->ConnectButton->Hint(), QString::fromUtf8(Hint(c.connected, c.language)));
        EXPECT_EQ(Form1->ConnectButton->ImageIndex(), c.connected ? 1 : 0);
        // The hot image stays 1 in both states, unlike the normal image, which follows the
        // connection.
        EXPECT_EQ(Form1->ConnectButton->HotImageIndex(), 1);
        EXPECT_TRUE(Form1->ConnectButton->isEnabled());
        EXPECT_TRUE(SamePicture(Form1->ConnectImage, c.connected ? Form1->RedImage : Form1->GrayImage));

        EXPECT_TRUE(Form1->StateMachineTimer->Enabled());
        EXPECT_TRUE(Form1->StateMachineTimer->Running());
        EXPECT_EQ(Form1->StateMachineTimer->Interval(), 20);
        EXPECT_EQ(Form1->CheckStatusTimer->Enabled(), c.connected);
        EXPECT_EQ(Form1->CheckStatusTimer->Running(), c.connected);
        // Connected: 5000 ms, 1000 on the manual page; disconnected: stopped
        // with the interval it had.
        EXPECT_EQ(Form1->CheckStatusTimer->Interval(), c.connected ? (c.page == 5 ? 1000 : 5000) : 1234);

        EXPECT_EQ(Form1->Protocol.QueueHead, 0);
        EXPECT_EQ(Form1->Protocol.QueueLast, -1);
        EXPECT_FALSE(Form1->LastExchangeFailed);
        EXPECT_EQ(Form1->Protocol.ExchangeState, pultara::EngineState::WaitAnswer);
        EXPECT_EQ(Form1->Protocol.RetriesLeft, 3);
        EXPECT_EQ(Form1->Protocol.RxWrite, 7);

        EXPECT_EQ(Form1->Protocol.FrameBuffer[5], 0) << "ShowStatus(false) ran";
        EXPECT_EQ(Form1->Records.SettingsBlock[13], 1) << "ShowStatus(false) ran";
        EXPECT_FALSE(ProcessForm->isVisible()) << "the call closes the progress window and never shows it";
        EXPECT_TRUE(boxes.boxes.empty());

        // The call leaves both values as the case set them, so they are put back by hand;
        // otherwise the engine would still be waiting for an answer when the test ends.
        Form1->Protocol.ExchangeState = pultara::EngineState::Idle;
        Form1->Protocol.RxWrite = 0;
    }
}

TEST_F(ConnectionStateTest, StartUpLeavesTheDisconnectedStateInTheLoadedLanguage)
{
    // Written before the start, since the language is loaded during start-up. Language 0 selects
    // the English hint checked below.
    WriteIni("[ApplicationLanguage]\r\nLanguage=0\r\n");
    StartSettled();
    EXPECT_FALSE(Form1->IsConnected);
    EXPECT_EQ(Form1->ConnectButton->Hint(), QStringLiteral("No connection to device - establish connection"));
    EXPECT_EQ(Form1->ConnectButton->ImageIndex(), 0);
    EXPECT_TRUE(SamePicture(Form1->ConnectImage, Form1->GrayImage));
    EXPECT_TRUE(Form1->StateMachineTimer->Enabled());
    EXPECT_FALSE(Form1->CheckStatusTimer->Enabled());
    EXPECT_EQ(Form1->Label1->Caption(), QStringLiteral("OK"));
}

TEST_F(ConnectionStateTest, CommandQueuedAfterEnteringTheDisconnectedStateIsReportedAtTheNextTick)
{
    StartSettled();
    StopEngineTimer();
    Form1->UiLanguage = 0;
    Form1->SetConnectionState(true);
    Form1->SetConnectionState(false);
    // Entering either state switches the engine timer on again, so it has to be stopped a second
    // time. The command is queued after the state change because that change empties the queue.
    StopEngineTimer();
    Form1->Engine.EnqueueCommand(pultara::CmdReadStatus, pultara::DefaultAttempts);
    ASSERT_FALSE(Form1->Protocol.QueueEmpty());
    Tick();
    EXPECT_TRUE(Form1->Protocol.QueueEmpty());
    EXPECT_TRUE(Module().Writes.empty());
    // The tick has already dropped the command, but its box is delivered from the event loop, so
    // events must be pumped before looking for it.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("No connection to device"));
    EXPECT_EQ(boxes.boxes[0].type, mtError);
}

// An appliance that refuses every command and answers after 200 ms, while the
// manual page polls the status every second: the refused command still comes
// to its give-up, and its refusal box is never stacked on top of itself.
//
// The program runs as it is, linked by its own start-up to the simulated
// appliance; the test then keeps the time: each engine tick (20 ms) moves the
// appliance's clock by one unit, what falls due arrives before the next tick,
// and every 50 ticks the poll timer's handler runs. A message box stays open
// for 150 ticks (3 s) while the program runs on beneath it, as a modal box's
// own event loop would let it.
#include "program_fixture.h"

#include "protocol/command_codes.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// The simulated appliance, its time kept by the test once `Clocked`.
struct ClockedAppliance : AppliancePeer {
    bool Clocked = false;
    std::vector<pultara::Bytes> Ready; // fallen due, not yet taken by the link

    std::vector<pultara::Bytes> Due() override
    {
        if (!Clocked)
            return AppliancePeer::Due();
        return std::exchange(Ready, {});
    }
    void Step()
    {
        for (auto &bytes : A.Advance(1))
            Ready.push_back(std::move(bytes));
    }
};

constexpr int TicksPerPoll = 50;      // the manual page polls every second
constexpr int TicksABoxStaysOpen = 150;
constexpr unsigned AnswerDelayTicks = 10; // 200 ms

class RefusingApplianceTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        bluetooth->PeerPollMs = 1;
        ASSERT_NO_FATAL_FAILURE(StartLinkedTo(appliance));

        Form1->MainPageControl->SetActivePageIndex(5); // manual control
        // From here on only the test moves time.
        Form1->StateMachineTimer->SetInterval(1 << 30);
        Form1->CheckStatusTimer->SetEnabled(false);
        appliance->Clocked = true;
        appliance->A.SetAnswerDelay(AnswerDelayTicks);
        appliance->A.InjectFault(pultara::AnswerFault::Refuse, 1 << 30);

        SetMessageBoxHook([this](const MessageBoxRequest &request) {
            shown.push_back(request.text);
            const int open = ++openByText[request.text];
            mostOpen[request.text] = std::max(mostOpen[request.text], open);
            // The program runs on beneath the open box (a box stacked deep
            // below others is left open without running more of it).
            if (open <= 3)
                for (int i = 0; i < TicksABoxStaysOpen && !GaveUp(); ++i)
                    Tick();
            --openByText[request.text];
        });
    }

    void TearDown() override
    {
        SetMessageBoxHook([this](const MessageBoxRequest &request) { boxes.boxes.push_back(request); });
        ProgramTest::TearDown();
    }

    bool GaveUp() const { return !Form1->IsConnected; }

    void Tick()
    {
        Form1->StateMachineTimerTimer(nullptr);
        ++ticks;
        if (ticks % TicksPerPoll == 0)
            Form1->CheckStatusTimerTimer(nullptr);
        appliance->Step();
        if (!appliance->Ready.empty()) {
            ASSERT_TRUE(PumpUntil([this] { return appliance->Ready.empty(); })) << "the link takes the answer";
        }
        QCoreApplication::processEvents(); // boxes asked for open here
    }

    std::shared_ptr<ClockedAppliance> appliance = std::make_shared<ClockedAppliance>();
    int ticks = 0;
    std::vector<QString> shown;
    std::map<QString, int> openByText;
    std::map<QString, int> mostOpen;
};

} // namespace

TEST_F(RefusingApplianceTest, ARefusedCommandGivesUpWithOneBoxOpenAtATime)
{
    const QString refusal = QStringLiteral("BAD_DATA_RESULT: 0x");
    Form1->UiLanguage = 0;
    const std::size_t framesBefore = appliance->A.Frames().size();
    Form1->StartButton->Click();

    // The queue takes 99 polls behind the refused command; from then on the
    // dropped ones leave its attempts alone, and five more refusals end it.
    constexpr int bound = 100 * TicksPerPoll + 5 * 20 + 50;
    while (!GaveUp() && ticks < bound)
        Tick();
    ASSERT_TRUE(GaveUp()) << "still retrying after " << ticks << " ticks";
    for (int i = 0; i < 5; ++i)
        Tick(); // the report of the lost link follows two steps later

    EXPECT_EQ(Form1->Label1->Caption(), QStringLiteral("NO_CONNECTION attempt=0"));
    EXPECT_EQ(mostOpen[refusal], 1) << "refusal boxes stacked on top of each other";
    const auto refusals = std::count(shown.begin(), shown.end(), refusal);
    EXPECT_GT(refusals, 1) << "a closed box is shown again at the next refusal";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QStringLiteral("No connection to device")), 1);

    std::size_t startFrames = 0;
    for (std::size_t i = framesBefore; i < appliance->A.Frames().size(); ++i)
        startFrames += appliance->A.Frames()[i].code() == pultara::CmdStart ? 1 : 0;
    EXPECT_GT(startFrames, 5u) << "the polls kept refilling the attempts until the queue was full";
    EXPECT_EQ(appliance->A.Frames().size() - framesBefore, startFrames) << "only the refused command went out";
}

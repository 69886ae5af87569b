// The recipe charts the main window owns: their look, and a window that stays
// responsive while the appliance's record is read and drawn, whatever the
// record holds.
#include "program_fixture.h"
#include "stall_watch.h"

#include "recipes/settings_record.h"

namespace {

using pultara::SettingsField;
using pultara::test::BuildSlowdown;
using pultara::test::StallWatch;

// ---------------------------------------------------------------- look

class WindowChartsTest : public ProgramTest {
protected:
    void CreateMainWindow()
    {
        Application->Initialize();
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
    }
};

TEST_F(WindowChartsTest, BothChartsHaveTheRecipeLook)
{
    CreateMainWindow();
    struct Chart {
        const char *name;
        TChart *chart;
        TLineSeries *power;
        TLineSeries *temperature;
    };
    for (const Chart &c : {Chart{"TraditionChart", Form1->TraditionChart, Form1->Tradition_Recipe_Power_Series,
                                 Form1->Tradition_Recipe_Temperature_Series},
                           Chart{"CustomChart", Form1->CustomChart, Form1->Recipe_1_Power_Series,
                                 Form1->Recipe_1_Temperature_Series}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.chart->SeriesCount(), 2);
        // The power line is drawn first, the temperature line over it.
        EXPECT_EQ(c.chart->Series(0), c.power);
        EXPECT_EQ(c.chart->Series(1), c.temperature);
        EXPECT_EQ(c.power->Color(), QColor(0, 64, 128));
        EXPECT_EQ(c.power->LineWidth(), 1);
        EXPECT_FALSE(c.power->MarksVisible());
        EXPECT_EQ(c.temperature->Color(), QColor(128, 128, 0));
        EXPECT_EQ(c.temperature->LineWidth(), 3);
        EXPECT_TRUE(c.temperature->MarksVisible());
        EXPECT_EQ(c.chart->LeftAxis().Minimum(), 0);
        EXPECT_EQ(c.chart->LeftAxis().Maximum(), 110);
        EXPECT_EQ(c.chart->LeftAxis().Increment(), 20);
        EXPECT_EQ(c.chart->size(), QSize(545, 237));
    }
}

// ---------------------------------------------------------------- responsiveness

// The program started against the simulated appliance, which holds `settings`.
class ApplianceRecordTest : public ProgramTest {
protected:
    void StartWith(const pultara::SettingsBytes &settings)
    {
        appliance->A.Recipes() = {};
        pultara::LoadDefaultCustomRecipes(appliance->A.Recipes());
        appliance->A.Settings() = settings;
        bluetooth->Radios = {RadioWithAppliance(appliance)};
        Start();
    }

    std::shared_ptr<AppliancePeer> appliance = std::make_shared<AppliancePeer>();
};

// A record the appliance may send whose chart once froze the window for
// seconds at every repaint: 24464 pulses, each pause cooling the water 1350
// degrees below the chart, each pulse heating it back to 100 (the chart drawn
// with the temperature line's 3-pixel pen through thousands of such swings).
pultara::SettingsBytes CoolingPulsesRecord()
{
    pultara::SettingsBytes settings = pultara::StartSettingsBlock();
    pultara::SetSettingsField(settings, SettingsField::PulseCount, 24464);
    pultara::SetSettingsField(settings, SettingsField::PulseDuration, 377487360);
    pultara::SetSettingsField(settings, SettingsField::PulsePause, 4521984);
    return settings;
}

TEST_F(ApplianceRecordTest, TheWindowStaysResponsiveWhileALongRecordIsReadAndDrawn)
{
    // A freeze detector, not a speed goal: the old chart code held the loop
    // for seconds of CPU time; a sound program for tens of milliseconds.
    const qint64 LongestAllowedStallMs = 250 * BuildSlowdown();
    StartWith(CoolingPulsesRecord());
    const auto pulses = [] { return pultara::GetSettingsField(Form1->Records.SettingsBlock, SettingsField::PulseCount); };
    ASSERT_NE(pulses(), 24464u) << "the record is read after the start, while the watch runs";
    StallWatch watch;
    ASSERT_TRUE(PumpUntil(
        [&] {
            return Form1->IsConnected && pulses() == 24464 && Form1->Protocol.QueueEmpty() &&
                   Form1->Protocol.ExchangeState == pultara::EngineState::Idle;
        },
        60000))
        << "the program links up and reads the record";
    // The drawing of the record is on show: the chart ends with the last of
    // the 24464 pulses, the window shows it whole, and it has been painted.
    const TLineSeries *power = Form1->Tradition_Recipe_Power_Series;
    ASSERT_GT(power->Count(), 24464 * 2);
    EXPECT_EQ(Form1->TraditionChart->BottomAxis().Maximum(), double(Form1->Chart.ChartEndTime) + 640);
    EXPECT_GT(Form1->Chart.ChartEndTime, 24464LL * 377487360);
    PumpFor(200);
    const qint64 longest = watch.LongestStallMs();
    RecordProperty("longest_stall_cpu_ms", int(longest));
    RecordProperty("longest_lateness_ms", int(watch.LongestLatenessMs()));
    EXPECT_LT(longest, LongestAllowedStallMs);
}

} // namespace

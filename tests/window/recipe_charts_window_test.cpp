// The recipe charts the main window owns: their look, and a window that stays
// responsive while the appliance's record is read and drawn, whatever the
// record holds.
#include "program_fixture.h"
#include "stall_watch.h"

#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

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

// A record the appliance may hold: the 28 bytes of its traditional settings
// (drawn on the traditional chart) or the 960 bytes of its four custom
// recipes (recipe 0 drawn on the custom chart).
struct ApplianceRecord {
    std::string name;
    bool recipes = false;
    pultara::SettingsBytes settings = pultara::StartSettingsBlock();
    pultara::RecipeBytes recipeBlock{};
};

void PrintTo(const ApplianceRecord &record, std::ostream *os) { *os << record.name; }

ApplianceRecord Pulses(const std::string &name, std::uint32_t count, std::uint32_t duration, std::uint32_t pause)
{
    ApplianceRecord record;
    record.name = name;
    pultara::SetSettingsField(record.settings, SettingsField::PulseCount, count);
    pultara::SetSettingsField(record.settings, SettingsField::PulseDuration, duration);
    pultara::SetSettingsField(record.settings, SettingsField::PulsePause, pause);
    return record;
}

// The records of bench/records: `.settings` files hold a settings
// record in their last 28 bytes, `.recipes` files the four custom recipes in
// their last 960.
std::vector<ApplianceRecord> RecordFiles()
{
    std::vector<ApplianceRecord> found;
    const QDir dir(QStringLiteral(PULTARA_WINDOW_RECORDS_DIR));
    const QStringList files =
        dir.entryList({QStringLiteral("*.settings"), QStringLiteral("*.recipes")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QFile in(dir.filePath(file));
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        ApplianceRecord record;
        record.recipes = file.endsWith(QStringLiteral(".recipes"));
        const qsizetype size = record.recipes ? qsizetype(record.recipeBlock.size()) : qsizetype(record.settings.size());
        if (bytes.size() < size)
            continue; // named by the table's own test below
        std::uint8_t *target = record.recipes ? record.recipeBlock.data() : record.settings.data();
        std::copy(bytes.end() - size, bytes.end(), target);
        for (const QChar c : file)
            record.name += c.isLetterOrNumber() ? char(c.toLatin1()) : '_';
        found.push_back(record);
    }
    return found;
}

// Records whose charts once froze the window at every repaint, zoom and
// wheel notch: thousands of pulses, each pause cooling the water far below
// the chart or inside it (and, among the files, just below it, where lines
// were no longer cut), each pulse heating it back to 100 degrees; drawn with
// the temperature line's 3-pixel pen through thousands of such swings. Then
// the records of bench/records (found by users and by the benchmark's
// search).
std::vector<ApplianceRecord> StallingRecords()
{
    std::vector<ApplianceRecord> records = {
        Pulses("swings_end_far_below_the_chart", 24464, 377487360, 4521984),
        Pulses("swings_end_inside_the_chart", 894, 1000128, 200976),
    };
    for (ApplianceRecord &record : RecordFiles())
        records.push_back(record);
    return records;
}

TEST(ApplianceRecordFiles, EveryFileIsARecord)
{
    const QDir dir(QStringLiteral(PULTARA_WINDOW_RECORDS_DIR));
    const QStringList files =
        dir.entryList({QStringLiteral("*.settings"), QStringLiteral("*.recipes")}, QDir::Files, QDir::Name);
    EXPECT_GE(files.size(), 3);
    EXPECT_EQ(std::size_t(files.size()), RecordFiles().size()) << "a file too short for its record";
}

// The program started against the simulated appliance, which holds the record.
class ApplianceRecordTest : public ProgramTest, public ::testing::WithParamInterface<ApplianceRecord> {
protected:
    void StartWith(const ApplianceRecord &record)
    {
        appliance->A.Recipes() = {};
        pultara::LoadDefaultCustomRecipes(appliance->A.Recipes());
        if (record.recipes)
            appliance->A.Recipes() = record.recipeBlock;
        else
            appliance->A.Settings() = record.settings;
        bluetooth->Radios = {RadioWithAppliance(appliance)};
        Start();
    }

    // The program holds the record (the status display's bytes 12 to 15 of
    // the settings aside).
    static bool HoldsRecord(const ApplianceRecord &record)
    {
        if (record.recipes)
            return Form1->Records.RecipeBlock == record.recipeBlock;
        const auto &held = Form1->Records.SettingsBlock;
        return std::equal(held.begin(), held.begin() + 12, record.settings.begin()) &&
               std::equal(held.begin() + 16, held.end(), record.settings.begin() + 16);
    }

    // One wheel notch on the chart's plot area, as the mouse sends it.
    static void Wheel(TChart *chart, int delta)
    {
        QWidget *plot = chart->Plot();
        const QPointF centre = QRectF(chart->Plot()->axisRect()->rect()).center();
        QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &wheel);
    }

    std::shared_ptr<AppliancePeer> appliance = std::make_shared<AppliancePeer>();
};

TEST_P(ApplianceRecordTest, TheWindowStaysResponsiveWhileTheRecordIsReadZoomedAndShownWhole)
{
    // A freeze detector, not a speed goal: a chart that strokes every point
    // holds the loop for hundreds of milliseconds to seconds of CPU time at
    // each of these actions (the read, which draws millions of points at
    // once, included), a sound one for tens of milliseconds.
    const qint64 LongestAllowedStallMs = 250 * BuildSlowdown();
    // The read writes up to 100 MB of points into memory new to the process:
    // on a machine whose other programs keep clearing and touching memory
    // the same work takes up to 175 ms of CPU time (625 ms in the sanitizer
    // build), against about 100 ms at most on a quiet one.
    const qint64 LongestAllowedReadMs = 400 * BuildSlowdown();
    const ApplianceRecord &record = GetParam();
    StartWith(record);
    ASSERT_FALSE(HoldsRecord(record)) << "the record is read after the start, while the watch runs";
    StallWatch watch;
    std::string stalls;
    // Each action is watched alone, with the paints it brings about.
    const auto expectResponsive = [&](const char *action, qint64 allowedMs) {
        PumpFor(150);
        const qint64 longest = watch.LongestStallMs();
        stalls += std::string(stalls.empty() ? "" : " ") + action + "=" + std::to_string(longest);
        EXPECT_LT(longest, allowedMs) << action << " (lateness " << watch.LongestLatenessMs() << " ms)";
        watch.Restart();
    };
    ASSERT_TRUE(PumpUntil(
        [&] {
            return Form1->IsConnected && HoldsRecord(record) && Form1->Protocol.QueueEmpty() &&
                   Form1->Protocol.ExchangeState == pultara::EngineState::Idle;
        },
        60000))
        << "the program links up and reads the record";
    expectResponsive("read", LongestAllowedReadMs);

    // The chart the record is drawn on, shown whole.
    if (record.recipes) {
        QTabBar *tabs = Form1->MainPageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_EQ(Form1->MainPageControl->ActivePageIndex(), 1);
        expectResponsive("custom page", LongestAllowedStallMs);
    }
    TChart *chart = record.recipes ? Form1->CustomChart : Form1->TraditionChart;
    ASSERT_EQ(Form1->CurrentChart, chart);
    EXPECT_EQ(chart->BottomAxis().Maximum(), double(Form1->Chart.ChartEndTime) + 640);
    const TLineSeries *power = record.recipes ? Form1->Recipe_1_Power_Series : Form1->Tradition_Recipe_Power_Series;
    EXPECT_GT(power->Count(), 0);
    TSpeedButton *zoomIn = record.recipes ? Form1->PlusScaleButton : Form1->SpeedButton25;
    TSpeedButton *zoomOut = record.recipes ? Form1->MinusScaleButton : Form1->SpeedButton24;
    TSpeedButton *showAll = record.recipes ? Form1->AllScaleButton : Form1->SpeedButton20;

    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(zoomIn, Qt::LeftButton);
        expectResponsive("zoom in", LongestAllowedStallMs);
    }
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(zoomOut, Qt::LeftButton);
        expectResponsive("zoom out", LongestAllowedStallMs);
    }
    QTest::mouseClick(showAll, Qt::LeftButton);
    expectResponsive("show all", LongestAllowedStallMs);
    EXPECT_EQ(chart->BottomAxis().Minimum(), 0);
    EXPECT_EQ(chart->BottomAxis().Maximum(), double(Form1->Chart.ChartEndTime) + 640);
    const double width = chart->BottomAxis().Maximum() - chart->BottomAxis().Minimum();
    for (int i = 0; i < 3; ++i) {
        Wheel(chart, 120);
        expectResponsive("wheel in", LongestAllowedStallMs);
    }
    EXPECT_LT(chart->BottomAxis().Maximum() - chart->BottomAxis().Minimum(), width) << "the wheel zooms in";
    for (int i = 0; i < 6; ++i) {
        Wheel(chart, -120);
        expectResponsive("wheel out", LongestAllowedStallMs);
    }
    EXPECT_GT(chart->BottomAxis().Maximum() - chart->BottomAxis().Minimum(), width) << "the wheel zooms out";
    QTest::mouseClick(showAll, Qt::LeftButton);
    expectResponsive("show all", LongestAllowedStallMs);
    RecordProperty("stalls_cpu_ms", stalls);
}

std::string RecordName(const ::testing::TestParamInfo<ApplianceRecord> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(StallingRecords, ApplianceRecordTest, ::testing::ValuesIn(StallingRecords()), RecordName);

} // namespace

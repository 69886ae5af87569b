/*
 * Checks how recipe steps turn into points of the power and temperature curves, with times in
 * ticks of 1/64 s. A test resets the chart cursor, adds steps in order, and compares the recorded
 * points, the return value and the cursor left in the state. A step continues from the time and
 * temperature the step before it left, so the order of the additions decides the expected numbers.
 * Other tests call the temperature model, the heater power and the time labels directly.
 */
#include "recipe_test_support.h"

#include "recipes/recipe_records.h"
#include "recipes/thermal_simulation.h"

#include <gtest/gtest.h>

namespace pultara {
namespace {

// GoogleTest builds a new fixture for each test, so the cursor and both series begin fresh there.
// Within one test, Start resets the cursor but leaves recorded points in place: a test that starts
// another chart must clear the series it compares or take counts before the step.
class Simulation : public ::testing::Test {
protected:
    void Start(int volume, int startTemperature)
    {
        state.WaterVolume = volume;
        state.StartTemperature = startTemperature;
        state.ResetCursor();
    }
    // The result counts the points added to the temperature series, not the power series. A first
    // step that draws counts its starting point too, while a long hold later in the chart returns
    // 1 however many power points it brings.
    int Add(std::int64_t code, std::int64_t power, std::int64_t duration, bool label = true)
    {
        return AddStepToChart(state, powerSeries, temperatureSeries, code, power, duration, label);
    }
    ChartState state;
    RecordingSeries powerSeries;
    RecordingSeries temperatureSeries;
};

TEST_F(Simulation, TemperatureModel)
{
    state.WaterVolume = 200;
    struct Case {
        int percent, from, ticks, expected;
    };
    // At 10% the 2880 J raise the water by 3.44 degrees, so 94 becomes 97; no loss is subtracted
    // while the heater is on. With the heater off the loss is 16 W, which makes 960 J in 3840
    // ticks.
    const Case cases[] = {
        {0, 95, 3840, 94},   // 2 x 95 - trunc((837.4 x 95 + 960) / 837.4)
        {70, 94, 256, 95},   // E = 224 x 256 / 64 = 896 J
        {10, 94, 5760, 97},  // E = 2880 J
        {100, 95, 69, 95},   // E = 345 J
        {0, 95, 128, 95},    // L = 32 J
        {1, 22, 64, 22},     // Pw = 3 W
    };
    for (const auto &c : cases)
        EXPECT_EQ(SimulateTemperature(state, c.percent, c.from, c.ticks), c.expected)
            << c.percent << "% from " << c.from << " for " << c.ticks;
    EXPECT_EQ(HeaterWatts(10), 32);
    EXPECT_EQ(HeaterWatts(1), 3);
}

// Every degree is truncated toward zero, also below zero and where the
// quotient lies more than half a degree past a whole one.
TEST_F(Simulation, DegreesAreTruncatedTowardZero)
{
    state.WaterVolume = 200; // C = 837.4
    struct Case {
        int percent, from, ticks, expected;
    };
    // In the first row 418 J are lost: the quotient -9.5008 truncates to -9, and -20 + 9 is -11.
    // Rounding or flooring would take -10 and give -10 instead.
    const Case cases[] = {
        {0, -10, 1672, -11}, // 2 x -10 - trunc(-9.5008)
        {0, 10, 2800, 10},   // 2 x 10 - trunc(10.836)
        {100, 22, 140, 22},  // trunc(22.836)
        {100, -10, 67, -9},  // trunc(-9.5999)
    };
    for (const auto &c : cases)
        EXPECT_EQ(SimulateTemperature(state, c.percent, c.from, c.ticks), c.expected)
            << c.percent << "% from " << c.from << " for " << c.ticks;
}

TEST_F(Simulation, TimeLabels)
{
    EXPECT_EQ(TimeLabel(0), "0m 0sec");
    EXPECT_EQ(TimeLabel(9344), "2m 26sec");
    EXPECT_EQ(TimeLabel(38400), "10m 0sec");
    EXPECT_EQ(TimeLabel(38450), "10m 0sec");
    EXPECT_EQ(TimeLabel(4294967295LL), "1118481m 3sec");
}

// Cases that need the 64-bit significand: with the heater energy or the loss
// at 0, (C x T) / C lands just below T.
TEST_F(Simulation, OnlyExtendedPrecisionGivesTheseDegrees)
{
    struct Case {
        std::int64_t code, power, duration;
        Point lastTemperature;
    };
    // One tick at 32 W and three ticks of loss at 16 W both come to 0 whole joules. The heated row
    // truncates to 56; the pause computes 2 x 57 - 56 = 58, one degree up although nothing heats.
    const Case cases[] = {
        {0, 10, 1, {2049, 56, ""}},
        {CodePause, 0, 3, {2051, 58, ""}},
    };
    for (const auto &c : cases) {
        Start(71, 22);
        temperatureSeries.points.clear();
        EXPECT_EQ(Add(57, 100, 0), 2);
        EXPECT_EQ(temperatureSeries.points.back(), (Point{2048, 57, ""}));
        EXPECT_EQ(Add(c.code, c.power, c.duration), 1);
        EXPECT_EQ(temperatureSeries.points.back(), c.lastTemperature) << c.code;
        EXPECT_EQ(state.ChartEndTime, std::int64_t(c.lastTemperature.x));
    }
}

TEST_F(Simulation, FirstStepOfMorning)
{
    Start(200, 22);
    // 837.4 x 28 / 160 W is 146.5 s; the fraction is dropped, so the approach ends at 146 x 64 =
    // 9344. The duration of 0 adds no hold.
    EXPECT_EQ(Add(50, 50, 0), 2);
    EXPECT_EQ(powerSeries.points, (std::vector<Point>{{0, 50, ""}, {9344, 50, "2m 26sec"}}));
    EXPECT_EQ(temperatureSeries.points, (std::vector<Point>{{0, 22, ""}, {9344, 50, ""}}));
    EXPECT_EQ(state.ChartTime, 9344);
    EXPECT_EQ(state.ChartTemperature, 50);
    EXPECT_EQ(state.FirstChartPoint, 0);
    EXPECT_EQ(state.ChartEndTime, 9344);
}

TEST_F(Simulation, ATargetBelowTheWaterIsDrawnAsCooling)
{
    Start(200, 22);
    EXPECT_EQ(Add(90, 100, 0), 2);
    EXPECT_EQ(state.ChartTime, 11328);
    EXPECT_EQ(Add(50, 50, 0), 1);
    // The first two power points belong to the heating step. Cooling by 40 degrees takes
    // trunc(837.4 x 40 / 16) = 2093 s at power 0, despite the 50% asked for. The label gives the
    // time since the chart began, 2270 s, not the length of the step.
    EXPECT_EQ(std::vector<Point>(powerSeries.points.begin() + 2, powerSeries.points.end()),
              (std::vector<Point>{{11328, 0, ""}, {145280, 0, "37m 50sec"}}));
    EXPECT_EQ(temperatureSeries.points.back(), (Point{145280, 50, ""}));
}

TEST_F(Simulation, CoolingWithoutHeater)
{
    Start(200, 22);
    Add(90, 100, 0);
    // trunc(|837.4 x (60 - 90) x 0.0625|) = 1570 s.
    EXPECT_EQ(Add(60, 0, 999), 1);
    EXPECT_EQ(powerSeries.points.back(), (Point{11328 + 1570 * 64, 0, "29m 7sec"}));
    EXPECT_EQ(temperatureSeries.points.back(), (Point{11328 + 1570 * 64, 60, ""}));
}

TEST_F(Simulation, Pause)
{
    Start(200, 95);
    EXPECT_EQ(Add(CodePause, 0, 3840), 2);
    EXPECT_EQ(powerSeries.points, (std::vector<Point>{{0, 0, ""}, {3840, 0, "1m 0sec"}}));
    EXPECT_EQ(temperatureSeries.points, (std::vector<Point>{{0, 95, ""}, {3840, 94, ""}}));
}

TEST_F(Simulation, AShortHoldIsFlat)
{
    Start(70, 22);
    // The duration includes the approach: heating takes 2176 ticks, which leaves 124 of the 2300
    // for the hold. So short a hold is a flat line at 10%, not a square wave.
    EXPECT_EQ(Add(60, 100, 2300), 3);
    EXPECT_EQ(powerSeries.points, (std::vector<Point>{{0, 100, ""}, {2176, 100, "0m 34sec"}, {2176, 10, ""},
                                                       {2300, 10, "0m 35sec"}}));
    EXPECT_EQ(temperatureSeries.points, (std::vector<Point>{{0, 22, ""}, {2176, 60, ""}, {2300, 60, ""}}));
}

TEST_F(Simulation, CremaStopEndsTheStepAtTheBoil)
{
    Start(70, 22);
    // With this flag set, the step ends when the water reaches 100 after 71 s, although 6400 ticks
    // were asked for. The step also clears the flag, so it must be set again to stop another one.
    state.CremaSensorActive = true;
    EXPECT_EQ(Add(0, 100, 6400), 2);
    EXPECT_FALSE(state.CremaSensorActive);
    EXPECT_EQ(powerSeries.points, (std::vector<Point>{{0, 100, ""}, {4544, 100, "1m 11sec"}}));
    EXPECT_EQ(temperatureSeries.points, (std::vector<Point>{{0, 22, ""}, {4544, 100, ""}}));
    EXPECT_EQ(state.ChartEndTime, 4544);
    EXPECT_EQ(state.ChartTime, 4544);
}

TEST_F(Simulation, WithoutTheCremaSensorTheSameStepHolds)
{
    Start(70, 22);
    EXPECT_EQ(Add(0, 100, 6400), 3);
    const auto expected = Join({{{0, 100, ""}, {4544, 100, "1m 11sec"}}, HoldWave(4544, 6400, "1m 40sec")});
    EXPECT_EQ(powerSeries.points, expected);
    EXPECT_EQ(powerSeries.points[powerSeries.points.size() - 2], (Point{6272, 10, ""}));
    EXPECT_EQ(powerSeries.points.back(), (Point{6400, 10, "1m 40sec"}));
    EXPECT_EQ(temperatureSeries.points, (std::vector<Point>{{0, 22, ""}, {4544, 100, ""}, {6400, 100, ""}}));
}

TEST_F(Simulation, AFirstStepHoldWithoutApproach)
{
    Start(200, 50);
    // The water is already 5 degrees above the target, so no heating comes first: the wave starts
    // at tick 0 and the temperature stays at 50.
    EXPECT_EQ(Add(45, 50, 3840), 2);
    EXPECT_EQ(powerSeries.points, HoldWave(0, 3840, "1m 0sec"));
    EXPECT_EQ(powerSeries.points.back().y, 10);
    EXPECT_EQ(temperatureSeries.points, (std::vector<Point>{{0, 50, ""}, {3840, 50, ""}}));
}

TEST_F(Simulation, EndStep)
{
    Start(200, 22);
    // On an empty chart the end step also supplies the starting temperature point, so the same
    // point appears twice.
    EXPECT_EQ(Add(CodeEnd, 0, 0), 2);
    EXPECT_EQ(powerSeries.points, (std::vector<Point>{{0, 0, "0m 0sec"}}));
    EXPECT_EQ(temperatureSeries.points, (std::vector<Point>{{0, 22, ""}, {0, 22, ""}}));

    Start(200, 22);
    powerSeries.points.clear();
    temperatureSeries.points.clear();
    Add(50, 50, 0);
    EXPECT_EQ(Add(CodeEnd, 0, 0), 1);
    EXPECT_EQ(powerSeries.points.back(), (Point{9344, 0, "2m 26sec"}));
    EXPECT_EQ(temperatureSeries.points.back(), (Point{9344, 50, ""}));
    EXPECT_EQ(temperatureSeries.points.size(), 3u);
}

TEST_F(Simulation, UnlabelledStepsHaveEmptyLabels)
{
    Start(200, 22);
    Add(50, 50, 0, false);
    EXPECT_EQ(powerSeries.points.back().label, "");
}

TEST_F(Simulation, StepsThatDrawNothing)
{
    struct Case {
        std::int64_t code, power, duration;
    };
    const Case cases[] = {
        {CodeSignal, 4, 4}, {CodeCremaOn, 45, 7}, {CodePause, 0, 0}, {CodePause, 5, 100},
        {50, 0, 640},       {0, 0, 640},          {CodeEnd, 0, 5},   {-5, 100, 0},
    };
    for (const auto &c : cases) {
        Start(200, 22);
        Add(30, 100, 0);
        const auto before = state;
        const auto powerCount = powerSeries.points.size();
        const auto temperatureCount = temperatureSeries.points.size();
        state.ChartEndTime = 1; // set back to StepEndTime by the call
        EXPECT_EQ(Add(c.code, c.power, c.duration), 0) << c.code << "," << c.power << "," << c.duration;
        EXPECT_EQ(powerSeries.points.size(), powerCount);
        EXPECT_EQ(temperatureSeries.points.size(), temperatureCount);
        EXPECT_EQ(state.ChartTime, before.ChartTime);
        EXPECT_EQ(state.ChartTemperature, before.ChartTemperature);
        EXPECT_EQ(state.ChartEndTime, before.StepEndTime);
    }
}

TEST_F(Simulation, AHundredHourHoldIsComputedWithoutOverflow)
{
    Start(200, 22);
    // These two fields make the cursor look as if an earlier step had drawn and reached 94, so
    // neither an approach nor a starting temperature point is added.
    state.ChartTemperature = 94;
    state.FirstChartPoint = 0;
    EXPECT_EQ(Add(94, 100, 23040000), 1);
    EXPECT_EQ(powerSeries.points.size(), 240000u);
    EXPECT_EQ(powerSeries.points.front(), (Point{0, 0, ""}));
    EXPECT_EQ(powerSeries.points.back(), (Point{23040000, 10, "6000m 0sec"}));
    EXPECT_EQ(temperatureSeries.points, (std::vector<Point>{{23040000, 94, ""}}));
}

TEST_F(Simulation, ASquareWaveAnnouncesThePointsItBrings)
{
    // A sink makes room once from the announcement: it must not fall short.
    struct AnnouncedSeries : RecordingSeries {
        std::vector<std::size_t> announcedAt; // points held when each announcement came
        std::int64_t announced = 0;
        void Reserve(std::int64_t points) override
        {
            announcedAt.push_back(this->points.size());
            announced += points;
        }
    } power;
    Start(200, 22);
    // 72 degrees at 64 W take 942 s, so the approach ends at tick 60288 and the wave fills the
    // rest up to 80000.
    EXPECT_EQ(AddStepToChart(state, power, temperatureSeries, 94, 20, 80000, true), 3); // approach, then a hold
    ASSERT_EQ(power.announcedAt, (std::vector<std::size_t>{2}));
    EXPECT_EQ(std::int64_t(power.points.size()) - 2, power.announced);
    // Flat holds announce nothing.
    AddStepToChart(state, power, temperatureSeries, 94, 20, 100, true);
    EXPECT_EQ(power.announcedAt.size(), 1u);
}

TEST_F(Simulation, HoldsBeyondTheEditorsLimitAreDrawnFlat)
{
    Start(200, 22);
    state.ChartTemperature = 94;
    state.FirstChartPoint = 0;
    // One tick more than the longest hold drawn as a wave. The label stays at 6000m because the
    // extra tick is less than a second.
    EXPECT_EQ(Add(94, 100, 23040001), 1);
    EXPECT_EQ(powerSeries.points, (std::vector<Point>{{0, 10, ""}, {23040001, 10, "6000m 0sec"}}));
    EXPECT_EQ(temperatureSeries.points, (std::vector<Point>{{23040001, 94, ""}}));
}

TEST_F(Simulation, LongestDurationsNeitherOverflowNorPile)
{
    // Every kind of step at 2^32 - 1 ticks, one after the other.
    Start(70, 22);
    const std::int64_t longest = 0xFFFFFFFFLL;
    Add(CodePause, 0, longest);
    EXPECT_EQ(state.ChartTime, longest);
    // 2 x 22 - trunc((C x 22 + 1073741823) / C) at C = 293.09
    EXPECT_EQ(state.ChartTemperature, -3663500);
    Add(0, 100, longest);  // heats to 100 (reached), then a flat hold
    Add(0, 65535, longest);
    Add(40, 0, 0);         // cools to 40
    Add(60, 1, longest);   // heats at 3 W
    Add(CodeEnd, 0, 0);
    // Waves average one power point per 96 ticks, as in the hundred-hour hold, so one hold of this
    // length would bring over 44 million points.
    EXPECT_LT(powerSeries.points.size(), 20u);
    for (std::size_t i = 1; i < powerSeries.points.size(); ++i)
        EXPECT_LE(powerSeries.points[i - 1].x, powerSeries.points[i].x) << i;
    EXPECT_GT(state.ChartEndTime, 3 * longest);
    EXPECT_EQ(temperatureSeries.points.back().y, state.ChartTemperature);
}

} // namespace
} // namespace pultara

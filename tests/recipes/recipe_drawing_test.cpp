/*
 * Checks the drawing of recipes without any chart widget. Steps and settings go through the
 * drawing functions into series that record each point, while a fake grid receives in column 5 the
 * index of the temperature point each step ends at. The later tests follow that column in both
 * directions, from a point to its row and from a row to its point. Times are in ticks, 64 to a
 * second: 9344 ticks carry the label "2m 26sec", which is 146 seconds. The chart state lasts from
 * one drawing to the next, so the order of drawings within a test matters.
 */
#include "recipe_test_support.h"

#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <gtest/gtest.h>

namespace pultara {
namespace {

// GoogleTest builds a new fixture for each test, so edits to recipes, settings or state never
// reach another test. Within one test both charts draw into the same two series, and each drawing
// replaces the points of the one before.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override { LoadDefaultCustomRecipes(recipes); }
    void DrawCustom(int recipe) { DrawCustomRecipeChart(state, recipes, recipe, power, temperature, grid); }
    void DrawTraditional() { DrawTraditionalChart(state, settings, power, temperature); }

    ChartState state;
    RecipeBytes recipes{};
    SettingsBytes settings = StartSettingsBlock();
    RecordingSeries power;
    RecordingSeries temperature;
    FakeStepGrid grid;
};

// One starting point and then one for each of the twelve power segments, which makes 13 points
// with indices 0 to 12. The step to 94 degrees gives two of them, index 4 where it reaches the
// temperature and index 5 where its hold ends.
const std::vector<Point> MorningTemperatures = {
    {0, 22, ""},     {9344, 50, ""},  {13504, 60, ""}, {30208, 90, ""}, {33536, 94, ""},
    {37888, 94, ""}, {38272, 95, ""}, {38400, 95, ""}, {38450, 95, ""}, {38578, 95, ""},
    {38628, 95, ""}, {38756, 95, ""}, {38806, 95, ""},
};

TEST_F(Drawing, MorningAtTwoHundredMillilitres)
{
    DrawCustom(0);
    const auto expectedPower = Join({
        {{0, 50, ""}, {9344, 50, "2m 26sec"}},
        {{9344, 40, ""}, {13504, 40, "3m 31sec"}},
        {{13504, 30, ""}, {30208, 30, "7m 52sec"}},
        {{30208, 20, ""}, {33536, 20, "8m 44sec"}},
        HoldWave(33536, 37888, "9m 52sec"),
        {{37888, 70, ""}, {38272, 70, "9m 58sec"}},
        {{38272, 0, ""}, {38400, 0, "10m 0sec"}},
        {{38400, 100, ""}, {38450, 100, "10m 0sec"}},
        {{38450, 0, ""}, {38578, 0, "10m 2sec"}},
        {{38578, 100, ""}, {38628, 100, "10m 3sec"}},
        {{38628, 0, ""}, {38756, 0, "10m 5sec"}},
        {{38756, 100, ""}, {38806, 100, "10m 6sec"}},
    });
    EXPECT_EQ(power.points, expectedPower);
    // The hold: 22 edges, the last at 37760, 0 -> 10 at the first.
    EXPECT_EQ(HoldWave(33536, 37888, "").size(), 2u + 2 * 22);
    // Four heating segments of two points fill indices 0 to 7 and the hold starts at 8, so 9 and
    // 10 are the lower and upper end of the first edge, 192 ticks after 33536.
    EXPECT_EQ(power.points[9], (Point{33728, 0, ""}));
    EXPECT_EQ(power.points[10], (Point{33728, 10, ""}));
    EXPECT_EQ(temperature.points, MorningTemperatures);
    // Rows 3 and 4 both hold 5 because the step in row 4 adds no point and repeats the last index;
    // the same happens in row 12.
    EXPECT_EQ(grid.Column5(13), (std::vector<std::string>{"1", "2", "3", "5", "5", "6", "7", "8", "9", "10", "11",
                                                          "12", "12"}));
    EXPECT_EQ(grid.CellText(5, 13), ""); // nothing for the end step
    EXPECT_EQ(state.ChartEndTime, 38806);
    EXPECT_TRUE(state.CremaSensorActive); // 100 degrees never reached
    // Each drawing empties a series once, so points from an earlier recipe cannot remain among the
    // new ones.
    EXPECT_EQ(power.clears, 1);
    EXPECT_EQ(temperature.clears, 1);
}

TEST_F(Drawing, DefaultTraditionalChart)
{
    DrawTraditional();
    const auto expectedPower = Join({
        {{0, 100, ""}, {10368, 100, "2m 42sec"}},
        {{10368, 30, ""}, {15936, 30, "4m 9sec"}},
        HoldWave(15936, 21696, "5m 39sec"),
        {{21696, 70, ""}, {21952, 70, "5m 43sec"}},
        {{21952, 0, ""}, {22080, 0, "5m 45sec"}},
        {{22080, 100, ""}, {22149, 100, ""}, {22149, 0, ""}, {22277, 0, ""}},
        {{22277, 100, ""}, {22346, 100, ""}, {22346, 0, ""}, {22474, 0, ""}},
        {{22474, 100, ""}, {22543, 100, ""}, {22543, 0, ""}, {22671, 0, ""}},
        {{22671, 100, ""}, {22740, 100, "5m 55sec"}},
        {{22740, 0, "5m 55sec"}},
    });
    EXPECT_EQ(power.points, expectedPower);
    // 5760 ticks hold 30 intervals of 192, but the thirtieth edge would fall on the end of the
    // hold and is left out. 29 is odd, so the wave ends at 10.
    EXPECT_EQ(HoldWave(15936, 21696, "").size(), 2u + 2 * 29);
    EXPECT_EQ(HoldWave(15936, 21696, "").back().y, 10);
    const std::vector<Point> expectedTemperature = {
        {0, 22, ""},     {10368, 84, ""}, {15936, 94, ""}, {21696, 94, ""}, {21952, 95, ""}, {22080, 95, ""},
        {22149, 95, ""}, {22277, 95, ""}, {22346, 95, ""}, {22474, 95, ""}, {22543, 95, ""}, {22671, 95, ""},
        {22740, 95, ""}, {22740, 95, ""},
    };
    EXPECT_EQ(temperature.points, expectedTemperature);
    // The pulses start at 22080: four of 69 ticks with three pauses of 128 between them make 660,
    // which gives 22740.
    EXPECT_EQ(state.ChartEndTime, 22740);
}

// A count of zero draws the same as a count of one. The pause of 128 ticks runs from 21952 to
// 22080 and the pulse of 69 ticks ends at 22149.
TEST_F(Drawing, OneOrNoPulseDrawsThePauseAndOnePulse)
{
    for (int pulses : {0, 1}) {
        SetSettingsField(settings, SettingsField::PulseCount, pulses);
        DrawTraditional();
        const std::vector<Point> tail(power.points.end() - 5, power.points.end());
        EXPECT_EQ(tail, (std::vector<Point>{{21952, 0, ""}, {22080, 0, "5m 45sec"}, {22080, 100, ""},
                                            {22149, 100, "5m 46sec"}, {22149, 0, "5m 46sec"}}))
            << pulses;
        EXPECT_EQ(state.ChartEndTime, 22149);
    }
}

// The custom drawing leaves its crema flag set in the shared state. The traditional drawing has to
// work without it and put it back afterwards, or its points would depend on which chart was drawn
// first.
TEST_F(Drawing, TheTraditionalChartIgnoresTheCustomCremaFlag)
{
    // Less water heats faster, which brings the last pulse to 100 degrees, where the flag could
    // make a difference.
    state.WaterVolume = 70;
    DrawCustom(0);
    ASSERT_TRUE(state.CremaSensorActive);
    DrawTraditional();
    // The last pulse starts at 100 degrees and holds flat at 10 % (69 ticks).
    const std::vector<Point> tail(power.points.end() - 3, power.points.end());
    EXPECT_EQ(tail, (std::vector<Point>{{12239, 10, ""}, {12308, 10, "3m 12sec"}, {12308, 0, "3m 12sec"}}));
    EXPECT_EQ(state.ChartEndTime, 12308);
    // The custom drawing's flag is given back.
    EXPECT_TRUE(state.CremaSensorActive);

    // Drawn again without the custom chart before it: the same points.
    const auto first = power.points;
    state.CremaSensorActive = false;
    DrawTraditional();
    EXPECT_EQ(power.points, first);
    EXPECT_FALSE(state.CremaSensorActive);
}

TEST_F(Drawing, TheLargestSettingsDrawWithoutOverflow)
{
    // The largest 32-bit values. As a square wave, one such hold would take over 22 million edges
    // at 192 ticks each, so holds this long have to be drawn flat.
    for (auto f : {SettingsField::CookingTime, SettingsField::PulsePause, SettingsField::PulseDuration})
        SetSettingsField(settings, f, 0xFFFFFFFF);
    SetSettingsField(settings, SettingsField::PulseCount, 0xFFFF);
    DrawTraditional();
    // A flat cooking hold, then 65535 pulses (approach and flat hold) with
    // their pauses.
    EXPECT_LE(power.points.size(), 6u * 65535 + 20); // no square waves
    // A time that wrapped round would show as a step backwards.
    for (std::size_t i = 1; i < power.points.size(); ++i)
        ASSERT_LE(power.points[i - 1].x, power.points[i].x) << i;
    // The end lies near 5.6e14 ticks, far beyond 32 bits but below 2^53, so the comparison as
    // double in the next check is still exact.
    EXPECT_GT(double(state.ChartEndTime), 65535.0 * 2 * 4294967295.0);
    EXPECT_EQ(double(state.ChartEndTime), power.points.back().x);
}

// Column 5 gets the number of points so far minus one. The first two steps add none and so get -1;
// the heating step then adds the starting point and its own end, which gives 1.
TEST_F(Drawing, ARecipeThatStartsWithAParameterlessCremaStep)
{
    SetRecipeStep(recipes, 1, 0, {CodeCremaOn, 0, 3});
    SetRecipeStep(recipes, 1, 1, {CodeSignal, 2, 2});
    SetRecipeStep(recipes, 1, 2, {60, 100, 0});
    SetRecipeStep(recipes, 1, 3, {CodeEnd, 0, 0});
    DrawCustom(1);
    EXPECT_EQ(grid.Column5(3), (std::vector<std::string>{"-1", "-1", "1"}));
}

// The end time is left at the earlier recipe's value, and show all goes on using it.
TEST_F(Drawing, AnEmptyRecipeClearsAndKeepsTheEndTime)
{
    DrawCustom(0);
    SetRecipeStep(recipes, 2, 0, {CodeEnd, 0, 0});
    DrawCustom(2);
    EXPECT_TRUE(power.points.empty());
    EXPECT_TRUE(temperature.points.empty());
    EXPECT_EQ(state.ChartEndTime, 38806);
}

// With no end step to stop at, the walk finishes after 28 steps: 28 pauses of 64 ticks end at
// 1792.
TEST_F(Drawing, ARecipeWithoutEndStepIsWalkedToTheLastSlot)
{
    for (int slot = 0; slot < RecipeStepSlots; ++slot)
        SetRecipeStep(recipes, 3, slot, {CodePause, 0, 64});
    DrawCustom(3);
    EXPECT_EQ(grid.CellText(5, 27), "28");
    EXPECT_EQ(grid.CellText(5, 28), "");
    EXPECT_EQ(state.ChartEndTime, 28 * 64);
}

// Drawing does not look at the row count, so the indices are already in place when the grid gets
// its rows.
TEST_F(Drawing, ColumnFiveIsWrittenBeyondTheRowCount)
{
    grid.rowCount = 2; // the rows are rebuilt after the drawing
    DrawCustom(0);
    EXPECT_EQ(grid.CellText(5, 12), "12");
}

// The search is for the point's index plus one, and the first row that holds it wins: point 11
// looks for 12, found in row 11 as well as in row 12. Points 3 and 12 would need 4 and 13, which
// no row holds.
TEST_F(Drawing, ATemperaturePointSelectsTheStepDrawnOnwardFromIt)
{
    DrawCustom(0);
    grid.rowCount = 13;
    struct Case {
        int point;
        int row; // -1: nothing selected
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 5}, {3, -1}, {12, -1}, {11, 11}};
    for (const auto &c : cases) {
        const auto row = RowForTemperaturePoint(grid, c.point);
        EXPECT_EQ(row.value_or(-1), c.row) << "point " << c.point;
    }
}

// Point 4 looks for 5, which first appears in row 3, just past the three rows the grid has.
TEST_F(Drawing, PickingStopsAtTheRowCount)
{
    DrawCustom(0);
    grid.rowCount = 3; // row 3 holds 5 but is not a row yet
    EXPECT_FALSE(RowForTemperaturePoint(grid, 4));
    grid.rowCount = 13;
    grid.cells[{5, 0}] = "abc"; // a cell that is no integer never matches
    EXPECT_FALSE(RowForTemperaturePoint(grid, 0));
}

// With five rows visible, row 11 becomes the lowest one, so the top is 11 - 5 + 1 = 7. Row 2 lies
// above that and becomes the top itself. Row 4 is already within rows 2 to 6, so nothing scrolls.
TEST_F(Drawing, SelectingARowScrollsItIntoView)
{
    grid.rowCount = 13;
    grid.visibleRows = 5;
    SelectStepRow(grid, 11);
    EXPECT_EQ(grid.selectedRow, 11);
    EXPECT_EQ(grid.topRow, 7);
    SelectStepRow(grid, 2);
    EXPECT_EQ(grid.topRow, 2);
    SelectStepRow(grid, 4);
    EXPECT_EQ(grid.topRow, 2);
    EXPECT_EQ(grid.selectEvents, 3);
}

// Valid indices run from 0 to the count minus one, here 12. The refused rows cover a negative
// index, the first index past the end, text, a row nothing was written to and a negative row.
TEST_F(Drawing, ARowNamesAPointOnlyWhenThePointExists)
{
    DrawCustom(0);
    const int count = static_cast<int>(temperature.points.size());
    EXPECT_EQ(TemperaturePointOfRow(grid, 3, count).value_or(-99), 5);
    grid.cells[{5, 0}] = "-1";
    grid.cells[{5, 1}] = "13";
    grid.cells[{5, 2}] = "x";
    for (int row : {0, 1, 2, 20, -1})
        EXPECT_FALSE(TemperaturePointOfRow(grid, row, count)) << row;
}

// The second step starts exactly one degree below its target: the heating
// ends as soon as the target is reached, the hold follows at 95 degrees.
TEST_F(Drawing, AStepThatStartsOneDegreeBelowItsTargetReachesIt)
{
    SetRecipeStep(recipes, 1, 0, {94, 100, 0});
    SetRecipeStep(recipes, 1, 1, {95, 70, 256});
    SetRecipeStep(recipes, 1, 2, {CodeEnd, 0, 0});
    // The expected ticks depend on the water volume and the starting temperature, so a changed
    // default fails here first instead of as a puzzling difference in time.
    ASSERT_EQ(state.WaterVolume, 200);
    ASSERT_EQ(state.StartTemperature, 22);
    DrawCustom(1);
    ASSERT_FALSE(temperature.points.empty());
    EXPECT_EQ(temperature.points.back(), (Point{12288, 95, ""}));
    EXPECT_EQ(grid.Column5(2), (std::vector<std::string>{"1", "2"}));
}

} // namespace
} // namespace pultara

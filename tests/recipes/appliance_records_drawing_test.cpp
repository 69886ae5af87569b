// Drawing records that only the appliance can bring: filler bytes, every
// field at its largest, the longest pauses. Each drawing must finish with a
// bounded number of points in ascending x, while the longest recipes the
// editors make are still drawn in full.
#include "recipe_test_support.h"

#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <gtest/gtest.h>

namespace pultara {
namespace {

constexpr std::int64_t HoldTicks = MaxEditorStepDuration;
constexpr std::size_t FullHoldPoints = 2 + 2 * ((HoldTicks - 1) / HoldEdgeTicks); // 240,000
// The most power points a drawing may have: every square-wave edge allowed,
// and a few points per step besides.
constexpr std::size_t PowerPointBound(std::size_t steps) { return 2 * MaxHoldEdgesPerDrawing + 8 * steps; }

TEST(ApplianceRecords, EveryCustomRecipeDrawsABoundedAscendingChart)
{
    for (const auto &c : ApplianceBlocks())
        for (int volume : {70, 400})
            for (int start : {10, 50})
                for (int recipe = 0; recipe < CustomRecipeCount; ++recipe) {
                    SCOPED_TRACE(testing::Message() << c.name << ", " << volume << " ml, " << start
                                                    << " degrees, recipe " << recipe);
                    ChartState state;
                    state.WaterVolume = volume;
                    state.StartTemperature = start;
                    SummarySeries power, temperature;
                    FakeStepGrid grid;
                    DrawCustomRecipeChart(state, c.block, recipe, power, temperature, grid);

                    EXPECT_LE(power.count, PowerPointBound(RecipeStepSlots));
                    EXPECT_LE(temperature.count, 3u * RecipeStepSlots);
                    for (const SummarySeries *s : {&power, &temperature}) {
                        EXPECT_EQ(s->backwards, 0u);
                        EXPECT_EQ(s->notFinite, 0u);
                    }
                    if (temperature.count > 0) {
                        // The cursor ends on the last points; no tick count
                        // came near the 64-bit limit.
                        EXPECT_EQ(power.last.x, double(state.ChartEndTime));
                        EXPECT_EQ(temperature.last.x, double(state.ChartTime));
                        EXPECT_EQ(temperature.last.y, double(state.ChartTemperature));
                        EXPECT_LT(state.ChartEndTime, std::int64_t(1) << 62);
                        EXPECT_GE(state.ChartEndTime, 0);
                    }
                    // Column 5 names existing points, in order, -1 before the first.
                    std::int64_t previous = -1;
                    for (int row = 0; row < RecipeStepCount(c.block, recipe); ++row) {
                        const std::int64_t k = std::stoll(grid.CellText(StepGridPointColumn, row));
                        EXPECT_GE(k, previous);
                        EXPECT_LT(k, std::int64_t(temperature.count));
                        previous = k;
                    }
                }
}

TEST(ApplianceRecords, TheFillerBlockDrawsNothingAndKeepsTheEndTime)
{
    // Every step code of the filler is above 100 and none is a pause or the
    // end step: 28 steps that draw nothing.
    const RecipeBytes block = FillerRecipeBlock();
    ChartState state;
    {
        RecipeBytes defaults{};
        LoadDefaultCustomRecipes(defaults);
        RecordingSeries power, temperature;
        FakeStepGrid grid;
        DrawCustomRecipeChart(state, defaults, 0, power, temperature, grid); // "MORNING", ends at 38806
    }
    for (int recipe = 0; recipe < CustomRecipeCount; ++recipe) {
        RecordingSeries power, temperature;
        FakeStepGrid grid;
        DrawCustomRecipeChart(state, block, recipe, power, temperature, grid);
        EXPECT_TRUE(power.points.empty());
        EXPECT_TRUE(temperature.points.empty());
        EXPECT_EQ(grid.Column5(RecipeStepSlots), std::vector<std::string>(RecipeStepSlots, "-1"));
        EXPECT_EQ(state.ChartEndTime, 38806);
    }
}

TEST(ApplianceRecords, TheLongestRecipeTheEditorsMakeIsDrawnInFull)
{
    // 27 steps, each a 100-hour hold: 27 square waves.
    RecipeBytes block{};
    for (int slot = 0; slot < MaxEditorSteps; ++slot)
        SetRecipeStep(block, 0, slot, {94, 20, MaxEditorStepDuration});
    SetRecipeStep(block, 0, MaxEditorSteps, {CodeEnd, 0, 0});
    ChartState state;
    SummarySeries power, temperature;
    FakeStepGrid grid;
    DrawCustomRecipeChart(state, block, 0, power, temperature, grid);
    EXPECT_EQ(power.longFlatHolds, 0u);
    // The first step heats from 22 to 94 degrees first, then holds for what
    // is left of its 100 hours; the others hold for all of it.
    EXPECT_EQ(state.ChartEndTime, std::int64_t(MaxEditorSteps) * HoldTicks);
    EXPECT_GT(power.count, (MaxEditorSteps - 1) * FullHoldPoints);
}

TEST(ApplianceRecords, ATwentyEighthLongHoldIsDrawnFlat)
{
    // All 28 slots hold for 100 hours at 65535 %: only the appliance can
    // bring a 28th step, or that power.
    const RecipeBytes block =
        AlternatingRecipeBlock({100, 0xFFFF, MaxEditorStepDuration}, {100, 0xFFFF, MaxEditorStepDuration});
    ChartState state;
    RecordingSeries temperature;
    SummarySeries power;
    FakeStepGrid grid;
    DrawCustomRecipeChart(state, block, 0, power, temperature, grid);
    // The approach to 100 degrees takes no whole second at 209712 W; then 27
    // square waves and one flat hold.
    EXPECT_EQ(power.count, 2 + 27 * FullHoldPoints + 2);
    EXPECT_EQ(power.longFlatHolds, 1u);
    EXPECT_EQ(power.last, (Point{28.0 * HoldTicks, 10, ""}));
    EXPECT_EQ(temperature.points.size(), 2u + 28);
    EXPECT_EQ(state.ChartEndTime, 28 * std::int64_t(HoldTicks));

    // The allowance starts afresh with every drawing.
    DrawCustomRecipeChart(state, block, 1, power, temperature, grid);
    EXPECT_EQ(power.count, 2 + 27 * FullHoldPoints + 2);
}

TEST(ApplianceRecords, EveryTraditionalRecordDrawsABoundedAscendingChart)
{
    for (const auto &c : TraditionalCases())
        for (int volume : {70, 400}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << volume << " ml");
            ChartState state;
            state.WaterVolume = volume;
            SummarySeries power, temperature;
            DrawTraditionalChart(state, c.settings, power, temperature);
            const std::size_t steps = 8 + 2 * std::size_t(GetSettingsField(c.settings, SettingsField::PulseCount));
            EXPECT_LE(power.count, PowerPointBound(steps));
            EXPECT_LE(temperature.count, 3 * steps);
            for (const SummarySeries *s : {&power, &temperature}) {
                EXPECT_EQ(s->backwards, 0u);
                EXPECT_EQ(s->notFinite, 0u);
            }
            EXPECT_EQ(power.last.x, double(state.ChartEndTime));
            EXPECT_EQ(temperature.last.x, double(state.ChartEndTime));
            EXPECT_LT(state.ChartEndTime, std::int64_t(1) << 62);
            if (!c.applianceOnly) {
                EXPECT_EQ(power.longFlatHolds, 0u);
            }
        }
}

TEST(ApplianceRecords, ThousandsOfLongPulsesStopDrawingSquareWavesWhenTheAllowanceIsSpent)
{
    SettingsBytes settings = StartSettingsBlock();
    SetSettingsField(settings, SettingsField::CookingTime, MaxEditorStepDuration);
    SetSettingsField(settings, SettingsField::PulseDuration, MaxEditorStepDuration);
    SetSettingsField(settings, SettingsField::PulseCount, 0xFFFF);
    ChartState state;
    SummarySeries power, temperature;
    DrawTraditionalChart(state, settings, power, temperature);
    // The cooking hold and 26 pulses as square waves, the 65509 others flat.
    EXPECT_EQ(power.longFlatHolds, 65535u - 26);
    EXPECT_GT(power.count, 27 * (FullHoldPoints - 2));
}

} // namespace
} // namespace pultara

// Counting a drawing's points ahead of it (so that a chart can make room for
// them at once): the counts are those of the drawing itself, and counting
// changes neither the chart state nor the step grid.
#include "recipe_test_support.h"

#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <gtest/gtest.h>

namespace pultara {
namespace {

std::vector<ChartState> States()
{
    // At start; at the least and the most water with the crema sensor left on
    // by a custom drawing; after a long drawing (its ends left in the cursor).
    std::vector<ChartState> states(4);
    states[1].WaterVolume = 70;
    states[1].CremaSensorActive = true;
    states[2].WaterVolume = 400;
    states[2].StartTemperature = 50;
    states[2].CremaSensorActive = true;
    states[3].ChartEndTime = states[3].StepEndTime = 123456789;
    states[3].StepEndTemperature = -5000;
    states[3].HoldEdgesLeft = 0;
    states[3].FirstChartPoint = 0;
    return states;
}

TEST(ChartPointCount, TraditionalCountsAreTheDrawingsOwn)
{
    std::vector<SettingsCase> cases = TraditionalCases();
    cases.push_back({"start settings", StartSettingsBlock(), false});
    SettingsBytes longPulses = StartSettingsBlock();
    SetSettingsField(longPulses, SettingsField::PulseCount, 0xFFFF);
    SetSettingsField(longPulses, SettingsField::PulseDuration, 1000000);
    SetSettingsField(longPulses, SettingsField::PulsePause, 1000000);
    cases.push_back({"65535 pulses of 1,000,000 ticks", longPulses, true});
    for (const auto &c : cases)
        for (const ChartState &start : States()) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << start.WaterVolume << " ml");
            ChartState counted = start;
            const ChartPointCounts counts = CountTraditionalChartPoints(counted, c.settings);
            ExpectSameCursor(start, counted);
            ChartState drawn = start;
            SummarySeries power, temperature;
            DrawTraditionalChart(drawn, c.settings, power, temperature);
            EXPECT_EQ(counts.Power, std::int64_t(power.count));
            EXPECT_EQ(counts.Temperature, std::int64_t(temperature.count));
        }
}

TEST(ChartPointCount, CustomCountsAreTheDrawingsOwnAndNoCellIsWritten)
{
    std::vector<BlockCase> cases = ApplianceBlocks();
    BlockCase defaults{"default recipes", {}};
    LoadDefaultCustomRecipes(defaults.block);
    cases.push_back(defaults);
    for (const auto &c : cases)
        for (int recipe = 0; recipe < CustomRecipeCount; ++recipe)
            for (const ChartState &start : States()) {
                SCOPED_TRACE(testing::Message() << c.name << ", recipe " << recipe << ", " << start.WaterVolume
                                                << " ml");
                ChartState counted = start;
                const ChartPointCounts counts = CountCustomRecipeChartPoints(counted, c.block, recipe);
                ExpectSameCursor(start, counted);
                ChartState drawn = start;
                SummarySeries power, temperature;
                FakeStepGrid grid;
                DrawCustomRecipeChart(drawn, c.block, recipe, power, temperature, grid);
                EXPECT_EQ(counts.Power, std::int64_t(power.count));
                EXPECT_EQ(counts.Temperature, std::int64_t(temperature.count));
            }
}

} // namespace
} // namespace pultara

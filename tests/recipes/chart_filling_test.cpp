// Filling the chart series: a drawing makes room for exactly the points it
// will append and writes square waves straight into the series, and the
// charts still hold, point for point, what the plain drawing produces - for
// the start records, records that once stalled the window, the longest
// recipes, and redraws into series that hold a longer or a shorter drawing.
#include "chart_window_fixture.h"
#include "recipe_test_support.h"

#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"
#include "recipes/window/recipe_charts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pultara {
namespace {

// The points of a drawing of millions of points, kept compactly: x and y,
// and the labels apart.
class CompactRecording : public SeriesSink {
public:
    std::vector<std::pair<double, double>> points;
    std::vector<std::pair<std::size_t, std::string>> labels;
    void Clear() override
    {
        points.clear();
        labels.clear();
    }
    void AddXY(double x, double y, std::string_view label) override
    {
        if (!label.empty())
            labels.emplace_back(points.size(), std::string(label));
        points.emplace_back(x, y);
    }
};

// Whether the series holds exactly the recorded points and labels.
testing::AssertionResult HoldsExactly(const TLineSeries &series, const CompactRecording &recording)
{
    if (std::size_t(series.Count()) != recording.points.size())
        return testing::AssertionFailure() << "count " << series.Count() << ", drawn " << recording.points.size();
    std::size_t nextLabel = 0;
    for (int i = 0; i < series.Count(); ++i) {
        const auto &p = recording.points[std::size_t(i)];
        if (series.XValue(i) != p.first || series.YValue(i) != p.second)
            return testing::AssertionFailure() << "point " << i << " is (" << series.XValue(i) << ", "
                                               << series.YValue(i) << "), drawn (" << p.first << ", " << p.second
                                               << ")";
        std::string wanted;
        if (nextLabel < recording.labels.size() && recording.labels[nextLabel].first == std::size_t(i))
            wanted = recording.labels[nextLabel++].second;
        const std::string label = series.Label(i).toStdString();
        if (label != wanted)
            return testing::AssertionFailure() << "point " << i << " label '" << label << "', drawn '" << wanted
                                               << "'";
    }
    return testing::AssertionSuccess();
}

// Traditional records as the appliance sent them; the first three once
// stalled the window (the first drawing of the first, the repaints of the
// other two).
SettingsBytes Record(std::initializer_list<std::uint8_t> bytes)
{
    SettingsBytes settings{};
    std::copy(bytes.begin(), bytes.end(), settings.begin());
    return settings;
}

const SettingsBytes LongFirstDraw = Record({0x5f, 0x00, 0x28, 0x00, 0x1e, 0x00, 0xff, 0xff, 0x0a, 0x00,
                                            0x3c, 0x00, 0x00, 0x01, 0x00, 0x00, 0x40, 0x42, 0x0f, 0x00,
                                            0x40, 0x42, 0x0f, 0x00, 0x80, 0x16, 0x00, 0x00});
const SettingsBytes SwingsBelowTheChart = Record({0x5e, 0x00, 0x1e, 0x00, 0x46, 0x00, 0x7e, 0x03, 0x2d, 0x00,
                                                  0x64, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0a, 0xab, 0x05, 0x00,
                                                  0xc0, 0x42, 0x0f, 0x00, 0x80, 0x16, 0x00, 0x00});
const SettingsBytes ManySwings = Record({0x5e, 0x00, 0x1e, 0x00, 0x46, 0x00, 0x4c, 0x2b, 0x2d, 0x00,
                                         0x64, 0x00, 0x00, 0x01, 0x00, 0x00, 0x47, 0xfa, 0x07, 0x00,
                                         0x56, 0xca, 0x0e, 0x00, 0x80, 0x16, 0x00, 0x00});

// Custom recipe blocks: the default recipes, 28 slots of the longest hold at
// the largest power (no end step), 27 holds of 100 hours, an empty recipe.
RecipeBytes DefaultBlock()
{
    RecipeBytes block{};
    LoadDefaultCustomRecipes(block);
    return block;
}

RecipeBytes TwentyEightSteps()
{
    return AlternatingRecipeBlock({100, 0xFFFF, MaxEditorStepDuration}, {94, 20, MaxEditorStepDuration});
}

RecipeBytes TwentySevenHolds()
{
    RecipeBytes block = DefaultBlock();
    for (int slot = 0; slot < MaxEditorSteps; ++slot)
        SetRecipeStep(block, 0, slot, {94, 20, MaxEditorStepDuration});
    SetRecipeStep(block, 0, MaxEditorSteps, {CodeEnd, 0, 0});
    return block;
}

RecipeBytes EmptyRecipe()
{
    RecipeBytes block = DefaultBlock();
    SetRecipeStep(block, 0, 0, {CodeEnd, 0, 0});
    return block;
}

class ChartFilling : public ChartWindowTest {
protected:
    void SetUp() override
    {
        records.SettingsBlock = StartSettingsBlock();
        LoadDefaultCustomRecipes(records.RecipeBlock);
        BuildCharts();
    }

    // Draws on the chart and plainly, each from the state and grid its own
    // earlier drawings left, and compares everything a drawing leaves.
    void CompareTraditional(const SettingsBytes &settings)
    {
        records.SettingsBlock = settings;
        charts.DrawTraditionalChart();
        DrawTraditionalChart(plainState, settings, power, temperature);
        EXPECT_TRUE(HoldsExactly(*set.Tradition_Recipe_Power_Series, power));
        EXPECT_TRUE(HoldsExactly(*set.Tradition_Recipe_Temperature_Series, temperature));
        ExpectSameCursor(state, plainState);
    }

    void CompareCustom(const RecipeBytes &block, int recipe)
    {
        records.RecipeBlock = block;
        charts.DrawCustomRecipeChart(recipe);
        DrawCustomRecipeChart(plainState, block, recipe, power, temperature, plainGrid);
        EXPECT_TRUE(HoldsExactly(*set.Recipe_1_Power_Series, power));
        EXPECT_TRUE(HoldsExactly(*set.Recipe_1_Temperature_Series, temperature));
        EXPECT_EQ(grid.cells, plainGrid.cells);
        ExpectSameCursor(state, plainState);
    }

    ChartState state;
    DeviceRecords records;
    FakeStepGrid grid;
    RecipeCharts charts{set, state, records, grid};

    ChartState plainState;
    FakeStepGrid plainGrid;
    CompactRecording power, temperature;
};

TEST_F(ChartFilling, TraditionalChartHoldsEveryPointThroughLongerAndShorterRedraws)
{
    const std::vector<std::pair<const char *, SettingsBytes>> sequence = {
        {"start settings", StartSettingsBlock()},
        {"65535 pulses of 1,000,000 ticks", LongFirstDraw},
        {"start settings after it", StartSettingsBlock()},
        {"894 pulses, swings just below the chart", SwingsBelowTheChart},
        {"11084 pulses, swings", ManySwings},
        {"65535 pulses again", LongFirstDraw},
        {"appliance filler", FillerSettingsBlock()},
    };
    for (const auto &[name, settings] : sequence) {
        SCOPED_TRACE(name);
        CompareTraditional(settings);
    }
}

TEST_F(ChartFilling, CustomChartAndColumn5ThroughLongerAndShorterRedraws)
{
    struct Step {
        const char *name;
        RecipeBytes block;
        int recipe;
    };
    const std::vector<Step> sequence = {
        {"MORNING", DefaultBlock(), 0},
        {"28 long steps", TwentyEightSteps(), 0},
        {"MORNING after it", DefaultBlock(), 0},
        {"27 holds of 100 hours", TwentySevenHolds(), 0},
        {"default recipe 1", DefaultBlock(), 1},
        {"default recipe 2", DefaultBlock(), 2},
        {"default recipe 3", DefaultBlock(), 3},
        {"an empty recipe", EmptyRecipe(), 0},
        {"28 long steps again", TwentyEightSteps(), 2},
        {"appliance filler", FillerRecipeBlock(), 1},
    };
    for (const auto &step : sequence) {
        SCOPED_TRACE(step.name);
        CompareCustom(step.block, step.recipe);
    }
}

TEST_F(ChartFilling, TheTwoChartsShareTheCremaFlagAsPlainDrawingsDo)
{
    // MORNING at 70 ml leaves the crema sensor on; the traditional drawing
    // after it and the custom one after that see the same state either way.
    state.WaterVolume = plainState.WaterVolume = 70;
    CompareCustom(DefaultBlock(), 0);
    EXPECT_TRUE(state.CremaSensorActive);
    CompareTraditional(StartSettingsBlock());
    CompareTraditional(LongFirstDraw);
    CompareCustom(TwentyEightSteps(), 3);
}

} // namespace
} // namespace pultara

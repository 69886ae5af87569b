// Records that only the appliance can bring, drawn on the real charts: the
// drawing, show all, a repaint of the shown chart and a paint into an image
// finish, the charts hold what the drawing produced, and the step circle
// still finds points far outside the usual ranges.
#include "chart_window_fixture.h"
#include "recipe_test_support.h"

#include "recipes/window/recipe_charts.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace pultara {
namespace {

class ApplianceRecordsOnCharts : public ChartWindowTest {
protected:
    void SetUp() override
    {
        BuildCharts();
        ShowWindow();
    }

    // Repaints the chart on screen and paints it into an image.
    static void PaintBothWays(TChart &chart)
    {
        chart.Repaint();
        const QImage image = chart.PaintToImage();
        EXPECT_EQ(image.size(), chart.size());
        // Something was painted (the axes at least).
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = image.pixel(x, y) != image.pixel(0, 0);
        EXPECT_TRUE(painted);
    }

    ChartState state;
    DeviceRecords records;
    FakeStepGrid grid;
    RecipeCharts charts{set, state, records, grid};
};

TEST_F(ApplianceRecordsOnCharts, CustomRecipesDrawAndTheirRowsCircleTheirPoints)
{
    for (const auto &c : ApplianceBlocks()) {
        records.RecipeBlock = c.block;
        for (int volume : {70, 400}) { // the greatest and the least heat capacity
            state.WaterVolume = volume;
            for (int recipe = 0; recipe < CustomRecipeCount; ++recipe) {
                if (recipe > 0 && std::equal(&c.block[RecipeRecordOffset(recipe)],
                                             &c.block[RecipeRecordOffset(recipe)] + CustomRecipeRecordSize,
                                             &c.block[0]))
                    continue; // the same record as recipe 0
                SCOPED_TRACE(testing::Message() << c.name << ", " << volume << " ml, recipe " << recipe);
                charts.DrawCustomRecipeChart(recipe);
                grid.rowCount = RecipeStepCount(c.block, recipe);
                charts.AllScaleButtonClick(*customChart);
                PaintBothWays(*customChart);

                ChartState plainState;
                plainState.WaterVolume = volume;
                SummarySeries power, temperature;
                FakeStepGrid plainGrid;
                DrawCustomRecipeChart(plainState, c.block, recipe, power, temperature, plainGrid);
                ASSERT_EQ(std::size_t(set.Recipe_1_Power_Series->Count()), power.count);
                ASSERT_EQ(std::size_t(set.Recipe_1_Temperature_Series->Count()), temperature.count);

                // A row with a point scrolls both axes to it and circles it.
                TLineSeries &t = *set.Recipe_1_Temperature_Series;
                for (int row : {0, 1, 2, grid.rowCount - 1}) {
                    if (row < 0 || row >= grid.rowCount)
                        continue;
                    const int k = std::stoi(grid.CellText(StepGridPointColumn, row));
                    charts.CustomRecipe0GridClickCell(*customChart, row);
                    if (k < 0) {
                        EXPECT_TRUE(customChart->Canvas().Shapes().empty());
                        continue;
                    }
                    EXPECT_EQ(customChart->Canvas().Shapes().size(), 1u);
                    EXPECT_LE(customChart->LeftAxis().Minimum(), t.YValue(k));
                    EXPECT_GE(customChart->LeftAxis().Maximum(), t.YValue(k));
                }
                PaintBothWays(*customChart);
            }
        }
    }
}

TEST_F(ApplianceRecordsOnCharts, TraditionalSettingsDrawZoomAndPaint)
{
    for (const auto &c : TraditionalCases()) {
        SCOPED_TRACE(c.name);
        records.SettingsBlock = c.settings;
        charts.DrawTraditionalChart();
        charts.AllScaleButtonClick(*traditionChart);
        PaintBothWays(*traditionChart);
        for (int i = 0; i < 3; ++i)
            charts.PlusScaleButtonClick(*traditionChart);
        charts.MinusScaleButtonClick(*traditionChart);
        PaintBothWays(*traditionChart);

        ChartState plainState;
        SummarySeries power, temperature;
        DrawTraditionalChart(plainState, c.settings, power, temperature);
        EXPECT_EQ(std::size_t(set.Tradition_Recipe_Power_Series->Count()), power.count);
        EXPECT_EQ(std::size_t(set.Tradition_Recipe_Temperature_Series->Count()), temperature.count);
        EXPECT_EQ(state.ChartEndTime, plainState.ChartEndTime);
    }
}

} // namespace
} // namespace pultara

// The recipe charts on real chart widgets: drawing, show all, zoom, and the
// link between temperature points and step rows.
#include "chart_window_fixture.h"
#include "recipe_test_support.h"

#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"
#include "recipes/window/recipe_charts.h"

#include <qcustomplot.h>

#include <QTest>

#include <gtest/gtest.h>

namespace pultara {
namespace {

// Runs the charts against a real chart window while the step grid is a fake, so a test can read
// back both sides of the link. The tests edit the records after construction and expect the next
// drawing to show the edit.
class RecipeChartsTest : public ChartWindowTest {
protected:
    // The records are filled before anything is drawn from them. The click handler forwards to the
    // same method the tests also call directly, so a simulated mouse click takes the whole path
    // from pixel to selected row.
    void SetUp() override
    {
        records.SettingsBlock = StartSettingsBlock();
        LoadDefaultCustomRecipes(records.RecipeBlock);
        BuildCharts();
        customChart->OnClickSeries = [this](TChart *, TLineSeries *series, int index, Qt::MouseButton,
                                            Qt::KeyboardModifiers, int, int) {
            charts.CustomChartClickSeries(series, index);
        };
        ShowWindow();
    }

    // Looking up a row stops at the grid's row count while drawing does not, so the count is set
    // to the recipe's 13 steps here; with fewer rows a click on a later point would select
    // nothing.
    void ShowMorning()
    {
        charts.DrawCustomRecipeChart(0);
        grid.rowCount = 13;
        customChart->Repaint();
    }

    // Copies position and label, so comparing two lists also catches a label that landed on the
    // wrong point.
    static std::vector<Point> PointsOf(const TLineSeries &s)
    {
        std::vector<Point> points;
        for (int i = 0; i < s.Count(); ++i)
            points.push_back({s.XValue(i), s.YValue(i), s.Label(i).toStdString()});
        return points;
    }

    // The result holds only for the axis ranges of the moment; work it out again after any scroll
    // or zoom.
    QPoint PixelOf(TChart &chart, TLineSeries &s, int i)
    {
        return {chart.BottomAxis().CalcPosValue(s.XValue(i)), chart.LeftAxis().CalcPosValue(s.YValue(i))};
    }

    ChartState state;
    DeviceRecords records;
    FakeStepGrid grid;
    // Declared last because it is built from the three members above, which have to exist first
    // and outlive it.
    RecipeCharts charts{set, state, records, grid};
};

// The same drawing functions run twice, once into the widget's series and once into recording
// series with a fresh state, so a difference can only come from the way the widget side passes or
// stores the points.
TEST_F(RecipeChartsTest, TheChartsHoldWhatTheDrawingsProduce)
{
    charts.DrawTraditionalChart();
    ChartState fresh;
    RecordingSeries power, temperature;
    DrawTraditionalChart(fresh, records.SettingsBlock, power, temperature);
    EXPECT_EQ(PointsOf(*set.Tradition_Recipe_Power_Series), power.points);
    EXPECT_EQ(PointsOf(*set.Tradition_Recipe_Temperature_Series), temperature.points);

    ShowMorning();
    FakeStepGrid otherGrid;
    DrawCustomRecipeChart(fresh, records.RecipeBlock, 0, power, temperature, otherGrid);
    EXPECT_EQ(PointsOf(*set.Recipe_1_Power_Series), power.points);
    EXPECT_EQ(PointsOf(*set.Recipe_1_Temperature_Series), temperature.points);
    EXPECT_EQ(grid.Column5(13), otherGrid.Column5(13));
    // The traditional chart is left as it was.
    EXPECT_EQ(set.Tradition_Recipe_Power_Series->XValue(set.Tradition_Recipe_Power_Series->Count() - 1), 22740);
}

// With a wave edge every 192 ticks, as in the drawing tests, the first hold has 384000 / 192 =
// 2000 intervals and so 1999 inner edges of two points each. That alone gives about 4000 points,
// enough to show any thinning or reordering in the widget's series.
TEST_F(RecipeChartsTest, LongHoldsAreHeldPointForPointWithTheirLabels)
{
    // Square waves of thousands of unlabelled points between labelled ones.
    const std::vector<RecipeStep> steps = {
        {94, 100, 0}, {94, 20, 384000}, {CodePause, 0, 128}, {94, 20, 100000}, {CodeEnd, 0, 0}};
    for (std::size_t i = 0; i < steps.size(); ++i)
        SetRecipeStep(records.RecipeBlock, 0, int(i), steps[i]);
    charts.DrawCustomRecipeChart(0);
    ChartState fresh;
    RecordingSeries power, temperature;
    FakeStepGrid otherGrid;
    DrawCustomRecipeChart(fresh, records.RecipeBlock, 0, power, temperature, otherGrid);
    ASSERT_GT(power.points.size(), 4000u);
    EXPECT_EQ(PointsOf(*set.Recipe_1_Power_Series), power.points);
    EXPECT_EQ(PointsOf(*set.Recipe_1_Temperature_Series), temperature.points);
}

// A user's zoom has to survive a redraw; the range is moved by the buttons and row clicks instead.
TEST_F(RecipeChartsTest, ARedrawKeepsTheAxes)
{
    traditionChart->BottomAxis().SetMinMax(1000, 2000);
    charts.DrawTraditionalChart();
    EXPECT_EQ(traditionChart->BottomAxis().Minimum(), 1000);
    EXPECT_EQ(traditionChart->BottomAxis().Maximum(), 2000);
}

// The drawing ends at tick 22740 and show all leaves 640 ticks of room after it, giving 23380. The
// temperature axis goes to the fixed range 0 to 110.
TEST_F(RecipeChartsTest, ShowAllAfterTheDefaultTraditionalChart)
{
    charts.DrawTraditionalChart();
    charts.AllScaleButtonClick(*traditionChart);
    EXPECT_EQ(traditionChart->BottomAxis().Minimum(), 0);
    EXPECT_EQ(traditionChart->BottomAxis().Maximum(), 23380);
    EXPECT_EQ(traditionChart->LeftAxis().Minimum(), 0);
    EXPECT_EQ(traditionChart->LeftAxis().Maximum(), 110);
    // Only the chart handed over moves.
    EXPECT_EQ(customChart->BottomAxis().Maximum(), 25000);
}

// An axis write that would put the minimum above the maximum is the danger here, so show all has
// to choose its order of writes to suit whatever window it starts from.
TEST_F(RecipeChartsTest, ShowAllFromAnyWindowNeverHasAWriteRefused)
{
    charts.DrawTraditionalChart();
    struct Window {
        double bottomMin, bottomMax, leftMin, leftMax;
    };
    const Window windows[] = {
        {50000, 60000, 200, 300},  // scrolled far right and up
        {-9000, -8000, -50, -40},  // far left and down
        {22740, 22741, 110, 110},  // minimum exactly at the end
        {0, 100, 0, 10},
    };
    for (const auto &w : windows) {
        // The maximum is first raised to cover both the old and the new range, then the minimum is
        // set, then the final maximum. For -9000 to -8000 the maximum stays at 23380 until the
        // minimum is down at -9000, so the two never cross during the set-up itself.
        traditionChart->BottomAxis().SetMaximum(std::max(w.bottomMax, traditionChart->BottomAxis().Maximum()));
        traditionChart->BottomAxis().SetMinimum(w.bottomMin);
        traditionChart->BottomAxis().SetMaximum(w.bottomMax);
        traditionChart->LeftAxis().SetMaximum(std::max(w.leftMax, traditionChart->LeftAxis().Maximum()));
        traditionChart->LeftAxis().SetMinimum(w.leftMin);
        traditionChart->LeftAxis().SetMaximum(w.leftMax);
        EXPECT_NO_THROW(charts.AllScaleButtonClick(*traditionChart)) << w.bottomMin;
        EXPECT_EQ(traditionChart->BottomAxis().Minimum(), 0);
        EXPECT_EQ(traditionChart->BottomAxis().Maximum(), 23380);
        EXPECT_EQ(traditionChart->LeftAxis().Minimum(), 0);
        EXPECT_EQ(traditionChart->LeftAxis().Maximum(), 110);
    }
}

// An empty recipe leaves the end time alone, so the 38806 of the recipe drawn before it still sets
// the range although the series is now empty.
TEST_F(RecipeChartsTest, ShowAllAfterAnEmptyRecipeUsesTheEarlierEnd)
{
    ShowMorning();
    SetRecipeStep(records.RecipeBlock, 1, 0, {CodeEnd, 0, 0});
    charts.DrawCustomRecipeChart(1);
    EXPECT_EQ(set.Recipe_1_Power_Series->Count(), 0);
    charts.AllScaleButtonClick(*customChart);
    EXPECT_EQ(customChart->BottomAxis().Maximum(), 38806 + 640);
}

// Each press moves both ends by a tenth of the current width: 23380 / 10 = 2338, inwards for plus
// and outwards for minus.
TEST_F(RecipeChartsTest, ZoomButtons)
{
    charts.DrawTraditionalChart();
    charts.AllScaleButtonClick(*traditionChart);
    charts.PlusScaleButtonClick(*traditionChart);
    EXPECT_DOUBLE_EQ(traditionChart->BottomAxis().Minimum(), 2338);
    EXPECT_DOUBLE_EQ(traditionChart->BottomAxis().Maximum(), 21042);
    charts.AllScaleButtonClick(*traditionChart);
    charts.MinusScaleButtonClick(*traditionChart);
    EXPECT_DOUBLE_EQ(traditionChart->BottomAxis().Minimum(), -2338);
    EXPECT_DOUBLE_EQ(traditionChart->BottomAxis().Maximum(), 25718);
}

// Row 3 holds point 5 at (37888, 94), right of the 0 to 25000 window. The maximum becomes 37888 +
// 1280 = 39168 and the minimum follows at 39168 - 25000 = 14168, so the width is kept. 94 already
// lies within 0 to 110, so the other axis stays.
TEST_F(RecipeChartsTest, ARowClickScrollsToItsPointAndCirclesIt)
{
    ShowMorning();
    charts.CustomRecipe0GridClickCell(*customChart, 3);
    EXPECT_EQ(customChart->BottomAxis().Minimum(), 14168);
    EXPECT_EQ(customChart->BottomAxis().Maximum(), 39168);
    EXPECT_EQ(customChart->LeftAxis().Minimum(), 0);
    EXPECT_EQ(customChart->LeftAxis().Maximum(), 110);
    const auto &shapes = customChart->Canvas().Shapes();
    ASSERT_EQ(shapes.size(), 1u);
    // Taken after the click, because the scroll has changed which pixel the point falls on.
    const int px = customChart->BottomAxis().CalcPosValue(37888);
    const int py = customChart->LeftAxis().CalcPosValue(94);
    EXPECT_EQ(shapes[0].x1, px - 5);
    EXPECT_EQ(shapes[0].y1, py - 5);
    EXPECT_EQ(shapes[0].x2, px + 5);
    EXPECT_EQ(shapes[0].y2, py + 5);
    EXPECT_EQ(shapes[0].pen, QColor(0, 0, 255));
    EXPECT_EQ(shapes[0].width, 2);
    EXPECT_EQ(shapes[0].penStyle, TChartCanvas::PenStyle::Solid);
    EXPECT_EQ(shapes[0].brushStyle, TChartCanvas::BrushStyle::Clear);
    // The next repaint removes it.
    charts.PlusScaleButtonClick(*customChart);
    EXPECT_TRUE(customChart->Canvas().Shapes().empty());
}

// A point outside the window pulls the nearer edge to it plus a margin, 1280 ticks or 10 degrees,
// with the width unchanged. In the first case the right-hand move gives 38168 to 39168, which
// leaves 37888 off the left, so the left-hand move follows and gives 36608 to 37608.
TEST_F(RecipeChartsTest, ScrollRuleOnBothAxes)
{
    ShowMorning();
    struct Case {
        int row;
        double bottomMin, bottomMax, leftMin, leftMax;       // before
        double newBottomMin, newBottomMax, newLeftMin, newLeftMax; // after
    };
    const Case cases[] = {
        // point 5 (37888, 94): right of a window narrower than 1280 ticks: both moves.
        {3, 0, 1000, 0, 110, 36608, 37608, 0, 110},
        // point 1 (9344, 50): left of the window, 1280 to spare on the left.
        {0, 20000, 30000, 0, 110, 8064, 18064, 0, 110},
        // inside: nothing moves.
        {0, 0, 25000, 0, 110, 0, 25000, 0, 110},
        // point 5 at 94 degrees above a 0..50 window; below a 100..150 window.
        {3, 30000, 40000, 0, 50, 30000, 40000, 54, 104},
        {3, 30000, 40000, 100, 150, 30000, 40000, 84, 134},
    };
    for (const auto &c : cases) {
        // A very large maximum first lets any minimum be written without passing it, whatever the
        // previous case left behind.
        customChart->BottomAxis().SetMaximum(1e9);
        customChart->BottomAxis().SetMinimum(c.bottomMin);
        customChart->BottomAxis().SetMaximum(c.bottomMax);
        customChart->LeftAxis().SetMaximum(1e9);
        customChart->LeftAxis().SetMinimum(c.leftMin);
        customChart->LeftAxis().SetMaximum(c.leftMax);
        charts.CustomRecipe0GridClickCell(*customChart, c.row);
        EXPECT_EQ(customChart->BottomAxis().Minimum(), c.newBottomMin) << c.bottomMin;
        EXPECT_EQ(customChart->BottomAxis().Maximum(), c.newBottomMax) << c.bottomMin;
        EXPECT_EQ(customChart->LeftAxis().Minimum(), c.newLeftMin) << c.leftMin;
        EXPECT_EQ(customChart->LeftAxis().Maximum(), c.newLeftMax) << c.leftMin;
    }
}

// The recipe has 13 temperature points, so 12 is the last valid index and 13 the first that must
// be refused.
TEST_F(RecipeChartsTest, ARowThatNamesNoPointDoesNothing)
{
    ShowMorning();
    // This window lies right of every point, so accepting any cell as a point would scroll it and
    // change the minimum.
    customChart->BottomAxis().SetMinMax(50000, 60000);
    for (const char *cell : {"-1", "13", "999", "abc", ""}) {
        grid.cells[{5, 2}] = cell;
        charts.CustomRecipe0GridClickCell(*customChart, 2);
        EXPECT_EQ(customChart->BottomAxis().Minimum(), 50000) << cell;
        EXPECT_TRUE(customChart->Canvas().Shapes().empty()) << cell;
    }
    // Column 5 left from a longer recipe after a shorter one is drawn.
    SetRecipeStep(records.RecipeBlock, 3, 0, {60, 100, 0});
    SetRecipeStep(records.RecipeBlock, 3, 1, {CodeEnd, 0, 0});
    // This recipe has just the points 0 and 1, so the 9 left in row 8 is out of range now although
    // it was valid for the longer recipe.
    charts.DrawCustomRecipeChart(3);
    charts.CustomRecipe0GridClickCell(*customChart, 8); // still holds 9 from "MORNING"
    EXPECT_EQ(customChart->BottomAxis().Minimum(), 50000);
    EXPECT_TRUE(customChart->Canvas().Shapes().empty());
}

// A point selects the first row whose column 5 holds the next index, the step that leads on from
// it. Point 4 looks for 5 and finds row 3 before row 4; point 3 looks for 4, which no row holds.
TEST_F(RecipeChartsTest, ClickingATemperaturePointSelectsItsStepRow)
{
    ShowMorning();
    // The range takes in the last point at 38806, so each clicked point has a pixel inside the
    // plot.
    customChart->BottomAxis().SetMinMax(0, 40000);
    customChart->Repaint();
    TLineSeries &temperature = *set.Recipe_1_Temperature_Series;
    struct Case {
        int point;
        int row; // -1: nothing selected
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 5}, {3, -1}, {12, -1}};
    for (const auto &c : cases) {
        // Cleared before each click so that a selection left from the previous case cannot pass
        // for this one.
        grid.selectedRow = -1;
        QTest::mouseClick(customChart->Plot(), Qt::LeftButton, Qt::NoModifier, PixelOf(*customChart, temperature, c.point));
        EXPECT_EQ(grid.selectedRow, c.row) << "point " << c.point;
    }
    // A power point: (0, 50), far from the temperature line.
    grid.selectedRow = -1;
    QTest::mouseClick(customChart->Plot(), Qt::LeftButton, Qt::NoModifier,
                      PixelOf(*customChart, *set.Recipe_1_Power_Series, 0));
    EXPECT_EQ(grid.selectedRow, -1);
}

// The final temperature click shows that the handler does select when it should, so the zero count
// before it is not just a dead connection.
TEST_F(RecipeChartsTest, APowerSeriesClickIsIgnored)
{
    ShowMorning();
    charts.CustomChartClickSeries(set.Recipe_1_Power_Series, 0);
    charts.CustomChartClickSeries(nullptr, 0);
    EXPECT_EQ(grid.selectEvents, 0);
    charts.CustomChartClickSeries(set.Recipe_1_Temperature_Series, 0);
    EXPECT_EQ(grid.selectedRow, 0);
}

} // namespace
} // namespace pultara

// The recipe charts on the window: the two drawings onto TChart series, the
// zoom and show-all buttons, and the link between the custom chart and the
// step grid (point -> row, row -> point with the chart scrolled and the point
// circled). TForm1's handlers of the same names call these.
#pragma once

#include "platform/chart.h"
#include "protocol/device_records.h"
#include "recipes/recipe_drawing.h"
#include "recipes/thermal_simulation.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace pultara {

// A TLineSeries as the simulation's point sink, filled in one pass: while the
// sink lives the series asks the chart for no repaint; when it ends, the
// chart is asked once. Room is made ahead where the simulation announces
// long square waves.
class ChartSeriesSink : public SeriesSink {
public:
    explicit ChartSeriesSink(TLineSeries &series) : series_(series) { series_.BeginUpdate(); }
    ~ChartSeriesSink() override;
    ChartSeriesSink(const ChartSeriesSink &) = delete;
    ChartSeriesSink &operator=(const ChartSeriesSink &) = delete;
    void Clear() override;
    void AddXY(double x, double y, std::string_view label) override
    {
        if (label.empty() && pending_ < Batch) {
            batch_[pending_++] = {x, y};
            return;
        }
        AddSlowly(x, y, label);
    }
    void Reserve(std::int64_t points) override;
    void AddSquareWave(std::int64_t start, std::int64_t period, std::int64_t edges, std::int32_t low,
                       std::int32_t high) override;
    // The drawing will append this many points in all: Clear makes room for
    // exactly these (instead of growing step by step, copying the points
    // over and taking fresh memory at each growth).
    void ExpectPoints(std::int64_t points) { expected_ = points; }

private:
    // Unlabelled points go to the series in batches.
    static constexpr std::size_t Batch = 1024;
    void AddSlowly(double x, double y, std::string_view label);
    void Flush();

    TLineSeries &series_;
    std::array<TChartPoint, Batch> batch_;
    std::size_t pending_ = 0;
    std::int64_t expected_ = 0;
};

// The size of both recipe charts on the window.
constexpr int RecipeChartWidth = 545;
constexpr int RecipeChartHeight = 237;

// A recipe chart exactly as the main window lays it out, for both charts of
// the window and for the benchmarks (whose figures hold only for the window's
// layout): 545 x 237 pixels; the program's font (Tahoma 11 px) on the chart,
// its axis titles and tick labels; bottom axis 0..25000 labelled by the points
// (vertical), left axis 0..110 by 20; power line RGB(0, 64, 128) thin,
// temperature line olive, 3 pixels, each point showing its value; the texts of
// `language` (SetRecipeChartTexts).
void SetUpRecipeChart(TChart &chart, TLineSeries &powerSeries, TLineSeries &temperatureSeries, int language);

// The texts of a recipe chart in `language` (1 Russian, any other English):
// the left axis title and the hint.
void SetRecipeChartTexts(TChart &chart, int language);

// Show all: bottom axis 0..ChartEndTime + 640, left axis 0..110, each pair of
// writes ordered so that the axis never refuses one.
void ShowWholeRecipe(TChart &chart, std::int64_t chartEndTime);

// Brings x (and y) into the axes' windows with 1280 ticks (10 degrees) to
// spare, keeping each window's width; ordered writes.
void ScrollChartToPoint(TChart &chart, double x, double y);

// The two charts and their series, as laid out on the main window.
struct RecipeChartSet {
    TChart *TraditionChart = nullptr;
    TLineSeries *Tradition_Recipe_Power_Series = nullptr;
    TLineSeries *Tradition_Recipe_Temperature_Series = nullptr;
    TChart *CustomChart = nullptr;
    TLineSeries *Recipe_1_Power_Series = nullptr;
    TLineSeries *Recipe_1_Temperature_Series = nullptr;
};

// The recipe chart behaviour of the main window. Holds references only: the
// chart set is read at each call, so it may be filled in after construction.
class RecipeCharts {
public:
    RecipeCharts(const RecipeChartSet &charts, ChartState &state, DeviceRecords &records, StepGridView &grid)
        : charts_(charts), state_(state), records_(records), grid_(grid)
    {
    }

    // Redraws TraditionChart from SettingsBlock.
    void DrawTraditionalChart();
    // Redraws CustomChart from recipe `currentCustomRecipe` (0..3) of
    // RecipeBlock and writes column 5 of the step grid.
    void DrawCustomRecipeChart(int currentCustomRecipe);

    // Each acts on `currentChart` (the window's CurrentChart).
    void PlusScaleButtonClick(TChart &currentChart);  // ZoomPercent(110)
    void MinusScaleButtonClick(TChart &currentChart); // ZoomPercent(90)
    void AllScaleButtonClick(TChart &currentChart);   // show the whole recipe

    // OnClickSeries of CustomChart: a temperature point selects its step row.
    void CustomChartClickSeries(TLineSeries *series, int valueIndex);
    // OnClickCell of the step grid: scrolls `currentChart` to the row's last
    // temperature point and circles it; nothing when the row names no point.
    void CustomRecipe0GridClickCell(TChart &currentChart, int row);

private:
    static TLineSeries &Need(TLineSeries *series);
    const RecipeChartSet &charts_;
    ChartState &state_;
    DeviceRecords &records_;
    StepGridView &grid_;
};

} // namespace pultara

// The two recipe drawings (traditional settings, one custom recipe) and the
// link between the custom chart's temperature points and the step grid.
// Plain C++: the series are SeriesSinks, the step grid a StepGridView.
#pragma once

#include "protocol/device_records.h"
#include "recipes/thermal_simulation.h"

#include <optional>
#include <string>

namespace pultara {

// Column of the step grid that holds, for each step row, the index of the
// step's last point in the custom chart's temperature series.
constexpr int StepGridPointColumn = 5;

// What the recipe drawing and the picking need of the step grid
// `CustomRecipe0Grid`. Implemented by the main window's grid.
class StepGridView {
public:
    virtual ~StepGridView() = default;
    virtual int RowCount() const = 0;
    // Text of a cell; "" for a cell never written. Must work for rows at or
    // beyond RowCount too.
    virtual std::string CellText(int column, int row) const = 0;
    // Writes a cell. A cell in a row at or beyond RowCount must keep its text
    // and show it once the row count includes that row.
    virtual void SetCellText(int column, int row, const std::string &text) = 0;
    // First row shown, and how many rows fit.
    virtual int TopRow() const = 0;
    virtual int VisibleRowCount() const = 0;
    virtual void SetTopRow(int row) = 0;
    // Makes `row` the current row through the grid's own row move: raises the
    // grid's select-cell event (the step editor follows), never a cell click.
    virtual void SelectRow(int row) = 0;
};

// A step grid that keeps nothing, for drawings whose grid column is not used.
class NullStepGrid : public StepGridView {
public:
    int RowCount() const override { return 0; }
    std::string CellText(int, int) const override { return {}; }
    void SetCellText(int, int, const std::string &) override {}
    int TopRow() const override { return 0; }
    int VisibleRowCount() const override { return 1; }
    void SetTopRow(int) override {}
    void SelectRow(int) override {}
};

// Redraws the traditional recipe from `settings` (DrawTraditionalChart): clears
// both series, resets the cursor, adds the fixed stage sequence. Draws with the
// crema sensor off and leaves state.CremaSensorActive as it found it.
void DrawTraditionalChart(ChartState &state, const SettingsBytes &settings, SeriesSink &powerSeries,
                          SeriesSink &temperatureSeries);

// Redraws custom recipe `recipe` (0..3) of `block` (DrawCustomRecipeChart) and
// writes column 5 of the step grid for each step walked.
void DrawCustomRecipeChart(ChartState &state, const RecipeBytes &block, int recipe, SeriesSink &powerSeries,
                           SeriesSink &temperatureSeries, StepGridView &grid);

// The points each of the two drawings above would append to its power and
// temperature series, found by drawing on a copy of `state` into counters:
// nothing is drawn, no grid cell written, `state` is left as it is. A chart
// makes room for a drawing once with these.
struct ChartPointCounts {
    std::int64_t Power = 0;
    std::int64_t Temperature = 0;
};
ChartPointCounts CountTraditionalChartPoints(const ChartState &state, const SettingsBytes &settings);
ChartPointCounts CountCustomRecipeChartPoints(const ChartState &state, const RecipeBytes &block, int recipe);

// The row to select for a click on temperature point `valueIndex`: the first
// row r (r < RowCount, r <= 27) whose column 5 reads valueIndex + 1; none when
// no row does (cells that are no integer never match).
std::optional<int> RowForTemperaturePoint(const StepGridView &grid, int valueIndex);

// Selects `row` and scrolls the grid so that the row is shown.
void SelectStepRow(StepGridView &grid, int row);

// The temperature point named by column 5 of `row`: none when the cell is
// empty, is no integer or names no existing point (0 <= k < pointCount).
std::optional<int> TemperaturePointOfRow(const StepGridView &grid, int row, int pointCount);

} // namespace pultara

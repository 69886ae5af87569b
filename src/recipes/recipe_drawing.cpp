/*
 * Turns recipes into chart points by passing their steps in order to AddStepToChart, which works
 * on the shared ChartState. Both drawings therefore empty the series and reset the cursor before
 * the first step. The custom drawing also writes a running point index into the step grid, and the
 * lookups between rows and points read that cell text back, so they depend on an earlier drawing
 * into the same grid.
 */
#include "recipes/recipe_drawing.h"

#include "recipes/grid_text.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

namespace pultara {

void DrawTraditionalChart(ChartState &state, const SettingsBytes &settings, SeriesSink &power,
                          SeriesSink &temperature)
{
    power.Clear();
    temperature.Clear();
    state.ResetCursor();

    // The traditional recipe has no crema sensor step: draw it with the sensor
    // off, whatever the last custom drawing left, and give the flag back.
    const bool customCremaFlag = state.CremaSensorActive;
    state.CremaSensorActive = false;

    // Widened to signed 64 bits, so a cooking temperature of 5 less 10 gives -5 and cannot wrap.
    const auto field = [&](SettingsField f) { return std::int64_t(GetSettingsField(settings, f)); };
    const std::int64_t cookingTemperature = field(SettingsField::CookingTemperature);
    const std::int64_t pulsePause = field(SettingsField::PulsePause);
    const std::int64_t pulseDuration = field(SettingsField::PulseDuration);
    const std::int64_t pulseCount = field(SettingsField::PulseCount);

    AddStepToChart(state, power, temperature, cookingTemperature - 10, field(SettingsField::Stage1Power), 0, true);
    AddStepToChart(state, power, temperature, cookingTemperature, field(SettingsField::Stage2Power), 0, true);
    AddStepToChart(state, power, temperature, cookingTemperature, 10, field(SettingsField::CookingTime), true);
    AddStepToChart(state, power, temperature, 0, field(SettingsField::CremaRisePower), 256, true);
    AddStepToChart(state, power, temperature, CodePause, 0, pulsePause, true);
    // Each pass adds a pulse and its pause; the last pulse follows the loop. A count of 3 gives
    // two pairs and that pulse, while 0 and 1 both give a single pulse.
    if (pulseCount >= 2) {
        for (std::int64_t i = 0; i < pulseCount - 1; ++i) {
            AddStepToChart(state, power, temperature, 0, 100, pulseDuration, false);
            AddStepToChart(state, power, temperature, CodePause, 0, pulsePause, false);
        }
    }
    AddStepToChart(state, power, temperature, 0, 100, pulseDuration, true);
    AddStepToChart(state, power, temperature, CodeEnd, 0, 0, true);

    state.CremaSensorActive = customCremaFlag;
}

void DrawCustomRecipeChart(ChartState &state, const RecipeBytes &block, int recipe, SeriesSink &power,
                           SeriesSink &temperature, StepGridView &grid)
{
    power.Clear();
    temperature.Clear();
    state.ResetCursor();
    state.CremaSensorActive = false;
    // Starts at -1 because point counts are added to it to get a last index: a first step of 5
    // points gives 4, a next one of 3 gives 7.
    std::int64_t total = -1;
    for (int i = 0; i < RecipeStepSlots; ++i) {
        const RecipeStep step = GetRecipeStep(block, recipe, i);
        if (step.StepCode == CodeCremaOn)
            state.CremaSensorActive = true;
        else if (step.StepCode == CodeCremaOff)
            state.CremaSensorActive = false;
        else if (step.StepCode == CodeEnd)
            break;
        // With a zero param only a pause is drawn. An undrawn step still gets a cell, repeating
        // the total before it, or -1 at the start.
        const bool drawn = (step.StepParam == 0 && step.StepCode == CodePause) ||
                           (step.StepParam != 0 && step.StepCode != CodeSignal);
        if (drawn)
            total += AddStepToChart(state, power, temperature, step.StepCode, step.StepParam, step.StepValue, true);
        grid.SetCellText(StepGridPointColumn, i, std::to_string(total));
    }
}

ChartPointCounts CountTraditionalChartPoints(const ChartState &state, const SettingsBytes &settings)
{
    ChartState copy = state;
    PointCounter power, temperature;
    DrawTraditionalChart(copy, settings, power, temperature);
    return {power.Points, temperature.Points};
}

ChartPointCounts CountCustomRecipeChartPoints(const ChartState &state, const RecipeBytes &block, int recipe)
{
    ChartState copy = state;
    PointCounter power, temperature;
    NullStepGrid grid;
    DrawCustomRecipeChart(copy, block, recipe, power, temperature, grid);
    return {power.Points, temperature.Points};
}

std::optional<int> RowForTemperaturePoint(const StepGridView &grid, int valueIndex)
{
    // Widened before the addition, which would overflow for the largest int.
    const std::int64_t wanted = std::int64_t(valueIndex) + 1;
    for (int r = 0; r < grid.RowCount() && r <= RecipeStepSlots - 1; ++r) {
        const auto value = TryReadGridInteger(grid.CellText(StepGridPointColumn, r));
        if (value && *value == wanted)
            return r;
    }
    return std::nullopt;
}

void SelectStepRow(StepGridView &grid, int row)
{
    grid.SelectRow(row);
    const int top = grid.TopRow();
    // At least 1, or a row equal to the top row would count as below the view. With top 3 and 10
    // visible, row 15 moves the top to 6.
    const int visible = grid.VisibleRowCount() > 0 ? grid.VisibleRowCount() : 1;
    if (row < top)
        grid.SetTopRow(row);
    else if (row >= top + visible)
        grid.SetTopRow(row - visible + 1);
}

std::optional<int> TemperaturePointOfRow(const StepGridView &grid, int row, int pointCount)
{
    if (row < 0)
        return std::nullopt;
    const std::string text = grid.CellText(StepGridPointColumn, row);
    if (text.find_first_not_of(" \t") == std::string::npos)
        return std::nullopt; // never written by a drawing
    const auto value = TryReadGridInteger(text);
    // Also turns away the -1 of rows before the first drawn step; a value below pointCount fits
    // the int returned.
    if (!value || *value < 0 || *value >= pointCount)
        return std::nullopt;
    return *value;
}

} // namespace pultara

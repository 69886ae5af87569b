/*
 * Turns recipe steps into grid rows and grid rows back into recipe steps. ShowStepRows walks the
 * record to its end step and has RenderStepRow write the description and the three raw fields of
 * each row. StoreGridToRecipe goes the other way and uses only the raw field columns, so the
 * descriptions never affect what is stored.
 */
#include "recipes/step_grid.h"

#include "recipes/grid_text.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace pultara {

namespace {

// The pieces of the step texts, Russian and English. The letter after
// "град " and "deg " is the Cyrillic capital Es (U+0421) in both languages.
struct StepTexts {
    const char *heating;
    const char *target;
    const char *targetUnit;
    const char *duration;
    const char *durationUnit;
    const char *cremaOn;
    const char *sensitivity;
    const char *cremaOff;
    const char *signal;
    const char *signalTimes;
    const char *pause;
    const char *pauseUnit;
};

constexpr StepTexts Russian{
    "Нагрев, мощность ",
    ", до температуры ",
    " град \u0421 ",
    ", продолжительность ",
    " сек",
    "Датчик пенки включить, после срабатывания перейти на шаг ",
    ", чувствительность ",
    "Датчик пенки выключить",
    "Включить сигнал - ",
    " раз по ",
    "Пауза ",
    " сек.",
};

constexpr StepTexts English{
    "Heating, power ",
    ", to temperature ",
    " deg \u0421 ",
    ", duration ",
    " sec",
    "Switch on the crema sensor, after triggering go to step ",
    ", sensitivity ",
    "Switch off the crema sensor",
    "Enable signal - ",
    " times in ",
    "Pause ",
    " sec.",
};

// Shows the 32 bits as a signed number, so 0xFFFFFFFF appears as "-1". StoreGridToRecipe casts the
// number back to unsigned, which restores the same bits.
std::string Signed(std::uint32_t value) { return std::to_string(static_cast<std::int32_t>(value)); }

} // namespace

std::string FormatStepDuration(std::uint32_t ticks, std::string_view decimalSeparator)
{
    // Zero needs its own path: its single digit would make `kept` negative below and index outside
    // the string.
    if (ticks == 0)
        return FormatHundredths(0, decimalSeparator);
    // ticks / 64 s is exactly ticks x 15625 millionths of a second.
    const std::string digits = std::to_string(std::uint64_t(ticks) * 15625);
    const int length = int(digits.size());
    int exponent = length - 6; // x = 0.d1d2d3... x 10^exponent; at least -1
    // Limits the digits to two decimals for small values. One tick is 15625 millionths: exponent
    // -1, one digit kept, and the 5 after it rounds 0.01 up to 0.02.
    const int kept = std::min(3, exponent + 2);

    std::uint64_t value = 0;
    for (int i = 0; i < kept; ++i)
        value = value * 10 + unsigned(digits[std::size_t(i)] - '0');
    if (kept < length && digits[std::size_t(kept)] >= '5')
        ++value;
    int scale = exponent - kept; // x rounded = value x 10^scale
    std::string keptDigits = std::to_string(value);
    // 63968 ticks are 999.5 s: 999 rounds up to 1000, and the raised exponent selects the E form,
    // "1E03". Without it the result would be written as 1000.00.
    if (int(keptDigits.size()) > kept)
        ++exponent; // the carry gave one more digit (99.98 -> 100)

    if (exponent <= 3) {
        // Scales the rounded digits to hundredths: 96 ticks give 150 with scale -2, which is
        // already 1.50 s; 6399 ticks give 1000 with scale -1, so 10000 hundredths, or 100.00 s.
        std::uint64_t hundredths = value;
        for (int i = scale + 2; i > 0; --i)
            hundredths *= 10;
        for (int i = scale + 2; i < 0; ++i)
            hundredths /= 10;
        return FormatHundredths(hundredths, decimalSeparator);
    }
    std::string text(1, keptDigits.front());
    std::string rest = keptDigits.substr(1);
    while (!rest.empty() && rest.back() == '0')
        rest.pop_back();
    if (!rest.empty()) {
        text += decimalSeparator;
        text += rest;
    }
    // The exponent counts from 0.d1d2d3, while the text has one digit before the separator, hence
    // one less. 76800 ticks are 1200 s: exponent 4, digits 120, text "1.2E03".
    std::string power = std::to_string(exponent - 1);
    if (power.size() < 2)
        power.insert(0, "0");
    return text + "E" + power;
}

std::optional<std::string> StepText(const RecipeStep &step, int uiLanguage, std::string_view decimalSeparator)
{
    const StepTexts &t = uiLanguage == 1 ? Russian : English;
    const unsigned code = step.StepCode;
    const unsigned param = step.StepParam;
    const std::uint32_t value = step.StepValue;

    // A later kind replaces an earlier one: the four codes decide whatever
    // the parameter holds.
    std::optional<std::string> text;
    // A zero code or value leaves out its part of the sentence. The step 80, 50, 640 gives power
    // 50%, temperature 80 and duration 10.00.
    if (param != 0) {
        std::string s = t.heating + std::to_string(param) + "%";
        if (code != 0)
            s += t.target + std::to_string(code) + t.targetUnit;
        if (value != 0)
            s += t.duration + FormatStepDuration(value, decimalSeparator) + t.durationUnit;
        s += ".";
        text = std::move(s);
    }
    if (code == CodeCremaOn) {
        std::string s = t.cremaOn + Signed(value);
        if (param != 0)
            s += t.sensitivity + std::to_string(param);
        text = std::move(s);
    }
    if (code == CodeCremaOff)
        text = t.cremaOff;
    if (code == CodeSignal)
        text = t.signal + std::to_string(param) + t.signalTimes + Signed(value);
    // Whole seconds only, so 127 ticks show as 1.
    if (code == CodePause)
        text = t.pause + std::to_string(value >> 6) + t.pauseUnit;
    return text;
}

void RenderStepRow(StepRowsView &grid, const RecipeBytes &block, int recipe, int row, const StepTextFormat &format)
{
    if (row < 0 || row >= RecipeStepSlots)
        return;
    const RecipeStep step = GetRecipeStep(block, recipe, row);
    if (const auto text = StepText(step, format.uiLanguage, format.decimalSeparator))
        grid.SetCellText(StepGridTextColumn, row, *text);
    // The raw fields are written even when the step has no text, so a later StoreGridToRecipe
    // reads this step's values and not those of the row's previous step.
    grid.SetCellText(StepGridCodeColumn, row, std::to_string(step.StepCode));
    grid.SetCellText(StepGridParamColumn, row, std::to_string(step.StepParam));
    grid.SetCellText(StepGridValueColumn, row, Signed(step.StepValue));
}

int ShowStepRows(StepRowsView &grid, const RecipeBytes &block, int recipe, const StepTextFormat &format)
{
    int rows = 0;
    // The slot limit is tested first; a record without an end step would otherwise ask
    // GetRecipeStep for slot 28, which throws.
    while (rows < RecipeStepSlots && GetRecipeStep(block, recipe, rows).StepCode != CodeEnd) {
        grid.SetCellText(StepGridNumberColumn, rows, std::to_string(rows + 1));
        grid.SetCellReadOnly(StepGridTextColumn, rows, true);
        RenderStepRow(grid, block, recipe, rows, format);
        ++rows;
    }
    // Set after the loop, when the number of steps is known; this also drops rows left over from a
    // longer recipe.
    grid.SetRowCount(rows);
    return rows;
}

void NumberStepRows(StepRowsView &grid)
{
    for (int row = 0; row < grid.RowCount(); ++row)
        grid.SetCellText(StepGridNumberColumn, row, std::to_string(row + 1));
}

void StoreGridToRecipe(const StepGridView &grid, RecipeBytes &block, int recipe)
{
    // Checked before any cell is read. With a valid recipe and at most 27 rows, the slot indexes
    // written below are all in range, so the writes cannot stop halfway on a bad index.
    if (recipe < 0 || recipe >= CustomRecipeCount)
        throw std::out_of_range("custom recipe");
    // Keeps the last of the 28 slots free for the end step, so a grid of 28 rows stores its first
    // 27. A negative count is taken as 0.
    const int rows = std::min(std::max(grid.RowCount(), 0), MaxEditorSteps);
    std::vector<RecipeStep> steps;
    steps.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        RecipeStep step;
        // The casts keep the low bits: 65537 becomes 1 in the code or parameter.
        step.StepCode = static_cast<std::uint16_t>(ReadGridInteger(grid.CellText(StepGridCodeColumn, row)));
        step.StepParam = static_cast<std::uint16_t>(ReadGridInteger(grid.CellText(StepGridParamColumn, row)));
        step.StepValue = static_cast<std::uint32_t>(ReadGridInteger(grid.CellText(StepGridValueColumn, row)));
        steps.push_back(step);
    }
    for (int row = 0; row < rows; ++row)
        SetRecipeStep(block, recipe, row, steps[std::size_t(row)]);
    // Ends the recipe right after its last row, so older steps in later slots are no longer shown.
    // With no rows it goes into slot 0 and the recipe is empty.
    SetRecipeStep(block, recipe, rows, RecipeStep{CodeEnd, 0, 0});
}

} // namespace pultara

// The notification intake, and the drawing of what it took in: commands are
// queued and the engine stepped while notifications arrive, cut anyhow and
// holding anything - stray fragments as well as answers with a correct CRC
// around arbitrary records. Every answer the engine takes is shown and drawn
// as the window does it: the settings in their grid texts and the traditional
// chart, the recipe names, steps and a custom chart with its step grid.
#include "fuzz_host.h"

#include "protocol/crc16.h"
#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace pultara;
using namespace pultara::fuzz;

namespace {

constexpr std::uint8_t Commands[] = {
    CmdReadCustomRecipes, CmdReadTraditionalRecipe, CmdReadStatus,       CmdSaveCustomRecipes,
    CmdSaveTraditionalRecipe, CmdResetTraditionalRecipe, CmdResetCustomRecipes, CmdStart,
    CmdPlus,              CmdResetController,       CmdRunRecipe,        CmdStopRecipe,
};

class CountingSeries : public SeriesSink {
public:
    void Clear() override { points = 0; }
    void AddXY(double x, double y, std::string_view) override
    {
        Require(!std::isnan(x) && !std::isnan(y));
        ++points;
    }
    std::size_t points = 0;
};

// The step grid: cells kept by column and row, 28 rows shown.
class StepGrid : public StepGridView {
public:
    int rows = 0;
    int top = 0;
    std::map<std::pair<int, int>, std::string> cells;

    int RowCount() const override { return rows; }
    std::string CellText(int column, int row) const override
    {
        auto it = cells.find({column, row});
        return it == cells.end() ? std::string() : it->second;
    }
    void SetCellText(int column, int row, const std::string &text) override { cells[{column, row}] = text; }
    int TopRow() const override { return top; }
    int VisibleRowCount() const override { return 28; }
    void SetTopRow(int row) override { top = row; }
    void SelectRow(int) override {}
};

std::uint8_t Command(FuzzedDataProvider &in)
{
    return Commands[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Commands) - 1)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    FuzzEngine f;
    ChartState chart;
    chart.WaterVolume = in.ConsumeIntegralInRange(70, 400);
    chart.StartTemperature = in.ConsumeIntegralInRange(10, 50);
    const int recipe = in.ConsumeIntegralInRange(0, 3);
    f.host.pageIndex = in.ConsumeIntegralInRange(0, 5);
    f.host.language = in.ConsumeIntegralInRange(0, 1);

    CountingSeries power, temperature;
    StepGrid grid;
    f.host.onCustomRecipes = [&] {
        for (int r = 0; r < CustomRecipeCount; ++r) {
            (void)RecipeNameText(f.records.RecipeBlock, r);
            const int steps = RecipeStepCount(f.records.RecipeBlock, r);
            Require(steps >= 0 && steps <= RecipeStepSlots);
            for (int s = 0; s < steps; ++s)
                (void)GetRecipeStep(f.records.RecipeBlock, r, s);
        }
        grid.rows = RecipeStepCount(f.records.RecipeBlock, recipe);
    };
    f.host.onCustomChart = [&] {
        DrawCustomRecipeChart(chart, f.records.RecipeBlock, recipe, power, temperature, grid);
        for (int row = 0; row < grid.rows; ++row)
            (void)TemperaturePointOfRow(grid, row, static_cast<int>(temperature.points));
        if (temperature.points > 0)
            (void)RowForTemperaturePoint(grid, static_cast<int>(temperature.points) - 1);
    };
    f.host.onSettings = [&] { (void)SettingsToGridTexts(f.records.SettingsBlock, ","); };
    f.host.onTraditionalChart = [&] {
        DrawTraditionalChart(chart, f.records.SettingsBlock, power, temperature);
    };

    f.engine.EnqueueCommand(Command(in), DefaultAttempts);
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: { // time passes
            const int steps = in.ConsumeIntegralInRange(1, 40);
            for (int i = 0; i < steps; ++i)
                f.engine.ExchangeStep();
            break;
        }
        case 1: { // a stray fragment
            const auto bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 40));
            f.engine.ReceiveNotification(bytes.data(), bytes.size());
            break;
        }
        case 2: { // an answer to the command in progress, its CRC correct
            const std::size_t length = AnswerLength(f.state.HeadCommand());
            if (length < 2)
                break;
            std::vector<std::uint8_t> answer = in.ConsumeBytes<std::uint8_t>(length - 2);
            answer.resize(length - 2, 0);
            const std::uint16_t crc = Crc16(answer.data(), answer.size());
            answer.push_back(static_cast<std::uint8_t>(crc >> 8));
            answer.push_back(static_cast<std::uint8_t>(crc & 0xFF));
            const std::size_t cut = in.ConsumeIntegralInRange<std::size_t>(1, 20);
            for (std::size_t at = 0; at < answer.size(); at += cut)
                f.engine.ReceiveNotification(answer.data() + at, std::min(cut, answer.size() - at));
            break;
        }
        default: // another command
            f.engine.EnqueueCommand(Command(in), DefaultAttempts);
            break;
        }
    }
    // The engine runs on until every exchange has ended.
    for (int i = 0; i < 1500 && !(f.state.ExchangeState == EngineState::Idle && f.state.QueueEmpty()); ++i)
        f.engine.ExchangeStep();
    Require(f.state.UnreadCount() >= 0 && f.state.UnreadCount() <= static_cast<std::int32_t>(RxBufferSize));
    return 0;
}

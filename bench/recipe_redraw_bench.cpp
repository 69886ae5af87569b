// Redrawing a custom recipe end to end (simulation, chart series, one paint
// into an image of the chart's size) on the chart control, next to a
// hand-written decimating painter fed by the same simulation in the same run.
//
// Recipes: "MORNING", one 100-hour hold (240,000 power points) and 27 of them
// (6.5 million points), then records that only the appliance can bring: the
// simulated appliance's filler bytes, 28 heating steps at the largest values,
// the longest pauses (water at minus millions of degrees), and traditional
// settings with filler bytes, all bytes 0xFF or 65535 pulses of 100 hours.
// Each must redraw within the bounds of the longest recipe the editors make.
// Each benchmark reports its time per redraw, the share spent filling and
// painting, the points drawn (both series) and the process's peak resident
// memory while it ran (VmHWM, reset before each benchmark). The redraw
// benchmarks measure the steady state (the series keep their storage from one
// drawing to the next); BM_FirstRedraw_Chart measures a drawing into a fresh
// chart.
#include "platform/chart.h"
#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"
#include "recipes/window/recipe_charts.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace pultara;
using Clock = std::chrono::steady_clock;

constexpr int ChartWidth = 545;
constexpr int ChartHeight = 237;

// ---------------------------------------------------------------------------
// Peak memory of the process.

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double StatusMegabytes(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0;
}

// ---------------------------------------------------------------------------
// Recipes: the program's own ("MORNING", the longest holds the editors make)
// and records that only the appliance can bring.

struct Case {
    const char *name;
    bool traditional = false; // draws SettingsBlock on the traditional chart
    int waterVolume = 200;
    RecipeBytes recipes{};
    SettingsBytes settings{};
};

enum CaseIndex {
    Morning,
    OneHold,
    ManyHolds,
    ApplianceFiller,
    MaxHeatingHolds,
    MaxHeatingLongest,
    TemperatureSwings,
    TraditionalDefault,
    TraditionalFiller,
    TraditionalAllOnes,
    TraditionalManyPulses,
    TraditionalShortPulses,
    StallPulseCount,
    StallPulsePause,
    StallPulseDuration,
    StallLargePulses,
    CaseCount
};

Case MakeCase(int index)
{
    Case c;
    LoadDefaultCustomRecipes(c.recipes);
    c.settings = StartSettingsBlock();
    const auto fillSlots = [&](const RecipeStep &a, const RecipeStep &b) {
        for (int recipe = 0; recipe < CustomRecipeCount; ++recipe)
            for (int slot = 0; slot < RecipeStepSlots; ++slot)
                SetRecipeStep(c.recipes, recipe, slot, slot % 2 == 0 ? a : b);
    };
    switch (index) {
    case Morning:
        c.name = "MORNING";
        break;
    case OneHold:
        c.name = "one 100 h hold";
        SetRecipeStep(c.recipes, 0, 0, {94, 100, 0});
        SetRecipeStep(c.recipes, 0, 1, {94, 20, MaxEditorStepDuration});
        SetRecipeStep(c.recipes, 0, 2, {CodeEnd, 0, 0});
        break;
    case ManyHolds:
        c.name = "27 holds of 100 h";
        for (int slot = 0; slot < MaxEditorSteps; ++slot)
            SetRecipeStep(c.recipes, 0, slot, {94, 20, MaxEditorStepDuration});
        SetRecipeStep(c.recipes, 0, MaxEditorSteps, {CodeEnd, 0, 0});
        break;
    case ApplianceFiller:
        // The simulated appliance's block: byte i = (7 i + 5) mod 256.
        c.name = "appliance filler block";
        for (std::size_t i = 0; i < c.recipes.size(); ++i)
            c.recipes[i] = static_cast<std::uint8_t>((7 * i + 5) & 0xFF);
        break;
    case MaxHeatingHolds:
        c.name = "28 steps (100, 65535, 100 h)";
        fillSlots({100, 0xFFFF, MaxEditorStepDuration}, {100, 0xFFFF, MaxEditorStepDuration});
        break;
    case MaxHeatingLongest:
        c.name = "28 steps (100, 65535, 2^32-1)";
        fillSlots({100, 0xFFFF, 0xFFFFFFFF}, {100, 0xFFFF, 0xFFFFFFFF});
        break;
    case TemperatureSwings:
        c.name = "longest pauses and 1 % heating, 70 ml";
        c.waterVolume = 70;
        fillSlots({CodePause, 0, 0xFFFFFFFF}, {100, 1, 0xFFFFFFFF});
        break;
    case TraditionalDefault:
        c.name = "traditional, start settings";
        c.traditional = true;
        break;
    case TraditionalFiller:
        // The simulated appliance's settings: byte i = 3 i + 1.
        c.name = "traditional, appliance filler";
        c.traditional = true;
        for (std::size_t i = 0; i < c.settings.size(); ++i)
            c.settings[i] = static_cast<std::uint8_t>(3 * i + 1);
        break;
    case TraditionalAllOnes:
        c.name = "traditional, all bytes 0xFF";
        c.traditional = true;
        c.settings.fill(0xFF);
        break;
    case TraditionalManyPulses:
        c.name = "traditional, 65535 pulses of 100 h";
        c.traditional = true;
        SetSettingsField(c.settings, SettingsField::CookingTime, MaxEditorStepDuration);
        SetSettingsField(c.settings, SettingsField::PulseDuration, MaxEditorStepDuration);
        SetSettingsField(c.settings, SettingsField::PulsePause, 64);
        SetSettingsField(c.settings, SettingsField::PulseCount, 0xFFFF);
        break;
    case TraditionalShortPulses:
        // The water cools to 71 degrees in each pause and heats back to 100:
        // a temperature mark at two heights for every pulse.
        c.name = "traditional, 65535 short pulses, long pauses";
        c.traditional = true;
        SetSettingsField(c.settings, SettingsField::PulseDuration, 1000);
        SetSettingsField(c.settings, SettingsField::PulsePause, 100000);
        SetSettingsField(c.settings, SettingsField::PulseCount, 0xFFFF);
        break;
    case StallPulseCount:
        c.name = "stall: PulseCount 24464";
        c.traditional = true;
        SetSettingsField(c.settings, SettingsField::PulseCount, 24464);
        SetSettingsField(c.settings, SettingsField::PulsePause, 4521984);
        SetSettingsField(c.settings, SettingsField::PulseDuration, 377487360);
        break;
    case StallPulsePause:
        c.name = "stall: PulsePause 4521984";
        c.traditional = true;
        SetSettingsField(c.settings, SettingsField::PulsePause, 4521984);
        SetSettingsField(c.settings, SettingsField::PulseCount, 24464);
        break;
    case StallPulseDuration:
        c.name = "stall: PulseDuration 377487360";
        c.traditional = true;
        SetSettingsField(c.settings, SettingsField::PulseDuration, 377487360);
        SetSettingsField(c.settings, SettingsField::PulseCount, 24464);
        break;
    case StallLargePulses:
        c.name = "stall: PulseCount 3298 large pulses";
        c.traditional = true;
        SetSettingsField(c.settings, SettingsField::PulseCount, 3298);
        SetSettingsField(c.settings, SettingsField::PulseDuration, 4521984);
        SetSettingsField(c.settings, SettingsField::PulsePause, 4521984);
        break;
    default:
        c.name = "?";
    }
    return c;
}

class NullGrid : public StepGridView {
public:
    int RowCount() const override { return 0; }
    std::string CellText(int, int) const override { return {}; }
    void SetCellText(int, int, const std::string &) override {}
    int TopRow() const override { return 0; }
    int VisibleRowCount() const override { return 1; }
    void SetTopRow(int) override {}
    void SelectRow(int) override {}
};

void ReportCommon(benchmark::State &state, double fillSeconds, double paintSeconds, std::size_t points)
{
    const double n = double(state.iterations());
    state.counters["fill_ms"] = fillSeconds * 1000.0 / n;
    state.counters["paint_ms"] = paintSeconds * 1000.0 / n;
    state.counters["points"] = double(points);
    state.counters["peak_MB"] = StatusMegabytes("VmHWM:");
}

// ---------------------------------------------------------------------------
// The chart control (QCustomPlot underneath), as the window uses it.

// One chart with its two series, drawn from a case's records.
struct ChartUnderTest {
    explicit ChartUnderTest(const Case &c) : case_(c)
    {
        records.RecipeBlock = c.recipes;
        records.SettingsBlock = c.settings;
        chartState.WaterVolume = c.waterVolume;
        chart.resize(ChartWidth, ChartHeight);
        TLineSeries *power = chart.AddSeries();
        TLineSeries *temperature = chart.AddSeries();
        set.CustomChart = set.TraditionChart = &chart;
        set.Recipe_1_Power_Series = set.Tradition_Recipe_Power_Series = power;
        set.Recipe_1_Temperature_Series = set.Tradition_Recipe_Temperature_Series = temperature;
        SetUpRecipeChart(chart, *power, *temperature);
    }

    // Simulation into the series and show all.
    void Fill()
    {
        if (case_.traditional)
            charts.DrawTraditionalChart();
        else
            charts.DrawCustomRecipeChart(0);
        charts.AllScaleButtonClick(chart);
    }

    std::size_t Points() const
    {
        return std::size_t(set.Recipe_1_Power_Series->Count() + set.Recipe_1_Temperature_Series->Count());
    }

    const Case &case_;
    DeviceRecords records;
    ChartState chartState;
    NullGrid grid;
    TChart chart{nullptr};
    RecipeChartSet set;
    RecipeCharts charts{set, chartState, records, grid};
};

void BM_Redraw_Chart(benchmark::State &state)
{
    const Case c = MakeCase(int(state.range(0)));
    state.SetLabel(c.name);
    ResetPeakMemory();
    {
        ChartUnderTest under(c);
        QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);
        // One drawing before the timing, so that every timed one is a redraw
        // (BM_FirstRedraw_Chart measures the first).
        under.Fill();
        under.chart.PaintTo(image);

        double fill = 0, paint = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            under.Fill();
            const auto t1 = Clock::now();
            under.chart.PaintTo(image);
            const auto t2 = Clock::now();
            fill += std::chrono::duration<double>(t1 - t0).count();
            paint += std::chrono::duration<double>(t2 - t1).count();
            benchmark::DoNotOptimize(image.constBits());
        }
        ReportCommon(state, fill, paint, under.Points());
        if (const char *dir = std::getenv("PULTARA_BENCH_IMAGES"))
            image.save(QString("%1/chart_%2.png").arg(dir).arg(int(state.range(0))));
    }
}

// The first redraw on a fresh chart: the series' memory is new (page faults
// and growth included), as after start or when a much longer recipe comes in.
void BM_FirstRedraw_Chart(benchmark::State &state)
{
    const Case c = MakeCase(int(state.range(0)));
    state.SetLabel(c.name);
    ResetPeakMemory();
    QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);
    double fill = 0, paint = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            ChartUnderTest under(c);
            state.ResumeTiming();
            const auto t0 = Clock::now();
            under.Fill();
            const auto t1 = Clock::now();
            under.chart.PaintTo(image);
            const auto t2 = Clock::now();
            fill += std::chrono::duration<double>(t1 - t0).count();
            paint += std::chrono::duration<double>(t2 - t1).count();
            points = under.Points();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    ReportCommon(state, fill, paint, points);
}

// ---------------------------------------------------------------------------
// Reference: points in plain vectors, painted by min/max per pixel column.

struct XY {
    double x, y;
};

class VectorSeries : public SeriesSink {
public:
    std::vector<XY> points;
    void Clear() override { points.clear(); }
    void AddXY(double x, double y, std::string_view) override { points.push_back({x, y}); }
    void Reserve(std::int64_t more) override
    {
        const std::size_t wanted = points.size() + std::size_t(more);
        if (wanted > points.capacity())
            points.reserve(std::max(wanted, points.capacity() + points.capacity() / 2));
    }
};

void PaintDecimated(QPainter &painter, const std::vector<XY> &points, const QRect &area, double xMin, double xMax,
                    double yMin, double yMax, const QPen &pen)
{
    if (points.empty() || xMax <= xMin || yMax <= yMin)
        return;
    const double sx = area.width() / (xMax - xMin);
    const double sy = area.height() / (yMax - yMin);
    const auto px = [&](double x) { return area.left() + (x - xMin) * sx; };
    const auto py = [&](double y) { return area.bottom() - (y - yMin) * sy; };
    auto first = std::lower_bound(points.begin(), points.end(), xMin, [](const XY &p, double x) { return p.x < x; });
    if (first != points.begin())
        --first;
    auto last = std::upper_bound(first, points.end(), xMax, [](double x, const XY &p) { return x < p.x; });
    if (last != points.end())
        ++last;

    QPolygonF line;
    line.reserve(4 * area.width() + 8);
    long column = std::lround(std::floor(px(first->x)));
    double lo = py(first->y), hi = lo, in = lo, out = lo;
    const auto flush = [&]() {
        line.append(QPointF(column, in));
        if (lo != in)
            line.append(QPointF(column, lo));
        if (hi != lo)
            line.append(QPointF(column, hi));
        if (out != hi)
            line.append(QPointF(column, out));
    };
    for (auto it = first + 1; it != last; ++it) {
        const long c = std::lround(std::floor(px(it->x)));
        const double y = py(it->y);
        if (c != column) {
            flush();
            column = c;
            lo = hi = in = y;
        }
        lo = std::min(lo, y);
        hi = std::max(hi, y);
        out = y;
    }
    flush();
    painter.setPen(pen);
    painter.drawPolyline(line);
}

void BM_Redraw_DecimatingPainter(benchmark::State &state)
{
    const Case c = MakeCase(int(state.range(0)));
    state.SetLabel(c.name);
    ResetPeakMemory();
    {
        ChartState chartState;
        chartState.WaterVolume = c.waterVolume;
        NullGrid grid;
        VectorSeries power, temperature;
        QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);
        const QRect area(40, 8, ChartWidth - 52, ChartHeight - 70);
        const auto draw = [&] {
            if (c.traditional)
                DrawTraditionalChart(chartState, c.settings, power, temperature);
            else
                DrawCustomRecipeChart(chartState, c.recipes, 0, power, temperature, grid);
        };
        draw(); // as on the chart: every timed drawing is a redraw

        double fill = 0, paint = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            draw();
            const auto t1 = Clock::now();
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.drawRect(area);
            const double xMax = double(chartState.ChartEndTime) + 640;
            PaintDecimated(painter, power.points, area, 0, xMax, 0, 110, QPen(QColor(0, 64, 128), 1));
            PaintDecimated(painter, temperature.points, area, 0, xMax, 0, 110, QPen(QColor(128, 128, 0), 3));
            painter.end();
            const auto t2 = Clock::now();
            fill += std::chrono::duration<double>(t1 - t0).count();
            paint += std::chrono::duration<double>(t2 - t1).count();
            benchmark::DoNotOptimize(image.constBits());
        }
        ReportCommon(state, fill, paint, power.points.size() + temperature.points.size());
    }
}

BENCHMARK(BM_Redraw_Chart)->DenseRange(0, CaseCount - 1)->Unit(benchmark::kMillisecond);
// The reference for the program's own recipes.
BENCHMARK(BM_Redraw_DecimatingPainter)->DenseRange(Morning, ManyHolds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRedraw_Chart)
    ->Arg(OneHold)
    ->Arg(ManyHolds)
    ->Arg(MaxHeatingHolds)
    ->Arg(TraditionalFiller)
    ->Arg(TraditionalManyPulses)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

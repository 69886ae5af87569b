// Redrawing a custom recipe end to end (simulation, chart series, one paint
// into an image of the chart's size) on the chart control, next to a
// hand-written decimating painter fed by the same simulation in the same run.
//
// Recipes: "MORNING", one 100-hour hold (240,000 power points) and 27 of them
// (6.5 million points). Each benchmark reports its time per redraw, the share
// spent filling and painting, and the process's peak resident memory while it
// ran (VmHWM, reset before each benchmark). The redraw benchmarks measure the
// steady state (the series keep their storage from one drawing to the next);
// BM_FirstRedraw_Chart measures a drawing into a fresh chart.
#include "platform/chart.h"
#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"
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
// Recipes.

enum RecipeKind { Morning = 0, OneHold = 1, ManyHolds = 2 };
const char *const RecipeNames[] = {"MORNING", "one 100 h hold", "27 holds of 100 h"};

RecipeBytes MakeRecipes(RecipeKind kind)
{
    RecipeBytes block{};
    LoadDefaultCustomRecipes(block);
    if (kind == OneHold) {
        SetRecipeStep(block, 0, 0, {94, 100, 0});
        SetRecipeStep(block, 0, 1, {94, 20, MaxEditorStepDuration});
        SetRecipeStep(block, 0, 2, {CodeEnd, 0, 0});
    } else if (kind == ManyHolds) {
        for (int slot = 0; slot < MaxEditorSteps; ++slot)
            SetRecipeStep(block, 0, slot, {94, 20, MaxEditorStepDuration});
        SetRecipeStep(block, 0, MaxEditorSteps, {CodeEnd, 0, 0});
    }
    return block;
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

void BM_Redraw_Chart(benchmark::State &state)
{
    const auto kind = static_cast<RecipeKind>(state.range(0));
    state.SetLabel(RecipeNames[kind]);
    ResetPeakMemory();
    {
        DeviceRecords records;
        records.RecipeBlock = MakeRecipes(kind);
        ChartState chartState;
        NullGrid grid;
        TChart chart(nullptr);
        chart.resize(ChartWidth, ChartHeight);
        RecipeChartSet set;
        set.CustomChart = &chart;
        set.Recipe_1_Power_Series = chart.AddSeries();
        set.Recipe_1_Temperature_Series = chart.AddSeries();
        SetUpRecipeChart(chart, *set.Recipe_1_Power_Series, *set.Recipe_1_Temperature_Series);
        RecipeCharts charts(set, chartState, records, grid);
        QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);

        double fill = 0, paint = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            charts.DrawCustomRecipeChart(0);
            charts.AllScaleButtonClick(chart);
            const auto t1 = Clock::now();
            chart.PaintTo(image);
            const auto t2 = Clock::now();
            fill += std::chrono::duration<double>(t1 - t0).count();
            paint += std::chrono::duration<double>(t2 - t1).count();
            benchmark::DoNotOptimize(image.constBits());
        }
        ReportCommon(state, fill, paint, std::size_t(set.Recipe_1_Power_Series->Count()));
        if (const char *dir = std::getenv("PULTARA_BENCH_IMAGES"))
            image.save(QString("%1/chart_%2.png").arg(dir).arg(int(kind)));
    }
}

// The first redraw on a fresh chart: the series' memory is new (page faults
// and growth included), as after start or when a much longer recipe comes in.
void BM_FirstRedraw_Chart(benchmark::State &state)
{
    const auto kind = static_cast<RecipeKind>(state.range(0));
    state.SetLabel(RecipeNames[kind]);
    ResetPeakMemory();
    DeviceRecords records;
    records.RecipeBlock = MakeRecipes(kind);
    ChartState chartState;
    NullGrid grid;
    QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);
    double fill = 0, paint = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TChart chart(nullptr);
            chart.resize(ChartWidth, ChartHeight);
            RecipeChartSet set;
            set.CustomChart = &chart;
            set.Recipe_1_Power_Series = chart.AddSeries();
            set.Recipe_1_Temperature_Series = chart.AddSeries();
            SetUpRecipeChart(chart, *set.Recipe_1_Power_Series, *set.Recipe_1_Temperature_Series);
            RecipeCharts charts(set, chartState, records, grid);
            state.ResumeTiming();
            const auto t0 = Clock::now();
            charts.DrawCustomRecipeChart(0);
            charts.AllScaleButtonClick(chart);
            const auto t1 = Clock::now();
            chart.PaintTo(image);
            const auto t2 = Clock::now();
            fill += std::chrono::duration<double>(t1 - t0).count();
            paint += std::chrono::duration<double>(t2 - t1).count();
            points = std::size_t(set.Recipe_1_Power_Series->Count());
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
    const auto kind = static_cast<RecipeKind>(state.range(0));
    state.SetLabel(RecipeNames[kind]);
    ResetPeakMemory();
    {
        const RecipeBytes block = MakeRecipes(kind);
        ChartState chartState;
        NullGrid grid;
        VectorSeries power, temperature;
        QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);
        const QRect area(40, 8, ChartWidth - 52, ChartHeight - 70);

        double fill = 0, paint = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            DrawCustomRecipeChart(chartState, block, 0, power, temperature, grid);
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
        ReportCommon(state, fill, paint, power.points.size());
    }
}

BENCHMARK(BM_Redraw_Chart)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw_DecimatingPainter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRedraw_Chart)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// Redrawing a recipe end to end (simulation, chart series, show all, one
// paint into an image of the chart's size) on the chart control, next to a
// hand-written decimating painter fed by the same simulation in the same run.
//
// Recipes: "MORNING", one 100-hour hold (240,000 power points) and 27 of them
// (6.5 million points), then records that only the appliance can bring: the
// simulated appliance's filler bytes, 28 heating steps at the largest values,
// the longest pauses (water at minus millions of degrees), traditional
// settings with filler bytes, all bytes 0xFF or 65535 pulses of 100 hours,
// and three traditional records whose pulses once froze the window for
// seconds at each repaint (thousands of pulses whose pauses cool the water
// far below the chart, and pulses long enough to fill the square-wave
// allowance); and the record files of bench/records (repaint only).
//
// The chart is laid out as on the window (SetUpRecipeChart: size, font, axis
// title); the painter paints into the plot area the chart has for the same
// recipe.
//
// Benchmarks, each reporting its time, the share spent filling and painting,
// the points drawn (both series) and the process's peak resident memory while
// it ran (peak_MB: VmHWM, reset before each benchmark):
//  - Redraw: the steady state (the series keep their storage from one drawing
//    to the next);
//  - FirstRedraw: a drawing into fresh series (memory growth and page faults
//    included), the one a user waits for when a long recipe comes in;
//  - Repaint: one paint after show-all of a recipe already drawn.
// At the end a table sets each chart figure beside the decimating painter's
// of the same kind and recipe (median of repetitions where there are some),
// with their ratio.
#include "bench/bench_support.h"
#include "bench/window_chart.h"
#include "platform/application.h"
#include "platform/chart.h"
#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"
#include "recipes/window/recipe_charts.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <typeinfo>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace pultara;
using Clock = std::chrono::steady_clock;

constexpr int ChartWidth = RecipeChartWidth;
constexpr int ChartHeight = RecipeChartHeight;
// The window starts in Russian; the layout is the same in English.
constexpr int Language = 1;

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
    StallCoolingPulses,
    StallLongSquareWavePulses,
    StallCoolingSquareWavePulses,
    CaseCount
};

void SetTraditionalPulses(Case &c, std::uint32_t count, std::uint32_t duration, std::uint32_t pause)
{
    c.traditional = true;
    SetSettingsField(c.settings, SettingsField::PulseCount, count);
    SetSettingsField(c.settings, SettingsField::PulseDuration, duration);
    SetSettingsField(c.settings, SettingsField::PulsePause, pause);
}

// The record files of bench/records (or of $PULTARA_BENCH_RECORDS), cases
// RecordCaseBase and up: repainted in the table beside the painter.
constexpr int RecordCaseBase = 100;
struct RecordCase {
    std::string name;
    bench::Records records;
};
std::vector<RecordCase> &RecordCases()
{
    static std::vector<RecordCase> cases;
    return cases;
}

void LoadRecordCases()
{
    namespace fs = std::filesystem;
    const QByteArray fromEnvironment = qgetenv("PULTARA_BENCH_RECORDS");
    const fs::path dir = fromEnvironment.isEmpty() ? fs::path(PULTARA_SOURCE_DIR) / "bench" / "records"
                                                   : fs::path(fromEnvironment.toStdString());
    std::error_code error;
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(dir, error))
        if (entry.path().extension() == ".settings" || entry.path().extension() == ".recipes")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        const auto kind =
            file.extension() == ".settings" ? bench::RecordKind::Settings : bench::RecordKind::Recipes;
        std::string message;
        if (const auto records = bench::ReadRecordFile(file.string(), kind, message))
            RecordCases().push_back({file.filename().string(), *records});
        else
            std::fprintf(stderr, "%s\n", message.c_str());
    }
}

Case MakeCase(int index)
{
    Case c;
    LoadDefaultCustomRecipes(c.recipes);
    c.settings = StartSettingsBlock();
    if (index >= RecordCaseBase && index - RecordCaseBase < int(RecordCases().size())) {
        const RecordCase &record = RecordCases()[std::size_t(index - RecordCaseBase)];
        c.name = record.name.c_str();
        c.traditional = record.records.kind == bench::RecordKind::Settings;
        c.settings = record.records.settings;
        c.recipes = record.records.recipes;
        return c;
    }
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
        SetTraditionalPulses(c, 0xFFFF, MaxEditorStepDuration, 64);
        SetSettingsField(c.settings, SettingsField::CookingTime, MaxEditorStepDuration);
        break;
    case TraditionalShortPulses:
        // The water cools to 71 degrees in each pause and heats back to 100:
        // a temperature mark at two heights for every pulse.
        c.name = "traditional, 65535 short pulses, long pauses";
        SetTraditionalPulses(c, 0xFFFF, 1000, 100000);
        break;
    case StallCoolingPulses:
        // Each pause cools the water 1350 degrees below the pulse's 100.
        c.name = "stall: 24464 pulses, pauses 4521984";
        SetTraditionalPulses(c, 24464, 377487360, 4521984);
        break;
    case StallLongSquareWavePulses:
        // Pulses of 19.6 hours held as square waves until the drawing's
        // allowance is spent.
        c.name = "stall: 3298 pulses of 4521984";
        SetTraditionalPulses(c, 3298, 4521984, 4521984);
        break;
    case StallCoolingSquareWavePulses:
        c.name = "stall: 24464 pulses of 100 h, pauses 4521984";
        SetTraditionalPulses(c, 24464, MaxEditorStepDuration, 4521984);
        break;
    default:
        c.name = "?";
    }
    return c;
}

void ReportCommon(benchmark::State &state, double fillSeconds, double paintSeconds, std::size_t points)
{
    const double n = double(state.iterations());
    state.counters["fill_ms"] = fillSeconds * 1000.0 / n;
    state.counters["paint_ms"] = paintSeconds * 1000.0 / n;
    state.counters["points"] = double(points);
    state.counters["peak_MB"] = bench::StatusMegabytes("VmHWM:");
}

// ---------------------------------------------------------------------------
// The chart control (QCustomPlot underneath), as the window uses it.

bench::Records RecordsOf(const Case &c)
{
    bench::Records r;
    r.kind = c.traditional ? bench::RecordKind::Settings : bench::RecordKind::Recipes;
    r.settings = c.settings;
    r.recipes = c.recipes;
    return r;
}

// One chart with its two series, laid out as on the window, drawn from a
// case's records.
struct ChartUnderTest {
    explicit ChartUnderTest(const Case &c) : records(RecordsOf(c)) { window.state.WaterVolume = c.waterVolume; }

    // Simulation into the series and show all.
    void Fill()
    {
        window.Draw(records);
        window.ShowAllUnpainted();
    }

    void Paint(QImage &image) { window.chart.PaintTo(image); }
    std::size_t Points() const { return window.Points(); }

    bench::Records records;
    bench::WindowChart window{Language, false};
};

// ---------------------------------------------------------------------------
// Reference: the same recipe drawn by the simulation into plain vectors and
// painted by min/max per pixel column, with the chart's colours and widths,
// into the plot area and over the ranges the chart has for it.

struct PainterUnderTest {
    explicit PainterUnderTest(const Case &c) : painter(Reference(c)) {}

    static bench::DecimatingPainter Reference(const Case &c)
    {
        ChartUnderTest layout(c);
        layout.Fill();
        layout.window.chart.PaintToImage();
        return bench::DecimatingPainter(layout.records, layout.window);
    }

    void Fill() { painter.Fill(); }
    void Paint(QImage &image) { painter.Paint(image); }
    std::size_t Points() const { return painter.Points(); }

    bench::DecimatingPainter painter;
};

// ---------------------------------------------------------------------------
// The three measurements, for either way of drawing.

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The benchmark's case, named in its label; the peak memory counted afresh.
Case StartCase(benchmark::State &state)
{
    Case c = MakeCase(int(state.range(0)));
    state.SetLabel(c.name);
    bench::ResetPeakMemory();
    return c;
}

// One drawing and one paint, their times added to `fill` and `paint`.
template <class UnderTest>
void FillAndPaint(UnderTest &under, QImage &image, double &fill, double &paint)
{
    const auto t0 = Clock::now();
    under.Fill();
    const auto t1 = Clock::now();
    under.Paint(image);
    const auto t2 = Clock::now();
    fill += Seconds(t0, t1);
    paint += Seconds(t1, t2);
    benchmark::DoNotOptimize(image.constBits());
}

// Steady state: one drawing before the timing, so that every timed one is a
// redraw into series that keep their storage.
template <class UnderTest>
void Redraw(benchmark::State &state)
{
    const Case c = StartCase(state);
    UnderTest under(c);
    QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);
    under.Fill();
    under.Paint(image);
    double fill = 0, paint = 0;
    for (auto _ : state)
        FillAndPaint(under, image, fill, paint);
    ReportCommon(state, fill, paint, under.Points());
    if (const char *dir = std::getenv("PULTARA_BENCH_IMAGES"))
        image.save(QString("%1/%2_%3.png").arg(dir, typeid(UnderTest) == typeid(ChartUnderTest) ? "chart" : "painter")
                       .arg(int(state.range(0))));
}

// The first drawing into fresh series (growth and page faults included), as
// when a much longer recipe comes in.
template <class UnderTest>
void FirstRedraw(benchmark::State &state)
{
    const Case c = StartCase(state);
    QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);
    double fill = 0, paint = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            UnderTest under(c);
            state.ResumeTiming();
            FillAndPaint(under, image, fill, paint);
            points = under.Points();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    ReportCommon(state, fill, paint, points);
}

// One paint of a recipe drawn and shown whole before the timing: what every
// repaint of the window costs (after a read, show-all, a page change).
template <class UnderTest>
void Repaint(benchmark::State &state)
{
    const Case c = StartCase(state);
    UnderTest under(c);
    QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);
    under.Fill();
    under.Paint(image);
    double paint = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        under.Paint(image);
        paint += Seconds(t0, Clock::now());
        benchmark::DoNotOptimize(image.constBits());
    }
    ReportCommon(state, 0, paint, under.Points());
}

void BM_Redraw_Chart(benchmark::State &state) { Redraw<ChartUnderTest>(state); }
void BM_Redraw_DecimatingPainter(benchmark::State &state) { Redraw<PainterUnderTest>(state); }
void BM_FirstRedraw_Chart(benchmark::State &state) { FirstRedraw<ChartUnderTest>(state); }
void BM_FirstRedraw_DecimatingPainter(benchmark::State &state) { FirstRedraw<PainterUnderTest>(state); }
void BM_Repaint_Chart(benchmark::State &state) { Repaint<ChartUnderTest>(state); }
void BM_Repaint_DecimatingPainter(benchmark::State &state) { Repaint<PainterUnderTest>(state); }

BENCHMARK(BM_Redraw_Chart)->DenseRange(0, CaseCount - 1)->Unit(benchmark::kMillisecond);
// The reference for the program's own recipes.
BENCHMARK(BM_Redraw_DecimatingPainter)->DenseRange(Morning, ManyHolds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRedraw_Chart)
    ->Arg(OneHold)
    ->Arg(ManyHolds)
    ->Arg(MaxHeatingHolds)
    ->Arg(TraditionalFiller)
    ->Arg(TraditionalManyPulses)
    ->Arg(StallLongSquareWavePulses)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FirstRedraw_DecimatingPainter)->Arg(ManyHolds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Repaint_Chart)
    ->Arg(ManyHolds)
    ->DenseRange(StallCoolingPulses, CaseCount - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint_DecimatingPainter)
    ->Arg(ManyHolds)
    ->DenseRange(StallCoolingPulses, CaseCount - 1)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The closing table: the chart beside the decimating painter.

class SideBySideReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // Single runs, or the median where there are repetitions.
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name != "median" : run.repetitions > 1)
                continue;
            const std::string &family = run.run_name.function_name;
            const auto underscore = family.rfind('_');
            if (family.rfind("BM_", 0) != 0 || underscore == std::string::npos || underscore < 3)
                continue;
            const std::string kind = family.substr(3, underscore - 3);
            const bool chart = family.substr(underscore + 1) == "Chart";
            const std::string key = kind + "/" + run.run_name.args;
            auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row &r) { return r.key == key; });
            if (found == rows_.end()) {
                rows_.push_back({key, kind, run.report_label, {}, {}});
                found = rows_.end() - 1;
            }
            Side &side = chart ? found->chart : found->painter;
            side.present = true;
            side.ms = run.GetAdjustedRealTime() * MillisecondsPer(run.time_unit);
            const auto peak = run.counters.find("peak_MB");
            side.peakMB = peak != run.counters.end() ? double(peak->second) : 0;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream &out = GetOutputStream();
        char line[256];
        std::snprintf(line, sizeof line, "\n%-11s %-46s %10s %10s %7s %9s %9s\n", "kind", "recipe", "chart ms",
                      "painter ms", "ratio", "chart MB", "paint MB");
        out << line;
        for (const Row &r : rows_) {
            if (!r.chart.present)
                continue;
            const auto number = [](bool present, double value, const char *format) {
                char text[32] = "-";
                if (present)
                    std::snprintf(text, sizeof text, format, value);
                return std::string(text);
            };
            const bool both = r.painter.present && r.painter.ms > 0;
            std::snprintf(line, sizeof line, "%-11s %-46.46s %10s %10s %7s %9s %9s\n", r.kind.c_str(),
                          r.label.c_str(), number(true, r.chart.ms, "%.2f").c_str(),
                          number(r.painter.present, r.painter.ms, "%.2f").c_str(),
                          number(both, both ? r.chart.ms / r.painter.ms : 0, "%.2f").c_str(),
                          number(true, r.chart.peakMB, "%.0f").c_str(),
                          number(r.painter.present, r.painter.peakMB, "%.0f").c_str());
            out << line;
        }
    }

private:
    static double MillisecondsPer(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1.0;
        case benchmark::kSecond: return 1e3;
        }
        return 1.0;
    }

    struct Side {
        bool present = false;
        double ms = 0;
        double peakMB = 0;
    };
    struct Row {
        std::string key, kind, label;
        Side chart, painter;
    };
    std::vector<Row> rows_;
};

// ---------------------------------------------------------------------------
// Record files given on the command line: one line of figures per file.
//
//   --settings FILE...   the last 28 bytes of each file: a settings record,
//                        drawn on the traditional chart;
//   --recipes FILE...    the last 960 bytes: the four custom recipes, recipe 0
//                        drawn on the custom chart;
//   --runs N             runs per figure (median; default 5);
//   --first-runs N       fresh processes for the first drawing (default 3);
//   --language L         1 Russian (the window's start), else English.
// Each line: FILE first=.. repaint=.. zoomin=.. zoomout=.. showall=..
// painter=.. wheel=.. in ms of the wall clock, medians:
//  - first: the record read (drawing, show all, paint) in a fresh process
//    whose chart has drawn only the start records, as the window's has;
//  - repaint: one paint of the drawn chart shown whole;
//  - zoomin, zoomout: the zoom buttons on the chart shown whole, with their
//    paint; showall: the show-all button on the zoomed-in chart and its paint;
//  - painter: the decimating painter's paint of the same drawing in the same
//    plot area;
//  - wheel: one notch of the wheel zooming out from the chart shown whole.

struct RecordOptions {
    std::vector<std::pair<bench::RecordKind, std::string>> files;
    int runs = 5;
    int firstRuns = 3;
    int language = Language;
    // Internal: measure the first drawing of one file in this process.
    bool firstChild = false;
};

bool IsRecordArgument(const std::string &a)
{
    return a == "--settings" || a == "--recipes" || a == "--first-child";
}

int ParseRecordOptions(int argc, char **argv, RecordOptions &o)
{
    bench::RecordKind kind = bench::RecordKind::Settings;
    bool haveKind = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto number = [&](int &target) {
            if (i + 1 >= argc)
                return false;
            target = std::atoi(argv[++i]);
            return true;
        };
        if (a == "--settings" || a == "--recipes") {
            kind = a == "--settings" ? bench::RecordKind::Settings : bench::RecordKind::Recipes;
            haveKind = true;
        } else if (a == "--first-child") {
            o.firstChild = true;
        } else if (a == "--runs") {
            if (!number(o.runs))
                return 2;
        } else if (a == "--first-runs") {
            if (!number(o.firstRuns))
                return 2;
        } else if (a == "--language") {
            if (!number(o.language))
                return 2;
        } else if (a.rfind("--", 0) == 0 || !haveKind) {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--first-runs N] [--language L] --settings FILE... --recipes FILE...\n",
                         argv[0]);
            return 2;
        } else {
            o.files.emplace_back(kind, a);
        }
    }
    o.runs = std::max(1, o.runs);
    o.firstRuns = std::max(0, o.firstRuns);
    return 0;
}

const char *KindArgument(bench::RecordKind kind)
{
    return kind == bench::RecordKind::Settings ? "--settings" : "--recipes";
}

// In a fresh process: the chart as the window's after start, then the record
// read. Prints the wall-clock milliseconds.
int FirstDrawingChild(const RecordOptions &o)
{
    if (o.files.size() != 1)
        return 2;
    const auto [kind, path] = o.files.front();
    std::string error;
    const auto records = bench::ReadRecordFile(path, kind, error);
    if (!records) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    bench::WindowChart chart(o.language);
    chart.Draw(bench::StartRecords(kind));
    chart.ShowAll();
    std::printf("%.3f\n", chart.TimeFirstDrawing(*records).wallMs);
    return 0;
}

// The first drawing of `path`, median over fresh processes (-1 when none ran).
double FirstDrawingInFreshProcesses(const RecordOptions &o, bench::RecordKind kind, const std::string &path)
{
    std::vector<double> times;
    for (int run = 0; run < o.firstRuns; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-child"), QStringLiteral("--language"), QString::number(o.language),
                     QString::fromLatin1(KindArgument(kind)), QString::fromStdString(path)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            continue;
        bool ok = false;
        const double ms = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (ok)
            times.push_back(ms);
    }
    return times.empty() ? -1 : bench::Median(times);
}

int RunRecordFiles(const RecordOptions &o)
{
    int status = 0;
    for (const auto &[kind, path] : o.files) {
        std::string error;
        const auto records = bench::ReadRecordFile(path, kind, error);
        if (!records) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
            continue;
        }
        const double first = FirstDrawingInFreshProcesses(o, kind, path);
        bench::WindowChart chart(o.language);
        chart.Draw(bench::StartRecords(kind));
        chart.ShowAll();
        chart.Draw(*records);
        chart.ShowAll();
        std::vector<double> repaint, zoomIn, zoomOut, showAll, wheel, painter;
        for (int run = 0; run < o.runs; ++run) {
            chart.ShowAll();
            repaint.push_back(chart.TimeRepaint().wallMs);
            zoomIn.push_back(chart.TimeZoomIn().wallMs);
            zoomOut.push_back(chart.TimeZoomOut().wallMs);
            showAll.push_back(chart.TimeShowAll().wallMs);
            wheel.push_back(chart.TimeWheelOut().wallMs);
        }
        chart.ShowAll();
        bench::DecimatingPainter reference(*records, chart);
        reference.Fill();
        QImage image(chart.chart.size(), QImage::Format_ARGB32_Premultiplied);
        reference.Paint(image);
        for (int run = 0; run < o.runs; ++run)
            painter.push_back(reference.TimeRepaint(image).wallMs);
        std::printf("%s first=%.1f repaint=%.1f zoomin=%.1f zoomout=%.1f showall=%.1f painter=%.1f wheel=%.1f\n",
                    path.c_str(), first, bench::Median(repaint), bench::Median(zoomIn), bench::Median(zoomOut),
                    bench::Median(showAll), bench::Median(painter), bench::Median(wheel));
        std::fflush(stdout);
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareQtEnvironment();
    QApplication app(argc, argv);
    // The program's font, as the window has it.
    InstallProgramLook();

    if (std::any_of(argv + 1, argv + argc, [](const char *a) { return IsRecordArgument(a); })) {
        RecordOptions options;
        if (const int bad = ParseRecordOptions(argc, argv, options))
            return bad;
        return options.firstChild ? FirstDrawingChild(options) : RunRecordFiles(options);
    }

    // The record files: repainted beside the painter.
    LoadRecordCases();
    for (int i = 0; i < int(RecordCases().size()); ++i) {
        benchmark::RegisterBenchmark("BM_Repaint_Chart", BM_Repaint_Chart)
            ->Arg(RecordCaseBase + i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Repaint_DecimatingPainter", BM_Repaint_DecimatingPainter)
            ->Arg(RecordCaseBase + i)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

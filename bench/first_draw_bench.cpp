// The first drawing of a recipe in a fresh process: what a user waits for
// when a long record comes in right after the program started (no room left
// over from earlier drawings, every page of the series' storage new to the
// process).
//
//   first_draw_bench [--runs N] CASE...
//
// CASE is a file (the last 28 bytes of a .settings file are a traditional
// settings record, the last 960 bytes of any other file a block of custom
// recipes, recipe 0 drawn) or one of the program's own recipes: MORNING,
// one-hold (one 100-hour hold), 27-holds (27 of them), 28-steps (a 28-step
// recipe of 100-hour holds at the largest power).
//
// Each run is a process of its own: the chart is set up and drawn once with
// the start records and painted (as the window does at start), then the case
// is drawn (the drawing and show all: `fill`) and painted once (`paint`).
// Then the case is drawn again five times into the series that hold it
// (`redraw`: the median of those, drawing and show all, no paint).
// Printed per case, medians of the runs, times in ms:
//   CASE first=.. fill=.. paint=.. redraw=.. first_cpu=.. faults=.. points=..
// where first = fill + paint, first_cpu the processor time of the two (the
// figure to compare on a busy machine) and faults counts the page faults of
// the fill.
#include "platform/application.h"
#include "platform/chart.h"
#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"
#include "recipes/window/recipe_charts.h"

#include <QApplication>
#include <QImage>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace pultara;
using Clock = std::chrono::steady_clock;

constexpr int ChartWidth = 545;
constexpr int ChartHeight = 237;

struct Case {
    bool traditional = false;
    RecipeBytes recipes{};
    SettingsBytes settings{};
};

bool ReadTail(const std::string &path, std::uint8_t *out, std::size_t size)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < size)
        return false;
    std::copy(bytes.end() - std::ptrdiff_t(size), bytes.end(), out);
    return true;
}

bool MakeCase(const std::string &name, Case &c)
{
    LoadDefaultCustomRecipes(c.recipes);
    c.settings = StartSettingsBlock();
    const auto holds = [&](int count, RecipeStep step) {
        for (int slot = 0; slot < count; ++slot)
            SetRecipeStep(c.recipes, 0, slot, step);
        if (count < RecipeStepSlots)
            SetRecipeStep(c.recipes, 0, count, {CodeEnd, 0, 0});
    };
    if (name == "MORNING")
        return true;
    if (name == "one-hold") {
        SetRecipeStep(c.recipes, 0, 0, {94, 100, 0});
        SetRecipeStep(c.recipes, 0, 1, {94, 20, MaxEditorStepDuration});
        SetRecipeStep(c.recipes, 0, 2, {CodeEnd, 0, 0});
        return true;
    }
    if (name == "27-holds") {
        holds(MaxEditorSteps, {94, 20, MaxEditorStepDuration});
        return true;
    }
    if (name == "28-steps") {
        holds(RecipeStepSlots, {100, 0xFFFF, MaxEditorStepDuration});
        return true;
    }
    const bool settings = name.size() > 9 && name.compare(name.size() - 9, 9, ".settings") == 0;
    c.traditional = settings;
    return settings ? ReadTail(name, c.settings.data(), c.settings.size())
                    : ReadTail(name, c.recipes.data(), c.recipes.size());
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

long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// CPU time of this thread (user and system), ms: on a busy machine the
// wall-clock figures include the waits for a processor, this does not.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One run in this process: prints "fill paint faults points".
int RunOnce(const std::string &name)
{
    Case c;
    if (!MakeCase(name, c)) {
        std::fprintf(stderr, "cannot read %s\n", name.c_str());
        return 1;
    }
    DeviceRecords records;
    LoadDefaultCustomRecipes(records.RecipeBlock);
    records.SettingsBlock = StartSettingsBlock();
    ChartState state;
    NullGrid grid;
    TChart chart;
    chart.resize(ChartWidth, ChartHeight);
    TLineSeries *power = chart.AddSeries();
    TLineSeries *temperature = chart.AddSeries();
    RecipeChartSet set;
    set.CustomChart = set.TraditionChart = &chart;
    set.Recipe_1_Power_Series = set.Tradition_Recipe_Power_Series = power;
    set.Recipe_1_Temperature_Series = set.Tradition_Recipe_Temperature_Series = temperature;
    // Laid out as on the window, which starts in Russian.
    SetUpRecipeChart(chart, *power, *temperature, 1);
    RecipeCharts charts(set, state, records, grid);
    QImage image(ChartWidth, ChartHeight, QImage::Format_ARGB32_Premultiplied);

    // The start of the program: the start records drawn and shown.
    if (c.traditional)
        charts.DrawTraditionalChart();
    else
        charts.DrawCustomRecipeChart(0);
    charts.AllScaleButtonClick(chart);
    chart.PaintTo(image);

    records.RecipeBlock = c.recipes;
    records.SettingsBlock = c.settings;
    const long faults0 = PageFaults();
    const double cpu0 = CpuMs();
    const auto t0 = Clock::now();
    if (c.traditional)
        charts.DrawTraditionalChart();
    else
        charts.DrawCustomRecipeChart(0);
    charts.AllScaleButtonClick(chart);
    const auto t1 = Clock::now();
    const long faults1 = PageFaults();
    chart.PaintTo(image);
    const auto t2 = Clock::now();
    const double cpu = CpuMs() - cpu0;

    // Redraws of the same record into the series that now hold it.
    std::vector<double> redraws;
    for (int i = 0; i < 5; ++i) {
        const auto r0 = Clock::now();
        if (c.traditional)
            charts.DrawTraditionalChart();
        else
            charts.DrawCustomRecipeChart(0);
        charts.AllScaleButtonClick(chart);
        redraws.push_back(Ms(r0, Clock::now()));
    }
    std::sort(redraws.begin(), redraws.end());
    std::printf("%.3f %.3f %ld %d %.3f %.3f\n", Ms(t0, t1), Ms(t1, t2), faults1 - faults0,
                power->Count() + temperature->Count(), redraws[redraws.size() / 2], cpu);
    return 0;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Quoted(const std::string &text)
{
    std::string out = "'";
    for (char ch : text)
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (qgetenv("XDG_RUNTIME_DIR").isEmpty())
        qputenv("XDG_RUNTIME_DIR", QByteArray("/tmp/runtime-") + QByteArray::number(int(getuid())));
    if (args.size() == 2 && args[0] == "--once") {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                          : qgetenv("QT_QPA_PLATFORM"));
        QApplication app(argc, argv);
        InstallProgramLook(); // the window's font
        return RunOnce(args[1]);
    }
    int runs = 5;
    std::vector<std::string> cases;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, std::atoi(args[++i].c_str()));
        else
            cases.push_back(args[i]);
    }
    if (cases.empty()) {
        std::fprintf(stderr, "usage: first_draw_bench [--runs N] CASE...\n"
                             "CASE: FILE.settings, a recipes file, MORNING, one-hold, 27-holds, 28-steps\n");
        return 2;
    }
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string program = length > 0 ? std::string(exe, std::size_t(length)) : std::string(argv[0]);
    int status = 0;
    for (const std::string &name : cases) {
        std::vector<double> fill, paint, first, faults, redraw, cpu;
        double points = 0;
        for (int run = 0; run < runs; ++run) {
            const std::string command = Quoted(program) + " --once " + Quoted(name);
            FILE *pipe = popen(command.c_str(), "r");
            double f = 0, p = 0, n = 0, r = 0, c = 0;
            long flt = 0;
            const int read = pipe ? std::fscanf(pipe, "%lf %lf %ld %lf %lf %lf", &f, &p, &flt, &n, &r, &c) : 0;
            const int rc = pipe ? pclose(pipe) : -1;
            if (read != 6 || rc != 0) {
                std::fprintf(stderr, "%s: run failed\n", name.c_str());
                status = 1;
                break;
            }
            fill.push_back(f);
            paint.push_back(p);
            first.push_back(f + p);
            faults.push_back(double(flt));
            redraw.push_back(r);
            cpu.push_back(c);
            points = n;
        }
        if (first.empty())
            continue;
        std::printf("%s first=%.1f fill=%.1f paint=%.1f redraw=%.2f first_cpu=%.1f faults=%.0f points=%.0f "
                    "(max first=%.1f, %d runs)\n",
                    name.c_str(), Median(first), Median(fill), Median(paint), Median(redraw), Median(cpu), Median(faults),
                    points,
                    *std::max_element(first.begin(), first.end()), int(first.size()));
        std::fflush(stdout);
    }
    return status;
}

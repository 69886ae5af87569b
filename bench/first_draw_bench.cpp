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
#include "bench/fresh_process.h"
#include "bench/window_chart.h"
#include "platform/application.h"
#include "recipes/recipe_records.h"

#include <QApplication>
#include <QImage>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace pultara;
using bench::Median;
using bench::RecordKind;
using bench::Records;

bool MakeCase(const std::string &name, Records &c)
{
    c = bench::StartRecords(RecordKind::Recipes);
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
    std::string error;
    auto read = bench::ReadRecordFile(name, settings ? RecordKind::Settings : RecordKind::Recipes, error);
    if (!read)
        return false;
    c = *read;
    return true;
}

long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// One run in this process: prints "fill paint faults points".
int RunOnce(const std::string &name)
{
    Records c;
    if (!MakeCase(name, c)) {
        std::fprintf(stderr, "cannot read %s\n", name.c_str());
        return 1;
    }
    // Laid out as on the window, which starts in Russian; not shown.
    bench::WindowChart window(1, false);
    QImage image(RecipeChartWidth, RecipeChartHeight, QImage::Format_ARGB32_Premultiplied);

    // The start of the program: the start records drawn and shown.
    window.Draw(bench::StartRecords(c.kind));
    window.ShowAllUnpainted();
    window.chart.PaintTo(image);

    // CPU time of this thread as well: on a busy machine the wall-clock
    // figures include the waits for a processor, this does not.
    const long faults0 = PageFaults();
    const double cpu0 = bench::ThreadCpuMs();
    const double t0 = bench::WallMs();
    window.Draw(c);
    window.ShowAllUnpainted();
    const double t1 = bench::WallMs();
    const long faults1 = PageFaults();
    window.chart.PaintTo(image);
    const double t2 = bench::WallMs();
    const double cpu = bench::ThreadCpuMs() - cpu0;

    // Redraws of the same record into the series that now hold it.
    std::vector<double> redraws;
    for (int i = 0; i < 5; ++i) {
        const double r0 = bench::WallMs();
        window.Draw(c);
        window.ShowAllUnpainted();
        redraws.push_back(bench::WallMs() - r0);
    }
    std::printf("%.3f %.3f %ld %zu %.3f %.3f\n", t1 - t0, t2 - t1, faults1 - faults0, window.Points(), Median(redraws),
                cpu);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bench::SetRuntimeDir();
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
    const std::string program = bench::OwnProgram(argv[0]);
    int status = 0;
    for (const std::string &name : cases) {
        std::vector<double> fill, paint, first, faults, redraw, cpu;
        double points = 0;
        for (int run = 0; run < runs; ++run) {
            const auto once = bench::RunOnce(program, name, 6);
            if (!once) {
                std::fprintf(stderr, "%s: run failed\n", name.c_str());
                status = 1;
                break;
            }
            const double f = (*once)[0], p = (*once)[1], flt = (*once)[2], n = (*once)[3], r = (*once)[4],
                         c = (*once)[5];
            fill.push_back(f);
            paint.push_back(p);
            first.push_back(f + p);
            faults.push_back(flt);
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

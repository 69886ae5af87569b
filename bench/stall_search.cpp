// A search for records that stall the recipe charts: random records first,
// then hill climbing from the worst found, timing on the program's own chart
// code in the window's layout (WindowChart) what a user does with a record on
// show: a repaint, zoom in, zoom out, show all and a wheel notch out, each
// with its paint. A record's figure is the slowest of the five (CPU time of
// the drawing thread, so that a busy machine disturbs it less).
//
// Settings records: every field of the 28 bytes. Custom recipes: the 28 steps
// of recipe 0 (the other three as at start), drawn on the custom chart.
//
// Usage: stall_search --minutes N [--custom] [--out DIR] [--keep K]
//                     [--seed S] [--language L] [--from FILE]...
// (--from: records to climb from as well, e.g. an earlier search's worst.)
// Writes the K worst records found (each from a different start, so that
// they differ) as DIR/settings-<rank>.settings (28 bytes) or
// DIR/recipes-<rank>.recipes (960 bytes), measured again (median of three)
// into DIR/results.txt, with the machine's load. The files are rewritten
// every minute while the search runs.
#include "bench/random_records.h"
#include "bench/window_chart.h"

#include "platform/application.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace pultara;
using namespace pultara::bench;

struct Figures {
    double repaint = 0, zoomIn = 0, zoomOut = 0, showAll = 0, wheel = 0;
    double Worst() const { return std::max({repaint, zoomIn, zoomOut, showAll, wheel}); }
};

// One run of the five actions, each paint timed and none wasted: show all
// (unpainted), repaint, zoom in, show all from there, zoom out from the whole
// chart, show all (unpainted), wheel. With `atLeast` given, a record whose
// repaint and zoom out both stay below it is given up after those two (the
// other figures left 0): zoom in and show all paint what the repaint does
// (nearly), the wheel what the zoom out does.
Figures Evaluate(WindowChart &chart, const Records &records, double atLeast = 0)
{
    chart.Draw(records);
    chart.ShowAllUnpainted();
    Figures f;
    f.repaint = chart.TimeRepaint().cpuMs;
    chart.ShowAllUnpainted();
    f.zoomOut = chart.TimeZoomOutHere().cpuMs;
    if (std::max(f.repaint, f.zoomOut) < atLeast)
        return f;
    chart.ShowAllUnpainted();
    f.zoomIn = chart.TimeZoomInHere().cpuMs;
    f.showAll = chart.TimeShowAllHere().cpuMs;
    chart.ShowAllUnpainted();
    f.wheel = chart.TimeWheelOutHere().cpuMs;
    return f;
}

// The median of each figure over `runs` evaluations.
Figures Remeasure(WindowChart &chart, const Records &records, int runs, Figures *wall)
{
    std::vector<double> r, zi, zo, sa, wh, wr, wzi, wzo, wsa, wwh;
    for (int i = 0; i < runs; ++i) {
        chart.Draw(records);
        chart.ShowAll();
        Timing t = chart.TimeRepaint();
        r.push_back(t.cpuMs), wr.push_back(t.wallMs);
        t = chart.TimeZoomIn();
        zi.push_back(t.cpuMs), wzi.push_back(t.wallMs);
        t = chart.TimeZoomOut();
        zo.push_back(t.cpuMs), wzo.push_back(t.wallMs);
        t = chart.TimeShowAll();
        sa.push_back(t.cpuMs), wsa.push_back(t.wallMs);
        t = chart.TimeWheelOut();
        wh.push_back(t.cpuMs), wwh.push_back(t.wallMs);
    }
    if (wall)
        *wall = {Median(wr), Median(wzi), Median(wzo), Median(wsa), Median(wwh)};
    return {Median(r), Median(zi), Median(zo), Median(sa), Median(wh)};
}

// ---------------------------------------------------------------------------

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

struct Found {
    Records records;
    Figures figures;
};

std::string Fixed(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string FigureLine(const Figures &f)
{
    return "repaint=" + Fixed(f.repaint) + " zoomin=" + Fixed(f.zoomIn) + " zoomout=" + Fixed(f.zoomOut) +
           " showall=" + Fixed(f.showAll) + " wheel=" + Fixed(f.wheel);
}

} // namespace

int main(int argc, char **argv)
{
    double minutes = 10;
    bool custom = false;
    std::string out = "stall-search";
    int keep = 5;
    int language = 1;
    std::uint64_t seed = std::random_device{}();
    std::vector<std::string> from;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--minutes")
            minutes = std::stod(next());
        else if (a == "--custom")
            custom = true;
        else if (a == "--out")
            out = next();
        else if (a == "--keep")
            keep = std::max(1, std::stoi(next()));
        else if (a == "--seed")
            seed = std::stoull(next());
        else if (a == "--language")
            language = std::stoi(next());
        else if (a == "--from")
            from.push_back(next());
        else {
            std::fprintf(stderr,
                         "usage: %s --minutes N [--custom] [--out DIR] [--keep K] [--seed S] [--language L]"
                         " [--from FILE]...\n",
                         argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareQtEnvironment();
    QApplication app(argc, argv);
    InstallProgramLook();
    std::filesystem::create_directories(out);

    const std::string kind = custom ? "recipes" : "settings";
    const std::string startLoad = LoadAverage();
    Rng rng(seed);
    WindowChart chart(language);
    const auto randomRecord = [&] { return custom ? RandomRecipe(rng) : RandomSettings(rng); };
    const auto mutate = [&](const Records &r) { return custom ? MutateRecipe(rng, r) : MutateSettings(rng, r); };
    const auto describe = [&](const Records &r) { return custom ? DescribeRecipe(r) : DescribeSettings(r); };

    // The worst record of each start (a random record and the climb from it).
    std::map<int, Found> lineages;
    int nextLineage = 0;
    long evaluations = 0, over50 = 0;
    const auto worstLineages = [&] {
        std::vector<const Found *> list;
        for (const auto &[id, found] : lineages)
            list.push_back(&found);
        std::sort(list.begin(), list.end(),
                  [](const Found *a, const Found *b) { return a->figures.Worst() > b->figures.Worst(); });
        return list;
    };
    const auto evaluate = [&](const Records &r, double atLeast = 0) {
        const Figures f = Evaluate(chart, r, atLeast);
        ++evaluations;
        if (f.Worst() > 50)
            ++over50;
        return f;
    };
    const auto consider = [&](int lineage, const Records &r, const Figures &f) {
        auto found = lineages.find(lineage);
        if (found == lineages.end())
            lineages[lineage] = {r, f};
        else if (f.Worst() > found->second.figures.Worst())
            found->second = {r, f};
        // Only the worst few starts are worth keeping.
        if (int(lineages.size()) > 4 * keep) {
            const auto list = worstLineages();
            const Found *last = list.back();
            for (auto it = lineages.begin(); it != lineages.end(); ++it)
                if (&it->second == last) {
                    lineages.erase(it);
                    break;
                }
        }
    };
    const auto writeFiles = [&](bool final) {
        const auto list = worstLineages();
        std::ostringstream text;
        text << "# stall search, " << kind << ", " << minutes << " min, seed " << seed << ", language " << language
             << "\n# load average at start " << startLoad << ", now " << LoadAverage() << "\n# " << evaluations
             << " records timed, " << over50 << " over 50 ms\n# figures: ms of CPU time of the drawing thread"
             << (final ? ", median of 3 runs (wall clock in brackets)" : ", one run") << "\n";
        for (std::size_t i = 0; i < list.size() && int(i) < keep; ++i) {
            const std::string name = kind + "-" + std::to_string(i + 1) + (custom ? ".recipes" : ".settings");
            WriteRecordFile(out + "/" + name, list[i]->records);
            Figures f = list[i]->figures, wall;
            if (final)
                f = Remeasure(chart, list[i]->records, 3, &wall);
            text << name << ' ' << FigureLine(f);
            if (final)
                text << " [" << FigureLine(wall) << "]";
            text << "\n   " << describe(list[i]->records) << "\n";
        }
        std::ofstream(out + "/results.txt") << text.str();
        if (final)
            std::fputs(text.str().c_str(), stdout);
    };

    const double start = WallMs();
    const double end = start + minutes * 60000.0;
    double nextWrite = start + 60000.0;
    const auto timeLeft = [&] { return WallMs() < end; };
    const auto tick = [&] {
        if (WallMs() >= nextWrite) {
            writeFiles(false);
            nextWrite += 60000.0;
            const auto list = worstLineages();
            std::fprintf(stderr, "%.1f min: %ld timed, %ld over 50 ms, worst %.1f ms\n", (WallMs() - start) / 60000.0,
                         evaluations, over50, list.empty() ? 0.0 : list.front()->figures.Worst());
        }
    };

    // Records given to start from (e.g. the worst of an earlier search).
    for (const std::string &path : from) {
        std::string error;
        const auto r = ReadRecordFile(path, custom ? RecordKind::Recipes : RecordKind::Settings, error);
        if (!r) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        consider(nextLineage++, *r, evaluate(*r));
    }
    // A quarter of the time on random records, the rest climbing.
    const double randomUntil = start + (end - start) * 0.25;
    while (timeLeft() && WallMs() < randomUntil) {
        const Records r = randomRecord();
        consider(nextLineage++, r, evaluate(r));
        tick();
    }
    while (timeLeft()) {
        // Climb from one of the worst starts, now and then from a new record.
        int lineage = -1;
        Found current;
        const auto list = worstLineages();
        if (!list.empty() && Uniform(rng) < 0.8) {
            const Found *from = list[UniformInt(rng, 0, std::min<std::size_t>(list.size(), std::size_t(keep)) - 1)];
            for (const auto &[id, found] : lineages)
                if (&found == from)
                    lineage = id;
            current = *from;
        } else {
            lineage = nextLineage++;
            current.records = randomRecord();
            current.figures = evaluate(current.records);
            consider(lineage, current.records, current.figures);
        }
        for (int stale = 0; stale < 40 && timeLeft(); ++stale) {
            const Records candidate = mutate(current.records);
            Figures f = evaluate(candidate, 0.3 * current.figures.Worst());
            if (f.Worst() > current.figures.Worst()) {
                // A second look, so that one noisy run does not lead the climb.
                const Figures again = evaluate(candidate);
                if (again.Worst() < f.Worst())
                    f = again;
            }
            if (f.Worst() >= current.figures.Worst()) {
                if (f.Worst() > current.figures.Worst() * 1.02)
                    stale = 0;
                current = {candidate, f};
                consider(lineage, candidate, f);
            }
            tick();
        }
    }
    writeFiles(true);
    return 0;
}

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
// Random values and changes of them.

using Rng = std::mt19937_64;

double Uniform(Rng &rng) { return std::uniform_real_distribution<double>(0, 1)(rng); }
std::uint64_t UniformInt(Rng &rng, std::uint64_t lo, std::uint64_t hi)
{
    return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng);
}

std::uint32_t MaxOf(unsigned bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

std::uint32_t Clamp(double v, std::uint32_t max)
{
    if (!(v > 0))
        return 0;
    if (v >= double(max))
        return max;
    return std::uint32_t(std::llround(v));
}

// A value of a field `bytes` wide whose value at start is `start`: the start
// value, small numbers, any size on a log scale, any value, edge values, or
// the start value scaled.
std::uint32_t SampleValue(Rng &rng, unsigned bytes, std::uint32_t start)
{
    const std::uint32_t max = MaxOf(bytes);
    const double r = Uniform(rng);
    if (r < 0.2)
        return start;
    if (r < 0.35)
        return std::uint32_t(UniformInt(rng, 0, std::min<std::uint32_t>(max, 200)));
    if (r < 0.7)
        return Clamp(std::exp(Uniform(rng) * std::log(double(max) + 1.0)), max);
    if (r < 0.8)
        return std::uint32_t(UniformInt(rng, 0, max));
    if (r < 0.9) {
        const std::uint64_t special[] = {0, 1, 2, 3, 64, 128, 256, 1000, 65535, 1000000, MaxEditorStepDuration,
                                         max / 2, max - 1, max};
        return std::uint32_t(std::min<std::uint64_t>(special[UniformInt(rng, 0, std::size(special) - 1)], max));
    }
    return Clamp(double(start) * std::exp(std::normal_distribution<double>(0, 2)(rng)), max);
}

std::uint32_t MutateValue(Rng &rng, unsigned bytes, std::uint32_t value, std::uint32_t start)
{
    const std::uint32_t max = MaxOf(bytes);
    const double r = Uniform(rng);
    if (r < 0.3)
        return Clamp(double(value) * std::exp(std::normal_distribution<double>(0, 0.05)(rng)) + 0.5 - Uniform(rng),
                     max);
    if (r < 0.5)
        return Clamp(double(value) * std::exp(std::normal_distribution<double>(0, 0.5)(rng)), max);
    if (r < 0.65) {
        const double step = double(UniformInt(rng, 1, 16));
        return Clamp(double(value) + (Uniform(rng) < 0.5 ? -step : step), max);
    }
    if (r < 0.8)
        return SampleValue(rng, bytes, start);
    if (r < 0.9)
        return value ^ (1u << UniformInt(rng, 0, 8 * bytes - 1));
    return Clamp(Uniform(rng) < 0.5 ? double(value) * 2 : double(value) / 2, max);
}

// ---------------------------------------------------------------------------
// Settings records: every field.

constexpr SettingsField AllFields[] = {
    SettingsField::CookingTemperature, SettingsField::Stage2Power,   SettingsField::CremaRisePower,
    SettingsField::PulseCount,         SettingsField::CremaSensitivity, SettingsField::Stage1Power,
    SettingsField::DeviceByte,         SettingsField::DeviceFlag,    SettingsField::CupCount,
    SettingsField::PulsePause,         SettingsField::PulseDuration, SettingsField::CookingTime,
};

const char *FieldName(SettingsField f)
{
    switch (f) {
    case SettingsField::CookingTemperature: return "CookingTemperature";
    case SettingsField::Stage2Power: return "Stage2Power";
    case SettingsField::CremaRisePower: return "CremaRisePower";
    case SettingsField::PulseCount: return "PulseCount";
    case SettingsField::CremaSensitivity: return "CremaSensitivity";
    case SettingsField::Stage1Power: return "Stage1Power";
    case SettingsField::DeviceByte: return "DeviceByte";
    case SettingsField::DeviceFlag: return "DeviceFlag";
    case SettingsField::CupCount: return "CupCount";
    case SettingsField::PulsePause: return "PulsePause";
    case SettingsField::PulseDuration: return "PulseDuration";
    case SettingsField::CookingTime: return "CookingTime";
    }
    return "?";
}

Records RandomSettings(Rng &rng)
{
    Records r = StartRecords(RecordKind::Settings);
    const SettingsBytes start = r.settings;
    for (SettingsField f : AllFields)
        SetSettingsField(r.settings, f,
                         SampleValue(rng, unsigned(LayoutOf(f).size), GetSettingsField(start, f)));
    return r;
}

Records MutateSettings(Rng &rng, const Records &from)
{
    Records r = from;
    const SettingsBytes start = StartSettingsBlock();
    const int changes = int(UniformInt(rng, 1, 3));
    for (int i = 0; i < changes; ++i) {
        const SettingsField f = AllFields[UniformInt(rng, 0, std::size(AllFields) - 1)];
        SetSettingsField(r.settings, f,
                         MutateValue(rng, unsigned(LayoutOf(f).size), GetSettingsField(r.settings, f),
                                     GetSettingsField(start, f)));
    }
    return r;
}

std::string DescribeSettings(const Records &r)
{
    std::ostringstream out;
    for (SettingsField f : AllFields)
        out << ' ' << FieldName(f) << '=' << GetSettingsField(r.settings, f);
    return out.str();
}

// ---------------------------------------------------------------------------
// Custom recipe 0: its 28 steps.

RecipeStep RandomStep(Rng &rng)
{
    RecipeStep s;
    const double r = Uniform(rng);
    if (r < 0.55) {
        s.StepCode = std::uint16_t(Uniform(rng) < 0.5 ? UniformInt(rng, 0, 100) : UniformInt(rng, 85, 100));
        s.StepParam = std::uint16_t(Uniform(rng) < 0.9 ? UniformInt(rng, 1, 100) : SampleValue(rng, 2, 100));
    } else if (r < 0.85) {
        s.StepCode = CodePause;
        s.StepParam = std::uint16_t(Uniform(rng) < 0.85 ? 0 : SampleValue(rng, 2, 0));
    } else if (r < 0.9) {
        s.StepCode = CodeSignal;
        s.StepParam = std::uint16_t(UniformInt(rng, 0, 10));
    } else if (r < 0.95) {
        s.StepCode = Uniform(rng) < 0.5 ? CodeCremaOn : CodeCremaOff;
        s.StepParam = std::uint16_t(Uniform(rng) < 0.5 ? 0 : UniformInt(rng, 5, 50));
    } else {
        s.StepCode = std::uint16_t(SampleValue(rng, 2, 100));
        s.StepParam = std::uint16_t(SampleValue(rng, 2, 50));
    }
    s.StepValue = SampleValue(rng, 4, 5760);
    return s;
}

Records RandomRecipe(Rng &rng)
{
    Records r = StartRecords(RecordKind::Recipes);
    const int steps = int(UniformInt(rng, 1, RecipeStepSlots));
    // Now and then one or two steps repeated: long holds, swings.
    const int pattern = Uniform(rng) < 0.3 ? int(UniformInt(rng, 1, 2)) : 0;
    const RecipeStep repeated[2] = {RandomStep(rng), RandomStep(rng)};
    for (int slot = 0; slot < RecipeStepSlots; ++slot) {
        const RecipeStep step = pattern ? repeated[slot % pattern] : RandomStep(rng);
        SetRecipeStep(r.recipes, 0, slot, slot < steps ? step : RecipeStep{CodeEnd, 0, 0});
    }
    return r;
}

Records MutateRecipe(Rng &rng, const Records &from)
{
    Records r = from;
    const int changes = int(UniformInt(rng, 1, 3));
    for (int i = 0; i < changes; ++i) {
        const int steps = RecipeStepCount(r.recipes, 0);
        const int slot = int(UniformInt(rng, 0, std::max(0, std::min(steps, RecipeStepSlots - 1))));
        RecipeStep s = GetRecipeStep(r.recipes, 0, slot);
        const double k = Uniform(rng);
        if (k < 0.45) {
            s.StepValue = MutateValue(rng, 4, s.StepValue, 5760);
        } else if (k < 0.6) {
            s.StepParam = std::uint16_t(MutateValue(rng, 2, s.StepParam, 50));
        } else if (k < 0.7) {
            s.StepCode = std::uint16_t(Uniform(rng) < 0.7 ? MutateValue(rng, 1, s.StepCode, 94) : CodePause);
        } else if (k < 0.85) {
            s = RandomStep(rng);
        } else if (k < 0.95) {
            // another step copied here
            s = GetRecipeStep(r.recipes, 0, int(UniformInt(rng, 0, std::max(0, steps - 1))));
        } else {
            // the end moved: one step more or fewer
            if (steps < RecipeStepSlots && Uniform(rng) < 0.5) {
                SetRecipeStep(r.recipes, 0, steps, RandomStep(rng));
                if (steps + 1 < RecipeStepSlots)
                    SetRecipeStep(r.recipes, 0, steps + 1, {CodeEnd, 0, 0});
            } else if (steps > 1) {
                SetRecipeStep(r.recipes, 0, std::min(steps, RecipeStepSlots) - 1, {CodeEnd, 0, 0});
            }
            continue;
        }
        SetRecipeStep(r.recipes, 0, slot, s);
    }
    return r;
}

std::string DescribeRecipe(const Records &r)
{
    std::ostringstream out;
    const int steps = RecipeStepCount(r.recipes, 0);
    out << " steps=" << steps;
    for (int slot = 0; slot < std::min(steps + 1, RecipeStepSlots); ++slot) {
        const RecipeStep s = GetRecipeStep(r.recipes, 0, slot);
        out << " (" << s.StepCode << ',' << s.StepParam << ',' << s.StepValue << ')';
    }
    return out.str();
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

// How far the chart's picture is from plain QCustomPlot graphs of every point
// (PaintReference of the reduced-painting test) at the views a user reaches:
// shown whole, 2 and 6 clicks of the zoom-in button, and the wheel's views
// of the first 1/16, 1/256 and 1/4096 of the drawing (the bottom range show
// all gives) with the left axis at 0..110. For each view it prints the
// pixels that differ by more than an anti-aliasing shade
// (StronglyDifferentPixels) as `reduced/all`: the chart as it paints, and
// the chart stroking every point (SetPaintAllPoints).
//
// Usage: view_check [--volume ML] [--start C] [--limit N] [--save DIR]
//                   [--max-points N] [--power | --temperature]
//                   [--settings FILE|HEX]...
//                   [--recipes FILE|HEX]...
//                   [--random N [--custom] [--seed S]]
// --settings takes the last 28 bytes of a file (or 28 bytes of hex) and draws
// the traditional chart, --recipes the last 960 (the four custom recipes)
// and draws custom recipe 0; --random draws N random records as the stall
// search makes them (settings records, or custom recipes with --custom).
// One line per record, the views over --limit (default 300) marked with `!`
// and, with --save, their three pictures (reduced, reference, all points)
// written to DIR as PNG, random records' bytes beside them. --max-points
// leaves out records with more points (the reference of millions of points
// takes minutes). --power or --temperature compares that line alone (the
// other drawn without ink). Ends with a summary: views tried, views over the limit,
// the worst.
#include "bench/random_records.h"
#include "bench/window_chart.h"
#include "tests/recipes/painting_reference.h"

#include "platform/application.h"
#include "recipes/settings_record.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace pultara;
using namespace pultara::bench;

struct View {
    const char *name;
    int clicks;      // zoom-in clicks after show all
    int wheelShare;  // 0, or the bottom axis shows the first 1/wheelShare of the drawing
};

constexpr View Views[] = {{"all", 0, 0},     {"in2", 2, 0},     {"in6", 6, 0},
                          {"w16", 0, 16},    {"w256", 0, 256},  {"w4096", 0, 4096}};

struct Options {
    int volume = 200;
    int start = 22;
    int limit = 300;
    long long maxPoints = 0;
    std::string save;
    int only = -1; // compare this series alone (the others left without ink)
};

// A record given as a file or as hex bytes.
std::optional<Records> ReadRecord(const std::string &arg, RecordKind kind, std::string &error)
{
    if (std::filesystem::exists(arg))
        return ReadRecordFile(arg, kind, error);
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(arg));
    Records r = StartRecords(kind);
    const std::size_t size = kind == RecordKind::Settings ? r.settings.size() : r.recipes.size();
    if (std::size_t(bytes.size()) != size || bytes.toHex() != QByteArray::fromStdString(arg).toLower()) {
        error = arg + ": neither a file nor " + std::to_string(size) + " bytes of hex";
        return std::nullopt;
    }
    std::copy(bytes.begin(), bytes.end(), kind == RecordKind::Settings ? r.settings.data() : r.recipes.data());
    return r;
}

std::string Hex(const Records &r)
{
    const QByteArray bytes =
        r.kind == RecordKind::Settings
            ? QByteArray(reinterpret_cast<const char *>(r.settings.data()), qsizetype(r.settings.size()))
            : QByteArray(reinterpret_cast<const char *>(r.recipes.data()), qsizetype(r.recipes.size()));
    return bytes.toHex().toStdString();
}

struct Summary {
    int records = 0;
    int skipped = 0;
    int views = 0;
    int over = 0;
    int allOver = 0;
    int worst = 0;
    std::string worstName;
};

// Draws `r`, shows each view and compares; one line of figures.
void Check(WindowChart &w, const Records &r, const std::string &name, const Options &o, Summary &summary)
{
    w.state = ChartState{};
    w.state.WaterVolume = o.volume;
    w.state.StartTemperature = o.start;
    w.Draw(r);
    const std::size_t points = w.Points();
    if (o.maxPoints > 0 && points > std::size_t(o.maxPoints)) {
        std::printf("%s points=%zu skipped\n", name.c_str(), points);
        std::fflush(stdout);
        ++summary.skipped;
        return;
    }
    ++summary.records;
    TChart &chart = w.chart;
    std::vector<QColor> colours;
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        colours.push_back(chart.Series(s)->Color());
        if (o.only >= 0 && s != o.only)
            chart.Series(s)->SetColor(Qt::transparent);
    }
    std::string line = name + " points=" + std::to_string(points);
    const double started = WallMs();
    bool saved = false;
    for (const View &view : Views) {
        w.charts.AllScaleButtonClick(chart);
        for (int i = 0; i < view.clicks; ++i)
            w.charts.PlusScaleButtonClick(chart);
        if (view.wheelShare > 0) {
            const double minimum = chart.BottomAxis().Minimum();
            const double width = chart.BottomAxis().Maximum() - minimum;
            chart.BottomAxis().SetMinMax(minimum, minimum + width / view.wheelShare);
            chart.LeftAxis().SetMinMax(0, 110);
        }
        chart.SetPaintAllPoints(false);
        chart.PaintToImage();
        const QImage reduced = chart.PaintToImage();
        chart.SetPaintAllPoints(true);
        chart.PaintToImage();
        const QImage all = chart.PaintToImage();
        chart.SetPaintAllPoints(false);
        const QImage reference = PaintReference(chart);
        const int own = StronglyDifferentPixels(reduced, reference);
        const int full = StronglyDifferentPixels(all, reference);
        ++summary.views;
        summary.over += own > o.limit;
        summary.allOver += full > o.limit;
        if (own > summary.worst) {
            summary.worst = own;
            summary.worstName = name + " " + view.name;
        }
        line += std::string(" ") + view.name + "=" + std::to_string(own) + "/" + std::to_string(full) +
                (own > o.limit ? "!" : "");
        if (!o.save.empty() && own > o.limit) {
            const QString base = QDir(QString::fromStdString(o.save))
                                     .filePath(QString::fromStdString(name + "-" + view.name).replace('/', '_'));
            reduced.save(base + QStringLiteral("-reduced.png"));
            reference.save(base + QStringLiteral("-reference.png"));
            all.save(base + QStringLiteral("-all.png"));
            saved = true;
        }
    }
    for (int s = 0; s < chart.SeriesCount(); ++s)
        chart.Series(s)->SetColor(colours[std::size_t(s)]);
    if (saved && name.rfind("random", 0) == 0)
        WriteRecordFile(o.save + "/" + name + (r.kind == RecordKind::Settings ? ".settings" : ".recipes"), r);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, " (%.1f s)", (WallMs() - started) / 1000);
    line += seconds;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    std::vector<std::pair<RecordKind, std::string>> given;
    int randomCount = 0;
    bool custom = false;
    std::uint64_t seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--volume")
            o.volume = std::stoi(next());
        else if (a == "--start")
            o.start = std::stoi(next());
        else if (a == "--limit")
            o.limit = std::stoi(next());
        else if (a == "--save")
            o.save = next();
        else if (a == "--power")
            o.only = 0;
        else if (a == "--temperature")
            o.only = 1;
        else if (a == "--max-points")
            o.maxPoints = std::stoll(next());
        else if (a == "--settings")
            given.emplace_back(RecordKind::Settings, next());
        else if (a == "--recipes")
            given.emplace_back(RecordKind::Recipes, next());
        else if (a == "--random")
            randomCount = std::stoi(next());
        else if (a == "--custom")
            custom = true;
        else if (a == "--seed")
            seed = std::stoull(next());
        else {
            std::fprintf(stderr,
                         "usage: %s [--volume ML] [--start C] [--limit N] [--save DIR] [--max-points N] [--power|--temperature]"
                         " [--settings FILE|HEX]... [--recipes FILE|HEX]... [--random N [--custom] [--seed S]]\n",
                         argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareQtEnvironment();
    QApplication app(argc, argv);
    InstallProgramLook();
    if (!o.save.empty())
        std::filesystem::create_directories(o.save);

    WindowChart chart;
    Summary summary;
    for (const auto &[kind, arg] : given) {
        std::string error;
        const auto r = ReadRecord(arg, kind, error);
        if (!r) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const std::string name = std::filesystem::exists(arg) ? std::filesystem::path(arg).filename().string()
                                                              : arg.substr(arg.size() > 56 ? arg.size() - 56 : 0);
        Check(chart, *r, name, o, summary);
    }
    if (randomCount > 0)
        std::printf("# random %s, seed %llu\n", custom ? "recipes" : "settings", (unsigned long long)seed);
    Rng rng(seed);
    for (int i = 0; i < randomCount; ++i) {
        const Records r = custom ? RandomRecipe(rng) : RandomSettings(rng);
        const std::string name = custom ? "random-" + std::to_string(seed) + "-" + std::to_string(i) : Hex(r);
        Check(chart, r, name, o, summary);
    }
    std::printf("# %d records (%d skipped), %d views, %d over %d (all points: %d), worst %d at %s\n",
                summary.records, summary.skipped, summary.views, summary.over, o.limit, summary.allOver,
                summary.worst, summary.worstName.c_str());
    return 0;
}

// The charts paint what each pixel column can show instead of every point:
// on the default recipes, the default settings and the worked examples the
// picture is the one every point gives, and clicks and the step circle still
// work on the full series.
#include "chart_window_fixture.h"
#include "painting_reference.h"
#include "recipe_test_support.h"

#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"
#include "recipes/window/recipe_charts.h"

#include <qcustomplot.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pultara {
namespace {

// A recipe to draw: custom recipe 0 of `recipes`, or the traditional one of
// `settings`, at a water volume and start temperature.
struct Drawing {
    std::string name;
    bool traditional = false;
    RecipeBytes recipes{};
    SettingsBytes settings = StartSettingsBlock();
    int waterVolume = 200;
    int startTemperature = 22;
};

Drawing CustomSteps(const std::string &name, std::vector<RecipeStep> steps, int volume = 200, int start = 22)
{
    Drawing d;
    d.name = name;
    d.waterVolume = volume;
    d.startTemperature = start;
    steps.push_back({CodeEnd, 0, 0});
    for (std::size_t i = 0; i < steps.size(); ++i)
        SetRecipeStep(d.recipes, 0, int(i), steps[i]);
    return d;
}

std::vector<Drawing> OrdinaryDrawings()
{
    std::vector<Drawing> drawings;
    RecipeBytes defaults{};
    LoadDefaultCustomRecipes(defaults);
    for (int recipe = 0; recipe < CustomRecipeCount; ++recipe)
        for (int volume : {70, 200, 400}) {
            Drawing d;
            d.name = "default recipe " + std::to_string(recipe) + " at " + std::to_string(volume) + " ml";
            d.waterVolume = volume;
            d.recipes = defaults;
            // Each default recipe drawn as recipe 0.
            for (int slot = 0; slot < RecipeStepSlots; ++slot)
                SetRecipeStep(d.recipes, 0, slot, GetRecipeStep(defaults, recipe, slot));
            drawings.push_back(d);
        }
    for (int volume : {70, 200, 400}) {
        Drawing d;
        d.name = "default settings at " + std::to_string(volume) + " ml";
        d.traditional = true;
        d.waterVolume = volume;
        drawings.push_back(d);
    }
    drawings.push_back(CustomSteps("short hold", {{60, 100, 2300}}, 70));
    drawings.push_back(CustomSteps("crema stop", {{CodeCremaOn, 0, 0}, {0, 100, 6400}}, 70));
    drawings.push_back(CustomSteps("hold without approach", {{45, 50, 3840}}, 200, 50));
    drawings.push_back(CustomSteps("cooling to a lower target", {{90, 100, 0}, {50, 50, 0}}));
    drawings.push_back(CustomSteps("pause from 95", {{95, 100, 0}, {CodePause, 0, 3840}}));
    return drawings;
}

// Records that only the appliance brings, whose charts swing thousands of
// times across the picture in every pixel column: pulses whose pauses cool
// the water far below the chart or inside it; then the records users and
// the benchmark's search found (one whose pauses end just below the chart,
// inside the margin where lines are not yet cut, among them) (bench/records: `.settings` files hold a
// settings record in their last 28 bytes, `.recipes` files the four custom
// recipes in their last 960).
Drawing Pulses(const std::string &name, std::uint32_t count, std::uint32_t duration, std::uint32_t pause)
{
    Drawing d;
    d.name = name;
    d.traditional = true;
    SetSettingsField(d.settings, SettingsField::PulseCount, count);
    SetSettingsField(d.settings, SettingsField::PulseDuration, duration);
    SetSettingsField(d.settings, SettingsField::PulsePause, pause);
    return d;
}

std::vector<Drawing> SwingingRecords()
{
    std::vector<Drawing> drawings = {
        Pulses("swings end far below the chart", 24464, 377487360, 4521984),
        Pulses("swings end inside the chart", 894, 1000128, 200976),
    };
    const QDir dir(QStringLiteral(PULTARA_STALL_RECORDS_DIR));
    for (const QString &file :
         dir.entryList({QStringLiteral("*.settings"), QStringLiteral("*.recipes")}, QDir::Files, QDir::Name)) {
        QFile in(dir.filePath(file));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = in.readAll();
        Drawing d;
        d.name = file.toStdString();
        d.traditional = file.endsWith(QStringLiteral(".settings"));
        RecipeBytes recipes{};
        std::uint8_t *target = d.traditional ? d.settings.data() : recipes.data();
        const qsizetype size = d.traditional ? qsizetype(d.settings.size()) : qsizetype(recipes.size());
        EXPECT_GE(bytes.size(), size) << d.name;
        if (bytes.size() < size)
            continue;
        std::copy(bytes.end() - size, bytes.end(), target);
        if (!d.traditional)
            d.recipes = recipes;
        drawings.push_back(d);
    }
    return drawings;
}

class ReducedPainting : public ChartWindowTest {
protected:
    void SetUp() override
    {
        BuildCharts();
        ShowWindow();
    }

    // Draws `d` on its chart and shows it whole; returns the chart.
    TChart &Draw(const Drawing &d)
    {
        state = ChartState{};
        state.WaterVolume = d.waterVolume;
        state.StartTemperature = d.startTemperature;
        records.RecipeBlock = d.recipes;
        records.SettingsBlock = d.settings;
        TChart &chart = d.traditional ? *traditionChart : *customChart;
        if (d.traditional)
            charts.DrawTraditionalChart();
        else
            charts.DrawCustomRecipeChart(0);
        charts.AllScaleButtonClick(chart);
        return chart;
    }

    // The chart as it paints itself, and as plain graphs of every point paint it.
    static std::pair<QImage, QImage> PaintWithReference(TChart &chart)
    {
        chart.PaintToImage();
        const QImage own = chart.PaintToImage();
        return {own, PaintReference(chart)};
    }

    // The chart painted from what each pixel column shows, and from every
    // point by the chart's own painting (without anti-aliasing, where plain
    // graphs of millions of points take minutes).
    static std::pair<QImage, QImage> PaintBothWays(TChart &chart)
    {
        chart.SetPaintAllPoints(false);
        // The axes settle their margins and labels at the first paint after
        // a change (the labels' room depends on the labels shown); compare
        // settled pictures.
        chart.PaintToImage();
        const QImage reduced = chart.PaintToImage();
        chart.SetPaintAllPoints(true);
        const QImage full = chart.PaintToImage();
        chart.SetPaintAllPoints(false);
        return {reduced, full};
    }

    ChartState state;
    DeviceRecords records;
    FakeStepGrid grid;
    RecipeCharts charts{set, state, records, grid};
};

// How two pictures of the same chart differ.
struct Difference {
    int pixels = 0;       // pixels that differ at all
    int strongPixels = 0; // pixels that differ by more than an anti-aliasing shade
    int misplaced = 0;    // strong ones whose colour is not next to them in the other picture either
    QPoint first{-1, -1}; // the first misplaced pixel
};

std::ostream &operator<<(std::ostream &os, const Difference &d)
{
    return os << d.pixels << " pixels differ, " << d.strongPixels << " by more than a shade, " << d.misplaced
              << " of them misplaced, the first at (" << d.first.x() << ", "
              << d.first.y() << ")";
}

// Where a line runs through a pixel column at a slightly other place (a
// point inside the column left out moves the line there by a fraction of a
// pixel), or where fewer strokes cross an anti-aliased edge pixel, the pixel
// takes another shade of ink, or the colour moves to the pixel beside it.
// Anything else (ink where the other picture has none nearby, a span not
// drawn) is misplaced.
// `verticalReach`: a colour may also move this many pixels up or down.
Difference Compare(const QImage &a, const QImage &b, int verticalReach = 0)
{
    constexpr int Shade = 96;
    const auto distance = [](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    };
    const auto inked = [&](QRgb p) { return distance(p, qRgb(255, 255, 255)) > Shade / 2; };
    const auto nearby = [&](const QImage &in, int x, int y, QRgb colour) {
        for (int dx : {-1, 1})
            if (x + dx >= 0 && x + dx < in.width() && distance(in.pixel(x + dx, y), colour) <= Shade)
                return true;
        for (int dy = -verticalReach; dy <= verticalReach; ++dy)
            if (dy != 0 && y + dy >= 0 && y + dy < in.height() && distance(in.pixel(x, y + dy), colour) <= Shade)
                return true;
        return false;
    };
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q)
                continue;
            ++d.pixels;
            if (distance(p, q) <= Shade)
                continue;
            ++d.strongPixels;
            const bool shaded = inked(p) && inked(q);
            const bool moved = nearby(b, x, y, p) && nearby(a, x, y, q);
            if (!shaded && !moved && d.misplaced++ == 0)
                d.first = QPoint(x, y);
        }
    return d;
}

// The reduced picture is the full one up to shades at column joins: nothing
// misplaced, and few pixels touched.
void ExpectSamePicture(const QImage &reduced, const QImage &full, int verticalReach = 0)
{
    ASSERT_EQ(reduced.size(), full.size());
    const Difference diff = Compare(reduced, full, verticalReach);
    EXPECT_EQ(diff.misplaced, 0) << diff;
    EXPECT_LT(diff.pixels, 2 * full.width()) << diff;
}

TEST_F(ReducedPainting, OrdinaryRecipesLookAsWithEveryPointPainted)
{
    for (const Drawing &d : OrdinaryDrawings()) {
        SCOPED_TRACE(d.name);
        TChart &chart = Draw(d);
        const auto [reduced, full] = PaintWithReference(chart);
        ExpectSamePicture(reduced, full);
        // Zoomed in, lines leave the picture and are cut at its edge.
        for (int i = 0; i < 3; ++i)
            chart.ZoomPercent(110);
        const auto [reducedZoomed, fullZoomed] = PaintWithReference(chart);
        ExpectSamePicture(reducedZoomed, fullZoomed);
    }
}

TEST_F(ReducedPainting, DenseSquareWavesDifferOnlyInShadesAtColumnJoins)
{
    // The longest steps the editor makes: thousands of square-wave edges in
    // each pixel column, where the reduction keeps four points per column.
    const std::vector<Drawing> dense = {
        CustomSteps("23040000-tick step from 94 degrees", {{94, 100, 0}, {94, 100, MaxEditorStepDuration}}),
        CustomSteps("three long holds", {{94, 100, 0},
                                         {94, 20, MaxEditorStepDuration},
                                         {CodePause, 0, 3840},
                                         {94, 20, MaxEditorStepDuration},
                                         {94, 20, MaxEditorStepDuration}}),
    };
    for (const Drawing &d : dense) {
        SCOPED_TRACE(d.name);
        TChart &chart = Draw(d);
        ASSERT_GT(set.Recipe_1_Power_Series->Count(), 200000);
        const auto [reduced, full] = PaintWithReference(chart);
        ExpectSamePicture(reduced, full);
    }
}

TEST_F(ReducedPainting, SwingingRecordsLookAsWithEveryPointPainted)
{
    // The wide temperature line, drawn without anti-aliasing, inks the same
    // pixels as with every point painted, shown whole, zoomed in (lines cut at
    // the picture's edge) and zoomed out, up to the edges of the band the
    // swings fill: where a column holds a short stretch at its highest or
    // lowest value, the pen's edge there may lie up to two pixels (its half
    // width, rounded) further in or out. Compared alone (no power line, no
    // marks) and without anti-aliasing: where a line runs over itself thousands of times (far
    // more often with every point than with what each column keeps), each
    // stroke darkens the shade of its anti-aliased edge pixels again.
    constexpr int BandEdgeReach = 2;
    const std::vector<Drawing> records = SwingingRecords();
    EXPECT_GE(records.size(), 5u);
    for (TChart *chart : {traditionChart, customChart})
        chart->Plot()->setNotAntialiasedElements(QCP::aePlottables);
    for (TLineSeries *power : {set.Tradition_Recipe_Power_Series, set.Recipe_1_Power_Series})
        power->SetColor(Qt::transparent);
    for (TLineSeries *temperature : {set.Tradition_Recipe_Temperature_Series, set.Recipe_1_Temperature_Series})
        temperature->SetMarksVisible(false);
    for (const Drawing &d : records) {
        SCOPED_TRACE(d.name);
        TChart &chart = Draw(d);
        const auto [reduced, full] = PaintBothWays(chart);
        ExpectSamePicture(reduced, full, BandEdgeReach);
        for (int i = 0; i < 3; ++i)
            chart.ZoomPercent(110);
        const auto [reducedIn, fullIn] = PaintBothWays(chart);
        ExpectSamePicture(reducedIn, fullIn, BandEdgeReach);
        for (int i = 0; i < 6; ++i)
            chart.ZoomPercent(90);
        const auto [reducedOut, fullOut] = PaintBothWays(chart);
        ExpectSamePicture(reducedOut, fullOut, BandEdgeReach);
    }
}

// Settings records as the appliance sends them (hex), at a water volume and
// start temperature.
Drawing SettingsRecord(const std::string &name, const char *hex, int volume, int start)
{
    Drawing d;
    d.name = name;
    d.traditional = true;
    d.waterVolume = volume;
    d.startTemperature = start;
    const QByteArray raw = QByteArray::fromHex(hex);
    EXPECT_EQ(raw.size(), qsizetype(d.settings.size())) << name;
    std::copy(raw.begin(), raw.end(), d.settings.begin());
    return d;
}

// A view of the chart a user reaches: the drawing shown whole, then zoomed
// in by clicks of the zoom-in button, or the bottom axis showing the first
// 1/`wheelShare` of the drawing (the bottom range show-all gives) with the
// left axis at 0..110, as wheel notches and a drag bring it.
// `limit`: the strongly different pixels it may show, close to what the
// chart paints (0 in most views).
struct View {
    int clicks = 0;
    int wheelShare = 0;
    int limit = 12;
};

std::string ViewName(const View &view)
{
    if (view.wheelShare > 0)
        return "the first 1/" + std::to_string(view.wheelShare) + " of the drawing, left axis 0..110";
    return std::to_string(view.clicks) + " zoom-in clicks";
}

const View ShownWhole{0, 0};
const View TwoClicksIn{2, 0};
const View SixClicksIn{6, 0};
const std::vector<View> WheelViews = {{0, 16}, {0, 256}, {0, 4096}};

// `views` and the wheel's, the wheel's view of the first 1/`share` held to
// `limit` where given (a crowded column's side pixels shaded otherwise here
// and there).
std::vector<View> Views(std::vector<View> views, int share = 0, int limit = 0)
{
    for (View view : WheelViews) {
        if (view.wheelShare == share)
            view.limit = limit;
        views.push_back(view);
    }
    return views;
}

TEST_F(ReducedPainting, EveryViewLooksAsPlainGraphsOfEveryPointDrawIt)
{
    // The window's look is a polyline through every point. Where a pixel
    // column holds many points, what the chart strokes there must ink the
    // same pixels in the same shades: a stripe of pulses, the edge of a band
    // the temperature swings in, the notches where it dips, the columns
    // where swings of the power line start and stop, shown whole, zoomed in
    // by the buttons and by the wheel. Every view here paints as the plain
    // graphs do up to a few anti-aliased shades (most at 0 pixels, three
    // at 35 to 94, held to limits of their own); leaving out what the
    // reduction keeps for the edges (the points before each extreme, the
    // strokes beside a column's first and last one, the stretch of swings
    // beside a spike, every visit to an extreme the line comes to a few
    // times) costs from 15 to over a thousand in some view. The whole and
    // zoomed views of records whose every-point picture takes seconds to
    // paint are left out; the wheel's views of them are quick.
    std::vector<std::pair<Drawing, std::vector<View>>> cases;
    for (const Drawing &d : OrdinaryDrawings())
        cases.push_back({d, Views({ShownWhole, TwoClicksIn, SixClicksIn})});
    // Pulses that reach the top of the chart between thousands of small ones.
    cases.push_back({SettingsRecord("pulse stripes", "ff3f540001017e032d004c0000010000a0a60100de410f00b8000000", 200, 22),
                     Views({SixClicksIn})});
    // Pulses that dip under the 100-degree line of the wide temperature line.
    cases.push_back({SettingsRecord("notches", "540028003c00080007005a00000100000c1e000000905f010769b30a", 200, 22),
                     Views({ShownWhole, TwoClicksIn, SixClicksIn})});
    cases.push_back(
        {Pulses("swings end inside the chart", 894, 1000128, 200976), Views({TwoClicksIn, SixClicksIn}, 16, 52)});
    // The temperature line holds at 100 degrees with a dozen short dips per
    // column (shown whole), the power line beneath swings hundreds of times
    // per column and stops between pulses (the wheel's views).
    cases.push_back({SettingsRecord("dips from a held top", "5f0014003d002a182d003f0000010000a086010040420f0073160000",
                                    200, 22),
                     Views({ShownWhole}, 256, 40)});
    // The power line swings hundreds of times per column between pulses to
    // the top: the columns where its swings stop and start again, beside
    // the pulses, on the wheel's views.
    cases.push_back({SettingsRecord("swings beside pulses", "ff3f5400130123032d007100000100000aab050040420f0080160000",
                                    200, 22),
                     Views({})});
    cases.push_back({SettingsRecord("swings beside pulses, longer",
                                    "064086533f00f62e2d0078000001000047fa070092ca0e008cf26200", 200, 22),
                     Views({})});
    // Records the benchmark's search found: in settings 5 the temperature
    // line is notched a few times per column, in settings 7 many times; in
    // settings 1 it swings down and up several times per column; in recipes
    // 1 the power line swings thousands of times per column.
    for (const Drawing &d : SwingingRecords()) {
        if (d.name == "search-settings-5.settings" || d.name == "search-recipes-2.recipes")
            cases.push_back({d, Views({ShownWhole, TwoClicksIn, SixClicksIn})});
        if (d.name == "search-settings-1.settings")
            cases.push_back({d, Views({ShownWhole}, 16, 100)});
        if (d.name == "search-settings-7.settings" || d.name == "search-recipes-1.recipes")
            cases.push_back({d, Views({ShownWhole})});
    }
    ASSERT_EQ(cases.size(), OrdinaryDrawings().size() + 11);
    for (const auto &[d, views] : cases) {
        TChart &chart = Draw(d);
        for (const View &view : views) {
            SCOPED_TRACE(d.name + ", " + ViewName(view));
            charts.AllScaleButtonClick(chart);
            for (int i = 0; i < view.clicks; ++i)
                charts.PlusScaleButtonClick(chart);
            if (view.wheelShare > 0) {
                const double minimum = chart.BottomAxis().Minimum();
                const double width = chart.BottomAxis().Maximum() - minimum;
                chart.BottomAxis().SetMinMax(minimum, minimum + width / view.wheelShare);
                chart.LeftAxis().SetMinMax(0, 110);
            }
            chart.PaintToImage();
            const QImage reduced = chart.PaintToImage();
            const QImage reference = PaintReference(chart);
            ASSERT_EQ(reduced.size(), reference.size());
            EXPECT_LE(StronglyDifferentPixels(reduced, reference), view.limit);
        }
    }
}

TEST_F(ReducedPainting, ClicksAndTheStepCircleUseTheFullSeries)
{
    // A dense recipe: a click near a point of the temperature line names the
    // point's index in the full series, and a step row circles its point.
    const Drawing d = CustomSteps("long holds", {{94, 100, 0},
                                                 {94, 20, MaxEditorStepDuration},
                                                 {60, 100, 0},
                                                 {CodePause, 0, 3840},
                                                 {94, 20, MaxEditorStepDuration}});
    TChart &chart = Draw(d);
    grid.rowCount = 5;
    TLineSeries &temperature = *set.Recipe_1_Temperature_Series;
    int clicked = -1;
    TLineSeries *clickedSeries = nullptr;
    chart.OnClickSeries = [&](TChart *, TLineSeries *series, int index, Qt::MouseButton, Qt::KeyboardModifiers, int,
                              int) {
        clickedSeries = series;
        clicked = index;
    };
    chart.Repaint();
    const QRect plotArea = chart.Plot()->axisRect()->rect().adjusted(1, 1, -1, -1);
    int tried = 0;
    for (int k = 0; k < temperature.Count(); ++k) {
        SCOPED_TRACE(k);
        const QPoint at(chart.BottomAxis().CalcPosValue(temperature.XValue(k)),
                        chart.LeftAxis().CalcPosValue(temperature.YValue(k)));
        if (!plotArea.contains(at))
            continue; // on the plot's edge (the first and the last point)
        ++tried;
        clicked = -1;
        QTest::mouseClick(chart.Plot(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(clickedSeries, &temperature);
        // Points that share a pixel are one click: the one found lies there.
        EXPECT_EQ(chart.BottomAxis().CalcPosValue(temperature.XValue(clicked)), at.x());
        EXPECT_EQ(chart.LeftAxis().CalcPosValue(temperature.YValue(clicked)), at.y());
    }
    EXPECT_GE(tried, 4);

    // In the middle of a hold, thousands of power points share each pixel
    // column: a click on the square wave names one of them, by its index in
    // the full series.
    TLineSeries &power = *set.Recipe_1_Power_Series;
    const double middle = temperature.XValue(1) + (temperature.XValue(2) - temperature.XValue(1)) / 2;
    const QPoint onWave(chart.BottomAxis().CalcPosValue(middle), chart.LeftAxis().CalcPosValue(HoldLevel));
    clickedSeries = nullptr;
    QTest::mouseClick(chart.Plot(), Qt::LeftButton, Qt::NoModifier, onWave);
    ASSERT_EQ(clickedSeries, &power);
    EXPECT_GT(clicked, 10000);
    EXPECT_NEAR(chart.BottomAxis().CalcPosValue(power.XValue(clicked)), onWave.x(), 1);
    EXPECT_NEAR(chart.LeftAxis().CalcPosValue(power.YValue(clicked)), onWave.y(), 8);
    charts.CustomRecipe0GridClickCell(chart, 4);
    ASSERT_EQ(chart.Canvas().Shapes().size(), 1u);
    const int last = temperature.Count() - 1;
    const auto &circle = chart.Canvas().Shapes()[0];
    EXPECT_EQ((circle.x1 + circle.x2) / 2, chart.BottomAxis().CalcPosValue(temperature.XValue(last)));
    EXPECT_EQ((circle.y1 + circle.y2) / 2, chart.LeftAxis().CalcPosValue(temperature.YValue(last)));
}

} // namespace
} // namespace pultara

/*
 * Times what a user does with a recipe chart, on the wall clock and on the drawing thread's CPU
 * clock, and holds a reference painter to set beside it. Draw hands a record to the program's
 * chart code; views are changed and timed after that. Timings ending in Here act on the view as it
 * stands, while their namesakes first show all, painted, outside the measured span.
 * DecimatingPainter takes its ranges and plot area from a WindowChart, needs Fill before Paint,
 * and reduces each series to a few vertices per pixel column.
 */
#include "bench/window_chart.h"

#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <QApplication>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>

namespace pultara::bench {

// Fills both blocks whatever the kind, since Draw copies both: the one not under test then holds
// start values.
Records StartRecords(RecordKind kind)
{
    Records r;
    r.kind = kind;
    r.settings = StartSettingsBlock();
    LoadDefaultCustomRecipes(r.recipes);
    return r;
}

std::optional<Records> ReadRecordFile(const std::string &path, RecordKind kind, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Records r = StartRecords(kind);
    const std::size_t size = kind == RecordKind::Settings ? r.settings.size() : r.recipes.size();
    if (bytes.size() < size) {
        error = path + ": " + std::to_string(bytes.size()) + " bytes, a record needs " + std::to_string(size);
        return std::nullopt;
    }
    std::uint8_t *target = kind == RecordKind::Settings ? r.settings.data() : r.recipes.data();
    // The record is the tail of the file, so anything in front of it is skipped: of 100 bytes, a
    // 28-byte record takes bytes 72 to 99.
    std::copy(bytes.end() - std::ptrdiff_t(size), bytes.end(), target);
    return r;
}

bool WriteRecordFile(const std::string &path, const Records &records)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (records.kind == RecordKind::Settings)
        out.write(reinterpret_cast<const char *>(records.settings.data()), std::streamsize(records.settings.size()));
    else
        out.write(reinterpret_cast<const char *>(records.recipes.data()), std::streamsize(records.recipes.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // test covers both.
    return bool(out);
}

// A steady clock with an arbitrary origin: only differences between two readings mean anything.
double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts the calling thread alone; time spent waiting or on other threads does not show.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Takes its own copy because it sorts. 4, 1, 3 gives 3; 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5; no
// values give 0.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

template <class Action>
Timing Time(Action &&action)
{
    const double wall = WallMs();
    const double cpu = ThreadCpuMs();
    action();
    return {WallMs() - wall, ThreadCpuMs() - cpu};
}

} // namespace

// ---------------------------------------------------------------------------

WindowChart::WindowChart(int language, bool show)
{
    // The order matters: view_check selects power as series 0 and temperature as series 1.
    TLineSeries *power = chart.AddSeries();
    TLineSeries *temperature = chart.AddSeries();
    // Both chart roles share one chart and one pair of series, so either kind of record lands in
    // the same place and Points can read the Recipe_1 names for both.
    set.CustomChart = set.TraditionChart = &chart;
    set.Recipe_1_Power_Series = set.Tradition_Recipe_Power_Series = power;
    set.Recipe_1_Temperature_Series = set.Tradition_Recipe_Temperature_Series = temperature;
    SetUpRecipeChart(chart, *power, *temperature, language);
    if (show) {
        chart.show();
        // Handles the pending show events now, so that they do not fall into the first timing.
        QApplication::processEvents();
    }
}

void WindowChart::Draw(const Records &r)
{
    records.SettingsBlock = r.settings;
    records.RecipeBlock = r.recipes;
    custom_ = r.kind == RecordKind::Recipes;
    if (custom_)
        charts.DrawCustomRecipeChart(0);
    else
        charts.DrawTraditionalChart();
}

// The repaint is part of the action here: TimeShowAllHere measures this whole method.
void WindowChart::ShowAll()
{
    charts.AllScaleButtonClick(chart);
    chart.Repaint();
}

void WindowChart::ShowAllUnpainted() { charts.AllScaleButtonClick(chart); }

Timing WindowChart::TimeRepaint()
{
    return Time([&] { chart.Repaint(); });
}

Timing WindowChart::TimeZoomIn()
{
    ShowAll();
    return TimeZoomInHere();
}

Timing WindowChart::TimeZoomOut()
{
    ShowAll();
    return TimeZoomOutHere();
}

Timing WindowChart::TimeShowAll()
{
    ShowAll();
    // Zooms in first, untimed, so that show all has a changed view to undo.
    charts.PlusScaleButtonClick(chart);
    return TimeShowAllHere();
}

Timing WindowChart::TimeWheelOut()
{
    ShowAll();
    return TimeWheelOutHere();
}

Timing WindowChart::TimeZoomInHere()
{
    return Time([&] { charts.PlusScaleButtonClick(chart); });
}

Timing WindowChart::TimeZoomOutHere()
{
    return Time([&] { charts.MinusScaleButtonClick(chart); });
}

Timing WindowChart::TimeShowAllHere()
{
    return Time([&] { ShowAll(); });
}

Timing WindowChart::TimeWheelOutHere()
{
    // One wheel notch backwards (-120) at the middle of the plot area. sendEvent calls the handler
    // directly, so its work falls within the timing.
    const QPointF centre = QRectF(PlotRect()).center();
    QWheelEvent wheel(centre, chart.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    return Time([&] { QApplication::sendEvent(chart.Plot(), &wheel); });
}

// Unlike the other timings this includes Draw, hence the calculation of the points.
Timing WindowChart::TimeFirstDrawing(const Records &r)
{
    return Time([&] {
        Draw(r);
        ShowAll();
    });
}

QRect WindowChart::PlotRect() const { return chart.Plot()->axisRect()->rect(); }

std::size_t WindowChart::Points() const
{
    return std::size_t(set.Recipe_1_Power_Series->Count() + set.Recipe_1_Temperature_Series->Count());
}

// ---------------------------------------------------------------------------
// The reference painter: min/max per pixel column.

void DecimatingPainter::VectorSeries::Reserve(std::int64_t more)
{
    // Grows at least twofold, so that many small requests do not each move the points: with 1000
    // points in a capacity of 1000, asking for 10 more reserves 2000.
    const std::size_t wanted = points.size() + std::size_t(more);
    if (wanted > points.capacity())
        points.reserve(std::max(wanted, 2 * points.capacity()));
}

DecimatingPainter::DecimatingPainter(const Records &records, const WindowChart &layout)
    : records_(records), area_(layout.PlotRect())
{
    // Volume, start temperature and axis ranges are read once here; a later zoom of the layout
    // chart does not reach this painter.
    state_.WaterVolume = layout.state.WaterVolume;
    state_.StartTemperature = layout.state.StartTemperature;
    xMin_ = layout.chart.BottomAxis().Minimum();
    xMax_ = layout.chart.BottomAxis().Maximum();
    yMin_ = layout.chart.LeftAxis().Minimum();
    yMax_ = layout.chart.LeftAxis().Maximum();
}

void DecimatingPainter::Fill()
{
    if (records_.kind == RecordKind::Recipes)
        DrawCustomRecipeChart(state_, records_.recipes, 0, power_, temperature_, grid_);
    else
        DrawTraditionalChart(state_, records_.settings, power_, temperature_);
}

// Points must be sorted by x, as both ends are found by binary search. Each column keeps at most
// four heights: first, smallest, largest and last. Heights 50, 20, 80, 60 in one column are all
// kept, while 50, 55, 70 shrink to 50, 70.
void PaintDecimated(QPainter &painter, const std::vector<DecimatingPainter::XY> &points, const QRect &area,
                    double xMin, double xMax, double yMin, double yMax, const QPen &pen)
{
    using XY = DecimatingPainter::XY;
    // Also keeps the scales below from dividing by zero.
    if (points.empty() || xMax <= xMin || yMax <= yMin)
        return;
    const double sx = area.width() / (xMax - xMin);
    const double sy = area.height() / (yMax - yMin);
    const auto px = [&](double x) { return area.left() + (x - xMin) * sx; };
    // Heights far outside the area are drawn at its edge (plus the pen's
    // reach): the same pixels, without stroking lines millions of pixels long.
    const double above = area.top() - 16.0, below = area.bottom() + 16.0;
    const auto py = [&](double y) { return std::clamp(area.bottom() - (y - yMin) * sy, above, below); };
    // One point beyond each edge is kept, so that lines crossing the edge are drawn. With x at 0,
    // 10, 20, 30 and a view of 12 to 18, the points at 10 and 20 remain. As points is not empty,
    // first can always be dereferenced.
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
        // Each test compares with the height appended last, which avoids repeated vertices.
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
            // The finished column must be written before its values are overwritten; the last one
            // is written after the loop.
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
    // Stroked in short pieces (each starting where the last ended): a wide
    // pen's outline of the whole line, going up and down in every column,
    // crosses each pixel row hundreds of times, which the rasterizer pays for
    // per row; short pieces keep its work bounded by the picture.
    constexpr qsizetype Piece = 32;
    // Pieces share their end vertex, hence Piece + 1: 70 vertices are drawn as 33, 33 and 6. A
    // single vertex draws nothing.
    for (qsizetype start = 0; start + 1 < line.size(); start += Piece)
        painter.drawPolyline(line.constData() + start, int(std::min(Piece + 1, line.size() - start)));
}

void DecimatingPainter::Paint(QImage &image)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawRect(area_);
    PaintDecimated(painter, power_.points, area_, xMin_, xMax_, yMin_, yMax_, QPen(QColor(0, 64, 128), 1));
    // Painted second, so temperature covers power where they cross.
    PaintDecimated(painter, temperature_.points, area_, xMin_, xMax_, yMin_, yMax_, QPen(QColor(128, 128, 0), 3));
}

// Measures painting alone; the calculation in Fill is left out.
Timing DecimatingPainter::TimeRepaint(QImage &image)
{
    return Time([&] { Paint(image); });
}

} // namespace pultara::bench

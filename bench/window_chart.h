// A recipe chart laid out exactly as on the main window (SetUpRecipeChart:
// size, font, axis titles, axes), shown, with the window's actions on it
// timed: a repaint, the zoom buttons, show all, a wheel notch, the first
// drawing of a record. Beside it the decimating painter, the reference that
// paints the same drawing in the same plot area by min/max per pixel column.
// Used by the benchmark's record lines and by the stall search.
#pragma once

#include "platform/chart.h"
#include "protocol/device_records.h"
#include "recipes/recipe_drawing.h"
#include "recipes/window/recipe_charts.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pultara::bench {

// Which chart a record is drawn on: the settings record on the traditional
// chart, the four custom recipes (recipe 0) on the custom chart.
enum class RecordKind { Settings, Recipes };

struct Records {
    RecordKind kind = RecordKind::Settings;
    SettingsBytes settings{};
    RecipeBytes recipes{};
};

// The window's records at start: the start settings, the default recipes.
Records StartRecords(RecordKind kind);

// The last 28 (settings) or 960 (recipes) bytes of a file; nothing, with
// `error` set, when the file cannot be read or is shorter.
std::optional<Records> ReadRecordFile(const std::string &path, RecordKind kind, std::string &error);
// Writes the record's bytes (28 or 960) to a file.
bool WriteRecordFile(const std::string &path, const Records &records);

// Milliseconds on the steady clock, and of CPU time of the calling thread
// (less disturbed by a busy machine).
double WallMs();
double ThreadCpuMs();

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

// One chart as the window's traditional and custom chart at once (the two
// are laid out alike), shown (offscreen or not), drawn at the window's start
// volume and temperature.
class WindowChart {
public:
    // Not shown (`show` false), the chart handles no events here either: set
    // up and nothing else, as the first-drawing benchmark measures it.
    explicit WindowChart(int language = 1, bool show = true);

    // The drawing the window makes of `records` (DrawTraditionalChart or
    // DrawCustomRecipeChart of recipe 0), without show-all.
    void Draw(const Records &records);
    // AllScaleButtonClick and the paint that follows it.
    void ShowAll();
    // AllScaleButtonClick alone (the axes set, nothing painted yet).
    void ShowAllUnpainted();

    // Each action timed with the paint it brings. The zoom buttons and the
    // wheel act on the chart shown whole; show all on the chart zoomed in.
    Timing TimeRepaint();
    Timing TimeZoomIn();
    Timing TimeZoomOut();
    Timing TimeShowAll();
    // One notch of the mouse wheel, zooming out around the plot's centre.
    Timing TimeWheelOut();
    // The same actions without setting the chart up before them: the zoom
    // buttons and the wheel act on the axes as they stand, show all on the
    // chart as it stands (for callers that bring the chart to the state
    // themselves without painting it).
    Timing TimeZoomInHere();
    Timing TimeZoomOutHere();
    Timing TimeShowAllHere();
    Timing TimeWheelOutHere();
    // A record read: the drawing, show all and the paint.
    Timing TimeFirstDrawing(const Records &records);

    // The plot area (inside the axes) in the chart's pixels.
    QRect PlotRect() const;
    std::size_t Points() const;

    TChart chart{nullptr};
    ChartState state;
    DeviceRecords records;
    NullStepGrid grid; // column 5 of the step grid is not shown here
    RecipeChartSet set;
    RecipeCharts charts{set, state, records, grid};

private:
    bool custom_ = false;
};

// The reference: the same simulation into plain vectors, painted by min/max
// per pixel column into the plot area of the chart's layout, with the
// chart's colours and widths, over the axes' ranges after show all.
class DecimatingPainter {
public:
    struct XY {
        double x, y;
    };
    // Fills from `records` and takes the plot area and ranges of `layout`
    // (a chart that has drawn the same records and shown them whole).
    DecimatingPainter(const Records &records, const WindowChart &layout);
    void Fill();
    void Paint(QImage &image);
    Timing TimeRepaint(QImage &image);
    std::size_t Points() const { return power_.points.size() + temperature_.points.size(); }

private:
    class VectorSeries : public SeriesSink {
    public:
        std::vector<XY> points;
        void Clear() override { points.clear(); }
        void AddXY(double x, double y, std::string_view) override { points.push_back({x, y}); }
        void Reserve(std::int64_t more) override;
    };
    Records records_;
    ChartState state_;
    NullStepGrid grid_;
    VectorSeries power_, temperature_;
    QRect area_;
    double xMin_ = 0, xMax_ = 1, yMin_ = 0, yMax_ = 110;
};

// Paints `points` (ascending x) as a line through what each pixel column of
// `area` shows (the first, lowest, highest and last height in the column)
// for the axes' ranges given; the decimating painter's way.
void PaintDecimated(QPainter &painter, const std::vector<DecimatingPainter::XY> &points, const QRect &area,
                    double xMin, double xMax, double yMin, double yMax, const QPen &pen);

// The median of a list of figures (0 for none).
double Median(std::vector<double> values);

} // namespace pultara::bench

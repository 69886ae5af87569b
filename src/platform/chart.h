// The chart control of our platform layer: a widget with line series, a
// bottom (time) axis and a left (value) axis, drawn by QCustomPlot.
//
// What the program relies on:
//  - series: Clear, AddXY(x, y, label) appending in ascending x (equal x in the
//    order appended), XValue/YValue of point i, point labels shown as the
//    bottom axis's labels (written vertically), optionally each point's value
//    written next to it;
//  - axes: Minimum/Maximum read and write; a write that would make the minimum
//    exceed the maximum is refused with TChartAxisError; value -> pixel;
//  - chart: ZoomPercent, synchronous Repaint, a canvas whose Ellipse draws over
//    the painted chart until the next repaint, OnClickSeries with the index of
//    the clicked point, mouse wheel zoom and mouse drag panning.
// A paint costs the chart's width, not its points: each series is stroked
// through what each pixel column can show (found from the lowest and highest
// value of each block of points, kept beside them), lines to far-off values
// are cut at the picture's edge, an anti-aliased wide line is painted from
// the coverage of its stroke's pieces (a line that runs over itself
// thousands of times costs what its pieces do), value marks are drawn only
// where they do not overlap, and the series take no part in finding which
// item under the mouse gets a press or a wheel notch (a point click is the
// chart's own test). A drawing fills a series in one pass (BeginUpdate,
// AddPoints, EndUpdate) with one repaint request; helper threads make a long
// drawing's fresh memory present ahead of it.
// The pieces behind this face: chart_points (storage), chart_reduce (what a
// pixel column shows), chart_clip, chart_wide_line, chart_graph.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QCustomPlot;
class QCPAxis;
class QMouseEvent;
class TChart;
class TChartGraph;
class TChartOverlay;
class TChartLabelTicker;

// Raised by an axis write that would leave the minimum above the maximum.
class TChartAxisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One axis of a TChart (bottom or left). Not created by users.
class TChartAxis {
public:
    double Minimum() const;
    double Maximum() const;
    // Each write is checked against the other end: minimum > maximum is refused.
    void SetMinimum(double value);
    void SetMaximum(double value);
    // Sets both ends at once (refused when minimum > maximum).
    void SetMinMax(double minimum, double maximum);

    // Value -> pixel in the chart widget's coordinates (rounded).
    int CalcPosValue(double value) const;

    void SetTitle(const QString &title);
    QString Title() const;
    // Fixed step between labelled ticks (left axis); 0 lets the axis choose.
    void SetIncrement(double increment);
    double Increment() const { return increment_; }

private:
    friend class TChart;
    TChartAxis(TChart *chart, QCPAxis *axis) : chart_(chart), axis_(axis) {}
    void applyRange(double minimum, double maximum);
    void rangeChangedByPlot(double minimum, double maximum);

    TChart *chart_;
    QCPAxis *axis_;
    double increment_ = 0.0;
    // The range as last written or as the user's navigation left it (an equal
    // pair is kept exactly although the plot needs some width to draw).
    double minimum_ = 0.0;
    double maximum_ = 1.0;
    bool applying_ = false;
};

// A point of a line series: x (bottom axis) and y (left axis).
struct TChartPoint {
    double x;
    double y;
};

// A line series of a TChart, created by TChart::AddSeries and owned by it.
class TLineSeries {
public:
    TLineSeries(const TLineSeries &) = delete;
    TLineSeries &operator=(const TLineSeries &) = delete;

    // Removes all points.
    void Clear();
    // Appends a point; returns its index. The label (may be empty) is shown on
    // the bottom axis at x when the chart takes its labels from the points.
    int AddXY(double x, double y, const QString &label = QString());
    // Appends unlabelled points in one go, as AddXY would one by one.
    void AddPoints(const TChartPoint *points, std::size_t count);
    int Count() const;
    double XValue(int index) const;
    double YValue(int index) const;
    QString Label(int index) const;

    // Line colour and width in pixels.
    void SetColor(const QColor &colour);
    QColor Color() const;
    void SetLineWidth(int width);
    int LineWidth() const;
    // Writes each point's value (y, as an integer when whole) next to it.
    void SetMarksVisible(bool visible);
    bool MarksVisible() const;
    QString Name() const;

    TChart *ParentChart() const { return chart_; }

    // Makes room for this many points in all (optional; growth is amortised).
    void Reserve(int points);
    // Makes room for this many points more than the series holds, at least
    // doubling its room when it grows (so that repeated calls stay cheap).
    void ReserveMore(long long points);

    // A drawing fills its series in one pass: between BeginUpdate and
    // EndUpdate, Clear and AddXY do not ask the chart for a repaint each;
    // EndUpdate asks once (and gives back the room a much longer drawing
    // left). Nested pairs count.
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TChart;
    friend class TChartGraph;
    TLineSeries(TChart *chart, TChartGraph *graph);

    TChart *chart_;
    TChartGraph *graph_;
    // Labels are few (one per recipe step); kept apart from the points.
    std::vector<std::pair<int, QString>> labels_;
    bool marks_ = false;
    int updating_ = 0;
    bool changedWhileUpdating_ = false;

    int appendPoint(double x, double y, const QString &label);
    void changed();
};

// The canvas of a TChart: pen and brush, and Ellipse over the painted chart.
class TChartCanvas {
public:
    enum class PenStyle { Solid, Dash, Dot, Clear };
    enum class BrushStyle { Solid, Clear };

    void SetPenColor(const QColor &colour) { penColour_ = colour; }
    void SetPenWidth(int width) { penWidth_ = width; }
    void SetPenStyle(PenStyle style) { penStyle_ = style; }
    void SetBrushStyle(BrushStyle style) { brushStyle_ = style; }

    // Draws an ellipse in the rectangle (x1, y1)-(x2, y2) of the chart widget
    // over the painted chart; it stays until the chart is next repainted.
    void Ellipse(int x1, int y1, int x2, int y2);

    struct Shape {
        int x1, y1, x2, y2;
        QColor pen;
        int width;
        PenStyle penStyle;
        BrushStyle brushStyle;
        QColor brush;
    };
    // The shapes drawn since the last repaint.
    const std::vector<Shape> &Shapes() const { return shapes_; }

private:
    friend class TChart;
    friend class TChartOverlay;
    explicit TChartCanvas(TChart *chart) : chart_(chart) {}

    TChart *chart_;
    QColor penColour_ = Qt::black;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    QColor brushColour_ = Qt::white;
    std::vector<Shape> shapes_;
};

class TChart : public QWidget {
    Q_OBJECT
public:
    explicit TChart(QWidget *parent = nullptr);
    ~TChart() override;

    // Series are created by the chart and live as long as it does.
    TLineSeries *AddSeries(const QString &name = QString());
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    TLineSeries *Series(int index) const { return series_.at(static_cast<std::size_t>(index)).get(); }

    TChartAxis &BottomAxis() { return *bottom_; }
    TChartAxis &LeftAxis() { return *left_; }
    const TChartAxis &BottomAxis() const { return *bottom_; }
    const TChartAxis &LeftAxis() const { return *left_; }

    // 110 narrows each axis's visible range by 10 % of its width at each end,
    // 90 widens it by 10 % at each end (generally: each end moves by
    // (percent - 100) % of the width); then repaints. A zoom that would leave
    // no width is ignored.
    void ZoomPercent(double percent);

    // Repaints now (synchronously): the axes and points are final on return.
    // Removes whatever was drawn on the canvas.
    void Repaint();

    TChartCanvas &Canvas() { return *canvas_; }

    // The chart's hint (tooltip).
    void SetHint(const QString &hint);
    QString Hint() const;

    // Bottom axis labels: the labels of the series' points (true, default) or
    // plain numbers (false). Labels are written vertically.
    void SetBottomLabelsFromPoints(bool fromPoints);

    // Mouse navigation: wheel zoom and drag panning (on by default).
    void SetMouseNavigation(bool enabled);

    // Raised on a click on a point (or next to it) of a series: sender, series,
    // index of the point, mouse button, modifiers, x and y in pixels.
    using ClickSeriesHandler = std::function<void(TChart *sender, TLineSeries *series, int valueIndex,
                                                  Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                                  int x, int y)>;
    ClickSeriesHandler OnClickSeries;

    // Strokes every point of every series (true) instead of what each pixel
    // column can show (false, the default); for comparing pictures.
    void SetPaintAllPoints(bool all);

    // Paints the chart (with its canvas shapes) into an image of the chart's size.
    QImage PaintToImage();
    // Paints the chart into the given image (e.g. for benchmarks).
    void PaintTo(QImage &image);

    // The underlying plot (tests, layout fine-tuning).
    QCustomPlot *Plot() const { return plot_; }

    // Called by the series and axes when the shown content changed.
    void ContentChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TChartAxis;
    friend class TLineSeries;
    friend class TChartCanvas;
    friend class TChartOverlay;
    void onMousePress(QMouseEvent *event);
    void onMouseRelease(QMouseEvent *event);
    void rebuildBottomLabels();
    void onBeforeReplot();
    void syncGeometry();

    QCustomPlot *plot_ = nullptr;
    TChartOverlay *overlay_ = nullptr;
    std::unique_ptr<TChartAxis> bottom_;
    std::unique_ptr<TChartAxis> left_;
    std::unique_ptr<TChartCanvas> canvas_;
    std::vector<std::unique_ptr<TLineSeries>> series_;
    QSharedPointer<TChartLabelTicker> bottomTicker_;
    bool labelsFromPoints_ = true;
    bool labelsDirty_ = true;
    bool replotPending_ = false;
    QPoint pressPos_;
    bool pressed_ = false;
};

// The chart control (see chart.h): the bottom axis's ticker, the overlay
// that draws the canvas shapes, the axes, the series and the widget. The
// series' points, the reduction of a line to what its pixels can show, the
// clipping and the wide line's painting have files of their own
// (chart_points, chart_reduce, chart_clip, chart_wide_line), and so has the
// graph that paints a series (chart_graph).
#include "platform/chart.h"

#include "platform/chart_graph.h"

#include <qcustomplot.h>

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Bottom axis ticker: one tick per labelled point, labels thinned so that
// they do not overlap on screen.

class TChartLabelTicker : public QCPAxisTicker {
public:
    explicit TChartLabelTicker(QCPAxis *axis) : axis_(axis) {}

    // Both methods below search this list by bisection, so it must stay sorted. Several entries
    // may share one x; TChart::rebuildBottomLabels refills the list.
    std::vector<std::pair<double, QString>> labels; // sorted by x

protected:
    // The step is not used for placing ticks: createTickVector ignores it and takes its positions
    // from the labels.
    double getTickStep(const QCPRange &range) override { return range.size(); }
    int getSubTickCount(double) override { return 0; }

    QVector<double> createTickVector(double, const QCPRange &range) override
    {
        QVector<double> ticks;
        auto first = std::lower_bound(labels.begin(), labels.end(), range.lower,
                                      [](const std::pair<double, QString> &a, double x) { return a.first < x; });
        // The axis is laid out after its ticks are made: take its width from
        // the plot's drawing area and the axis rect's margins.
        double widthPixels = 1;
        // Without an axis rect the width stays 1 pixel, which still gives a usable scale below.
        if (QCPAxisRect *rect = axis_->axisRect()) {
            const QMargins margins = rect->margins();
            widthPixels = axis_->parentPlot()->viewport().width() - margins.left() - margins.right();
        }
        // Axis units per pixel: a range of 25000 on 500 pixels gives 50. The lower bound of 1
        // keeps a width of zero or less, as in a tiny widget, from spoiling the division.
        const double perPixel = range.size() / std::max(1.0, widthPixels);
        const QFontMetrics metrics(axis_->tickLabelFont());
        // The labels are written vertically, so each takes the height of a text line along the
        // axis, not its length. With a height of 14 and 50 units per pixel, the gap is 16 * 50 =
        // 800 units.
        const double gap = (metrics.height() + 2) * perPixel;
        double lastX = 0;
        bool any = false;
        for (auto it = first; it != labels.end() && it->first <= range.upper; ++it) {
            // The distance is measured from the last label kept, not the last one seen. With a gap
            // of 800, labels at 0, 500 and 900 leave 0 and 900. A second label at the same x is
            // dropped as well.
            if (any && it->first - lastX < gap)
                continue;
            ticks.append(it->first);
            lastX = it->first;
            any = true;
        }
        return ticks;
    }

    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int) override
    {
        QVector<QString> result;
        result.reserve(ticks.size());
        for (double x : ticks) {
            // Exact comparison works because the ticks are unchanged copies of the labels' x
            // values. Where several labels share an x, the first in the list is shown; a tick
            // without a label gets an empty text, so the result stays as long as the tick list.
            auto it = std::lower_bound(labels.begin(), labels.end(), x,
                                       [](const std::pair<double, QString> &a, double v) { return a.first < v; });
            result.append(it != labels.end() && it->first == x ? it->second : QString());
        }
        return result;
    }

private:
    QCPAxis *axis_;
};

// ---------------------------------------------------------------------------
// Overlay: draws the canvas shapes over the painted chart.

class TChartOverlay : public QWidget {
public:
    TChartOverlay(TChart *chart, QWidget *parent) : QWidget(parent), chart_(chart)
    {
        // The overlay covers the whole plot, so without this it would take the presses and wheel
        // notches meant for the plot. The two attributes after it let the painted chart show
        // through.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // Static and free of widget state, so that TChart::PaintTo can draw the same shapes into an
    // image with its own painter.
    static void paintShapes(QPainter &painter, const std::vector<TChartCanvas::Shape> &shapes)
    {
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const auto &s : shapes) {
            QPen pen(s.pen);
            pen.setWidth(s.width);
            switch (s.penStyle) {
            case TChartCanvas::PenStyle::Solid: pen.setStyle(Qt::SolidLine); break;
            case TChartCanvas::PenStyle::Dash: pen.setStyle(Qt::DashLine); break;
            case TChartCanvas::PenStyle::Dot: pen.setStyle(Qt::DotLine); break;
            case TChartCanvas::PenStyle::Clear: pen.setStyle(Qt::NoPen); break;
            }
            painter.setPen(pen);
            if (s.brushStyle == TChartCanvas::BrushStyle::Clear)
                painter.setBrush(Qt::NoBrush);
            else
                painter.setBrush(s.brush);
            // x2 and y2 lie just outside the ellipse's rectangle, while a QRect built from two
            // points includes both. Corners 10 and 20 thus become 10 to 19, which is 10 pixels
            // wide.
            painter.drawEllipse(QRect(QPoint(s.x1, s.y1), QPoint(s.x2 - 1, s.y2 - 1)));
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintShapes(painter, chart_->Canvas().Shapes());
    }

private:
    TChart *chart_;
};

// ---------------------------------------------------------------------------
// Axis

double TChartAxis::Minimum() const { return minimum_; }
double TChartAxis::Maximum() const { return maximum_; }

// All writes to an axis end here. The pair is checked first, then stored as given, and only then
// widened for the plot if need be, so an equal pair reads back exactly.
void TChartAxis::applyRange(double minimum, double maximum)
{
    // Written as a negation so that NaN is refused too. The throw comes before any change, so the
    // old range stays in force.
    if (!(minimum <= maximum))
        throw TChartAxisError("Axis minimum value must be <= maximum");
    minimum_ = minimum;
    maximum_ = maximum;
    // QCustomPlot keeps no empty range: an equal pair is drawn as a tiny one.
    if (maximum == minimum)
        maximum = minimum + std::max(1e-9, std::fabs(minimum) * 1e-12);
    // setRange emits rangeChanged at once, which TChart routes to rangeChangedByPlot. The flag
    // makes that call return, or the widened pair would replace the exact one stored above.
    applying_ = true;
    axis_->setRange(minimum, maximum);
    applying_ = false;
    chart_->ContentChanged();
}

// Takes over a range that did not come from applyRange, such as one left by the wheel or a drag,
// so that Minimum and Maximum follow the user's navigation.
void TChartAxis::rangeChangedByPlot(double minimum, double maximum)
{
    if (applying_)
        return;
    minimum_ = minimum;
    maximum_ = maximum;
}

// One end is checked against the current other end, so the order of two single writes matters.
// Going from 0..100 to 200..300, SetMinimum(200) throws while the maximum is still 100; SetMinMax
// moves both ends together.
void TChartAxis::SetMinimum(double value) { applyRange(value, Maximum()); }
void TChartAxis::SetMaximum(double value) { applyRange(Minimum(), value); }
void TChartAxis::SetMinMax(double minimum, double maximum) { applyRange(minimum, maximum); }

int TChartAxis::CalcPosValue(double value) const
{
    // The mapping uses the axis rect as last laid out. After a change of size, title or labels,
    // call TChart::Repaint first to get final pixels.
    const double pixel = axis_->coordToPixel(value);
    if (!std::isfinite(pixel))
        return 0;
    // A value far outside the range can map beyond what an int holds; the clamp keeps the
    // conversion defined.
    return static_cast<int>(std::lround(std::clamp(pixel, -1e9, 1e9)));
}

void TChartAxis::SetTitle(const QString &title)
{
    axis_->setLabel(title);
    chart_->ContentChanged();
}

QString TChartAxis::Title() const { return axis_->label(); }

void TChartAxis::SetIncrement(double increment)
{
    increment_ = increment;
    // Only the number is recorded here; setting a fixed ticker would push out the label ticker
    // installed by TChart.
    if (axis_->axisType() == QCPAxis::atBottom)
        return; // the bottom axis is labelled by the points
    if (increment > 0) {
        QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
        ticker->setTickStep(increment);
        // When the range grows too wide for the step, the ticker may use whole multiples of it,
        // such as 40 instead of 20, so the ticks stay on multiples of the increment.
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
        axis_->setTicker(ticker);
    } else {
        axis_->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    }
    axis_->setSubTicks(false);
    chart_->ContentChanged();
}

// ---------------------------------------------------------------------------
// Series

TLineSeries::TLineSeries(TChart *chart, TChartGraph *graph) : chart_(chart), graph_(graph)
{
    // The graph keeps a plain pointer back to its series. It stays valid because the series cannot
    // be copied and TChart holds each one on the heap.
    graph_->series = this;
}

void TLineSeries::changed()
{
    if (updating_ > 0)
        changedWhileUpdating_ = true;
    else
        chart_->ContentChanged();
}

void TLineSeries::BeginUpdate() { ++updating_; }

void TLineSeries::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored, so the counter cannot go below zero. With two
    // nested pairs the first end lowers it from 2 to 1 and returns; the second reaches 0 and goes
    // on.
    if (updating_ == 0 || --updating_ > 0)
        return;
    graph_->container().releaseSlack();
    if (changedWhileUpdating_) {
        changedWhileUpdating_ = false;
        chart_->ContentChanged();
    }
}

void TLineSeries::Clear()
{
    // Labels refer to points by index, so they must go with the points; a leftover one would make
    // XValue throw in rebuildBottomLabels.
    graph_->container().clearPoints();
    if (!labels_.empty()) {
        labels_.clear();
        chart_->labelsDirty_ = true;
    }
    changed();
}

int TLineSeries::AddXY(double x, double y, const QString &label)
{
    const int index = appendPoint(x, y, label);
    changed();
    return index;
}

void TLineSeries::AddPoints(const TChartPoint *points, std::size_t count)
{
    if (count == 0)
        return;
    auto &data = graph_->container();
    // Whether any point goes back: one pass without a branch per point (a
    // drawing hands over millions).
    bool back = !data.isEmpty() && points[0].x < data.lastKey();
    // Each point is compared with the one before it, and the first was compared with the last
    // stored point. Equal x values do not count as going back.
    for (std::size_t i = 1; i < count; ++i)
        back |= points[i].x < points[i - 1].x;
    // Only a batch in ascending order can be appended as a block. Otherwise each point finds its
    // own place: after a last x of 10, the batch 12, 11, 13 ends up as 10, 11, 12, 13. appendPoint
    // does not notify, so either way there is one change notice.
    if (!back && std::size_t(data.size()) + count <= std::size_t(std::numeric_limits<int>::max())) {
        data.appendSorted(points, count);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            appendPoint(points[i].x, points[i].y, QString());
    }
    changed();
}

// Stores a point in key order and returns its index, without telling the chart; the callers do
// that through changed().
int TLineSeries::appendPoint(double x, double y, const QString &label)
{
    auto &data = graph_->container();
    int index = data.size();
    // A point with the same x as the last one is appended behind it, so equal keys keep their
    // order of arrival.
    if (data.isEmpty() || !(x < data.lastKey())) {
        data.appendSorted(x, y);
    } else {
        // Out of order: the point goes after the last point with a key <= x.
        auto it = std::upper_bound(data.constBegin(), data.constEnd(), x,
                                   [](double k, const QCPGraphData &d) { return k < d.key; });
        index = static_cast<int>(it - data.constBegin());
        // Points from the insertion place on move up by one, and their labels must follow.
        // Inserting x = 2 into 1, 3, 5 gives index 1, so a label on the point at 3 moves from 1 to
        // 2. This must happen before the new label is added, or that one would be shifted too.
        for (auto &l : labels_)
            if (l.first >= index)
                ++l.first;
        data.insertAt(index, x, y);
    }
    if (!label.isEmpty()) {
        // Keeps labels_ sorted by point index, which the search in Label relies on.
        auto pos = std::lower_bound(labels_.begin(), labels_.end(), index,
                                    [](const std::pair<int, QString> &a, int i) { return a.first < i; });
        labels_.insert(pos, {index, label});
        chart_->labelsDirty_ = true;
    }
    return index;
}

int TLineSeries::Count() const { return graph_->container().size(); }

double TLineSeries::XValue(int index) const
{
    const auto &data = graph_->container();
    if (index < 0 || index >= data.size())
        throw std::out_of_range("List index out of bounds");
    return data.at(index)->key;
}

double TLineSeries::YValue(int index) const
{
    const auto &data = graph_->container();
    if (index < 0 || index >= data.size())
        throw std::out_of_range("List index out of bounds");
    return data.at(index)->value;
}

QString TLineSeries::Label(int index) const
{
    // Unlike XValue and YValue, an index out of range does not throw here; it finds no label and
    // gives an empty string.
    auto pos = std::lower_bound(labels_.begin(), labels_.end(), index,
                                [](const std::pair<int, QString> &a, int i) { return a.first < i; });
    if (pos != labels_.end() && pos->first == index)
        return pos->second;
    return QString();
}

void TLineSeries::SetColor(const QColor &colour)
{
    QPen pen = graph_->pen();
    pen.setColor(colour);
    graph_->setPen(pen);
    changed();
}

QColor TLineSeries::Color() const { return graph_->pen().color(); }

void TLineSeries::SetLineWidth(int width)
{
    QPen pen = graph_->pen();
    pen.setWidth(width);
    graph_->setPen(pen);
    changed();
}

int TLineSeries::LineWidth() const { return graph_->pen().width(); }

void TLineSeries::SetMarksVisible(bool visible)
{
    marks_ = visible;
    changed();
}

bool TLineSeries::MarksVisible() const { return marks_; }

QString TLineSeries::Name() const { return graph_->name(); }

void TLineSeries::Reserve(int points)
{
    if (points > Count())
        graph_->container().reserveTotal(points);
}

void TLineSeries::ReserveMore(long long points)
{
    auto &data = graph_->container();
    // With 1000 points, room for 1024 and 100 more asked for, 1100 are wanted and the room doubles
    // to 2048. A negative request counts as zero, and a total beyond the int range reserves
    // nothing.
    const long long wanted = data.size() + std::max(0LL, points);
    const long long room = data.capacityTotal();
    if (wanted > room && wanted <= std::numeric_limits<int>::max())
        data.reserveTotal(qsizetype(std::min<long long>(std::max(wanted, 2 * room), std::numeric_limits<int>::max())));
}

// ---------------------------------------------------------------------------
// Canvas

void TChartCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    // The pen and brush are copied into the shape, so later setter calls do not alter it. Only the
    // overlay is repainted, not the plot. A repaint request still pending would wipe the shape
    // when it runs, so callers should make their changes, call Repaint, and then draw.
    shapes_.push_back({x1, y1, x2, y2, penColour_, penWidth_, penStyle_, brushStyle_, brushColour_});
    if (chart_->overlay_) {
        chart_->overlay_->raise();
        chart_->overlay_->repaint();
    }
}

// ---------------------------------------------------------------------------
// Chart

TChart::TChart(QWidget *parent) : QWidget(parent)
{
    plot_ = new QCustomPlot(this);
    plot_->setGeometry(rect());
    plot_->setNoAntialiasingOnDrag(true);
    // In pixels; onMouseRelease uses the same value as the reach of a click on a point.
    plot_->setSelectionTolerance(8);
    plot_->legend->setVisible(false);
    plot_->xAxis2->setVisible(false);
    plot_->yAxis2->setVisible(false);
    plot_->axisRect()->setAutoMargins(QCP::msAll);

    // The axis wrappers must exist before the rangeChanged connections below are used, as the
    // first SetMinMax already fires them.
    bottom_.reset(new TChartAxis(this, plot_->xAxis));
    left_.reset(new TChartAxis(this, plot_->yAxis));
    canvas_.reset(new TChartCanvas(this));

    // The shared pointer keeps this ticker and its labels alive while
    // SetBottomLabelsFromPoints(false) has another one on the axis.
    bottomTicker_.reset(new TChartLabelTicker(plot_->xAxis));
    plot_->xAxis->setTicker(bottomTicker_);
    plot_->xAxis->setTickLabelRotation(-90);
    plot_->xAxis->setSubTicks(false);
    connect(plot_->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange &r) { bottom_->rangeChangedByPlot(r.lower, r.upper); });
    connect(plot_->yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange &r) { left_->rangeChangedByPlot(r.lower, r.upper); });
    bottom_->SetMinMax(0, 25000);
    left_->SetMinMax(0, 110);
    left_->SetIncrement(20);

    SetMouseNavigation(true);

    overlay_ = new TChartOverlay(this, this);
    overlay_->setGeometry(rect());
    overlay_->raise();

    // The plot emits this before it lays out the axes, so labels rebuilt in the handler are in
    // time for the ticks of the same repaint.
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] { onBeforeReplot(); });
    // Clicks on points are found by our own hit test, so that an axis drawn
    // over a point does not swallow the click.
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent *event) { onMousePress(event); });
    connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *event) { onMouseRelease(event); });
}

TChart::~TChart() = default;

TLineSeries *TChart::AddSeries(const QString &name)
{
    auto *graph = new TChartGraph(plot_->xAxis, plot_->yAxis);
    graph->setName(name);
    graph->setAdaptiveSampling(true);
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setPen(QPen(QColor(0, 64, 128), 1));
    // Held by pointer, so the address handed to the caller stays valid when the vector grows.
    series_.emplace_back(new TLineSeries(this, graph));
    ContentChanged();
    return series_.back().get();
}

void TChart::ZoomPercent(double percent)
{
    for (TChartAxis *axis : {bottom_.get(), left_.get()}) {
        const double minimum = axis->Minimum();
        const double maximum = axis->Maximum();
        const double width = maximum - minimum;
        // For a range of 0..100, 110 percent gives a move of 10 and the range 10..90; 90 percent
        // gives -10 and the range -10..110.
        const double move = width * (percent - 100.0) / 100.0;
        const double newMinimum = minimum + move;
        const double newMaximum = maximum - move;
        // At 150 percent both ends meet in the middle, so from there on the axis keeps its range.
        // An axis whose ends are already equal is left alone too.
        if (newMinimum < newMaximum)
            axis->SetMinMax(newMinimum, newMaximum);
    }
    Repaint();
}

void TChart::Repaint()
{
    syncGeometry();
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

void TChart::syncGeometry()
{
    // A hidden widget gets its resize event only when shown: keep the plot's
    // drawing area in step with the chart's size all the same, so that the
    // value -> pixel mapping is right before the chart is first shown.
    const QRect area(QPoint(0, 0), size());
    if (plot_->geometry() != area)
        plot_->setGeometry(area);
    // The plot normally takes its viewport from its own resize event, which has not arrived while
    // it is hidden, so setting the geometry alone is not enough.
    if (plot_->viewport() != area)
        plot_->setViewport(area);
    if (overlay_ && overlay_->geometry() != area)
        overlay_->setGeometry(area);
}

void TChart::ContentChanged()
{
    // Coalesced: one repaint after a burst of changes, unless Repaint()
    // comes first (onBeforeReplot drops the pending request).
    if (replotPending_)
        return;
    replotPending_ = true;
    // Runs once control is back in the event loop. With the chart as context, the call is dropped
    // if the chart is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // A Repaint in the meantime has already shown the changes and cleared the flag, so a
        // second replot would only wipe the canvas shapes drawn after it.
        if (replotPending_) {
            syncGeometry();
            plot_->replot(QCustomPlot::rpQueuedRefresh);
        }
    });
}

void TChart::onBeforeReplot()
{
    // Runs ahead of each replot, including those from wheel and drag. The shapes are in fixed
    // pixels and would no longer match the moved curve, so they are dropped here.
    replotPending_ = false;
    canvas_->shapes_.clear();
    if (overlay_)
        overlay_->update();
    if (labelsDirty_)
        rebuildBottomLabels();
}

void TChart::rebuildBottomLabels()
{
    labelsDirty_ = false;
    auto &labels = bottomTicker_->labels;
    labels.clear();
    for (const auto &s : series_)
        for (const auto &l : s->labels_)
            labels.emplace_back(s->XValue(l.first), l.second);
    // The sort must be stable: for equal x the label of the series added first stays in front, and
    // that is the one the ticker shows.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const std::pair<double, QString> &a, const std::pair<double, QString> &b) {
                         return a.first < b.first;
                     });
}

void TChart::SetHint(const QString &hint)
{
    setToolTip(hint);
    plot_->setToolTip(hint);
}

QString TChart::Hint() const { return toolTip(); }

void TChart::SetBottomLabelsFromPoints(bool fromPoints)
{
    labelsFromPoints_ = fromPoints;
    if (fromPoints) {
        plot_->xAxis->setTicker(bottomTicker_);
        // Makes the next replot collect the labels again from the points.
        labelsDirty_ = true;
    } else {
        plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    }
    plot_->xAxis->setSubTicks(false);
    ContentChanged();
}

void TChart::SetMouseNavigation(bool enabled)
{
    if (enabled) {
        plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        plot_->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
        plot_->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    } else {
        plot_->setInteractions(QCP::Interactions());
    }
}

void TChart::onMousePress(QMouseEvent *event)
{
    pressPos_ = event->position().toPoint();
    pressed_ = true;
}

void TChart::onMouseRelease(QMouseEvent *event)
{
    if (!pressed_)
        return;
    pressed_ = false;
    const QPoint pos = event->position().toPoint();
    // The horizontal and vertical distances are added: 2 and 1 pixels still make a click, 2 and 2
    // make a drag.
    if ((pos - pressPos_).manhattanLength() > 3)
        return; // a drag, not a click
    if (!OnClickSeries)
        return;
    // The topmost series (the last added) with a point within reach wins.
    for (auto it = series_.rbegin(); it != series_.rend(); ++it) {
        TLineSeries *s = it->get();
        if (!s->graph_->visible() || s->Count() == 0)
            continue;
        QVariant details;
        const double distance = s->graph_->HitTest(QPointF(pos), &details);
        // A negative distance counts as a miss.
        if (distance < 0 || distance > plot_->selectionTolerance())
            continue;
        const QCPDataSelection selection = details.value<QCPDataSelection>();
        if (selection.isEmpty())
            continue;
        const int index = selection.dataRange().begin();
        if (index < 0 || index >= s->Count())
            continue; // near the line only, not near one of its points
        // Only one series is reported per click. Returning at once also means the loop does not
        // touch series_ again after the handler, which may have added a series.
        OnClickSeries(this, s, index, event->button(), event->modifiers(), pos.x(), pos.y());
        return;
    }
}

void TChart::SetPaintAllPoints(bool all)
{
    // Reaches only the series that exist now; one added later needs another call.
    for (const auto &s : series_)
        s->graph_->paintAllPoints = all;
    ContentChanged();
}

QImage TChart::PaintToImage()
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    PaintTo(image);
    return image;
}

void TChart::PaintTo(QImage &image)
{
    image.fill(Qt::white);
    // toPainter does not emit beforeReplot, so changed labels have to be collected here. For the
    // same reason the canvas shapes survive and can be drawn below.
    if (labelsDirty_)
        rebuildBottomLabels();
    QCPPainter painter(&image);
    plot_->toPainter(&painter, image.width(), image.height());
    // The plot is laid out for the image's size, but the shapes keep the widget's pixel
    // coordinates; they line up with the curve when both sizes agree.
    TChartOverlay::paintShapes(painter, canvas_->shapes_);
}

void TChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncGeometry();
    overlay_->raise();
}

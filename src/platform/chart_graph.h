// The graph behind a chart series: a QCPGraph over the series' points that
// paints what each pixel column can show, its wide line from the coverage of
// the stroke's pieces, and each point's value next to it where asked.
#pragma once

#include "platform/chart_points.h"
#include "platform/chart_reduce.h"
#include "platform/chart_wide_line.h"

#include <qcustomplot.h>

class TLineSeries;

class TChartGraph : public QCPGraph {
public:
    TChartGraph(QCPAxis *keyAxis, QCPAxis *valueAxis);

    TLineSeries *series = nullptr;
    // Every point is stroked (no reduction per pixel column): for comparing
    // pictures only.
    bool paintAllPoints = false;

    const TChartData &container() const { return static_cast<const TChartData &>(*mDataContainer); }
    TChartData &container() { return static_cast<TChartData &>(*mDataContainer); }

    // Distance from `pos` (pixels) to the line and its nearest point, which
    // `details` names; -1 when out of reach. The chart's own click test.
    double HitTest(const QPointF &pos, QVariant *details) const { return QCPGraph::selectTest(pos, false, details); }

    // QCustomPlot asks every graph under the mouse at each press, release and
    // wheel notch which of them takes the event; the answer costs a pass over
    // all points shown. A series takes no mouse events of its own (clicks on
    // points are the chart's HitTest), so it is never the one.
    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

protected:
    void draw(QCPPainter *painter) override;

    // The line the hit test measures against: the one the last paint drew.
    void getOptimizedLineData(QVector<QCPGraphData> *lineData, const QCPGraphDataContainer::const_iterator &begin,
                              const QCPGraphDataContainer::const_iterator &end) const override;

private:
    // The points [begin, end) as a paint strokes them.
    void reduce(qsizetype begin, qsizetype end, chart_detail::ReducedLine &line) const;
    // Paints `line` (pixels) with the graph's pen, cut where it reaches far
    // outside the plot area.
    void paintLine(QCPPainter *painter, const chart_detail::WeightedPolyline &line);
    // Paints a thin line's strokes painted apart from it (pixels; see
    // ReducedLine), each cut where it reaches far outside the plot area.
    void paintApart(QCPPainter *painter, QVector<QLineF> &strokes) const;
    // Where a paint's strokes are cut: the plot area and a margin.
    QRectF paintBox(const QCPPainter *painter) const;
    void drawMarks(QCPPainter *painter);

    // The last paint drew without anti-aliasing (its points at whole pixels).
    bool wholePixelColumns_ = false;
    chart_detail::WideLineCoverage wideLine_;
};

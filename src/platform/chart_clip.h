// Line clipping for the chart's series. A value far outside the axis range
// (a recipe that simulates water at minus a million degrees) gives pixel
// coordinates in the millions or more; the raster engine's work grows with
// the length of the line outside the picture too, so that thousands of such
// lines take seconds to paint. Segments that reach far out are cut to the
// drawing area with a small margin first: what lies inside is drawn as
// before, what lies outside was clipped away anyway. Segments that stay near
// the drawing area are left exactly as they are, so ordinary charts are
// painted pixel for pixel as without this.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <cmath>
#include <vector>

namespace chart_detail {

// A line in pixels: its points (NaN points are gaps) and, where a point of
// a reduced line stands for several of the full line's strokes, a weight
// per point (none: every point counts once).
struct WeightedPolyline {
    QVector<QPointF> points;
    std::vector<float> weights;

    float weight(qsizetype i) const { return weights.empty() ? 1.0f : weights[std::size_t(i)]; }
};

// Cuts segment a-b to `box` (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(QPointF &a, QPointF &b, const QRectF &box);

// How far outside the drawing area (pixels) a segment may reach and still be
// painted as it is. Small: the raster engine's cost of a thick line grows
// with its length, outside the picture too, so a line to a far-off value is
// cut where it leaves the picture (what is visible is the same either way).
constexpr double NearLineMargin = 64.0;

inline bool IsGap(const QPointF &p) { return !std::isfinite(p.x()) || !std::isfinite(p.y()); }

// The polyline `line` with every segment that leaves `nearArea` cut to `box`
// (which lies inside it): the pieces, separated by NaN points. Segments that
// stay inside `nearArea` are kept as they are. The weights, where the line
// has them, are carried over (a cut point takes the weight of the point it
// stands for, a gap 1).
WeightedPolyline ClipPolyline(const WeightedPolyline &line, const QRectF &box, const QRectF &nearArea);

} // namespace chart_detail

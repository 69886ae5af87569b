// The chart's wide lines (a pen of more than one pixel), painted without
// QPainter's fill of the whole stroke: from the coverage of the stroke's
// pieces where the line is anti-aliased, segment by segment where it is not.
#pragma once

#include "platform/chart_clip.h"

#include <qcustomplot.h>

#include <QLineF>
#include <QPen>
#include <QPoint>

#include <cstddef>
#include <vector>

namespace chart_detail {

// Whether `pen` draws a wide line (a solid pen of more than one pixel).
inline bool IsWide(const QPen &pen) { return pen.style() == Qt::SolidLine && !pen.isCosmetic() && pen.widthF() > 1.0; }

// The segments of the polyline `lines` (NaN points are gaps; a segment of no
// length adds nothing to its neighbours' strokes). Without anti-aliasing the
// ends are rounded to whole pixels, as QCPPainter draws single lines then.
// Stroked one by one, a line that swings across the picture in every column
// costs what its segments do; stroked as one polyline its outline is one
// path that overlaps itself thousands of times, which the raster engine
// fills in seconds. Each segment keeps the pen's square caps, which also
// close the corners between segments.
QVector<QLineF> Segments(const QVector<QPointF> &lines, bool wholePixels);

// A wide line drawn anti-aliased as QPainter strokes a polyline with the
// pen's square caps and bevel joins. QPainter fills the stroke's outline as
// one shape, and its anti-aliasing adds up the parts of each edge pixel that
// the outline covers, as often as it covers them (a pixel that the line's
// edge crosses twice is inked twice as much, up to full ink). Its fill slows
// down with the square of the number of edges crossing a row, so a line that
// swings across the picture in every column takes seconds. Here the stroke
// is taken apart into the convex pieces it is made of (a rectangle per
// segment, a triangle at the outer side of each bend, the caps as the first
// and last rectangle's extension); each is cut at a few places across every
// pixel column, and the length it covers there is added to the pixels it
// crosses: each pixel takes the ink of the share of it covered, counted as
// often as it is covered. Across a column the share is sampled at
// `Samples` places (an edge's shade is off by at most half a sample's width,
// about 1/16 of full ink), along it it is exact. Where the line was reduced
// to what a pixel column can show, a kept stroke may stand for several of
// the full line's: each point has a weight, and the pieces at a point, and
// the segments between two points, count as often as their weight says.
class WideLineCoverage {
public:
    static constexpr int Samples = 8;

    // Paints `line` (logical coordinates) with the painter's pen inside
    // `area`. False (and nothing painted) where the painter is not one this
    // can serve: not drawing anti-aliased to pixels, or transformed beyond a
    // shift.
    bool Paint(QCPPainter &painter, const WeightedPolyline &line, const QRectF &area);

private:
    struct Corner {
        QPointF at;
        float weight;
    };

    // Adds the stroke of a piece of line (`pointWeights`: one per point, or
    // none for all 1). A piece of no length adds nothing: QPainter strokes
    // no caps around a single place either.
    void addPiece(const QTransform &transform, const QPointF *points, const float *pointWeights, qsizetype count);

    // Adds the spans a convex polygon covers at the sample places it reaches.
    // Each sample place is one `Samples`th of its pixel column: the partly
    // covered pixels at a span's ends take their share at once, the whole
    // ones between them a step up and down the column (`steps_`), summed
    // once per row when painting.
    void addConvex(const QPointF *p, int count, float weight);

    // Adds a span [top, bottom) (rows from the box's top) of pixel column
    // `x`, each pixel covered whole counting `share`.
    void addSpan(std::size_t x, double top, double bottom, float share);

    // Adds up the steps and paints the covered share of each pixel in the
    // pen's colour.
    void paintCoverage(QCPPainter &painter);

    QPoint origin_;
    int width_ = 0;
    int height_ = 0;
    double half_ = 0;
    int firstRow_ = 0; // the rows any span reaches
    int lastRow_ = -1;
    std::vector<Corner> corners_;
    std::vector<float> coverage_;
    std::vector<float> steps_;
    std::vector<float> running_;
};


} // namespace chart_detail

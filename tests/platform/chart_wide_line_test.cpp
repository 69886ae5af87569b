// The wide line's coverage painter against QPainter's own stroke of the same
// polyline (square caps, bevel joins, anti-aliased): the same shade in every
// pixel, up to the painter's sampling across each pixel column.
#include "platform/chart_wide_line.h"

#include <qcustomplot.h>

#include <QImage>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using chart_detail::WeightedPolyline;
using chart_detail::WideLineCoverage;

namespace {

constexpr int Width = 120;
constexpr int Height = 90;

QPen WidePen()
{
    QPen pen(QColor(0, 64, 128), 3);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

// A white picture painted by `paint` through a QCPPainter set up as a plot
// paints its graphs: anti-aliased, the wide pen, clipped to the picture.
template <class Paint>
QImage PaintedBy(Paint paint)
{
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QCPPainter painter(&image);
    painter.setAntialiasing(true);
    painter.setPen(WidePen());
    painter.setClipRect(image.rect());
    paint(painter, image.rect());
    return image;
}

// The coverage painter's picture of `line`.
QImage Painted(const WeightedPolyline &line)
{
    return PaintedBy([&](QCPPainter &painter, const QRect &area) {
        WideLineCoverage coverage;
        EXPECT_TRUE(coverage.Paint(painter, line, QRectF(area)));
    });
}

// QPainter's stroke of the same path, each piece between gaps a subpath.
QImage Stroked(const QPainterPath &path)
{
    return PaintedBy([&](QCPPainter &painter, const QRect &) { painter.drawPath(path); });
}

QPainterPath PolylinePath(const QVector<QPointF> &points)
{
    QPainterPath path;
    bool open = false;
    for (const QPointF &p : points) {
        if (chart_detail::IsGap(p)) {
            open = false;
            continue;
        }
        if (open)
            path.lineTo(p);
        else
            path.moveTo(p);
        open = true;
    }
    return path;
}

int LargestChannelDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

int InkedPixels(const QImage &image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) != qRgb(255, 255, 255);
    return inked;
}

struct StrokeCase {
    std::string name;
    QVector<QPointF> points;
    int largestDifference = 0; // in a colour channel, of 255
};

} // namespace

TEST(WideLineCoverage, PaintsTheShadesQPainterStrokesTheLineIn)
{
    const double gap = qQNaN();
    const std::vector<StrokeCase> cases = {
        {"level line, off the pixel grid", {{10.3, 20.6}, {100.8, 20.6}}, 16},
        {"slanted line", {{5, 80}, {110, 7.5}}, 8},
        {"steep zigzag with sharp bends", {{10, 80}, {12, 10}, {14, 80}, {16.5, 10}, {19, 80}}, 28},
        {"square wave", {{10, 60}, {30, 60}, {30, 20}, {50, 20}, {50, 60}, {70, 60}}, 4},
        {"line that crosses itself", {{10, 10}, {100, 80}, {100, 10}, {10, 80}}, 8},
        {"two pieces", {{10, 30}, {50, 35}, {gap, gap}, {60, 50}, {110, 45}}, 8},
        {"reaching out of the picture", {{-40, 45}, {60, 45}, {160, -30}}, 8},
    };
    for (const StrokeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage reference = Stroked(PolylinePath(c.points));
        ASSERT_GT(InkedPixels(reference), 50);
        // A share sampled at 8 places across a column: an edge pixel's ink
        // is off by about half a sample, 1/16 of full ink (16 of 255), more
        // where steep edges cross a column.
        EXPECT_LE(LargestChannelDifference(Painted({c.points, {}}), reference), c.largestDifference);
    }
}

TEST(WideLineCoverage, AWeightCountsAStrokeThatManyTimes)
{
    // A stroke of weight 2 inks as two strokes of one path do: QPainter adds
    // up each edge pixel's covered share as often as the outline covers it.
    const QVector<QPointF> points = {{10, 30.3}, {60, 42.7}, {110, 30.3}};
    QPainterPath twice = PolylinePath(points);
    twice.addPath(PolylinePath(points));
    const QImage reference = Stroked(twice);
    EXPECT_LE(LargestChannelDifference(Painted({points, {2.0f, 2.0f, 2.0f}}), reference), 6);
    EXPECT_GT(LargestChannelDifference(Painted({points, {}}), reference), 40) << "the weight makes a difference";
}

TEST(WideLineCoverage, ALineOfOnePlacePaintsWhatQPainterPaints)
{
    const double gap = qQNaN();
    const std::vector<StrokeCase> cases = {
        {"one point", {{40.5, 40.5}}},
        {"a piece of no length", {{40, 40}, {40, 40}}},
        {"a piece of no length beside a line", {{20, 20}, {20, 20}, {gap, gap}, {30, 60}, {90, 60}}},
    };
    for (const StrokeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // QCPGraph draws each piece between gaps as one polyline.
        const QImage reference = PaintedBy([&](QCPPainter &painter, const QRect &) {
            qsizetype start = 0;
            for (qsizetype i = 0; i <= c.points.size(); ++i)
                if (i == c.points.size() || chart_detail::IsGap(c.points[i])) {
                    painter.drawPolyline(c.points.constData() + start, int(i - start));
                    start = i + 1;
                }
        });
        EXPECT_EQ(LargestChannelDifference(Painted({c.points, {}}), reference), 0);
    }
}

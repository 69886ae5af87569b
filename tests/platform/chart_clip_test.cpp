// Clipping of a chart line that reaches far outside the picture: segments
// near the drawing area stay exactly as they are; one that leaves it is cut
// where it crosses the box, on the segment itself; weights stay with their
// points.
#include "platform/chart_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using chart_detail::ClipPolyline;
using chart_detail::IsGap;
using chart_detail::WeightedPolyline;

namespace {

const QRectF Box(-20, -20, 140, 140);      // the plot area 0..100 with a margin
const QRectF NearArea(-64, -64, 228, 228); // where segments are kept as they are

// Whether `p` lies on segment a-b.
bool OnSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double cross = d.x() * (p.y() - a.y()) - d.y() * (p.x() - a.x());
    const double along = QPointF::dotProduct(p - a, d) / QPointF::dotProduct(d, d);
    return std::fabs(cross) <= 1e-6 * QPointF::dotProduct(d, d) && along >= -1e-9 && along <= 1 + 1e-9;
}

bool OnBoxEdge(const QPointF &p)
{
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-6; };
    return (near(p.x(), Box.left()) || near(p.x(), Box.right()) || near(p.y(), Box.top()) ||
            near(p.y(), Box.bottom())) &&
           Box.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(p);
}

} // namespace

TEST(ClipPolyline, KeepsNearSegmentsAsTheyAre)
{
    const WeightedPolyline line{{{0, 0}, {150, 50}, {-50, 160}, {30, 30}}, {1, 2, 3, 4}};
    const WeightedPolyline clipped = ClipPolyline(line, Box, NearArea);
    EXPECT_EQ(clipped.points, line.points);
    EXPECT_EQ(clipped.weights, line.weights);
}

TEST(ClipPolyline, CutsFarSegmentsAtTheBoxOnTheSegment)
{
    struct Case {
        std::string name;
        QVector<QPointF> points;
        int pieces; // runs of points between gaps in the result
    };
    const double far = 1e7;
    const std::vector<Case> cases = {
        {"down to a far value and back", {{10, 50}, {20, far}, {30, 50}}, 2},
        {"from far above into the picture", {{0, -far}, {50, 50}, {100, 50}}, 1},
        {"across the picture from far left to far right", {{-far, 50}, {far, 60}}, 1},
        {"wholly outside, far away", {{-far, -far}, {-far, far}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> weights;
        for (qsizetype i = 0; i < c.points.size(); ++i)
            weights.push_back(float(i + 1));
        const WeightedPolyline clipped = ClipPolyline({c.points, weights}, Box, NearArea);
        ASSERT_EQ(clipped.weights.size(), std::size_t(clipped.points.size()));
        int pieces = 0;
        bool open = false;
        for (qsizetype i = 0; i < clipped.points.size(); ++i) {
            const QPointF &p = clipped.points[i];
            if (IsGap(p)) {
                EXPECT_EQ(clipped.weights[std::size_t(i)], 1.0f) << "a gap counts once";
                open = false;
                continue;
            }
            pieces += !open;
            open = true;
            EXPECT_TRUE(NearArea.contains(p)) << p.x() << ", " << p.y();
            // A point is one of the line's own or lies where one of its
            // segments crosses the box, and carries that segment's point's
            // weight.
            bool found = false;
            for (qsizetype k = 0; k < c.points.size() && !found; ++k)
                found = p == c.points[k] && clipped.weights[std::size_t(i)] == weights[std::size_t(k)];
            for (qsizetype k = 1; k < c.points.size() && !found; ++k)
                found = OnSegment(p, c.points[k - 1], c.points[k]) && OnBoxEdge(p) &&
                        (clipped.weights[std::size_t(i)] == weights[std::size_t(k - 1)] ||
                         clipped.weights[std::size_t(i)] == weights[std::size_t(k)]);
            EXPECT_TRUE(found) << "point " << i << " at " << p.x() << ", " << p.y();
        }
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST(ClipPolyline, ALineWithoutWeightsStaysWithout)
{
    const WeightedPolyline clipped = ClipPolyline({{{10, 50}, {20, 1e9}, {30, 50}}, {}}, Box, NearArea);
    EXPECT_FALSE(clipped.points.isEmpty());
    EXPECT_TRUE(clipped.weights.empty());
}

// Line clipping for the chart's series (see chart_clip.h).
#include "platform/chart_clip.h"

#include <QtNumeric>

#include <algorithm>

namespace chart_detail {

// Cuts polylines to a rectangle, segment by segment. ClipPolyline walks neighbouring points,
// passes segments that leave the near area to ClipSegment, and joins the surviving pieces with NaN
// gaps. ClipSegment narrows the range t0..t1 along a-b edge by edge, and changes the end points
// only when it returns true.
bool ClipSegment(QPointF &a, QPointF &b, const QRectF &box)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: no crossing to divide for, so the segment is wholly inside or
        // outside it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // Negative p enters through this edge, positive leaves. For x from -10 to 30 in a box
        // 0..20, t0 becomes 0.25 and t1 0.75.
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    const QPointF start = a;
    // An uncut end keeps its exact coordinates, which ClipPolyline compares to see whether b was
    // cut.
    if (t1 < 1.0)
        b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    if (t0 > 0.0)
        a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    return true;
}

WeightedPolyline ClipPolyline(const WeightedPolyline &line, const QRectF &box, const QRectF &nearArea)
{
    const QVector<QPointF> &lines = line.points;
    const bool weighted = !line.weights.empty();
    const QPointF gap(qQNaN(), qQNaN());
    WeightedPolyline out;
    out.points.reserve(lines.size() + 8);
    const auto append = [&](const QPointF &p, qsizetype from) {
        out.points.append(p);
        if (weighted)
            out.weights.push_back(from >= 0 ? line.weights[std::size_t(from)] : 1.0f);
    };
    bool open = false; // the last point of `out` continues the current piece
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QPointF a = lines[i - 1];
        QPointF b = lines[i];
        if (IsGap(a) || IsGap(b)) {
            // A cut piece has already appended its gap, so none is doubled.
            if (open)
                append(gap, -1);
            open = false;
            continue;
        }
        const QPointF originalB = b;
        if (!(nearArea.contains(a) && nearArea.contains(b)) && !ClipSegment(a, b, box)) {
            if (open)
                append(gap, -1);
            open = false;
            continue;
        }
        if (!open)
            append(a, i - 1);
        append(b, i);
        open = b == originalB;
        if (!open)
            append(gap, -1);
    }
    // A single point forms no segment, so the loop never sees it.
    if (lines.size() == 1 && !IsGap(lines[0]) && nearArea.contains(lines[0]))
        append(lines[0], 0);
    return out;
}

} // namespace chart_detail

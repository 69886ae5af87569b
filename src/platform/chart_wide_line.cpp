// The chart's wide lines (see chart_wide_line.h).
#include "platform/chart_wide_line.h"

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart_detail {

QVector<QLineF> Segments(const QVector<QPointF> &lines, bool wholePixels)
{
    QVector<QLineF> segments;
    segments.reserve(lines.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QPointF a = lines[i - 1];
        QPointF b = lines[i];
        if (IsGap(a) || IsGap(b) || a == b)
            continue;
        // Rounding comes after the test for equal ends, so two different points within one pixel
        // still give an entry, of no length: (3.1, 5.2) and (3.3, 5.4) both become (3, 5).
        if (wholePixels) {
            a = a.toPoint();
            b = b.toPoint();
        }
        segments.append(QLineF(a, b));
    }
    return segments;
}

bool WideLineCoverage::Paint(QCPPainter &painter, const WeightedPolyline &line, const QRectF &area)
{
    const QVector<QPointF> &lines = line.points;
    const QTransform transform = painter.transform();
    // The pen's width is used below as a number of pixels, and the box as an upright rectangle;
    // both hold only while the transforms do no more than shift.
    if (!painter.antialiasing() || painter.modes().testFlag(QCPPainter::pmVectorized) ||
        transform.type() > QTransform::TxTranslate || painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    // The painter's clip (the plot area, one pixel higher) where it has one.
    const QRect box = transform.mapRect(painter.hasClipping() ? painter.clipBoundingRect() : area).toAlignedRect();
    // Nothing can show in an empty box, which counts as painted, so the caller has no reason to
    // draw the line another way.
    if (box.isEmpty())
        return true;
    origin_ = box.topLeft();
    width_ = box.width();
    height_ = box.height();
    half_ = painter.pen().widthF() / 2;
    const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
    coverage_.assign(pixels, 0.0f);
    steps_.assign(pixels, 0.0f);
    // An empty range of rows until a span widens it; it stays empty when no piece reaches the box.
    firstRow_ = height_;
    lastRow_ = -1;

    // Cuts the line at its gaps. Two gaps in a row, or one at either end, give a stretch without
    // points, which is passed over.
    for (qsizetype start = 0; start < lines.size();) {
        qsizetype end = start;
        while (end < lines.size() && !IsGap(lines[end]))
            ++end;
        // The weights run alongside all the points, gaps included, so one offset serves both.
        const float *pieceWeights = line.weights.empty() ? nullptr : line.weights.data() + start;
        if (end > start)
            addPiece(transform, lines.constData() + start, pieceWeights, end - start);
        start = end + 1;
    }
    paintCoverage(painter);
    return true;
}

inline void WideLineCoverage::addPiece(const QTransform &transform, const QPointF *points, const float *pointWeights,
                                qsizetype count)
{
    std::vector<Corner> &at = corners_;
    at.clear();
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF p = transform.map(points[i]);
        const float weight = pointWeights ? pointWeights[i] : 1.0f;
        // Points at the same place become one corner with the larger of their weights. This also
        // leaves no segment without length, whose direction could not be computed below.
        if (at.empty() || p != at.back().at)
            at.push_back({p, weight});
        else
            at.back().weight = std::max(at.back().weight, weight);
    }
    if (at.size() < 2)
        return;
    QPointF previousDirection;
    for (std::size_t i = 1; i < at.size(); ++i) {
        QPointF a = at[i - 1].at, b = at[i].at;
        // The unit direction; n is square to it and half the pen's width long. A segment straight
        // down with a pen 3 wide has d = (0, 1) and n = (-1.5, 0).
        const QPointF d = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
        const QPointF n(-d.y() * half_, d.x() * half_);
        // Only the two ends of the whole piece are lengthened, by half the pen's width, as square
        // caps. The bends between get a bevel instead.
        if (i == 1)
            a -= d * half_;
        if (i + 1 == at.size())
            b += d * half_;
        const QPointF rectangle[4] = {a + n, b + n, b - n, a - n};
        // A segment counts as often as its lighter end: between weights 5 and 1 it counts once.
        addConvex(rectangle, 4, std::min(at[i - 1].weight, at[i].weight));
        if (i > 1) {
            // The bevel on the outer side of the bend at the segment's start.
            const double cross = previousDirection.x() * d.y() - previousDirection.y() * d.x();
            // At zero the line goes straight on or straight back, and the bevel would have no
            // area.
            if (cross != 0) {
                // With y growing downwards, a line going right and then down has cross = 1; the
                // negative side puts the bevel above and to the right of the bend, which is its
                // outer side.
                const double side = cross > 0 ? -half_ : half_;
                const QPointF p = at[i - 1].at;
                const QPointF bevel[3] = {p, p + QPointF(-previousDirection.y(), previousDirection.x()) * side,
                                          p + QPointF(-d.y(), d.x()) * side};
                addConvex(bevel, 3, at[i - 1].weight);
            }
        }
        previousDirection = d;
    }
}

inline void WideLineCoverage::addConvex(const QPointF *p, int count, float weight)
{
    double left = p[0].x(), right = left;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, p[i].x());
        right = std::max(right, p[i].x());
    }
    // Sample j of the box lies at origin + (j + 0.5) / Samples.
    const double first = std::ceil((left - origin_.x()) * Samples - 0.5);
    const double last = std::floor((right - origin_.x()) * Samples - 0.5);
    const qsizetype from = qsizetype(std::max(first, 0.0));
    const qsizetype to = qsizetype(std::min(last, double(width_) * Samples - 1));
    const float share = weight / Samples;
    for (qsizetype j = from; j <= to; ++j) {
        const double x = origin_.x() + (double(j) + 0.5) / Samples;
        double top = std::numeric_limits<double>::infinity();
        double bottom = -top;
        for (int i = 0; i < count; ++i) {
            const QPointF &u = p[i];
            const QPointF &v = p[(i + 1) % count];
            // An upright edge would divide by zero, and is not needed: its ends also belong to the
            // edges next to it. Since the polygon is convex, the lowest and highest crossing bound
            // a single span.
            if (u.x() == v.x() || x < std::min(u.x(), v.x()) || x > std::max(u.x(), v.x()))
                continue;
            const double y = u.y() + (x - u.x()) * (v.y() - u.y()) / (v.x() - u.x());
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        top = std::max(top, double(origin_.y()));
        bottom = std::min(bottom, double(origin_.y() + height_));
        if (bottom > top)
            addSpan(std::size_t(j / Samples), top - origin_.y(), bottom - origin_.y(), share);
    }
}

inline void WideLineCoverage::addSpan(std::size_t x, double top, double bottom, float share)
{
    // Cutting off the fraction rounds down, as top is not negative here. A bottom exactly at the
    // box's lower edge would give the row past the last one, so it is held to the last row, which
    // then counts as whole.
    const int r0 = int(top), r1 = std::min(int(bottom), height_ - 1);
    firstRow_ = std::min(firstRow_, r0);
    lastRow_ = std::max(lastRow_, r1);
    const auto at = [&](int row) { return std::size_t(row) * std::size_t(width_) + x; };
    if (r0 == r1) {
        coverage_[at(r0)] += share * float(bottom - top);
        return;
    }
    coverage_[at(r0)] += share * float(r0 + 1 - top);
    // A span from 2.25 to 5.5 gives row 2 three quarters of the share and row 5 half of it; rows 3
    // and 4 get theirs from a step up at row 3 and a step down at row 5.
    if (r1 > r0 + 1) {
        steps_[at(r0 + 1)] += share;
        steps_[at(r1)] -= share;
    }
    coverage_[at(r1)] += share * float(bottom - r1);
}

inline void WideLineCoverage::paintCoverage(QCPPainter &painter)
{
    const int firstRow = firstRow_, lastRow = lastRow_;
    if (lastRow < firstRow)
        return;
    // The sums can start from zero at the first row reached, because a span's step up lies at
    // least one row below its top.
    running_.assign(std::size_t(width_), 0.0f);
    for (int r = firstRow; r <= lastRow; ++r) {
        float *share = coverage_.data() + std::size_t(r) * std::size_t(width_);
        const float *step = steps_.data() + std::size_t(r) * std::size_t(width_);
        for (std::size_t x = 0; x < std::size_t(width_); ++x) {
            running_[x] += step[x];
            share[x] += running_[x];
        }
    }
    const QColor colour = painter.pen().color();
    QImage ink(width_, lastRow - firstRow + 1, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    for (int r = firstRow; r <= lastRow; ++r) {
        const float *share = coverage_.data() + std::size_t(r) * std::size_t(width_);
        auto *row = reinterpret_cast<QRgb *>(ink.scanLine(r - firstRow));
        for (int x = 0; x < width_; ++x)
            if (share[x] > 0) {
                // Overlapping pieces can add up to more than 1, so the share is capped: with a pen
                // of alpha 200, a share of 0.5 gives 100 and one of 1.5 gives 200.
                const int alpha = int(std::lround(std::min(share[x], 1.0f) * float(colour.alpha())));
                row[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
            }
    }
    // The box already includes the painter's shift, so the image is placed without a transform;
    // otherwise the shift would count twice.
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPoint(origin_.x(), origin_.y() + firstRow), ink);
    painter.restore();
}

} // namespace chart_detail

// The graph behind a chart series (see chart_graph.h).
#include "platform/chart_graph.h"

#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <cmath>

using namespace chart_detail;

namespace {

QString markText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'f', 3);
}

} // namespace

TChartGraph::TChartGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis)
{
    setData(QSharedPointer<QCPGraphDataContainer>(new TChartData));
}

void TChartGraph::draw(QCPPainter *painter)
{
    applyDefaultAntialiasingHint(painter);
    wholePixelColumns_ = !painter->antialiasing();
    QCPAxis *keys = keyAxis();
    if (keys && valueAxis() && keys->range().size() > 0 && !mDataContainer->isEmpty() && mLineStyle == lsLine) {
        WeightedPolyline line;
        QVector<QLineF> apart;
        QCPGraphDataContainer::const_iterator begin, end;
        getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
        if (begin != end) {
            ReducedLine reduced;
            reduce(begin - container().constBegin(), end - container().constBegin(), reduced);
            // Key pixels ascending, as QCPGraph draws them.
            if (keys->rangeReversed() != (keys->orientation() == Qt::Vertical)) {
                std::reverse(reduced.points.begin(), reduced.points.end());
                std::reverse(reduced.weights.begin(), reduced.weights.end());
            }
            line.points = dataToLines(reduced.points);
            line.weights = std::move(reduced.weights);
            apart.reserve(qsizetype(reduced.apart.size()));
            for (const auto &[from, to] : reduced.apart)
                apart.append(QLineF(coordsToPixels(from.key, from.value), coordsToPixels(to.key, to.value)));
        }
        painter->setPen(mPen);
        painter->setBrush(Qt::NoBrush);
        paintLine(painter, line);
        paintApart(painter, apart);
    }
    if (series && series->MarksVisible())
        drawMarks(painter);
}

void TChartGraph::getOptimizedLineData(QVector<QCPGraphData> *lineData,
                                       const QCPGraphDataContainer::const_iterator &begin,
                                       const QCPGraphDataContainer::const_iterator &end) const
{
    if (!lineData)
        return;
    ReducedLine line;
    reduce(begin - container().constBegin(), end - container().constBegin(), line);
    *lineData = std::move(line.points);
}

void TChartGraph::reduce(qsizetype begin, qsizetype end, ReducedLine &line) const
{
    const TChartData &points = container();
    if (paintAllPoints || !keyAxis() || !valueAxis()) {
        line.points = QVector<QCPGraphData>(points.pointData() + begin, points.pointData() + end);
        line.weights.clear();
        return;
    }
    // Only the wide line's points carry weights.
    const bool wide = !wholePixelColumns_ && IsWide(mPen);
    ReduceToPixelColumns(points.pointData(), begin, end, points.blocks(), *keyAxis(), *valueAxis(),
                         wholePixelColumns_, wide, line);
}

QRectF TChartGraph::paintBox(const QCPPainter *painter) const
{
    // The margin keeps the pen's width and caps of the cut ends outside.
    const double margin = 16.0 + painter->pen().widthF();
    return QRectF(clipRect()).adjusted(-margin, -margin, margin, margin);
}

void TChartGraph::paintLine(QCPPainter *painter, const WeightedPolyline &line)
{
    const QRectF area(clipRect());
    const QRectF box = paintBox(painter);
    const QRectF nearArea = area.adjusted(-NearLineMargin, -NearLineMargin, NearLineMargin, NearLineMargin);
    const WeightedPolyline clipped = ClipPolyline(line, box, nearArea);
    const QPen &pen = painter->pen();
    // A wide line is painted here, not as QPainter's polyline (a line that
    // swings across the picture in every column overlaps its own outline
    // thousands of times, which QPainter fills in seconds); thin lines,
    // round caps and vector output keep the polyline.
    const bool wideHere = IsWide(pen) && pen.capStyle() != Qt::RoundCap &&
                          !painter->modes().testFlag(QCPPainter::pmVectorized) && pen.color().alpha() != 0;
    if (!wideHere) {
        QCPGraph::drawLinePlot(painter, clipped.points);
        return;
    }
    applyDefaultAntialiasingHint(painter);
    if (pen.joinStyle() == Qt::BevelJoin && pen.capStyle() == Qt::SquareCap && wideLine_.Paint(*painter, clipped, area))
        return;
    const QVector<QLineF> segments = Segments(clipped.points, !painter->antialiasing());
    if (segments.isEmpty()) // a line of one place: the polyline's dot, if any
        QCPGraph::drawLinePlot(painter, clipped.points);
    else
        painter->drawLines(segments);
}

void TChartGraph::paintApart(QCPPainter *painter, QVector<QLineF> &strokes) const
{
    if (strokes.isEmpty())
        return;
    const QRectF box = paintBox(painter);
    // All in one call: each stroke takes the pen and its caps on its own, as
    // a polyline of two points does.
    strokes.erase(std::remove_if(strokes.begin(), strokes.end(),
                                 [&box](QLineF &stroke) {
                                     QPointF a = stroke.p1(), b = stroke.p2();
                                     if (!ClipSegment(a, b, box))
                                         return true;
                                     stroke = QLineF(a, b);
                                     return false;
                                 }),
                  strokes.end());
    painter->drawLines(strokes);
}

// Marks of the visible points; a mark that would overlap one already drawn
// is left out, so dense stretches stay readable. The cost is bounded by
// what fits on screen, not by the number of points: only marks drawn
// nearby are compared, a point whose narrowest possible mark already
// overlaps is passed over before its text is made, and text widths are
// measured once per value.
void TChartGraph::drawMarks(QCPPainter *painter)
{
    QCPAxis *kx = keyAxis();
    QCPAxis *vy = valueAxis();
    if (!kx || !vy || mDataContainer->isEmpty())
        return;
    const QCPRange range = kx->range();
    auto begin = mDataContainer->findBegin(range.lower, true);
    auto end = mDataContainer->findEnd(range.upper, true);
    painter->save();
    QFont font = mParentPlot->font();
    font.setPixelSize(10);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    int narrowest = metrics.horizontalAdvance(QStringLiteral("0")) + 4;
    for (char digit = '1'; digit <= '9'; ++digit)
        narrowest = std::min(narrowest, metrics.horizontalAdvance(QChar(digit)) + 4);
    // A mark of width w at centre cx spans cx - w / 2 .. cx - w / 2 + w - 1:
    // a wider one covers a narrower one.
    const auto markRect = [h](int cx, int cy, int w) { return QRect(cx - w / 2, cy - h - 4, w, h); };

    // Drawn marks in order of their centres (the points come in ascending x).
    std::vector<QRect> drawn;
    std::vector<int> centres;
    int widestRight = 0; // largest w - w / 2 drawn
    const auto overlapsDrawn = [&](const QRect &rect, int cx, int w) {
        const int reach = cx - w / 2 - widestRight;
        for (std::size_t i = drawn.size(); i-- > 0 && centres[i] >= reach;)
            if (drawn[i].intersects(rect))
                return true;
        return false;
    };
    QHash<double, int> widths;

    // Marks of the points inside the plot area; a mark may reach over
    // its edge (the first point's value at the left axis).
    const QRect area = clipRect().adjusted(-1, -1, 1, 1);
    painter->setClipping(false);
    bool havePrevious = false;
    int previousX = 0, previousY = 0;
    double previousValue = 0;
    for (auto it = begin; it != end; ++it) {
        const double px = kx->coordToPixel(it->key);
        const double py = vy->coordToPixel(it->value);
        // (far-off values are skipped before they are rounded to pixels)
        if (!(std::fabs(px) < 1e6) || !(std::fabs(py) < 1e6))
            continue;
        const int cx = static_cast<int>(std::lround(px));
        const int cy = static_cast<int>(std::lround(py));
        if (!area.contains(QPoint(cx, cy)))
            continue;
        // The same mark as the point before gets the same answer: no.
        if (havePrevious && cx == previousX && cy == previousY && it->value == previousValue)
            continue;
        havePrevious = true;
        previousX = cx;
        previousY = cy;
        previousValue = it->value;
        if (overlapsDrawn(markRect(cx, cy, narrowest), cx, narrowest))
            continue;
        QString text;
        auto known = widths.constFind(it->value);
        int w;
        if (known != widths.constEnd()) {
            w = known.value();
        } else {
            text = markText(it->value);
            w = metrics.horizontalAdvance(text) + 4;
            widths.insert(it->value, w);
        }
        const QRect rect = markRect(cx, cy, w);
        if (overlapsDrawn(rect, cx, w))
            continue;
        if (text.isNull())
            text = markText(it->value);
        painter->setBrush(QColor(255, 255, 225));
        painter->setPen(QPen(QColor(128, 128, 128)));
        painter->drawRect(rect);
        painter->setPen(QPen(QColor(0, 0, 0)));
        painter->drawText(rect, Qt::AlignCenter, text);
        drawn.push_back(rect);
        centres.push_back(cx);
        widestRight = std::max(widestRight, w - w / 2);
    }
    painter->restore();
}

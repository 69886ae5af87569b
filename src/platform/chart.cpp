#include "platform/chart.h"

#include <qcustomplot.h>

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QToolTip>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

// ---------------------------------------------------------------------------
// Point storage: QCustomPlot's container with a cheap append for points that
// arrive in ascending x (the usual case: a drawing appends left to right).

namespace {

// Room of this many points (8 MB) or more is taken with large pages.
constexpr qsizetype LargeRoomPoints = (qsizetype(8) << 20) / qsizetype(sizeof(QCPGraphData));

// Room of this many points (1 MB) or more is made present by helper threads
// ahead of the drawing that fills it (RoomPresenter).
constexpr qsizetype PresentedRoomPoints = (qsizetype(1) << 20) / qsizetype(sizeof(QCPGraphData));

// The lowest and highest value of each block of BlockPoints points of a
// series (block i holds points i * BlockPoints onward), kept beside the
// points for the blocks that are full: a paint reads whole blocks where a
// pixel column holds thousands of points, so its cost is bounded by the
// picture, not by the points.
constexpr qsizetype BlockPoints = 64;

struct BlockRange {
    double low;
    double high;
};

using PointBlocks = std::vector<BlockRange>;

// Asks the system for large pages in [from, to) (memory not touched yet).
// A hint only: nothing changes where the system does not take it.
void adviseLargePages(const void *from, const void *to)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) & ~(LargePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)from;
    (void)to;
#endif
}

// Makes fresh room present ahead of a drawing that fills it from its start.
// Finding and clearing fresh pages is most of the time a long drawing takes
// in a fresh process; done at the drawing's first write to each page, it all
// falls on the window's thread, and a single helper that goes through the room
// as the drawing does is soon overtaken (a drawing writes points far faster
// than the system clears pages). So the room is cut into pieces of 2 MB (a
// large page each) that helper threads make present side by side, each taking
// the next piece nobody has taken; before the drawing writes into a piece it
// waits until the piece is present instead of taking its pages itself. The
// drawing then overlaps the clearing of the pieces after its own, and the
// window's thread spends its time on the points only. (Taking pieces itself
// as well made its processor time larger, not smaller: the pages of one
// process cleared on more threads at once cost each of them more.)
class RoomPresenter {
public:
    RoomPresenter() = default;
    RoomPresenter(const RoomPresenter &) = delete;
    RoomPresenter &operator=(const RoomPresenter &) = delete;
    ~RoomPresenter() { finish(); }

    // Starts making [from, to) present (memory not touched yet). Without
    // helpers (none could be started, or the system cannot do it) the
    // drawing's writes take the pages as they come.
    void start(const void *from, const void *to)
    {
        finish();
#if defined(__linux__)
        const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        from_ = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
        to_ = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
        if (to_ <= from_)
            return;
        const std::size_t pieces = std::size_t((to_ - 1) / Piece - from_ / Piece + 1);
        done_.reset(new std::atomic<bool>[pieces]);
        for (std::size_t k = 0; k < pieces; ++k)
            done_[k].store(false, std::memory_order_relaxed);
        pieces_ = pieces;
        ready_ = 0;
        presentEnd_ = from_;
        next_.store(0);
        stop_.store(false);
        const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 2U, MostHelpers + 1) - 1;
        try {
            for (unsigned i = 0; i < helpers && i < pieces; ++i)
                helpers_.emplace_back([this] {
                    while (!stop_.load(std::memory_order_relaxed) && takeAndPresent()) {
                    }
                });
        } catch (const std::system_error &) {
            // Fewer helpers; with none, the writes take the pages.
        }
        if (helpers_.empty())
            finish();
#else
        (void)from;
        (void)to;
#endif
    }

    // Called before the drawing writes below `end`: the pieces up to there
    // are present on return (or left to the writes where the system cannot
    // make them present).
    void reach(const void *end)
    {
        if (reinterpret_cast<std::uintptr_t>(end) > presentEnd_)
            reachSlowly(reinterpret_cast<std::uintptr_t>(end));
    }

    // Stops the helpers (a piece being made present is finished first) and
    // waits for them: the room may move or go only then. The pieces not made
    // present are taken by the drawing's writes as they come.
    void finish()
    {
        stop_.store(true);
        for (std::thread &helper : helpers_)
            helper.join();
        helpers_.clear();
        done_.reset();
        pieces_ = 0;
        presentEnd_ = std::numeric_limits<std::uintptr_t>::max();
    }

private:
    static constexpr std::uintptr_t Piece = std::uintptr_t(2) << 20;
    // Helpers at most (the clearing is bound by the memory, not by the
    // processors); one fewer than the processors there are.
    static constexpr unsigned MostHelpers = 3;

    std::uintptr_t pieceBegin(std::size_t k) const { return std::max(from_, (from_ / Piece + k) * Piece); }
    std::uintptr_t pieceEnd(std::size_t k) const { return std::min(to_, (from_ / Piece + k + 1) * Piece); }

    // A helper's work: takes the next piece nobody has taken and makes it
    // present; false when none was left.
    bool takeAndPresent()
    {
        const std::size_t k = next_.fetch_add(1);
        if (k >= pieces_)
            return false;
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif
        // Where the system cannot do it, the writes take the pages.
        if (!unable_.load(std::memory_order_relaxed) &&
            madvise(reinterpret_cast<void *>(pieceBegin(k)), pieceEnd(k) - pieceBegin(k), MADV_POPULATE_WRITE) != 0)
            unable_.store(true, std::memory_order_relaxed);
#endif
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_[k].store(true, std::memory_order_release);
        }
        presented_.notify_all();
        return true;
    }

    // Waits for the pieces up to `end` (the helpers take them in order and
    // never leave one half done, so the first that is not done is being
    // made present or is the next to be taken).
    void reachSlowly(std::uintptr_t end)
    {
        while (presentEnd_ < end && ready_ < pieces_) {
            if (!done_[ready_].load(std::memory_order_acquire)) {
                std::unique_lock<std::mutex> lock(mutex_);
                presented_.wait(lock, [this] { return done_[ready_].load(std::memory_order_acquire); });
            }
            presentEnd_ = pieceEnd(ready_++);
        }
        if (ready_ == pieces_)
            finish();
    }

    std::uintptr_t from_ = 0;
    std::uintptr_t to_ = 0;
    std::size_t pieces_ = 0;
    std::unique_ptr<std::atomic<bool>[]> done_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> unable_{false};
    std::mutex mutex_;
    std::condition_variable presented_;
    std::vector<std::thread> helpers_;
    // The drawing's own: the pieces [0, ready_) are present, up to presentEnd_.
    std::size_t ready_ = 0;
    std::uintptr_t presentEnd_ = std::numeric_limits<std::uintptr_t>::max();
};

} // namespace

class TChartData : public QCPGraphDataContainer {
public:
    TChartData() = default;
    TChartData(const TChartData &) = delete;
    TChartData &operator=(const TChartData &) = delete;
    ~TChartData() { presenter_.finish(); }

    void appendSorted(double x, double y)
    {
        makeRoomFor(1);
        mData.append(QCPGraphData(x, y));
    }
    // Appends points whose x values do not decrease and start at or after the
    // last point's.
    void appendSorted(const TChartPoint *points, std::size_t count)
    {
        // A point is stored as QCustomPlot's (key, value) pair of doubles,
        // which Qt copies as plain memory: the batch is copied as it is.
        static_assert(sizeof(TChartPoint) == sizeof(QCPGraphData) && offsetof(TChartPoint, y) == sizeof(double));
        static_assert(std::is_trivially_copyable_v<TChartPoint> && QTypeInfo<QCPGraphData>::isRelocatable);
        makeRoomFor(count);
        const auto *first = reinterpret_cast<const QCPGraphData *>(points);
        using It = QVector<QCPGraphData>::const_iterator;
        mData.append(It(first), It(first + count));
    }
    void insertAt(int index, double x, double y)
    {
        makeRoomFor(1);
        blocks_.resize(std::min(blocks_.size(), std::size_t(index / BlockPoints)));
        mData.insert(mPreallocSize + index, QCPGraphData(x, y));
    }
    void clearPoints()
    {
        clear();
        blocks_.clear();
    }
    const QCPGraphData *pointData() const { return mData.constData() + mPreallocSize; }
    // The ranges of the full blocks, brought up to date (blocks filled since
    // the last call are summed up now: a paint after a drawing reads its
    // points once, later paints only the blocks).
    const PointBlocks &blocks() const
    {
        const std::size_t full = std::size_t(size() / BlockPoints);
        const QCPGraphData *data = pointData();
        blocks_.reserve(full);
        for (std::size_t b = blocks_.size(); b < full; ++b) {
            const QCPGraphData *p = data + b * BlockPoints;
            double low = p[0].value, high = low;
            for (qsizetype k = 1; k < BlockPoints; ++k) {
                low = std::min(low, p[k].value);
                high = std::max(high, p[k].value);
            }
            blocks_.push_back({low, high});
        }
        return blocks_;
    }
    // Makes room for `points` points in all. Room of 1 MB or more is made
    // present by helper threads ahead of the drawing that fills it from the
    // start (RoomPresenter), so that the system's work of finding and
    // clearing the pages (most of a long drawing's time) is not left to the
    // window's thread. Large room is taken fresh (the points held are copied
    // over) and advised for large pages before it is touched, so that it
    // takes one page fault per 2 MB instead of one per 4 KB where the system
    // has large pages to give.
    void reserveTotal(qsizetype points)
    {
        if (points <= capacityTotal())
            return;
        presenter_.finish();
        if (mPreallocSize != 0 || points < LargeRoomPoints) {
            mData.reserve(mPreallocSize + points);
            if (points >= PresentedRoomPoints)
                presenter_.start(mData.constData() + mData.size(), mData.constData() + mData.capacity());
            return;
        }
        QVector<QCPGraphData> fresh;
        fresh.reserve(points);
        const QCPGraphData *room = fresh.constData();
        adviseLargePages(room, room + fresh.capacity());
        fresh.append(mData.constBegin(), mData.constEnd());
        mData.swap(fresh);
        presenter_.start(mData.constData() + mData.size(), mData.constData() + mData.capacity());
    }
    qsizetype capacityTotal() const { return mData.capacity() - mPreallocSize; }
    double lastKey() const { return mData.constLast().key; }

    // Gives back most of the room a much longer drawing left behind; the
    // helper (if any) is done with the room once the drawing is.
    void releaseSlack()
    {
        presenter_.finish();
        if (mData.capacity() > 4 * mData.size() && mData.capacity() > (1 << 20))
            mData.squeeze();
    }

private:
    // Before `count` more points are written: room that is about to move
    // (the container grows) is left by the helpers first; room that stays is
    // present up to the last of them.
    void makeRoomFor(std::size_t count)
    {
        if (std::size_t(mData.capacity() - mData.size()) < count)
            presenter_.finish();
        else
            presenter_.reach(mData.constData() + mData.size() + count);
    }

    RoomPresenter presenter_;
    mutable PointBlocks blocks_;
};

// ---------------------------------------------------------------------------
// Line clipping. A value far outside the axis range (a recipe that simulates
// water at minus a million degrees) gives pixel coordinates in the millions or
// more; the raster engine's work grows with the length of the line outside
// the picture too, so that thousands of such lines take seconds to paint.
// Segments that reach far out are cut to the drawing area with a small margin
// first: what lies inside is drawn as before, what lies outside was clipped
// away anyway. Segments that stay near the drawing area are left exactly as
// they are, so ordinary charts are painted pixel for pixel as without this.

namespace {

// Cuts segment a-b to `box` (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(QPointF &a, QPointF &b, const QRectF &box)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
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
    if (t1 < 1.0)
        b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    if (t0 > 0.0)
        a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    return true;
}

// How far outside the drawing area (pixels) a segment may reach and still be
// painted as it is. Small: the raster engine's cost of a thick line grows
// with its length, outside the picture too, so a line to a far-off value is
// cut where it leaves the picture (what is visible is the same either way).
constexpr double NearLineMargin = 64.0;

bool IsGap(const QPointF &p) { return !std::isfinite(p.x()) || !std::isfinite(p.y()); }

// The polyline `lines` (NaN points are gaps) with every segment that leaves
// `nearArea` cut to `box` (which lies inside it): the pieces, separated by NaN
// points. Segments that stay inside `nearArea` are kept as they are.
// `weights` (one per point of `lines`), where given, are carried over to
// `outWeights`, one per point of the result (a cut point takes the weight of
// the point it stands for).
QVector<QPointF> ClipPolyline(const QVector<QPointF> &lines, const QRectF &box, const QRectF &nearArea,
                              const std::vector<float> *weights = nullptr, std::vector<float> *outWeights = nullptr)
{
    const QPointF gap(qQNaN(), qQNaN());
    QVector<QPointF> out;
    out.reserve(lines.size() + 8);
    if (outWeights)
        outWeights->clear();
    const auto append = [&](const QPointF &p, int from) {
        out.append(p);
        if (weights && outWeights)
            outWeights->push_back(from >= 0 ? (*weights)[std::size_t(from)] : 1.0f);
    };
    bool open = false; // the last point of `out` continues the current piece
    for (int i = 1; i < lines.size(); ++i) {
        QPointF a = lines[i - 1];
        QPointF b = lines[i];
        if (IsGap(a) || IsGap(b)) {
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
    if (lines.size() == 1 && !IsGap(lines[0]) && nearArea.contains(lines[0]))
        append(lines[0], 0);
    return out;
}

// A wide line (a pen of more than one pixel) is stroked segment by segment.
// Stroked as one polyline, its outline is one path that the raster engine
// fills as a whole; a line that swings up and down across the picture in
// every pixel column overlaps itself thousands of times, and such a fill
// takes seconds where the same segments drawn one by one take milliseconds.
// Each segment keeps the pen's square caps, which also close the corners
// between segments. Thin (cosmetic) lines and vector output keep the polyline.
bool IsWide(const QPen &pen) { return pen.style() == Qt::SolidLine && !pen.isCosmetic() && pen.widthF() > 1.0; }

bool StrokesAsSegments(const QCPPainter &painter)
{
    const QPen &pen = painter.pen();
    return IsWide(pen) && pen.capStyle() != Qt::RoundCap && !painter.modes().testFlag(QCPPainter::pmVectorized);
}

// The segments of the polyline `lines` (NaN points are gaps; a segment of no
// length adds nothing to its neighbours' strokes). Without anti-aliasing the
// ends are rounded to whole pixels, as QCPPainter draws single lines then.
QVector<QLineF> Segments(const QVector<QPointF> &lines, bool wholePixels)
{
    QVector<QLineF> segments;
    segments.reserve(lines.size());
    for (int i = 1; i < lines.size(); ++i) {
        QPointF a = lines[i - 1];
        QPointF b = lines[i];
        if (IsGap(a) || IsGap(b) || a == b)
            continue;
        if (wholePixels) {
            a = a.toPoint();
            b = b.toPoint();
        }
        segments.append(QLineF(a, b));
    }
    return segments;
}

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

    // Paints the polyline `lines` (logical coordinates; NaN points are
    // gaps; `lineWeights` one weight per point, or none for all 1) with the
    // painter's pen inside `area`. False (and nothing
    // painted) where the painter is not one this can serve: not drawing
    // anti-aliased to pixels, or transformed beyond a shift.
    bool Paint(QCPPainter &painter, const QVector<QPointF> &lines, const std::vector<float> &lineWeights,
               const QRectF &area)
    {
        const QTransform transform = painter.transform();
        if (!painter.antialiasing() || painter.modes().testFlag(QCPPainter::pmVectorized) ||
            transform.type() > QTransform::TxTranslate || painter.deviceTransform().type() > QTransform::TxTranslate)
            return false;
        // The painter's clip (the plot area, one pixel higher) where it has one.
        const QRect box = transform.mapRect(painter.hasClipping() ? painter.clipBoundingRect() : area).toAlignedRect();
        if (box.isEmpty())
            return true;
        origin_ = box.topLeft();
        width_ = box.width();
        height_ = box.height();
        half_ = painter.pen().widthF() / 2;
        const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
        coverage_.assign(pixels, 0.0f);
        steps_.assign(pixels, 0.0f);
        firstRow_ = height_;
        lastRow_ = -1;

        QVector<QPointF> dots; // pieces of one place, drawn as QPainter draws them
        for (qsizetype start = 0; start < lines.size();) {
            qsizetype end = start;
            while (end < lines.size() && !IsGap(lines[end]))
                ++end;
            const float *pieceWeights = lineWeights.size() == std::size_t(lines.size()) ? lineWeights.data() + start : nullptr;
            if (end > start && !addPiece(transform, lines.constData() + start, pieceWeights, end - start))
                dots.append(lines[start]);
            start = end + 1;
        }
        paintCoverage(painter);
        for (const QPointF &dot : dots)
            painter.drawPoint(dot);
        return true;
    }

private:
    struct Corner {
        QPointF at;
        float weight;
    };

    // Adds the stroke of a piece of line (`pointWeights`: one per point, or
    // none for all 1); false when it has no length.
    bool addPiece(const QTransform &transform, const QPointF *points, const float *pointWeights, qsizetype count)
    {
        std::vector<Corner> &at = corners_;
        at.clear();
        for (qsizetype i = 0; i < count; ++i) {
            const QPointF p = transform.map(points[i]);
            const float weight = pointWeights ? pointWeights[i] : 1.0f;
            if (at.empty() || p != at.back().at)
                at.push_back({p, weight});
            else
                at.back().weight = std::max(at.back().weight, weight);
        }
        if (at.size() < 2)
            return false;
        QPointF previousDirection;
        for (std::size_t i = 1; i < at.size(); ++i) {
            QPointF a = at[i - 1].at, b = at[i].at;
            const QPointF d = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
            const QPointF n(-d.y() * half_, d.x() * half_);
            if (i == 1)
                a -= d * half_;
            if (i + 1 == at.size())
                b += d * half_;
            const QPointF rectangle[4] = {a + n, b + n, b - n, a - n};
            addConvex(rectangle, 4, std::min(at[i - 1].weight, at[i].weight));
            if (i > 1) {
                // The bevel on the outer side of the bend at the segment's start.
                const double cross = previousDirection.x() * d.y() - previousDirection.y() * d.x();
                if (cross != 0) {
                    const double side = cross > 0 ? -half_ : half_;
                    const QPointF p = at[i - 1].at;
                    const QPointF bevel[3] = {p, p + QPointF(-previousDirection.y(), previousDirection.x()) * side,
                                              p + QPointF(-d.y(), d.x()) * side};
                    addConvex(bevel, 3, at[i - 1].weight);
                }
            }
            previousDirection = d;
        }
        return true;
    }

    // Adds the spans a convex polygon covers at the sample places it reaches.
    // Each sample place is one `Samples`th of its pixel column: the partly
    // covered pixels at a span's ends take their share at once, the whole
    // ones between them a step up and down the column (`steps_`), summed
    // once per row when painting.
    void addConvex(const QPointF *p, int count, float weight)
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

    // Adds a span [top, bottom) (rows from the box's top) of pixel column
    // `x`, each pixel covered whole counting `share`.
    void addSpan(std::size_t x, double top, double bottom, float share)
    {
        const int r0 = int(top), r1 = std::min(int(bottom), height_ - 1);
        firstRow_ = std::min(firstRow_, r0);
        lastRow_ = std::max(lastRow_, r1);
        const auto at = [&](int row) { return std::size_t(row) * std::size_t(width_) + x; };
        if (r0 == r1) {
            coverage_[at(r0)] += share * float(bottom - top);
            return;
        }
        coverage_[at(r0)] += share * float(r0 + 1 - top);
        if (r1 > r0 + 1) {
            steps_[at(r0 + 1)] += share;
            steps_[at(r1)] -= share;
        }
        coverage_[at(r1)] += share * float(bottom - r1);
    }

    // Adds up the steps and paints the covered share of each pixel in the
    // pen's colour.
    void paintCoverage(QCPPainter &painter)
    {
        const int firstRow = firstRow_, lastRow = lastRow_;
        if (lastRow < firstRow)
            return;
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
                    const int alpha = int(std::lround(std::min(share[x], 1.0f) * float(colour.alpha())));
                    row[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
                }
        }
        painter.save();
        painter.resetTransform();
        painter.drawImage(QPoint(origin_.x(), origin_.y() + firstRow), ink);
        painter.restore();
    }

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

// Questions about the points [from, to) of a series, answered from its block
// ranges where a whole block lies inside, and point by point elsewhere.
struct PointRuns {
    const QCPGraphData *data;
    const PointBlocks &blocks;

    enum Extreme { Low, High };

    // Walks the points [from, to): a whole block with a known range for
    // which `skip(range)` holds is passed over without reading its points;
    // `stop(i)` is asked of every other point, and the walk ends at the first
    // that it holds for. Returns where the walk ended (`to` when it did not).
    template <class Skip, class Stop>
    qsizetype Walk(qsizetype from, qsizetype to, Skip skip, Stop stop) const
    {
        for (qsizetype i = from; i < to;) {
            const std::size_t block = std::size_t(i / BlockPoints);
            if (i % BlockPoints == 0 && i + BlockPoints <= to && block < blocks.size() && skip(blocks[block])) {
                i += BlockPoints;
                continue;
            }
            for (const qsizetype blockEnd = std::min(to, qsizetype(block + 1) * BlockPoints); i < blockEnd; ++i)
                if (stop(i))
                    return i;
        }
        return to;
    }

    std::pair<double, double> LowHigh(qsizetype from, qsizetype to) const
    {
        double low = data[from].value, high = low;
        const auto takeBlock = [&](const BlockRange &range) {
            low = std::min(low, range.low);
            high = std::max(high, range.high);
            return true;
        };
        Walk(from, to, takeBlock, [&](qsizetype i) {
            low = std::min(low, data[i].value);
            high = std::max(high, data[i].value);
            return false;
        });
        return {low, high};
    }

    // Whether a block cannot hold `value`, the lowest or highest there.
    static auto Without(double value, Extreme extreme)
    {
        return [value, extreme](const BlockRange &range) {
            return !((extreme == Low ? range.low : range.high) == value);
        };
    }

    // The first point holding `value`, the lowest or highest there (`to`
    // when none does).
    qsizetype Find(qsizetype from, qsizetype to, double value, Extreme extreme) const
    {
        return Walk(from, to, Without(value, extreme), [&](qsizetype i) { return data[i].value == value; });
    }

    // Walks the points [from, to) from the last back, as Walk does forward.
    // Returns where the walk ended (`from - 1` when it did not).
    template <class Skip, class Stop>
    qsizetype WalkBack(qsizetype from, qsizetype to, Skip skip, Stop stop) const
    {
        for (qsizetype i = to - 1; i >= from;) {
            const std::size_t block = std::size_t(i / BlockPoints);
            const qsizetype blockStart = qsizetype(block) * BlockPoints;
            if ((i + 1) % BlockPoints == 0 && blockStart >= from && block < blocks.size() && skip(blocks[block])) {
                i -= BlockPoints;
                continue;
            }
            for (const qsizetype stopAt = std::max(from, blockStart); i >= stopAt; --i)
                if (stop(i))
                    return i;
        }
        return from - 1;
    }

    static auto AllOf(double value)
    {
        return [value](const BlockRange &range) { return range.low == value && range.high == value; };
    }

    // The last point of the run of points with the value of point `at`.
    qsizetype RunEnd(qsizetype at, qsizetype to) const
    {
        const double value = data[at].value;
        return Walk(at + 1, to, AllOf(value), [&](qsizetype i) { return !(data[i].value == value); }) - 1;
    }

    // The first point of the run of points with the value of point `at`.
    qsizetype RunStart(qsizetype from, qsizetype at) const
    {
        const double value = data[at].value;
        return WalkBack(from, at, AllOf(value), [&](qsizetype i) { return !(data[i].value == value); }) + 1;
    }

    // How many times the line comes to `value` (the lowest or highest there)
    // in [from, to): its runs of points at that value, counted up to
    // `enough`; and the share of the keys walked over that the runs span.
    struct VisitCount {
        int visits = 0;
        double along = 0;
    };
    VisitCount Visits(qsizetype from, qsizetype to, double value, Extreme extreme, int enough) const
    {
        VisitCount count;
        double runKeys = 0;
        qsizetype walked = from;
        for (qsizetype at = Find(from, to, value, extreme); at < to && count.visits < enough;) {
            const qsizetype runEnd = RunEnd(at, to);
            runKeys += data[runEnd].key - data[at].key;
            walked = runEnd;
            ++count.visits;
            at = Find(runEnd + 1, to, value, extreme);
        }
        const double keys = data[walked].key - data[from].key;
        count.along = keys > 0 ? runKeys / keys : 0;
        return count;
    }

    // The last point in [from, to) holding `value` (`from - 1` when none does).
    qsizetype FindLast(qsizetype from, qsizetype to, double value, Extreme extreme) const
    {
        return WalkBack(from, to, Without(value, extreme), [&](qsizetype i) { return data[i].value == value; });
    }

    // How many points hold `value` (the lowest or highest there), counted up
    // to `enough`.
    int Count(qsizetype from, qsizetype to, double value, Extreme extreme, int enough) const
    {
        int count = 0;
        Walk(from, to, Without(value, extreme), [&](qsizetype i) {
            count += data[i].value == value;
            return count >= enough;
        });
        return count;
    }
};

// Paints what a pixel can show. The points [begin, end) (ascending keys) are
// reduced per pixel column of the key axis; a column with four or fewer
// points keeps them all. A column with more keeps, in their order: its
// first and last point; its lowest and highest point with the point before
// each, the end of the run of points at its value and the point after it;
// and the start of the last point's run with the point before it. So the
// line enters and leaves the column where the full line does, spans the
// same values inside it, and its edges into and out of the extremes stay
// where they are instead of slanting between the points kept.
// The anti-aliased pixels at the span's ends take ink from each stroke that
// reaches them, so their shade depends on how often the full line comes:
// - an extreme that few points hold is kept at every visit, each stroke at
//   its own place;
// - a thin line that swings between extremes both held by many points goes
//   back and forth over the last pixels at each end (a short stroke along
//   the line between the extremes), as often as it takes to ink the end
//   pixel about as dark as the full line's strokes do;
// - a wide line (`wide`, filled as one outline) keeps every visit to an
//   extreme it comes to up to `WideVisitsKept` times. Where it comes more
//   often, it either stays at the extreme most of the way, leaving it for
//   short excursions (the kept line then runs along it between the
//   excursions kept), or comes to it in spikes: the spikes kept then stand
//   for those left out, their points weighted (`weights`, one per point
//   kept) by how many each stands for. Between two kept spikes to the same
//   extreme it leaves the extreme where the full line does, instead of
//   running along it.
// So the picture is the same (a crowded column's anti-aliased edge pixels
// may take other shades) while the stroke costs a bounded number of points
// per column, however many points there are. Apart from the retraces, kept
// points are the series' own points: nothing is moved, and clicks and the
// step circle keep working on the full series. `wholePixels`: the line is
// drawn without anti-aliasing, its points rounded to whole pixels; a column
// then holds the points drawn at the same pixel, and strokes over the same
// pixels add nothing.
constexpr int RetracedRounds = 4;
// At most this many rounds at an end: 93 % of full ink at a share of 1/36.
constexpr int MostRetracedRounds = 96;
constexpr int WideVisitsKept = 8;
// Visits to an extreme counted in a column: past this many, its edge pixels
// are dark however thinly each stroke covers them.
constexpr int MostVisitsCounted = 64;
// How far (pixels) a retrace runs back from an end of the span: past the
// anti-aliased row beyond the line.
constexpr double RetraceLength = 6.0;

void ReduceToPixelColumns(const QCPGraphData *data, qsizetype begin, qsizetype end, const PointBlocks &blocks,
                          const QCPAxis &keyAxis, const QCPAxis &valueAxis, bool wholePixels, bool wide,
                          QVector<QCPGraphData> &out, std::vector<float> *weights = nullptr)
{
    if (weights)
        weights->clear();
    out.clear();
    if (begin >= end)
        return;
    const PointRuns runs{data, blocks};
    const double span = std::fabs(keyAxis.coordToPixel(data[begin].key) - keyAxis.coordToPixel(data[end - 1].key));
    const double bound = std::isfinite(span) ? std::min(double(end - begin), 28.0 * span + 28.0) : 28.0;
    out.reserve(qsizetype(std::min(bound, double(end - begin))));
    // Keys grow to the right (or, on a reversed axis, to the left): the
    // column of a point ends at the pixel boundary that larger keys cross.
    const bool ascending = keyAxis.pixelOrientation() > 0;
    // Rounded to whole pixels, column c holds [c - 0.5, c + 0.5).
    const double shift = wholePixels ? 0.5 : 0.0;
    qsizetype next = begin;
    while (next != end) {
        const qsizetype first = next;
        const double column = std::floor(keyAxis.coordToPixel(data[first].key) + shift);
        double limit = keyAxis.pixelToCoord((ascending ? column + 1.0 : column) - shift);
        if (!(limit > data[first].key)) // rounding at a boundary: the column holds at least this key
            limit = std::nextafter(data[first].key, std::numeric_limits<double>::infinity());
        next = std::lower_bound(data + first + 1, data + end, limit,
                                [](const QCPGraphData &d, double key) { return d.key < key; }) -
               data;
        const qsizetype last = next - 1;
        if (last - first < 4) {
            for (qsizetype p = first; p != next; ++p)
                out.append(data[p]);
            continue;
        }
        // Lowest and highest value, then where each first occurs.
        const std::pair<double, double> lowHigh = runs.LowHigh(first, next);
        const double lowValue = lowHigh.first, highValue = lowHigh.second;
        qsizetype lowest = runs.Find(first, next, lowValue, PointRuns::Low);
        qsizetype highest = runs.Find(first, next, highValue, PointRuns::High);
        if (lowest == next)
            lowest = first;
        if (highest == next)
            highest = first;
        const qsizetype a = std::min(lowest, highest);
        const qsizetype b = std::max(lowest, highest);
        // Where the line reaches an extreme (the point before it) and leaves
        // it (the end of the run of points at its value, and the point after
        // it), and where it reaches the last point's value for the last time
        // (the start of that run, and the point before it): an edge there
        // stays where it is instead of slanting between the points kept.
        const qsizetype aEnd = runs.RunEnd(a, next);
        const qsizetype bEnd = runs.RunEnd(b, next);
        const qsizetype lastRun = runs.RunStart(first, last);
        const auto before = [first](qsizetype k) { return k > first ? k - 1 : first; };
        const auto after = [last](qsizetype k) { return k < last ? k + 1 : last; };
        const qsizetype kept[] = {first,       before(a), a,      aEnd,    after(aEnd), before(b),
                                  b,           bEnd,      after(bEnd), before(lastRun), lastRun, last};
        thread_local std::vector<qsizetype> picks;
        picks.assign(std::begin(kept), std::end(kept));
        // Every visit to an extreme, as the full line makes it: each stroke
        // there inks the pixels it crosses again, at its own place.
        const auto keepVisits = [&](double value, PointRuns::Extreme extreme) {
            for (qsizetype at = runs.Find(first, next, value, extreme); at < next;) {
                const qsizetype runEnd = runs.RunEnd(at, next);
                picks.insert(picks.end(), {before(at), at, runEnd, after(runEnd)});
                at = runs.Find(runEnd + 1, next, value, extreme);
            }
        };
        if (wide) {
            // The line's outline is filled as one shape, each edge pixel
            // inked as often as the outline covers it. An extreme the line
            // comes to a few times is kept at every visit. Where it comes
            // more often, either it stays there most of the way, leaving it
            // for short excursions (then the kept line runs along it between
            // the excursions kept), or it comes to it in spikes (then the
            // spikes kept count for those left out).
            PointRuns::VisitCount low, high;
            if (a != b) {
                low = runs.Visits(first, next, lowValue, PointRuns::Low, MostVisitsCounted);
                high = runs.Visits(first, next, highValue, PointRuns::High, MostVisitsCounted);
                if (low.visits <= WideVisitsKept)
                    keepVisits(lowValue, PointRuns::Low);
                if (high.visits <= WideVisitsKept)
                    keepVisits(highValue, PointRuns::High);
            }
            const auto stays = [](const PointRuns::VisitCount &count) {
                return count.visits > WideVisitsKept && count.along > 0.5;
            };
            const bool alongLow = stays(low), alongHigh = !alongLow && stays(high);
            std::sort(picks.begin(), picks.end());
            picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
            thread_local std::vector<qsizetype> line;
            line.clear();
            qsizetype previous = -1;
            for (qsizetype k : picks) {
                if (previous >= 0 && k > previous + 1 && (alongLow || alongHigh)) {
                    // Along the extreme the line stays at, from where it
                    // first comes back to it to where it last leaves it.
                    const double value = alongLow ? lowValue : highValue;
                    const auto extreme = alongLow ? PointRuns::Low : PointRuns::High;
                    const qsizetype from = runs.Find(previous + 1, k, value, extreme);
                    const qsizetype to = runs.FindLast(previous + 1, k, value, extreme);
                    if (from < k && !(data[previous].value == value))
                        line.push_back(from);
                    if (to > previous && to != from)
                        line.push_back(to);
                } else if (previous >= 0 && k > previous + 1 && a != b && data[k].value == data[previous].value &&
                           (data[k].value == lowValue || data[k].value == highValue)) {
                    // Between two kept spikes to the same extreme, the full
                    // line leaves it; a stroke straight along it would thicken
                    // the edge there. The kept line leaves it where the full
                    // line does.
                    const qsizetype runEnd = runs.RunEnd(previous, k);
                    if (runEnd + 1 < k) {
                        if (runEnd > previous)
                            line.push_back(runEnd);
                        line.push_back(runEnd + 1);
                    }
                }
                line.push_back(k);
                previous = k;
            }
            if (weights)
                weights->resize(std::size_t(out.size()), 1.0f);
            for (qsizetype k : line)
                out.append(data[k]);
            if (!weights)
                continue;
            weights->resize(std::size_t(out.size()), 1.0f);
            float *lineWeights = weights->data() + (weights->size() - line.size());
            // Each spike kept to an extreme the line comes to in many spikes
            // stands for the spikes left out: its strokes, and the bends
            // where it leaves and rejoins the line, count for them.
            for (const bool isLow : {true, false}) {
                const PointRuns::VisitCount &count = isLow ? low : high;
                const double value = isLow ? lowValue : highValue;
                if (count.visits <= WideVisitsKept || (isLow ? alongLow : alongHigh))
                    continue;
                const auto at = [&](std::size_t i) { return data[line[i]].value == value; };
                int kept = 0;
                for (std::size_t i = 0; i < line.size(); ++i)
                    kept += at(i) && (i == 0 || !at(i - 1));
                const float weight = float(count.visits) / float(std::max(kept, 1));
                for (std::size_t i = 0; i < line.size(); ++i) {
                    if (!at(i))
                        continue;
                    lineWeights[i] = std::max(lineWeights[i], weight);
                    if (i > 0 && line[i - 1] == line[i] - 1)
                        lineWeights[i - 1] = std::max(lineWeights[i - 1], weight);
                    if (i + 1 < line.size() && line[i + 1] == line[i] + 1)
                        lineWeights[i + 1] = std::max(lineWeights[i + 1], weight);
                }
            }
            continue;
        }
        // The place a short way from `from` toward `to`, on the line between
        // them (all of it when they are close).
        const auto toward = [&](const QCPGraphData &from, const QCPGraphData &to) {
            const double dx = keyAxis.coordToPixel(to.key) - keyAxis.coordToPixel(from.key);
            const double dy = valueAxis.coordToPixel(to.value) - valueAxis.coordToPixel(from.value);
            const double length = std::hypot(dx, dy);
            if (!(length > 2 * RetraceLength)) // close, or too far off to measure
                return std::isfinite(length) ? to : from;
            const double t = RetraceLength / length;
            return QCPGraphData(from.key + (to.key - from.key) * t, from.value + (to.value - from.value) * t);
        };
        const int lowCount = runs.Count(first, next, lowValue, PointRuns::Low, MostRetracedRounds + 1);
        const int highCount = runs.Count(first, next, highValue, PointRuns::High, MostRetracedRounds + 1);
        const bool bothMany = lowCount > RetracedRounds && highCount > RetracedRounds;
        // An extreme that few points hold is kept at every visit.
        if (a != b) {
            if (lowCount <= RetracedRounds)
                keepVisits(lowValue, PointRuns::Low);
            if (highCount <= RetracedRounds)
                keepVisits(highValue, PointRuns::High);
        }
        std::sort(picks.begin(), picks.end());
        // Swings many times: both values occur more often than the kept line
        // goes between them.
        const bool retrace = bothMany && !wholePixels && a != b;
        // Each stroke inks the pixel where it ends by the share of it that it
        // covers; the full line's many strokes make it dark. The retrace runs
        // over an end until its pixel is nearly as dark (the anti-aliased
        // line is drawn half a pixel down and right).
        const auto rounds = [&](qsizetype end) {
            const double y = valueAxis.coordToPixel(data[end].value) + 0.5;
            const double other = valueAxis.coordToPixel(data[end == a ? b : a].value) + 0.5;
            const double share = other > y ? std::floor(y) + 1 - y : y - std::floor(y);
            const int count = data[end].value == lowValue ? lowCount : highCount;
            if (!(share > 0 && share < 1))
                return RetracedRounds;
            const double needed = std::ceil(std::log(0.08) / std::log1p(-share));
            return std::min({count, MostRetracedRounds, std::max(RetracedRounds, int(needed))});
        };
        qsizetype previous = -1;
        for (qsizetype k : picks)
            if (k > previous) {
                out.append(data[k]);
                previous = k;
                if (retrace && (k == a || k == b)) {
                    const QCPGraphData back = toward(data[k], data[k == a ? b : a]);
                    for (int round = 0, last = rounds(k); round < last; ++round) {
                        out.append(back);
                        out.append(data[k]);
                    }
                }
            }
    }
    if (weights)
        weights->resize(std::size_t(out.size()), 1.0f);
}

} // namespace

// ---------------------------------------------------------------------------
// Graph: a QCPGraph that can write each point's value next to it.

class TChartGraph : public QCPGraph {
public:
    TChartGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis)
    {
        setData(QSharedPointer<QCPGraphDataContainer>(new TChartData));
    }

    TLineSeries *series = nullptr;
    // Every point is stroked (no reduction per pixel column): for comparing
    // pictures only.
    bool paintAllPoints = false;
    // The line is drawn without anti-aliasing (its points at whole pixels).
    bool wholePixelColumns = false;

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
    void draw(QCPPainter *painter) override
    {
        applyDefaultAntialiasingHint(painter);
        wholePixelColumns = !painter->antialiasing();
        QCPGraph::draw(painter);
        if (series && series->MarksVisible())
            drawMarks(painter);
    }

    void getOptimizedLineData(QVector<QCPGraphData> *lineData, const QCPGraphDataContainer::const_iterator &begin,
                              const QCPGraphDataContainer::const_iterator &end) const override
    {
        if (!lineData)
            return;
        if (paintAllPoints || !keyAxis() || !valueAxis()) {
            lineWeights_.clear();
            lineData->resize(end - begin);
            std::copy(begin, end, lineData->begin());
            return;
        }
        const TChartData &points = container();
        const bool wide = !wholePixelColumns && IsWide(mPen);
        lineWeights_.clear(); // only the wide line's points carry weights
        ReduceToPixelColumns(points.pointData(), begin - points.constBegin(), end - points.constBegin(), points.blocks(),
                             *keyAxis(), *valueAxis(), wholePixelColumns, wide, *lineData,
                             wide ? &lineWeights_ : nullptr);
    }

    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override
    {
        // The margin keeps the pen's width and caps of the cut ends outside.
        const double margin = 16.0 + painter->pen().widthF();
        const QRectF area(clipRect());
        const QRectF box = area.adjusted(-margin, -margin, margin, margin);
        const QRectF nearArea = area.adjusted(-NearLineMargin, -NearLineMargin, NearLineMargin, NearLineMargin);
        // The reduced line's weights, point by point (lost where the line was
        // turned around for a reversed key axis).
        const bool weighted = lineWeights_.size() == std::size_t(lines.size()) && !keyAxis()->rangeReversed();
        std::vector<float> clippedWeights;
        const QVector<QPointF> clipped =
            ClipPolyline(lines, box, nearArea, weighted ? &lineWeights_ : nullptr, &clippedWeights);
        const QPen &pen = painter->pen();
        if (!StrokesAsSegments(*painter) || pen.color().alpha() == 0) {
            QCPGraph::drawLinePlot(painter, clipped);
            return;
        }
        applyDefaultAntialiasingHint(painter);
        if (pen.joinStyle() == Qt::BevelJoin && pen.capStyle() == Qt::SquareCap &&
            wideLine_.Paint(*painter, clipped, clippedWeights, area))
            return;
        const QVector<QLineF> segments = Segments(clipped, !painter->antialiasing());
        if (segments.isEmpty()) // a line of one place: the polyline's dot, if any
            QCPGraph::drawLinePlot(painter, clipped);
        else
            painter->drawLines(segments);
    }

private:
    mutable WideLineCoverage wideLine_;
    mutable std::vector<float> lineWeights_; // of the last reduced line's points

    static QString markText(double value)
    {
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
            return QString::number(static_cast<long long>(value));
        return QString::number(value, 'f', 3);
    }

    // Marks of the visible points; a mark that would overlap one already drawn
    // is left out, so dense stretches stay readable. The cost is bounded by
    // what fits on screen, not by the number of points: only marks drawn
    // nearby are compared, a point whose narrowest possible mark already
    // overlaps is passed over before its text is made, and text widths are
    // measured once per value.
    void drawMarks(QCPPainter *painter)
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
};

// ---------------------------------------------------------------------------
// Bottom axis ticker: one tick per labelled point, labels thinned so that
// they do not overlap on screen.

class TChartLabelTicker : public QCPAxisTicker {
public:
    explicit TChartLabelTicker(QCPAxis *axis) : axis_(axis) {}

    std::vector<std::pair<double, QString>> labels; // sorted by x

protected:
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
        if (QCPAxisRect *rect = axis_->axisRect()) {
            const QMargins margins = rect->margins();
            widthPixels = axis_->parentPlot()->viewport().width() - margins.left() - margins.right();
        }
        const double perPixel = range.size() / std::max(1.0, widthPixels);
        const QFontMetrics metrics(axis_->tickLabelFont());
        const double gap = (metrics.height() + 2) * perPixel;
        double lastX = 0;
        bool any = false;
        for (auto it = first; it != labels.end() && it->first <= range.upper; ++it) {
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
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
    }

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

void TChartAxis::applyRange(double minimum, double maximum)
{
    if (!(minimum <= maximum))
        throw TChartAxisError("Axis minimum value must be <= maximum");
    minimum_ = minimum;
    maximum_ = maximum;
    // QCustomPlot keeps no empty range: an equal pair is drawn as a tiny one.
    if (maximum == minimum)
        maximum = minimum + std::max(1e-9, std::fabs(minimum) * 1e-12);
    applying_ = true;
    axis_->setRange(minimum, maximum);
    applying_ = false;
    chart_->ContentChanged();
}

void TChartAxis::rangeChangedByPlot(double minimum, double maximum)
{
    if (applying_)
        return;
    minimum_ = minimum;
    maximum_ = maximum;
}

void TChartAxis::SetMinimum(double value) { applyRange(value, Maximum()); }
void TChartAxis::SetMaximum(double value) { applyRange(Minimum(), value); }
void TChartAxis::SetMinMax(double minimum, double maximum) { applyRange(minimum, maximum); }

int TChartAxis::CalcPosValue(double value) const
{
    const double pixel = axis_->coordToPixel(value);
    if (!std::isfinite(pixel))
        return 0;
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
    if (axis_->axisType() == QCPAxis::atBottom)
        return; // the bottom axis is labelled by the points
    if (increment > 0) {
        QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
        ticker->setTickStep(increment);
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
    for (std::size_t i = 1; i < count; ++i)
        back |= points[i].x < points[i - 1].x;
    if (!back && std::size_t(data.size()) + count <= std::size_t(std::numeric_limits<int>::max())) {
        data.appendSorted(points, count);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            appendPoint(points[i].x, points[i].y, QString());
    }
    changed();
}

int TLineSeries::appendPoint(double x, double y, const QString &label)
{
    auto &data = graph_->container();
    int index = data.size();
    if (data.isEmpty() || !(x < data.lastKey())) {
        data.appendSorted(x, y);
    } else {
        // Out of order: the point goes after the last point with a key <= x.
        auto it = std::upper_bound(data.constBegin(), data.constEnd(), x,
                                   [](double k, const QCPGraphData &d) { return k < d.key; });
        index = static_cast<int>(it - data.constBegin());
        for (auto &l : labels_)
            if (l.first >= index)
                ++l.first;
        data.insertAt(index, x, y);
    }
    if (!label.isEmpty()) {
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
    const long long wanted = data.size() + std::max(0LL, points);
    const long long room = data.capacityTotal();
    if (wanted > room && wanted <= std::numeric_limits<int>::max())
        data.reserveTotal(qsizetype(std::min<long long>(std::max(wanted, 2 * room), std::numeric_limits<int>::max())));
}

// ---------------------------------------------------------------------------
// Canvas

void TChartCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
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
    plot_->setSelectionTolerance(8);
    plot_->legend->setVisible(false);
    plot_->xAxis2->setVisible(false);
    plot_->yAxis2->setVisible(false);
    plot_->axisRect()->setAutoMargins(QCP::msAll);

    bottom_.reset(new TChartAxis(this, plot_->xAxis));
    left_.reset(new TChartAxis(this, plot_->yAxis));
    canvas_.reset(new TChartCanvas(this));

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
        const double move = width * (percent - 100.0) / 100.0;
        const double newMinimum = minimum + move;
        const double newMaximum = maximum - move;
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
    QTimer::singleShot(0, this, [this] {
        if (replotPending_) {
            syncGeometry();
            plot_->replot(QCustomPlot::rpQueuedRefresh);
        }
    });
}

void TChart::onBeforeReplot()
{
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
        if (distance < 0 || distance > plot_->selectionTolerance())
            continue;
        const QCPDataSelection selection = details.value<QCPDataSelection>();
        if (selection.isEmpty())
            continue;
        const int index = selection.dataRange().begin();
        if (index < 0 || index >= s->Count())
            continue; // near the line only, not near one of its points
        OnClickSeries(this, s, index, event->button(), event->modifiers(), pos.x(), pos.y());
        return;
    }
}

void TChart::SetPaintAllPoints(bool all)
{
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
    if (labelsDirty_)
        rebuildBottomLabels();
    QCPPainter painter(&image);
    plot_->toPainter(&painter, image.width(), image.height());
    TChartOverlay::paintShapes(painter, canvas_->shapes_);
}

void TChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncGeometry();
    overlay_->raise();
}

// Point storage of a chart series: QCustomPlot's container of (key, value)
// pairs with a cheap append for points that arrive in ascending key (a
// drawing appends left to right), the lowest and highest value of each block
// of points kept beside them for the paints, and helper threads that make a
// long drawing's fresh room present ahead of it.
#pragma once

#include "platform/chart.h"

#include <qcustomplot.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace chart_detail {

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
    void start(const void *from, const void *to);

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
    void finish();

private:
    static constexpr std::uintptr_t Piece = std::uintptr_t(2) << 20;
    // Helpers at most (the clearing is bound by the memory, not by the
    // processors); one fewer than the processors there are.
    static constexpr unsigned MostHelpers = 3;

    std::uintptr_t pieceBegin(std::size_t k) const { return std::max(from_, (from_ / Piece + k) * Piece); }
    std::uintptr_t pieceEnd(std::size_t k) const { return std::min(to_, (from_ / Piece + k + 1) * Piece); }

    bool takeAndPresent();
    void reachSlowly(std::uintptr_t end);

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

} // namespace chart_detail

// The points of a series.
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
    void appendSorted(const TChartPoint *points, std::size_t count);
    void insertAt(int index, double x, double y)
    {
        makeRoomFor(1);
        blocks_.resize(std::min(blocks_.size(), std::size_t(index / chart_detail::BlockPoints)));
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
    const chart_detail::PointBlocks &blocks() const;
    // Makes room for `points` points in all. Room of 1 MB or more is made
    // present by helper threads ahead of the drawing that fills it from the
    // start (RoomPresenter), so that the system's work of finding and
    // clearing the pages (most of a long drawing's time) is not left to the
    // window's thread. Large room is taken fresh (the points held are copied
    // over) and advised for large pages before it is touched, so that it
    // takes one page fault per 2 MB instead of one per 4 KB where the system
    // has large pages to give.
    void reserveTotal(qsizetype points);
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

    chart_detail::RoomPresenter presenter_;
    mutable chart_detail::PointBlocks blocks_;
};

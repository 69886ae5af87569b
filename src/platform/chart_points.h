// Point storage of a chart series: QCustomPlot's container of (key, value)
// pairs with a cheap append for points that arrive in ascending key (a
// drawing appends left to right), the lowest and highest value of each block
// of points kept beside them for the paints, and helper threads that make a
// long drawing's fresh room present ahead of it.
#pragma once

#include "platform/chart.h"

#include <qcustomplot.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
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

// A room being made present, shared by its presenter and the helpers.
struct PresentedRoom;

// Makes fresh room present ahead of a drawing that fills it from its start.
// Finding and clearing fresh pages is most of the time a long drawing takes
// in a fresh process; done at the drawing's first write to each page, it all
// falls on the window's thread, and a single helper that goes through the room
// as the drawing does is soon overtaken (a drawing writes points far faster
// than the system clears pages). So the room is cut into pieces of 2 MB (a
// large page each) that helper threads make present side by side, each taking
// the next piece nobody has taken, ahead of the drawing.
//
// The drawing never waits for them: a piece it comes to that nobody has
// taken is its own (its writes take the pages), one a helper is in the middle
// of it writes into all the same (making pages present changes no content),
// and the helpers go on past it. Where the helpers get processor time the
// drawing finds its pieces present; where they do not (a loaded machine), it
// takes the pages itself as it would without them, instead of sleeping until
// a helper is scheduled again.
//
// The helpers are the process's (PresentingHelpers, started with the first
// room and kept): starting threads in the middle of a drawing would change
// the process's memory map while helpers make pages present, which makes the
// window's thread wait for them. A room is handed to them at the drawing's
// first write (after the drawing has made room for all its series). They
// work on it until the drawing is done with it (stop, which does not wait)
// or until it is about to move or go (leave, which waits until no helper is
// in the middle of a piece of it: the one wait, where the room really moves).
class RoomPresenter {
public:
    // Makes [from, from + bytes) present; 0, or the error number of a failure.
    using MakePresent = std::function<int(void *from, std::size_t bytes)>;
    // The system's way: MADV_POPULATE_WRITE (Linux 5.14); EINVAL where there
    // is none.
    static int PopulateWrite(void *from, std::size_t bytes);

    // Bytes in a piece.
    static constexpr std::uintptr_t Piece = std::uintptr_t(2) << 20;

    explicit RoomPresenter(MakePresent makePresent = PopulateWrite);
    RoomPresenter(const RoomPresenter &) = delete;
    RoomPresenter &operator=(const RoomPresenter &) = delete;
    ~RoomPresenter() { leave(); }

    // The helper threads of the process (started with the first room).
    static unsigned Helpers();

    // Starts making [from, to) present (memory not touched yet), leaving the
    // room before. Nothing where no helper could be started or the system
    // cannot make memory present (it answered "not supported" once): the
    // drawing's writes take the pages as they come. Any other failure
    // concerns one piece of one room; the next room starts afresh.
    void start(const void *from, const void *to);

    // Called before the drawing writes below `end`. Never waits: the pieces
    // up to there are present, being made present, or left to the writes.
    void reach(const void *end)
    {
        if (reinterpret_cast<std::uintptr_t>(end) > reachedEnd_)
            reachSlowly(reinterpret_cast<std::uintptr_t>(end));
    }

    // The drawing is done with the room (which stays where it is): no helper
    // takes another piece of it. Does not wait.
    void stop();

    // The room is about to move or go: stops the helpers and waits until none
    // is in the middle of a piece of it.
    void leave();

private:
    void reachSlowly(std::uintptr_t end);

    const MakePresent makePresent_;
    std::atomic<bool> unsupported_{false};
    std::shared_ptr<PresentedRoom> room_;
    bool handedOver_ = false; // the helpers know the room
    // The drawing's own: it has passed the pieces [0, passed_), up to reachedEnd_.
    std::size_t passed_ = 0;
    std::uintptr_t reachedEnd_ = std::numeric_limits<std::uintptr_t>::max();
};

} // namespace chart_detail

// The points of a series.
class TChartData : public QCPGraphDataContainer {
public:
    // `makePresent` makes room present for the helpers (tests give their own).
    explicit TChartData(chart_detail::RoomPresenter::MakePresent makePresent = chart_detail::RoomPresenter::PopulateWrite)
        : presenter_(std::move(makePresent))
    {
    }
    TChartData(const TChartData &) = delete;
    TChartData &operator=(const TChartData &) = delete;
    ~TChartData() { presenter_.leave(); }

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
        // The list may move its points within the room or into new room,
        // whatever room it has left at the end.
        presenter_.leave();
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
    // helpers are done with the room once the drawing is.
    void releaseSlack()
    {
        presenter_.stop();
        if (mData.capacity() > 4 * mData.size() && mData.capacity() > (1 << 20)) {
            presenter_.leave();
            mData.squeeze();
        }
    }

private:
    // Before `count` more points are written: room that is about to move
    // (the container grows) is left by the helpers first; in room that stays
    // the drawing passes the pieces up to the last of them.
    void makeRoomFor(std::size_t count)
    {
        if (std::size_t(mData.capacity() - mData.size()) < count)
            presenter_.leave();
        else
            presenter_.reach(mData.constData() + mData.size() + count);
    }

    chart_detail::RoomPresenter presenter_;
    mutable chart_detail::PointBlocks blocks_;
};

// Point storage of a chart series (see chart_points.h).
#include "platform/chart_points.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>

namespace chart_detail {

namespace {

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

enum PieceState : unsigned char {
    Free,    // nobody has taken it yet
    Taken,   // a helper makes it present (or has made it)
    Passed,  // the drawing came to it first: its writes take the pages
};

} // namespace

struct PresentedRoom {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    std::size_t pieces = 0;
    std::unique_ptr<std::atomic<unsigned char>[]> state;
    // The first piece no helper has looked at yet, and the first the drawing
    // has not passed: the helpers work between the two.
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> passed{0};
    std::atomic<bool> stopped{false};
    // Helpers in the middle of a piece.
    std::atomic<int> inPiece{0};
    // The presenter's; it outlives every helper's piece of its room (it
    // leaves the room before it goes).
    const RoomPresenter::MakePresent *makePresent = nullptr;
    std::atomic<bool> *unsupported = nullptr;

    std::uintptr_t pieceBegin(std::size_t k) const
    {
        return std::max(from, (from / RoomPresenter::Piece + k) * RoomPresenter::Piece);
    }
    std::uintptr_t pieceEnd(std::size_t k) const
    {
        return std::min(to, (from / RoomPresenter::Piece + k + 1) * RoomPresenter::Piece);
    }
    bool hasWork() const { return !stopped.load() && next.load() < pieces; }
};

namespace {

// The helper threads of the process: one fewer than the processors, at most
// three (the clearing is bound by the memory, not by the processors). Started
// with the first room, never ended (they wait for rooms while there are
// none). Each takes the next piece of the room whose drawing is closest to
// the pieces the helpers have taken.
class PresentingHelpers {
public:
    static PresentingHelpers &Get()
    {
        // Kept to the process's end: helpers may still be waiting for work
        // while static objects are destroyed.
        static PresentingHelpers *const helpers = new PresentingHelpers;
        return *helpers;
    }

    unsigned count() const { return unsigned(threads_.size()); }

    void add(const std::shared_ptr<PresentedRoom> &room)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            rooms_.push_back(room);
        }
        work_.notify_all();
    }

    // Waits until no helper is in the middle of a piece of `room` (stopped:
    // none takes another).
    void waitUntilLeft(const PresentedRoom &room)
    {
        if (room.inPiece.load() == 0)
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        left_.wait(lock, [&room] { return room.inPiece.load() == 0; });
    }

private:
    PresentingHelpers()
    {
        constexpr unsigned MostHelpers = 3;
        const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 2U, MostHelpers + 1) - 1;
        try {
            for (unsigned i = 0; i < helpers; ++i)
                threads_.emplace_back([this] { run(); });
        } catch (const std::system_error &) {
            // Fewer helpers; with none, the writes take the pages.
        }
        for (std::thread &thread : threads_)
            thread.detach();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            std::shared_ptr<PresentedRoom> room;
            work_.wait(lock, [&] { return (room = pick()) != nullptr; });
            // In the piece before looking whether the room is stopped:
            // leave() stops the room before it looks at `inPiece` (both
            // sequentially consistent), so either it waits for this helper or
            // this helper sees the stop.
            room->inPiece.fetch_add(1);
            lock.unlock();
            if (!room->stopped.load())
                presentNext(*room);
            lock.lock();
            if (room->inPiece.fetch_sub(1) == 1)
                left_.notify_all();
        }
    }

    // The room with work whose drawing the helpers are least ahead of;
    // forgets the rooms without work. Under the lock.
    std::shared_ptr<PresentedRoom> pick()
    {
        rooms_.erase(std::remove_if(rooms_.begin(), rooms_.end(),
                                    [](const std::shared_ptr<PresentedRoom> &room) { return !room->hasWork(); }),
                     rooms_.end());
        std::shared_ptr<PresentedRoom> best;
        std::size_t bestLead = 0;
        for (const std::shared_ptr<PresentedRoom> &room : rooms_) {
            const std::size_t next = room->next.load(), passed = room->passed.load();
            const std::size_t lead = next > passed ? next - passed : 0;
            if (!best || lead < bestLead) {
                best = room;
                bestLead = lead;
            }
        }
        return best;
    }

    // Makes the next piece of the room present unless the drawing has come
    // to it first.
    static void presentNext(PresentedRoom &room)
    {
        const std::size_t k = room.next.fetch_add(1);
        if (k >= room.pieces)
            return;
        unsigned char expected = Free;
        if (!room.state[k].compare_exchange_strong(expected, Taken))
            return;
        const std::uintptr_t begin = room.pieceBegin(k);
        // The system cannot do it at all: no helpers from now on. Any other
        // failure (memory short, say) concerns this piece only, whose pages
        // the drawing's writes take.
        if ((*room.makePresent)(reinterpret_cast<void *>(begin), room.pieceEnd(k) - begin) == EINVAL) {
            room.unsupported->store(true);
            room.stopped.store(true);
        }
    }

    std::mutex mutex_;
    std::condition_variable work_; // a room handed over
    std::condition_variable left_; // a helper has finished a piece
    std::vector<std::shared_ptr<PresentedRoom>> rooms_;
    std::vector<std::thread> threads_;
};

} // namespace

int RoomPresenter::PopulateWrite(void *from, std::size_t bytes)
{
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif
    return madvise(from, bytes, MADV_POPULATE_WRITE) == 0 ? 0 : errno;
#else
    (void)from;
    (void)bytes;
    return EINVAL;
#endif
}

RoomPresenter::RoomPresenter(MakePresent makePresent) : makePresent_(std::move(makePresent)) {}

unsigned RoomPresenter::Helpers() { return PresentingHelpers::Get().count(); }

void RoomPresenter::start(const void *from, const void *to)
{
    leave();
    if (unsupported_.load() || Helpers() == 0)
        return;
    auto room = std::make_shared<PresentedRoom>();
#if defined(__linux__)
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
#else
    const std::uintptr_t page = 4096;
#endif
    room->from = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    room->to = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (room->to <= room->from)
        return;
    room->pieces = std::size_t((room->to - 1) / Piece - room->from / Piece + 1);
    room->state.reset(new std::atomic<unsigned char>[room->pieces]);
    for (std::size_t k = 0; k < room->pieces; ++k)
        room->state[k].store(Free, std::memory_order_relaxed);
    room->makePresent = &makePresent_;
    room->unsupported = &unsupported_;
    room_ = std::move(room);
    passed_ = 0;
    reachedEnd_ = room_->from;
}

void RoomPresenter::reachSlowly(std::uintptr_t end)
{
    PresentedRoom &room = *room_;
    while (reachedEnd_ < end && passed_ < room.pieces) {
        // A piece nobody has taken is the drawing's: its writes take the
        // pages. One a helper has taken it writes into all the same.
        unsigned char expected = Free;
        room.state[passed_].compare_exchange_strong(expected, Passed);
        reachedEnd_ = room.pieceEnd(passed_++);
    }
    // The helpers go on past the drawing.
    room.passed.store(passed_);
    std::size_t next = room.next.load();
    while (next < passed_ && !room.next.compare_exchange_weak(next, passed_)) {
    }
    if (passed_ == room.pieces || room.stopped.load()) {
        stop();
    } else if (!handedOver_) {
        // The helpers begin at the drawing's first write, after it has made
        // room for all its series (a change of the memory map while helpers
        // make pages present waits for them).
        PresentingHelpers::Get().add(room_);
        handedOver_ = true;
    }
}

void RoomPresenter::stop()
{
    if (room_)
        room_->stopped.store(true);
    reachedEnd_ = std::numeric_limits<std::uintptr_t>::max();
}

void RoomPresenter::leave()
{
    stop();
    if (!room_)
        return;
    if (handedOver_)
        PresentingHelpers::Get().waitUntilLeft(*room_);
    room_.reset();
    handedOver_ = false;
}

} // namespace chart_detail

using namespace chart_detail;

void TChartData::appendSorted(const TChartPoint *points, std::size_t count)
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

const PointBlocks &TChartData::blocks() const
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

void TChartData::reserveTotal(qsizetype points)
{
    if (points <= capacityTotal())
        return;
    presenter_.leave();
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

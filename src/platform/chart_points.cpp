// Point storage of a chart series (see chart_points.h).
#include "platform/chart_points.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <system_error>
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

} // namespace

void RoomPresenter::start(const void *from, const void *to)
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

void RoomPresenter::finish()
{
    stop_.store(true);
    for (std::thread &helper : helpers_)
        helper.join();
    helpers_.clear();
    done_.reset();
    pieces_ = 0;
    presentEnd_ = std::numeric_limits<std::uintptr_t>::max();
}

// A helper's work: takes the next piece nobody has taken and makes it
// present; false when none was left.
bool RoomPresenter::takeAndPresent()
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
void RoomPresenter::reachSlowly(std::uintptr_t end)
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

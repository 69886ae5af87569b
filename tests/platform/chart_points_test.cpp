// The helpers that make a series' fresh room present: the drawing never
// waits for them, they are out of a room before it moves or goes, and only a
// system that cannot make memory present at all turns them off.
//
// The helpers make room present through a function of the test's, which
// writes every call down (in the order of one counter shared with the test)
// and can hold the helpers inside their piece until the test lets them go.
// Nothing here is timed: a presenter that waits where it must not is held
// until the recorder's safety limit lets its helpers go, which the test sees.
#include "platform/chart_points.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using chart_detail::RoomPresenter;

namespace {

class Recorder {
public:
    struct Call {
        std::uintptr_t from;
        std::size_t bytes;
        std::uint64_t began;
        std::uint64_t ended;
        bool byTestThread;
    };

    RoomPresenter::MakePresent Function()
    {
        return [this](void *from, std::size_t bytes) { return MakePresent(from, bytes); };
    }

    // Calls for pieces at or after `from` wait inside until Release (or the
    // safety limit).
    void Hold(std::uintptr_t from = 0)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            held_ = true;
            holdFrom_ = from;
        }
        changed_.notify_all();
    }
    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Calls answer `error` (0: made present).
    void FailWith(int error) { error_.store(error); }

    // Whether `count` calls are inside at once before the safety limit.
    bool WaitUntilInside(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, SafetyLimit, [&] { return inside_ >= count; });
    }
    // Whether `count` calls have begun before the safety limit.
    bool WaitForCalls(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, SafetyLimit, [&] { return calls_.size() >= count; });
    }

    int Inside()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return inside_;
    }
    // Whether a held call was let go by the safety limit, not by Release.
    bool HeldTooLong() const { return heldTooLong_.load(); }
    std::vector<Call> Calls()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // A mark in the order of the calls' beginnings and ends.
    std::uint64_t Now() { return clock_.fetch_add(1); }

private:
    static constexpr std::chrono::seconds SafetyLimit{5};

    int MakePresent(void *from, std::size_t bytes)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const std::size_t index = calls_.size();
        calls_.push_back({reinterpret_cast<std::uintptr_t>(from), bytes, Now(), 0,
                          std::this_thread::get_id() == testThread_});
        ++inside_;
        changed_.notify_all();
        const auto at = reinterpret_cast<std::uintptr_t>(from);
        if (!changed_.wait_for(lock, SafetyLimit, [&] { return !held_ || at < holdFrom_; }))
            heldTooLong_.store(true);
        --inside_;
        calls_[index].ended = Now();
        changed_.notify_all();
        return error_.load();
    }

    const std::thread::id testThread_ = std::this_thread::get_id();
    std::atomic<std::uint64_t> clock_{1};
    std::atomic<int> error_{0};
    std::atomic<bool> heldTooLong_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::uintptr_t holdFrom_ = 0;
    int inside_ = 0;
    std::vector<Call> calls_;
};

// Room the presenter is told of but nobody touches (the recorder does not
// make it present): addresses only, aligned to pieces.
struct FakeRoom {
    explicit FakeRoom(std::size_t pieces, int which = 0)
        : begin(reinterpret_cast<char *>((std::uintptr_t(1) << 44) + std::uintptr_t(which) * (std::uintptr_t(1) << 36))),
          end(begin + pieces * RoomPresenter::Piece)
    {
    }
    char *begin;
    char *end;
};

void ReachThrough(RoomPresenter &presenter, const FakeRoom &room)
{
    for (char *at = room.begin; at < room.end; at += 4096)
        presenter.reach(at + 4096);
}

std::set<std::uintptr_t> Pieces(const std::vector<Recorder::Call> &calls)
{
    std::set<std::uintptr_t> pieces;
    for (const Recorder::Call &call : calls)
        pieces.insert(call.from);
    return pieces;
}

TEST(RoomPresenter, TheDrawingPassesPiecesTheHelpersAreStuckInWithoutWaiting)
{
    const int helpers = int(RoomPresenter::Helpers());
    ASSERT_GE(helpers, 1);
    Recorder recorder;
    recorder.Hold();
    {
        RoomPresenter presenter(recorder.Function());
        const FakeRoom room(16);
        presenter.start(room.begin, room.end);
        presenter.reach(room.begin + 1); // the drawing's first write
        ASSERT_TRUE(recorder.WaitUntilInside(helpers)) << "every helper takes a piece";
        // Through the whole room and the drawing's end while every helper
        // stands still in the middle of its piece.
        ReachThrough(presenter, room);
        presenter.stop();
        EXPECT_FALSE(recorder.HeldTooLong()) << "the drawing waited for a helper";
        recorder.Release();
    }
    // The drawing took all the other pieces itself (its writes take their
    // pages, not the helpers' function); the helpers took no piece after it
    // had passed it, and none twice.
    const std::vector<Recorder::Call> calls = recorder.Calls();
    EXPECT_EQ(calls.size(), std::size_t(helpers));
    EXPECT_EQ(Pieces(calls).size(), calls.size());
    for (const Recorder::Call &call : calls) {
        EXPECT_FALSE(call.byTestThread);
        EXPECT_EQ(call.bytes, RoomPresenter::Piece);
    }
}

TEST(RoomPresenter, HelpersGoOnAheadOfTheDrawingAndTakeEveryPieceOnce)
{
    Recorder recorder;
    RoomPresenter presenter(recorder.Function());
    const FakeRoom room(24);
    presenter.start(room.begin, room.end);
    presenter.reach(room.begin + 1);
    // The drawing has passed the first piece; the helpers take the others.
    ASSERT_TRUE(recorder.WaitForCalls(23));
    presenter.leave();
    const std::vector<Recorder::Call> calls = recorder.Calls();
    EXPECT_EQ(calls.size(), 23U);
    EXPECT_EQ(Pieces(calls).size(), calls.size());
    EXPECT_EQ(Pieces(calls).count(reinterpret_cast<std::uintptr_t>(room.begin)), 0U);
}

TEST(RoomPresenter, LeavingWaitsForTheHelpersInTheMiddleOfAPieceAndNoneComesBack)
{
    const int helpers = int(RoomPresenter::Helpers());
    Recorder recorder;
    recorder.Hold();
    RoomPresenter presenter(recorder.Function());
    const FakeRoom room(16);
    presenter.start(room.begin, room.end);
    presenter.reach(room.begin + 1);
    ASSERT_TRUE(recorder.WaitUntilInside(helpers));
    // Let go a while after leaving has begun (if sooner, the test sees less).
    std::thread releaser([&recorder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        recorder.Release();
    });
    presenter.leave();
    const std::uint64_t left = recorder.Now();
    EXPECT_EQ(recorder.Inside(), 0) << "a helper is still in the room that is about to move";
    releaser.join();
    // Another room handed over and made present: the left one gets no call.
    const FakeRoom other(4, 1);
    presenter.start(other.begin, other.end);
    presenter.reach(other.begin + 1);
    ASSERT_TRUE(recorder.WaitForCalls(std::size_t(helpers) + 3));
    presenter.leave();
    for (const Recorder::Call &call : recorder.Calls()) {
        if (call.from >= reinterpret_cast<std::uintptr_t>(room.begin) &&
            call.from < reinterpret_cast<std::uintptr_t>(room.end)) {
            EXPECT_LT(call.began, left);
            EXPECT_LT(call.ended, left);
        }
    }
}

// A failure to make a piece present concerns that piece: the helpers go on
// with the room, and the next room is made present again. Only a system that
// has no way of doing it (EINVAL) turns them off for good.
TEST(RoomPresenter, OnlyNotSupportedTurnsTheHelpersOff)
{
    struct Case {
        const char *name;
        int error;
        bool helpersGoOn;
    };
    const Case cases[] = {
        {"memory short", ENOMEM, true},
        {"room gone", EFAULT, true},
        {"interrupted", EINTR, true},
        {"not supported", EINVAL, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.FailWith(c.error);
        RoomPresenter presenter(recorder.Function());
        const FakeRoom room(8);
        presenter.start(room.begin, room.end);
        presenter.reach(room.begin + 1);
        // The drawing passed the first piece; after a failure the helpers
        // take the others all the same, but not after "not supported".
        ASSERT_TRUE(recorder.WaitForCalls(c.helpersGoOn ? 7 : 1));
        presenter.leave();
        if (!c.helpersGoOn) {
            EXPECT_LE(recorder.Calls().size(), std::size_t(RoomPresenter::Helpers()));
        }

        recorder.FailWith(0);
        const std::size_t before = recorder.Calls().size();
        const FakeRoom next(8, 1);
        presenter.start(next.begin, next.end);
        presenter.reach(next.begin + 1);
        if (c.helpersGoOn) {
            EXPECT_TRUE(recorder.WaitForCalls(before + 7)) << "the next room is made present";
        }
        presenter.leave();
        if (!c.helpersGoOn) {
            EXPECT_EQ(recorder.Calls().size(), before) << "helpers after \"not supported\"";
        }
    }
}

// ---------------------------------------------------------------- the storage

// The points a drawing hands over at once (ChartSeriesSink's batch): the
// first reaches past the room's first page, where the helpers begin.
constexpr std::size_t FirstBatch = 1024;

// Real room of a series (2 M points, 32 MB: large pages, helpers, slack given
// back below a quarter), filled in part, whose helpers are held in the middle
// of pieces past the points (or anywhere, where the points fill the room)
// while the series does something that moves or frees the room.
TEST(ChartPointStorage, HelpersAreOutOfTheRoomBeforeItMovesOrGoes)
{
    constexpr qsizetype Room = qsizetype(2) << 20;
    struct Case {
        const char *name;
        qsizetype filled;                       // points appended first
        std::function<void(TChartData &)> move; // what moves the room
        bool surelyMoves;                       // (growth may extend it where it is)
        qsizetype after;                        // points held then
        double firstKey;
    };
    const Case cases[] = {
        {"a point before all others", Room / 2, [](TChartData &data) { data.insertAt(0, -1.0, 5.0); }, true,
         Room / 2 + 1, -1.0},
        {"a point past the room", Room, [](TChartData &data) { data.appendSorted(double(Room), 1.0); }, false,
         Room + 1, 0.0},
        {"more room made", Room / 2, [](TChartData &data) { data.reserveTotal(2 * Room); }, true, Room / 2, 0.0},
        {"the slack given back", Room / 8, [](TChartData &data) { data.releaseSlack(); }, true, Room / 8, 0.0},
        {"the series gone", Room / 2, nullptr, false, 0, 0.0},
    };
    const int helpers = int(RoomPresenter::Helpers());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        auto data = std::make_unique<TChartData>(recorder.Function());
        recorder.Hold(); // until the room's place is known
        data->reserveTotal(Room);
        const auto oldBegin = reinterpret_cast<std::uintptr_t>(data->pointData());
        const std::uintptr_t oldEnd = oldBegin + std::uintptr_t(Room) * sizeof(QCPGraphData);
        const std::uintptr_t filledEnd = oldBegin + std::uintptr_t(c.filled) * sizeof(QCPGraphData);
        recorder.Hold(c.filled < Room ? (filledEnd / RoomPresenter::Piece + 1) * RoomPresenter::Piece : 0);
        std::vector<TChartPoint> points(static_cast<std::size_t>(c.filled));
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = {double(i), double(i % 100)};
        // The drawing's first batch hands the room over.
        data->appendSorted(points.data(), FirstBatch);
        ASSERT_TRUE(recorder.WaitUntilInside(helpers)) << "helpers in pieces ahead of the drawing";
        data->appendSorted(points.data() + FirstBatch, points.size() - FirstBatch);
        // The helpers are let go once the room has moved, or a while after
        // the series began moving it (it waits for them).
        std::promise<void> movedSignal;
        std::thread releaser([&recorder, done = movedSignal.get_future()] {
            done.wait_for(std::chrono::milliseconds(100));
            recorder.Release();
        });
        if (c.move) {
            c.move(*data);
            if (c.surelyMoves) {
                EXPECT_NE(reinterpret_cast<std::uintptr_t>(data->pointData()), oldBegin) << "the room moved";
            }
        } else {
            data.reset();
        }
        const std::uint64_t moved = recorder.Now();
        movedSignal.set_value();
        releaser.join();
        if (data) {
            EXPECT_EQ(data->size(), c.after);
            EXPECT_EQ(data->at(0)->key, c.firstKey);
        }
        data.reset();
        EXPECT_FALSE(recorder.HeldTooLong());
        for (const Recorder::Call &call : recorder.Calls()) {
            if (call.from >= oldBegin && call.from < oldEnd) {
                EXPECT_LT(call.ended, moved) << "a helper was in the room after it moved";
            }
        }
    }
}

TEST(ChartPointStorage, TheDrawingAndItsEndDoNotWaitForHelpers)
{
    constexpr qsizetype Room = qsizetype(1) << 20;
    const int helpers = int(RoomPresenter::Helpers());
    Recorder recorder;
    recorder.Hold();
    {
        TChartData data(recorder.Function());
        data.reserveTotal(Room);
        std::vector<TChartPoint> points(static_cast<std::size_t>(Room));
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = {double(i), 1.0};
        // Batches as a drawing hands them over; at the first the helpers take
        // pieces and stand still in them; the drawing goes through the room
        // all the same. Then the drawing's end, which keeps the room.
        data.appendSorted(points.data(), FirstBatch);
        ASSERT_TRUE(recorder.WaitUntilInside(helpers));
        for (std::size_t i = FirstBatch; i < points.size(); i += FirstBatch)
            data.appendSorted(points.data() + i, std::min<std::size_t>(FirstBatch, points.size() - i));
        data.releaseSlack();
        EXPECT_FALSE(recorder.HeldTooLong()) << "the drawing waited for a helper";
        EXPECT_EQ(data.size(), Room);
        recorder.Release();
    }
    EXPECT_EQ(recorder.Calls().size(), std::size_t(helpers)) << "pieces taken after the drawing passed them";
}

} // namespace

// A freeze detector for the window: how long the event loop was held up by
// the program's own work.
//
// A short timer ticks on the UI thread; between two ticks the thread's own
// CPU time (user and system, page faults included) is what the program spent
// without giving the loop a turn. Wall-clock lateness would also count the
// time the scheduler gave the thread's core to other processes, which on a
// loaded machine (`ctest -j`, other builds) is unbounded; the thread's CPU
// time is not. Sanitizer builds run the same work a few times slower, so
// limits are given for a plain build and scaled by `BuildSlowdown()`.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace pultara::test {

// How many times slower the same work runs in this build than in a plain one.
constexpr int BuildSlowdown()
{
#if defined(__SANITIZE_ADDRESS__)
    return 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 4;
#else
    return 1;
#endif
#else
    return 1;
#endif
}

class StallWatch {
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(IntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        wall_.start();
        lastWall_ = wall_.elapsed();
        lastCpu_ = ThreadCpuMs();
        timer_.start();
    }

    // The most CPU time the UI thread spent between two turns of the loop,
    // counting the stretch since the last tick too (a stall still going on).
    qint64 LongestStallMs()
    {
        Tick();
        return longestCpu_;
    }

    // The longest wall-clock lateness of a tick; depends on the machine's
    // load, so it is for reports only.
    qint64 LongestLatenessMs()
    {
        Tick();
        return longestWall_;
    }

    // Starts a new measurement (for one action of a sequence).
    void Restart()
    {
        Tick();
        longestCpu_ = 0;
        longestWall_ = 0;
    }

private:
    static constexpr int IntervalMs = 10;

    static qint64 ThreadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }

    void Tick()
    {
        const qint64 wall = wall_.elapsed();
        const qint64 cpu = ThreadCpuMs();
        longestWall_ = std::max(longestWall_, wall - lastWall_ - IntervalMs);
        longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
        lastWall_ = wall;
        lastCpu_ = cpu;
    }

    QTimer timer_;
    QElapsedTimer wall_;
    qint64 lastWall_ = 0;
    qint64 lastCpu_ = 0;
    qint64 longestWall_ = 0;
    qint64 longestCpu_ = 0;
};

} // namespace pultara::test

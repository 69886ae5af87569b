/*
 * Runs TTimer against the real Qt event loop and checks when OnTimer is called. The tests set an
 * interval and the enabled state, then pump events, as no tick can arrive while the loop stands
 * still. Ticks are counted in locals that the handlers capture by reference, while the tests about
 * periods read RemainingTime instead. Bounds are loose, so a slow machine does not fail them.
 */
#include "platform/timer.h"

#include "test_support.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(TTimer, RunsOnlyWhileEnabledWithAnInterval)
{
    TTimer timer;
    timer.SetEnabled(false);
    timer.SetInterval(10);
    int ticks = 0;
    timer.OnTimer = [&](TObject *sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
    };
    // Six periods of 10 ms pass here, enough for a timer that ignored the enabled state to tick.
    PumpFor(60);
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Running());
    const int stopped = ticks;
    PumpFor(50);
    EXPECT_EQ(ticks, stopped);
}

TEST(TTimer, SameIntervalDoesNotRestartTheRunningTimer)
{
    TTimer timer;
    timer.SetInterval(3000);
    timer.SetEnabled(true);
    PumpFor(300);
    const int before = timer.RemainingTime();
    ASSERT_GT(before, 0);
    // 3000 ms less the 300 ms pumped leaves at most 2700.
    ASSERT_LE(before, 2700);
    timer.SetInterval(3000); // unchanged: keeps counting
    EXPECT_LE(timer.RemainingTime(), before);
    timer.SetEnabled(true); // already running: nothing happens
    EXPECT_LE(timer.RemainingTime(), before);
}

TEST(TTimer, ANewIntervalStartsAFullPeriod)
{
    TTimer timer;
    timer.SetInterval(3000);
    timer.SetEnabled(true);
    PumpFor(300);
    timer.SetInterval(6000);
    // The rest of the old period, about 2700 ms, would fail this bound.
    EXPECT_GT(timer.RemainingTime(), 5000);
}

TEST(TTimer, TicksGoOnWhileOnTimerWaitsInAModalLoop)
{
    TTimer timer;
    timer.SetInterval(10);
    int entered = 0;
    int maxDepth = 0;
    int depth = 0;
    timer.OnTimer = [&](TObject *) {
        ++entered;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (entered == 1) {
            // Like a message box shown from the tick: a nested loop for a while.
            QEventLoop loop;
            QTimer::singleShot(150, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --depth;
    };
    timer.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return entered >= 5 && depth == 0; }));
    EXPECT_GE(maxDepth, 2) << "ticks must run while the first one is inside its modal loop";
}

TEST(TTimer, AnExceptionFromOnTimerIsShownAndTheTimerGoesOn)
{
    // Declared before the timer, so the hook is still in place until the timer is destroyed.
    MessageBoxRecorder recorder;
    TTimer timer;
    timer.SetInterval(10);
    int ticks = 0;
    timer.OnTimer = [&](TObject *) {
        // The count goes up before the throw, so later ticks do not throw and one box is expected.
        if (++ticks == 1)
            throw std::runtime_error("tick failed");
    };
    timer.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("tick failed"));
    EXPECT_TRUE(recorder.boxes[0].exceptionDisplay);
}

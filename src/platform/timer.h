// TTimer: a timer with the platform's semantics.
//
// - It runs while Enabled and Interval > 0.
// - Setting the interval it already has changes nothing; setting another one
//   while it runs starts a new full period.
// - Enabling a running timer (or disabling a stopped one) does nothing.
// - OnTimer runs from the message loop, not from inside Qt's timer event, so
//   a modal dialog opened by OnTimer lets the following ticks run meanwhile
//   (re-entering OnTimer), as the program expects. At most one tick waits to
//   be handled at a time, and a tick that was due before the timer was
//   stopped or changed is dropped.
// - An exception escaping OnTimer is shown by the exception display.
#pragma once

#include "platform/types.h"

#include <QObject>
#include <QTimer>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject *parent = nullptr);

    TNotifyEvent OnTimer;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);

    // True while Qt's timer is counting.
    bool Running() const { return timer_.isActive(); }
    // Milliseconds until the next tick (-1 when stopped).
    int RemainingTime() const { return timer_.remainingTime(); }

private:
    void Update();
    void Elapsed();
    void Dispatch(quint64 generation);

    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 1000;
    bool pending_ = false;
    quint64 generation_ = 0;
};

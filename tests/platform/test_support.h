// Helpers shared by the widget tests.
#pragma once

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>
#include <vector>

// Captures every message box instead of showing it.
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        SetMessageBoxHook([this](const MessageBoxRequest &request) { boxes.push_back(request); });
    }
    ~MessageBoxRecorder() { SetMessageBoxHook({}); }
    std::vector<MessageBoxRequest> boxes;
};

// Runs the event loop until `done` or `timeoutMs` passed; returns `done()`.
inline bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline void PumpFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Every Qt warning (qWarning, qCritical and worse, from any category) that a
// test does not expect fails that test: Qt reports many faults of a widget's
// use only by such a line (an editor closed twice, a connection to a missing
// slot, a painter on a widget outside its paint event), and a line on the
// console is easily overlooked.
//
// The test programs' main() calls InstallQtWarningCheck() before the first
// test. A test that brings about a warning on purpose says so with a scoped
// ExpectQtWarning; it fails the test when the warning does not come.
//
//     {
//         ExpectQtWarning expected("QWidget::setTabOrder");
//         ... the code that warns ...
//     }
//
// A warning on the main thread fails the test at once (with its traces);
// one from another thread at the test's end. Warnings outside a test (while
// the application object is made or torn down) are printed as before and fail
// nothing.
#pragma once

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pultara::test {

class ExpectQtWarning;

namespace detail {

// Lines the test environment brings about, not the program: they fail no test.
inline bool IsEnvironmentMessage(const QMessageLogContext &context, const QString &message)
{
    struct Line {
        const char *category; // null: any
        const char *start;
    };
    static const Line lines[] = {
        // Containers and CI runners often start without a login session; Qt
        // then uses a folder of its own. The program keeps nothing there.
        {nullptr, "QStandardPaths: XDG_RUNTIME_DIR not set"},
        {nullptr, "QStandardPaths: runtime directory"},
        // The offscreen platform of the widget tests has no window system to
        // raise a window, grab the keyboard for a pop-up or pass size hints
        // to; the real platforms have.
        {nullptr, "This plugin does not support "},
        // Qt Bluetooth names the BlueZ interface it has chosen, as a warning.
        {"qt.bluetooth", "Using BlueZ LE DBus API"},
        // Without the privilege for BlueZ's management socket (a normal user,
        // a container) Qt Bluetooth goes without it; the program does not
        // need what it offers.
        {"qt.bluetooth.bluez", "Cannot open Bluetooth Management socket"},
    };
    const char *category = context.category ? context.category : "default";
    for (const Line &line : lines)
        if ((!line.category || std::strcmp(line.category, category) == 0)
            && message.startsWith(QLatin1String(line.start)))
            return true;
    return false;
}

struct WarningState {
    std::mutex mutex;
    QtMessageHandler previous = nullptr;
    std::vector<ExpectQtWarning *> expected; // innermost last
    std::vector<std::string> unexpected; // from other threads, reported at the test's end
    bool inTest = false;
    std::thread::id mainThread;
};

inline void ReportUnexpected(const std::string &line)
{
    ADD_FAILURE() << "Qt " << line << "\n(a warning the test does not expect: mend its cause, or declare it "
                  << "with ExpectQtWarning where the test brings it about on purpose)";
}

inline WarningState &State()
{
    static WarningState state;
    return state;
}

inline const char *TypeName(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    default: return "message";
    }
}

void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

class WarningListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().unexpected.clear();
        State().inTest = true;
    }
    // Runs before the result is printed, so the failure belongs to the test.
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        std::vector<std::string> unexpected;
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            unexpected.swap(State().unexpected);
            State().inTest = false;
        }
        for (const std::string &line : unexpected)
            ReportUnexpected(line);
    }
};

} // namespace detail

// While it lives, a Qt warning whose text contains `fragment` is expected
// (any number of times); at its end at least one must have come.
class ExpectQtWarning {
public:
    explicit ExpectQtWarning(const QString &fragment) : fragment_(fragment)
    {
        std::lock_guard<std::mutex> lock(detail::State().mutex);
        detail::State().expected.push_back(this);
    }
    explicit ExpectQtWarning(const char *fragment) : ExpectQtWarning(QString::fromUtf8(fragment)) {}
    ~ExpectQtWarning()
    {
        int count = 0;
        {
            std::lock_guard<std::mutex> lock(detail::State().mutex);
            auto &expected = detail::State().expected;
            expected.erase(std::remove(expected.begin(), expected.end(), this), expected.end());
            count = count_;
        }
        if (count == 0)
            ADD_FAILURE() << "the expected Qt warning \"" << fragment_.toStdString() << "\" did not come";
    }
    ExpectQtWarning(const ExpectQtWarning &) = delete;
    ExpectQtWarning &operator=(const ExpectQtWarning &) = delete;

    int Count() const
    {
        std::lock_guard<std::mutex> lock(detail::State().mutex);
        return count_;
    }

private:
    friend void detail::Handle(QtMsgType, const QMessageLogContext &, const QString &);
    QString fragment_;
    int count_ = 0;
};

namespace detail {

inline void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    WarningState &state = State();
    QtMessageHandler previous = nullptr;
    bool print = true;
    std::string failure; // reported at once, with the test's traces
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        std::lock_guard<std::mutex> lock(state.mutex);
        previous = state.previous;
        bool expected = false;
        for (auto it = state.expected.rbegin(); it != state.expected.rend() && !expected; ++it) {
            if (message.contains((*it)->fragment_)) {
                ++(*it)->count_;
                expected = true;
            }
        }
        if (expected) {
            print = type == QtFatalMsg;
        } else if (state.inTest && !IsEnvironmentMessage(context, message)) {
            std::string line = std::string(TypeName(type)) + ": " + message.toStdString();
            if (context.category && std::string(context.category) != "default")
                line += std::string(" [") + context.category + "]";
            if (std::this_thread::get_id() == state.mainThread && type != QtFatalMsg)
                failure = std::move(line);
            else
                state.unexpected.push_back(std::move(line));
        }
    } else {
        std::lock_guard<std::mutex> lock(state.mutex);
        previous = state.previous;
    }
    if (print && previous)
        previous(type, context, message);
    if (!failure.empty())
        ReportUnexpected(failure);
}

} // namespace detail

// Installs the message handler and the listener that fails the test. Call
// once, after ::testing::InitGoogleTest.
inline void InstallQtWarningCheck()
{
    detail::WarningState &state = detail::State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.previous)
            return;
        state.mainThread = std::this_thread::get_id();
    }
    QtMessageHandler previous = qInstallMessageHandler(&detail::Handle);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.previous = previous;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new detail::WarningListener);
}

} // namespace pultara::test

using pultara::test::ExpectQtWarning;

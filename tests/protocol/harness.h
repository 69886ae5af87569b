// Test fixture for the protocol: a recording EngineHost, a fresh protocol
// state and device records, the engine, and a simulated appliance behind the
// characteristic. Tick() runs one engine step and then lets one time unit
// pass on the appliance, delivering the notifications that fell due.
#pragma once

#include "appliance/simulated_appliance.h"
#include "protocol/crc16.h"
#include "protocol/exchange_engine.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pultara::test {

std::string Utf8(const std::u16string &text);

// Parts of parameterised test names (letters, digits and '_' only): a command
// code by its name ("ReadStatus"), a number with its sign spelled out
// ("Minus1"), a 32-bit value in hexadecimal ("FFFFFFFF").
std::string CommandName(std::int32_t code);
std::string NumberName(long long value);
std::string HexName(std::uint32_t value);

struct HostCall {
    std::int64_t tick;
    std::string kind;
    std::string text;
    bool operator==(const HostCall &o) const
    {
        return tick == o.tick && kind == o.kind && text == o.text;
    }
};

struct WriteCall {
    std::int64_t tick;
    Bytes bytes;
    std::int32_t result;
};

class TestHost : public EngineHost {
public:
    ProtocolState *state = nullptr;
    DeviceRecords *records = nullptr;
    ExchangeEngine *engine = nullptr;
    SimulatedAppliance *sim = nullptr;

    std::vector<HostCall> calls;
    std::vector<WriteCall> writes;
    std::u16string log;
    bool progressVisible = false;
    std::u16string progressLabel;
    bool timerEnabled = true;
    int uiLanguage = 0;
    int pageIndex = 0;
    // Modified flags seen when a read button was pressed.
    std::vector<bool> flagAtPress;
    // Runs after each write (its 1-based number), like an event that the
    // link layer lets in while it waits for the write.
    std::function<void(std::size_t)> afterWrite;

    std::int64_t Tick() const { return state ? state->TickCount : 0; }
    void Record(const std::string &kind, const std::string &text = {})
    {
        calls.push_back({Tick(), kind, text});
    }
    std::vector<HostCall> Calls(const std::string &kind) const
    {
        std::vector<HostCall> out;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                     [&](const HostCall &c) { return c.kind == kind; });
        return out;
    }
    std::vector<std::string> Texts(const std::string &kind) const
    {
        std::vector<std::string> out;
        for (const auto &c : calls)
            if (c.kind == kind)
                out.push_back(c.text);
        return out;
    }
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> out;
        for (const auto &c : calls)
            out.push_back(c.kind);
        return out;
    }

    void SetDebugLabel(const std::u16string &text) override { Record("label", Utf8(text)); }
    void SetConnectionLamp(bool lit) override { Record("lamp", lit ? "lit" : "unlit"); }
    std::size_t LogLength() const override { return log.size(); }
    void ClearLog() override
    {
        Record("log-clear");
        log.clear();
    }
    void AppendToLog(const std::u16string &text) override { log += text; }
    void PlaceProgressWindow() override { Record("progress-place"); }
    bool IsProgressWindowVisible() const override { return progressVisible; }
    void ShowProgressWindow(ProgressText text) override
    {
        progressLabel = ProgressWindowText(text, uiLanguage);
        progressVisible = true;
        Record("progress-show", Utf8(progressLabel));
    }
    void CloseProgressWindow() override
    {
        progressVisible = false;
        Record("progress-close");
    }
    void ShowMessageBox(const std::u16string &text, MessageType type) override
    {
        Record(type == MessageType::Error ? "box-error" : "box-other", Utf8(text));
    }
    void ShowCustomRecipes() override { Record("ShowCustomRecipes"); }
    void DrawCustomRecipeChart() override { Record("DrawCustomRecipeChart"); }
    void ShowSettingsInGrid() override { Record("ShowSettingsInGrid"); }
    void ShowSettingsOnTrackBars() override { Record("ShowSettingsOnTrackBars"); }
    void DrawTraditionalChart() override { Record("DrawTraditionalChart"); }
    void ShowStatus(bool fromAnswer) override { Record("ShowStatus", fromAnswer ? "true" : "false"); }
    int MainPageIndex() const override { return pageIndex; }
    // The two read buttons queue their read unless their modified flag is
    // set (then the window would ask first; here nothing is queued).
    void PressReadTraditionalRecipeButton() override
    {
        Record("press-ReadTraditionalRecipeButton");
        flagAtPress.push_back(records->TraditionalModified);
        if (!records->TraditionalModified)
            engine->EnqueueCommand(CmdReadTraditionalRecipe, DefaultAttempts);
    }
    void PressReadCustomRecipeButton() override
    {
        Record("press-ReadCustomRecipeButton");
        flagAtPress.push_back(records->CustomModified);
        if (!records->CustomModified)
            engine->EnqueueCommand(CmdReadCustomRecipes, DefaultAttempts);
    }
    void PressAllScaleButton() override { Record("press-AllScaleButton"); }
    // The window's SetConnectionState: the protocol part, the engine timer
    // running in both states, the progress window closed.
    void SetConnectionState(bool connected) override
    {
        Record("SetConnectionState", connected ? "true" : "false");
        engine->EnterConnectionState(connected);
        timerEnabled = true;
        progressVisible = false;
    }
    void CloseBluetoothManager() override { Record("CloseBluetoothManager"); }
    std::int32_t WriteCharacteristic(const std::uint8_t *data, std::size_t length) override
    {
        const std::int32_t result = sim ? sim->OnWrite(data, length) : 0;
        writes.push_back({Tick(), Bytes(data, data + length), result});
        Record("write", std::to_string(length));
        if (afterWrite)
            afterWrite(writes.size());
        return result;
    }
    void Sleep(int milliseconds) override { Record("sleep", std::to_string(milliseconds)); }
    void SetEngineTimerEnabled(bool enabled) override
    {
        timerEnabled = enabled;
        Record("timer", enabled ? "on" : "off");
    }
    int CurrentLanguage() const override { return uiLanguage; }
};

struct Harness {
    ProtocolState state;
    DeviceRecords records;
    SimulatedAppliance sim;
    TestHost host;
    ExchangeEngine engine{state, records, host};
    // Deliver all notifications due in one time unit as one notification.
    bool bulk = false;

    explicit Harness(bool connected = true)
    {
        host.state = &state;
        host.records = &records;
        host.engine = &engine;
        host.sim = &sim;
        engine.EnterConnectionState(connected);
    }

    void Deliver(const std::vector<Bytes> &notifications)
    {
        if (bulk && !notifications.empty()) {
            Bytes all;
            for (const auto &n : notifications)
                all.insert(all.end(), n.begin(), n.end());
            engine.ReceiveNotification(all.data(), all.size());
            return;
        }
        for (const auto &n : notifications)
            engine.ReceiveNotification(n.data(), n.size());
    }
    void Receive(const Bytes &bytes) { engine.ReceiveNotification(bytes.data(), bytes.size()); }

    void Tick()
    {
        engine.ExchangeStep();
        Deliver(sim.Advance());
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Tick();
    }
    std::int64_t Step() const { return state.TickCount; }
    bool Idle() const { return state.ExchangeState == EngineState::Idle && state.QueueEmpty(); }
    // Ticks until the engine is idle with an empty queue; returns the ticks run.
    int RunUntilIdle(int limit = 5000)
    {
        int n = 0;
        do {
            Tick();
            ++n;
        } while (!Idle() && n < limit);
        return n;
    }
    // Ticks until the engine is in `s`; returns the step that got it there.
    std::int64_t RunUntilState(EngineState s, int limit = 2000)
    {
        for (int n = 0; n < limit; ++n) {
            Tick();
            if (state.ExchangeState == s)
                return Step();
        }
        return -1;
    }
    // Ticks until the n-th frame with this code has been written; returns
    // the step that wrote it, -1 when it never came.
    std::int64_t RunUntilFrame(std::uint8_t code, std::size_t n = 1, int limit = 2000)
    {
        for (int i = 0; i < limit; ++i) {
            Tick();
            const auto frames = FrameWrites(code);
            if (frames.size() >= n)
                return frames[n - 1].tick;
        }
        return -1;
    }
    // Ticks until the host has seen a call of this kind; returns its step.
    std::int64_t RunUntilCall(const std::string &kind, int limit = 2000)
    {
        for (int i = 0; i < limit; ++i) {
            Tick();
            const auto calls = host.Calls(kind);
            if (!calls.empty())
                return calls.front().tick;
        }
        return -1;
    }
    // Command frames written with this code (20-byte writes with a valid
    // frame CRC).
    std::vector<WriteCall> FrameWrites(std::uint8_t code) const
    {
        std::vector<WriteCall> out;
        for (const auto &w : host.writes)
            if (w.bytes.size() == 20 && w.bytes[0] == code &&
                Crc16(w.bytes.data(), 18) == ((w.bytes[18] << 8) | w.bytes[19]))
                out.push_back(w);
        return out;
    }
};

} // namespace pultara::test

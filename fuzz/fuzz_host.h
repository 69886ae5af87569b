// The exchange engine's surroundings for the fuzz targets: a host that keeps
// what the window would show (the log, the labels, the boxes) in memory and
// writes to nowhere, or to a recorder the target checks.
#pragma once

#include "protocol/exchange_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace pultara::fuzz {

// A finding: libFuzzer reports the abort with the input that caused it.
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

class FuzzHost : public EngineHost {
public:
    ExchangeEngine *engine = nullptr;
    DeviceRecords *records = nullptr;

    std::u16string log;
    std::u16string label;
    std::size_t boxes = 0;
    bool progressVisible = false;
    int pageIndex = 0;
    int language = 0;
    std::vector<std::vector<std::uint8_t>> writes;
    // The result of each write by its 1-based number (0 when not given).
    std::function<std::int32_t(std::size_t)> writeResult;
    // The displays run after good answers.
    std::function<void()> onCustomRecipes, onCustomChart, onSettings, onTraditionalChart, onStatus;

    void SetDebugLabel(const std::u16string &text) override { label = text; }
    void SetConnectionLamp(bool) override {}
    std::size_t LogLength() const override { return log.size(); }
    void ClearLog() override { log.clear(); }
    void AppendToLog(const std::u16string &text) override { log += text; }
    void PlaceProgressWindow() override {}
    bool IsProgressWindowVisible() const override { return progressVisible; }
    void ShowProgressWindow(ProgressText) override { progressVisible = true; }
    void CloseProgressWindow() override { progressVisible = false; }
    void ShowMessageBox(const std::u16string &, MessageType) override { ++boxes; }
    void ShowCustomRecipes() override { Run(onCustomRecipes); }
    void DrawCustomRecipeChart() override { Run(onCustomChart); }
    void ShowSettingsInGrid() override { Run(onSettings); }
    void ShowSettingsOnTrackBars() override {}
    void DrawTraditionalChart() override { Run(onTraditionalChart); }
    void ShowStatus(bool) override { Run(onStatus); }
    int MainPageIndex() const override { return pageIndex; }
    void PressReadTraditionalRecipeButton() override
    {
        if (!records->TraditionalModified)
            engine->EnqueueCommand(CmdReadTraditionalRecipe, DefaultAttempts);
    }
    void PressReadCustomRecipeButton() override
    {
        if (!records->CustomModified)
            engine->EnqueueCommand(CmdReadCustomRecipes, DefaultAttempts);
    }
    void PressAllScaleButton() override {}
    void SetConnectionState(bool connected) override { engine->EnterConnectionState(connected); }
    void CloseBluetoothManager() override {}
    std::int32_t WriteCharacteristic(const std::uint8_t *data, std::size_t length) override
    {
        writes.emplace_back(data, data + length);
        return writeResult ? writeResult(writes.size()) : 0;
    }
    void Sleep(int) override {}
    void SetEngineTimerEnabled(bool) override {}
    int CurrentLanguage() const override { return language; }

private:
    static void Run(const std::function<void()> &display)
    {
        if (display)
            display();
    }
};

// A protocol state, device records, the host and the engine, wired up.
struct FuzzEngine {
    ProtocolState state;
    DeviceRecords records;
    FuzzHost host;
    ExchangeEngine engine{state, records, host};

    explicit FuzzEngine(bool connected = true)
    {
        host.engine = &engine;
        host.records = &records;
        engine.EnterConnectionState(connected);
    }
};

} // namespace pultara::fuzz

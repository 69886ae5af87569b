// Everything outside the protocol that the exchange engine, the transmit path
// and the log feed reach. The main window implements it; tests implement it
// with a recorder.
//
// All calls come on the UI thread, from inside ExchangeEngine operations.
// No call may run an event loop that fires the engine timer (a modal box
// shown directly from here would stop the engine while it is open): message
// boxes in particular are queued and shown after the current call returns.
#pragma once

#include "protocol/protocol_texts.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pultara {

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Debug label Label1: "Send...", "CORRECT_DATA", "NO_CONNECTION attempt=" + n.
    virtual void SetDebugLabel(const std::u16string &text) = 0;
    // Connection lamp ConnectImage: lit = copy of RedImage, unlit = GrayImage.
    virtual void SetConnectionLamp(bool lit) = 0;

    // Log memo Memo1. LogLength counts UTF-16 code units of the memo's text.
    virtual std::size_t LogLength() const = 0;
    virtual void ClearLog() = 0;
    // Appends to the memo's text, no line break added.
    virtual void AppendToLog(const std::u16string &text) = 0;

    // Progress window ProcessForm.
    virtual void PlaceProgressWindow() = 0; // pop-up placement rule
    virtual bool IsProgressWindowVisible() const = 0;
    // Sets its Label1 to the text in the current language and shows it,
    // not modal. Called only while the window is hidden.
    virtual void ShowProgressWindow(ProgressText text) = 0;
    virtual void CloseProgressWindow() = 0; // called only while visible

    // Message box with one OK button at the main window's Left/Top + 100.
    // Must not block: show it after the current call has returned.
    virtual void ShowMessageBox(const std::u16string &text, MessageType type) = 0;

    // Displays, run after good answers.
    virtual void ShowCustomRecipes() = 0;
    virtual void DrawCustomRecipeChart() = 0;
    virtual void ShowSettingsInGrid() = 0;
    virtual void ShowSettingsOnTrackBars() = 0;
    virtual void DrawTraditionalChart() = 0;
    virtual void ShowStatus(bool fromAnswer) = 0;
    // Tab index of MainPageControl (0 the traditional page, 5 manual control).
    virtual int MainPageIndex() const = 0;

    // Presses: run the button's click handler to its end.
    virtual void PressReadTraditionalRecipeButton() = 0;
    virtual void PressReadCustomRecipeButton() = 0;
    virtual void PressAllScaleButton() = 0;

    // The window's SetConnectionState, which calls
    // ExchangeEngine::EnterConnectionState.
    virtual void SetConnectionState(bool connected) = 0;
    // Closes the Bluetooth manager and with it every GATT link.
    virtual void CloseBluetoothManager() = 0;
    // One write of 1..20 bytes to characteristic 0xFFE1; 0 when written,
    // any other value is the failure code.
    virtual std::int32_t WriteCharacteristic(const std::uint8_t *data, std::size_t length) = 0;
    // Blocking pause after each write (20 ms).
    virtual void Sleep(int milliseconds) = 0;
    // Enables or disables StateMachineTimer (no change of interval).
    virtual void SetEngineTimerEnabled(bool enabled) = 0;

    // The interface language (UiLanguage): 1 Russian, anything else English.
    virtual int CurrentLanguage() const = 0;
};

} // namespace pultara

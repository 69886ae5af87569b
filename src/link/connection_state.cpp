// The connected and the disconnected state of the main window: the one writer
// of IsConnected. It switches the connect button, the connection lamp, both
// timers, the command queue, the status display and the progress window; it
// opens, closes or disconnects nothing on the Bluetooth side.
#include "app/BV_pu_main.h"

#include "app/popups.h"

namespace {

constexpr int EngineTickMs = 20;
constexpr int StatusPollMs = 5000;
constexpr int ManualPageStatusPollMs = 1000;
constexpr int ManualPageIndex = 5;

} // namespace

void TForm1::SetConnectionState(bool connected)
{
    // IsConnected first. The protocol's part also empties the command queue
    // and clears LastExchangeFailed at once: nothing below reads or queues
    // before the places where the sequence resets them (the timers tick only
    // from the message loop, and the status display reads neither).
    Engine.EnterConnectionState(connected);

    if (connected) {
        ConnectButton->SetHint(UiLanguage == 1 ? QStringLiteral("Связь установлена - разорвать связь")
                                               : QStringLiteral("Connection established - break connection"));
        ConnectButton->SetImageIndex(1);
        SetConnectionLamp(true);
        StateMachineTimer->SetInterval(EngineTickMs);
        StateMachineTimer->SetEnabled(true);
        CheckStatusTimer->SetInterval(StatusPollMs);
        CheckStatusTimer->SetEnabled(true);
        ConnectButton->setEnabled(true);
        if (MainPageControl->ActivePageIndex() == ManualPageIndex)
            CheckStatusTimer->SetInterval(ManualPageStatusPollMs);
    } else {
        ConnectButton->SetHint(UiLanguage == 1 ? QStringLiteral("Нет связи с устройством - установить связь")
                                               : QStringLiteral("No connection to device - establish connection"));
        ConnectButton->SetImageIndex(0);
        SetConnectionLamp(false);
        // Stopped with whatever interval it had.
        CheckStatusTimer->SetEnabled(false);
        ConnectButton->setEnabled(true);
        // The engine runs in both states.
        StateMachineTimer->SetInterval(EngineTickMs);
        StateMachineTimer->SetEnabled(true);
    }

    ShowStatus(false);
    pultara::app::CloseProgressWindowIfVisible();
}

// The exchange engine's handlers on the main window: the engine tick, the
// notifications of the serial characteristic, and the diagnostic controls
// (raw send, copy and clear of the log memo).
#include "app/BV_pu_main.h"

void TForm1::StateMachineTimerTimer(TObject *)
{
    Engine.ExchangeStep();
}

// The handle is not looked at: only the serial characteristic is subscribed.
void TForm1::wclGattClient1CharacteristicChanged(TObject *, std::uint16_t, const TwclGattCharacteristicValue &Value)
{
    Engine.ReceiveNotification(Value.data(), Value.size());
}

void TForm1::btSetValueClick(TObject *)
{
    Engine.SendRawText(edCharVal->Text().toStdU16String());
}

void TForm1::copyButton1Click(TObject *)
{
    Memo1->CopyAllToClipboard();
}

void TForm1::clearButton2Click(TObject *)
{
    Memo1->Clear();
}

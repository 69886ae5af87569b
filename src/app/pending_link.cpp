// Not yet wired: discovery, device choice and GATT set-up.
#include "app/BV_pu_main.h"

void TForm1::ConnectButtonClick(TObject *) {}
void TForm1::CloseBluetoothSide() {}
// Null means no radio: ConnectButtonClick in discovery.cpp returns on it before any discovery
// starts, and shows no message itself, leaving that to this function.
TwclBluetoothRadio *TForm1::GetBluetoothRadio() { return nullptr; }
void TForm1::wclBluetoothManager1DiscoveringStarted(TObject *, TwclBluetoothRadio *) {}
void TForm1::wclBluetoothManager1DeviceFound(TObject *, TwclBluetoothRadio *, TwclBluetoothAddress) {}
void TForm1::wclBluetoothManager1DiscoveringCompleted(TObject *, TwclBluetoothRadio *, std::int32_t) {}
void TForm1::wclGattClient1Connect(TObject *, std::int32_t) {}

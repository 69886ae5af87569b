// The connect button, the radio choice, the LE discovery with its three
// events, the device choice by advertised name and the connection step; and
// the Bluetooth side's end when the program closes.
//
// The connect event that follows a started connection is handled in
// gatt_setup.cpp.
#include "app/BV_pu_main.h"
#include "app/popups.h"

#include "platform/bluetooth/bluetooth_texts.h"

#include <QTableWidgetItem>

namespace {

using pultara::app::ResultCodeText;
// A message box of the program (TForm1's own ShowMessageBox is the engine's
// queued one).
void Report(const QString &russian, const QString &english, TMsgDlgType type)
{
    pultara::app::ShowMessageBox(russian, english, type);
}

// The discovery runs this many seconds.
constexpr std::uint8_t DiscoveryTimeoutSeconds = 3;

// Writes one cell of a list row (column 0 is the row's caption).
void SetCell(TListView *list, int row, int column, const QString &text)
{
    if (QTableWidgetItem *cell = list->item(row, column))
        cell->setText(text);
    else
        list->setItem(row, column, new QTableWidgetItem(text));
}

// The radio kept as a row's data. Radios live as long as their manager, so
// the pointer stays valid for the window's life.
qulonglong RadioData(TwclBluetoothRadio *radio)
{
    return static_cast<qulonglong>(reinterpret_cast<quintptr>(radio));
}

TwclBluetoothRadio *RadioOfRow(const TListView *list, int row)
{
    return reinterpret_cast<TwclBluetoothRadio *>(static_cast<quintptr>(list->ItemData(row)));
}

// The address shown as the row's caption, read back.
TwclBluetoothAddress AddressOfRow(const TListView *list, int row)
{
    TwclBluetoothAddress address = 0;
    if (!ParseAddressText(list->ItemCaption(row), address))
        return 0;
    return address;
}

} // namespace

void TForm1::ConnectButtonClick(TObject *)
{
    // Pressed while connected: the link ends, without a word.
    if (IsConnected) {
        SetConnectionState(false);
        wclBluetoothManager1->Close();
        return;
    }

    FCharacteristicFound = 0;
    Memo1->Clear();
    ConnectButton->setEnabled(false);
    pultara::app::ShowProgressWindow(QStringLiteral("Ищем устройство..."), QStringLiteral("Looking for a device ..."));

    // A link that an earlier, failed set-up left open would refuse this
    // attempt: it goes first.
    if (wclGattClient1->State() != TwclClientState::csDisconnected)
        wclGattClient1->Disconnect();

    // An open manager stays as it is; its radios are used again.
    wclBluetoothManager1->Open();

    TwclBluetoothRadio *radio = GetBluetoothRadio();
    if (radio == nullptr)
        return;

    const std::int32_t result = radio->Discover(DiscoveryTimeoutSeconds, TwclBluetoothDiscoverKind::dkBle);
    if (result != WCL_E_SUCCESS) {
        SetConnectionState(false);
        Report(QStringLiteral("Ошибка начала поиска: ") + ResultCodeText(result),
               QStringLiteral("Error starting discovering: ") + ResultCodeText(result), mtError);
    }
}

TwclBluetoothRadio *TForm1::GetBluetoothRadio()
{
    TwclBluetoothRadio *radio = FirstAvailableRadio(*wclBluetoothManager1);
    if (radio == nullptr) {
        SetConnectionState(false);
        Report(QStringLiteral("Не найден адаптер Bluetooth."), QStringLiteral("Bluetooth adapter not found."),
               mtError);
    }
    return radio;
}

void TForm1::wclBluetoothManager1DiscoveringStarted(TObject *, TwclBluetoothRadio *)
{
    lvDevices->Clear();
}

void TForm1::wclBluetoothManager1DeviceFound(TObject *, TwclBluetoothRadio *Radio, TwclBluetoothAddress Address)
{
    int type = dtUnknown;
    const std::int32_t result = Radio ? Radio->GetRemoteDeviceType(Address, type) : WCL_E_INVALID_ARGUMENT;
    const int row = lvDevices->AddItem(AddressText(Address), {QString()});
    lvDevices->SetItemData(row, RadioData(Radio));
    SetCell(lvDevices, row, 2, result != WCL_E_SUCCESS ? ErrorCellText(result) : DeviceTypeText(type));
}

void TForm1::wclBluetoothManager1DiscoveringCompleted(TObject *, TwclBluetoothRadio *, std::int32_t)
{
    // The event's error is not looked at: whatever was listed is chosen from.
    if (lvDevices->ItemCount() == 0) {
        SetConnectionState(false);
        Report(QStringLiteral("Не найдены устройства BLE."), QStringLiteral("No BLE devices."), mtInformation);
    }

    const int chosen = ChooseDeviceRow(
        [this] { return lvDevices->ItemCount(); },
        [this](int row, QString &name) -> std::int32_t {
            const TwclBluetoothAddress address = AddressOfRow(lvDevices, row);
            FRadio = RadioOfRow(lvDevices, row);
            if (FRadio == nullptr)
                return WCL_E_INVALID_ARGUMENT;
            return FRadio->GetRemoteName(address, name);
        },
        [this](int row, const QString &cell) { SetCell(lvDevices, row, 1, cell); });
    if (chosen < 0) {
        SetConnectionState(false);
        Report(QStringLiteral("Устройство не найдено"), QStringLiteral("Device not found"), mtWarning);
        return;
    }

    // The connection step, through the chosen row's radio (FRadio).
    std::int32_t result = wclGattClient1->SetAddress(AddressOfRow(lvDevices, chosen));
    if (result == WCL_E_SUCCESS) {
        if (PairingRemovalNeeded(wclGetWindowsVersion()))
            FRadio->RemoteUnpair(wclGattClient1->Address());
        result = wclGattClient1->Connect(FRadio);
    }
    if (result != WCL_E_SUCCESS) {
        SetConnectionState(false);
        Report(QStringLiteral("Ошибка соединения: ") + ResultCodeText(result),
               QStringLiteral("Connection error: ") + ResultCodeText(result), mtError);
    }
}

void TForm1::CloseBluetoothSide()
{
    wclBluetoothManager1->Close();
    // The window is going: the events that closing has queued (a discovery's
    // end, a link's end) find nobody to report to.
    wclBluetoothManager1->OnDiscoveringStarted = nullptr;
    wclBluetoothManager1->OnDeviceFound = nullptr;
    wclBluetoothManager1->OnDiscoveringCompleted = nullptr;
    wclGattClient1->OnConnect = nullptr;
    wclGattClient1->OnCharacteristicChanged = nullptr;
    wclGattClient1->OnDisconnect = nullptr;
}

// The GATT set-up after the connect event: services, the serial module's
// service 0xFFE0, its characteristic 0xFFE1, its descriptors, notifications
// on, subscription; then the connected state and the two reads. The three
// diagnostic lists show what each read returned.
#include "app/BV_pu_main.h"
#include "app/popups.h"

#include "platform/bluetooth/bluetooth_texts.h"

namespace {

using pultara::app::ResultCodeText;
// A message box of the program (TForm1's own ShowMessageBox is the engine's
// queued one).
void Report(const QString &russian, const QString &english, TMsgDlgType type)
{
    pultara::app::ShowMessageBox(russian, english, type);
}

void Report(const QString &text, TMsgDlgType type)
{
    pultara::app::ShowMessageBox(text, type);
}

// Adds a row that shows only the record's UUID (the record searched for), or
// every cell of the record.
void AddRow(TListView *list, const QStringList &cells, bool uuidOnly)
{
    if (uuidOnly)
        list->AddItem(cells.value(0));
    else
        list->AddItem(cells.value(0), cells.mid(1));
}

} // namespace

void TForm1::wclGattClient1Connect(TObject *, std::int32_t)
{
    // The connect event's error is not looked at: after a failed connection
    // the services read fails, and that is what the user is told.
    auto fail = [this](const QString &russian, const QString &english, TMsgDlgType type) {
        SetConnectionState(false);
        Report(russian, english, type);
    };

    // 1. Services, read from the device.
    lvServices->Clear();
    FServices.clear();
    std::int32_t result = wclGattClient1->ReadServices(TwclGattOperationFlag::goReadFromDevice, FServices);
    if (result != WCL_E_SUCCESS) {
        fail(QStringLiteral("Ошибка чтения сервисов: ") + ResultCodeText(result),
             QStringLiteral("Error reading services: ") + ResultCodeText(result), mtError);
        return;
    }
    if (FServices.empty()) {
        fail(QStringLiteral("Количество сервисов равно нулю: 0x00000000"),
             QStringLiteral("The number of services is zero: 0x00000000"), mtError);
        return;
    }

    // 2. The serial module's service; the services after it are not listed.
    bool serviceFound = false;
    for (const TwclGattService &service : FServices) {
        FService = service;
        serviceFound = service.Uuid.IsShort(SerialServiceUuid);
        AddRow(lvServices, ServiceRowCells(service), serviceFound);
        if (serviceFound)
            break;
    }

    // 3. Its characteristics.
    FCharacteristics.clear();
    lvCharacteristics->Clear();
    if (!serviceFound) {
        fail(QStringLiteral("Не найден 0xFFE0 сервис"), QStringLiteral("0xFFE0 service not found"), mtWarning);
        return;
    }
    result = wclGattClient1->ReadCharacteristics(FService, FCharacteristics);
    if (result != WCL_E_SUCCESS) {
        fail(QStringLiteral("Ошибка чтения характеристики: ") + ResultCodeText(result),
             QStringLiteral("Error reading characteristic: ") + ResultCodeText(result), mtError);
        return;
    }
    if (FCharacteristics.empty()) {
        // This message has only its Russian text.
        fail(QStringLiteral("Количество характеристик равно нулю"), QStringLiteral("Количество характеристик равно нулю"),
             mtError);
        return;
    }

    // 4. The serial characteristic; the ones after it are not listed.
    for (const TwclGattCharacteristic &characteristic : FCharacteristics) {
        FCharacteristic = characteristic;
        const bool found = characteristic.Uuid.IsShort(SerialCharacteristicUuid);
        AddRow(lvCharacteristics, CharacteristicRowCells(characteristic), found);
        if (found) {
            FCharacteristicFound = 1;
            break;
        }
    }

    // 5. Its descriptors.
    FDescriptors.clear();
    lvDescriptors->Clear();
    if (FCharacteristicFound == 0) {
        fail(QStringLiteral("Не найдена характеристика 0xFFE1 "), QStringLiteral("Not found characteristic 0xFFE1 "),
             mtWarning);
        return;
    }
    result = wclGattClient1->ReadDescriptors(FCharacteristic, FDescriptors);
    if (result != WCL_E_SUCCESS) {
        fail(QStringLiteral("Ошибка чтения дескрипторов: ") + ResultCodeText(result),
             QStringLiteral("Error reading descriptors: ") + ResultCodeText(result), mtError);
        return;
    }
    if (FDescriptors.empty()) {
        fail(QStringLiteral("Количество дескрипторов равно нулю"), QStringLiteral("The number of descriptors is zero."),
             mtError);
        return;
    }

    // 6. Every descriptor is listed.
    for (const TwclGattDescriptor &descriptor : FDescriptors)
        AddRow(lvDescriptors, DescriptorRowCells(descriptor), false);

    // 7. Notifications on. A failure is reported (in English only) and the
    // set-up goes on: the subscription may still succeed.
    result = wclGattClient1->WriteClientConfiguration(FCharacteristic, true, TwclGattProtectionLevel::plNone,
                                                      TwclGattOperationFlag::goNone);
    if (result != WCL_E_SUCCESS)
        Report(QStringLiteral("Subscription CCCD Error: ") + ResultCodeText(result), mtError);

    // 8. Subscription, then the connected state and the two reads.
    result = wclGattClient1->Subscribe(FCharacteristic);
    if (result != WCL_E_SUCCESS) {
        fail(QStringLiteral("Ошибка подписки: ") + ResultCodeText(result),
             QStringLiteral("Subscription Error: ") + ResultCodeText(result), mtError);
        return;
    }
    SetConnectionState(true);
    ReadCustomRecipeButtonClick(ReadCustomRecipeButton);
    ReadTraditionalRecipeButtonClick(ReadTraditionalRecipeButton);
}

/*
 * Turns the Bluetooth layer's values into the texts of the diagnostic lists and message boxes, and
 * picks the radio and the device to use. The row builders send their fields through the same small
 * formatters, so UUIDs, handles and flags look alike in the three lists. The device choice reaches
 * the list and the radio only through the caller's callbacks. Nothing is kept between calls; the
 * one static object is a constant table of code names.
 */
#include "platform/bluetooth/bluetooth_texts.h"

#include "platform/bluetooth/wcl_bluetooth.h"

#include <QLocale>

QString ResultCodeHex(std::int32_t code)
{
    // The unsigned cast keeps the value at 32 bits, so a negative code gives its two's-complement
    // digits: -2 becomes FFFFFFFE. The width of 8 pads small codes with zeros, so 5 becomes
    // 00000005.
    return QStringLiteral("%1").arg(static_cast<std::uint32_t>(code), 8, 16, QLatin1Char('0')).toUpper();
}

QString ErrorCellText(std::int32_t code)
{
    return QStringLiteral("Error: 0x") + ResultCodeHex(code);
}

QString ResultCodeName(std::int32_t code)
{
    struct Name {
        std::int32_t Code;
        const char *Text;
    };
    static const Name names[] = {
        {WCL_E_SUCCESS, "WCL_E_SUCCESS"},
        {WCL_E_BLUETOOTH_MANAGER_NOT_OPENED, "WCL_E_BLUETOOTH_MANAGER_NOT_OPENED"},
        {WCL_E_BLUETOOTH_ALREADY_OPENED, "WCL_E_BLUETOOTH_ALREADY_OPENED"},
        {WCL_E_BLUETOOTH_NO_RADIO, "WCL_E_BLUETOOTH_NO_RADIO"},
        {WCL_E_BLUETOOTH_RADIO_UNAVAILABLE, "WCL_E_BLUETOOTH_RADIO_UNAVAILABLE"},
        {WCL_E_BLUETOOTH_DISCOVERING, "WCL_E_BLUETOOTH_DISCOVERING"},
        {WCL_E_BLUETOOTH_DISCOVERY_FAILED, "WCL_E_BLUETOOTH_DISCOVERY_FAILED"},
        {WCL_E_BLUETOOTH_DISCOVERY_TIMEOUT, "WCL_E_BLUETOOTH_DISCOVERY_TIMEOUT"},
        {WCL_E_BLUETOOTH_DEVICE_NOT_FOUND, "WCL_E_BLUETOOTH_DEVICE_NOT_FOUND"},
        {WCL_E_BLUETOOTH_NOT_SUPPORTED, "WCL_E_BLUETOOTH_NOT_SUPPORTED"},
        {WCL_E_BLUETOOTH_POWERED_OFF, "WCL_E_BLUETOOTH_POWERED_OFF"},
        {WCL_E_BLUETOOTH_MANAGER_CLOSED, "WCL_E_BLUETOOTH_MANAGER_CLOSED"},
        {WCL_E_INVALID_ARGUMENT, "WCL_E_INVALID_ARGUMENT"},
        {WCL_E_BLUETOOTH_API_FAILED, "WCL_E_BLUETOOTH_API_FAILED"},
        {WCL_E_GATT_CLIENT_NOT_CONNECTED, "WCL_E_GATT_CLIENT_NOT_CONNECTED"},
        {WCL_E_GATT_CLIENT_CONNECTED, "WCL_E_GATT_CLIENT_CONNECTED"},
        {WCL_E_GATT_CLIENT_CONNECTING, "WCL_E_GATT_CLIENT_CONNECTING"},
        {WCL_E_GATT_CONNECTION_FAILED, "WCL_E_GATT_CONNECTION_FAILED"},
        {WCL_E_GATT_CONNECTION_TIMEOUT, "WCL_E_GATT_CONNECTION_TIMEOUT"},
        {WCL_E_GATT_CONNECTION_LOST, "WCL_E_GATT_CONNECTION_LOST"},
        {WCL_E_GATT_CONNECTION_CLOSED, "WCL_E_GATT_CONNECTION_CLOSED"},
        {WCL_E_GATT_TIMEOUT, "WCL_E_GATT_TIMEOUT"},
        {WCL_E_GATT_UNKNOWN_DEVICE, "WCL_E_GATT_UNKNOWN_DEVICE"},
        {WCL_E_GATT_SERVICE_NOT_FOUND, "WCL_E_GATT_SERVICE_NOT_FOUND"},
        {WCL_E_GATT_CHARACTERISTIC_NOT_FOUND, "WCL_E_GATT_CHARACTERISTIC_NOT_FOUND"},
        {WCL_E_GATT_DESCRIPTOR_NOT_FOUND, "WCL_E_GATT_DESCRIPTOR_NOT_FOUND"},
        {WCL_E_GATT_READ_FAILED, "WCL_E_GATT_READ_FAILED"},
        {WCL_E_GATT_WRITE_FAILED, "WCL_E_GATT_WRITE_FAILED"},
        {WCL_E_GATT_DESCRIPTOR_WRITE_FAILED, "WCL_E_GATT_DESCRIPTOR_WRITE_FAILED"},
        {WCL_E_GATT_SUBSCRIBE_FAILED, "WCL_E_GATT_SUBSCRIBE_FAILED"},
        {WCL_E_GATT_NOT_NOTIFIABLE, "WCL_E_GATT_NOT_NOTIFIABLE"},
        {WCL_E_GATT_EMPTY_VALUE, "WCL_E_GATT_EMPTY_VALUE"},
        {WCL_E_GATT_ADDRESS_IN_USE, "WCL_E_GATT_ADDRESS_IN_USE"},
    };
    // The first match wins, so of two constants with equal values the upper entry would name both.
    // A code missing from the table comes back as bare digits, without "0x".
    for (const Name &n : names)
        if (n.Code == code)
            return QString::fromLatin1(n.Text);
    return ResultCodeHex(code);
}

QString AddressText(TwclBluetoothAddress address)
{
    // The mask keeps the low 48 bits. Without it a larger value would print more than 12 digits,
    // since the width given to arg is only a minimum. 0x1A2B3C becomes 0000001A2B3C.
    return QStringLiteral("%1")
        .arg(static_cast<qulonglong>(address) & 0xFFFFFFFFFFFFULL, 12, 16, QLatin1Char('0'))
        .toUpper();
}

bool ParseAddressText(const QString &text, TwclBluetoothAddress &address)
{
    // Twelve digits of 4 bits fill 48 bits, so the 64-bit sum below cannot overflow.
    if (text.isEmpty() || text.size() > 12)
        return false;
    qulonglong value = 0;
    for (const QChar ch : text) {
        // A character's position in the string is its digit value: "b" is raised to "B" and gives
        // 11. Separators such as a colon or a space are not found, give -1 and end the parse.
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(ch.toUpper());
        if (digit < 0)
            return false;
        // "1F" runs as 0 * 16 + 1 = 1, then 1 * 16 + 15 = 31.
        value = value * 16 + qulonglong(digit);
    }
    // Written only after every digit has passed, so a failed parse leaves the caller's address as
    // it was.
    address = static_cast<TwclBluetoothAddress>(value);
    return true;
}

QString DeviceTypeText(int type)
{
    switch (type) {
    case dtClassic:
        return QStringLiteral("Classic");
    case dtBle:
        return QStringLiteral("BLE");
    case dtMixed:
        return QStringLiteral("Mixed");
    default:
        return QStringLiteral("Unknown");
    }
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString HandleText(std::uint16_t handle)
{
    return QStringLiteral("%1").arg(handle, 4, 16, QLatin1Char('0')).toUpper();
}

QString UuidText(const TwclGattUuid &uuid)
{
    if (uuid.IsShortUuid)
        return HandleText(uuid.ShortUuid);
    // QUuid writes its hexadecimal digits in lower case, hence the toUpper.
    return uuid.LongUuid.toString(QUuid::WithBraces).toUpper();
}

QString DescriptorTypeText(int type)
{
    switch (type) {
    case dtCharacteristicExtendedProperties:
        return QStringLiteral("dtCharacteristicExtendedProperties");
    case dtCharacteristicUserDescription:
        return QStringLiteral("dtCharacteristicUserDescription");
    case dtClientCharacteristicConfiguration:
        return QStringLiteral("dtClientCharacteristicConfiguration");
    case dtServerCharacteristicConfiguration:
        return QStringLiteral("dtServerCharacteristicConfiguration");
    case dtCharacteristicFormat:
        return QStringLiteral("dtCharacteristicFormat");
    case dtCharacteristicAggregateFormat:
        return QStringLiteral("dtCharacteristicAggregateFormat");
    default:
        return QStringLiteral("dtCustomDescriptor");
    }
}

QStringList ServiceRowCells(const TwclGattService &service)
{
    // The UUID has to stay first: the GATT set-up takes cell 0 as the row's caption, and shows
    // that cell alone for the service it was looking for.
    return {UuidText(service.Uuid), BoolText(service.Uuid.IsShortUuid), HandleText(service.Handle)};
}

QStringList CharacteristicRowCells(const TwclGattCharacteristic &c)
{
    return {UuidText(c.Uuid),
            BoolText(c.Uuid.IsShortUuid),
            HandleText(c.ServiceHandle),
            HandleText(c.Handle),
            HandleText(c.ValueHandle),
            BoolText(c.IsBroadcastable),
            BoolText(c.IsReadable),
            BoolText(c.IsWritable),
            BoolText(c.IsWritableWithoutResponse),
            BoolText(c.IsSignedWritable),
            BoolText(c.IsNotifiable),
            BoolText(c.IsIndicatable),
            BoolText(c.HasExtendedProperties)};
}

QStringList DescriptorRowCells(const TwclGattDescriptor &d)
{
    return {UuidText(d.Uuid),
            BoolText(d.Uuid.IsShortUuid),
            HandleText(d.ServiceHandle),
            HandleText(d.CharacteristicHandle),
            HandleText(d.Handle),
            DescriptorTypeText(d.DescriptorType)};
}

bool NameContainsWord(const QString &name, const QString &word)
{
    const QLocale locale;
    return locale.toUpper(name).contains(locale.toUpper(word));
}

int ChooseDeviceRow(const std::function<int()> &rowCount,
                    const std::function<std::int32_t(int row, QString &name)> &readName,
                    const std::function<void(int row, const QString &cell)> &setNameCell)
{
    // The first pass covers the whole list before the second begins, so the product name wins from
    // any position. With the rows "HMSoft" and "Brevona 1", pass 1 skips row 0 and returns 1,
    // although row 0 would match in pass 2.
    for (const QString &word : {ProductNameWord, ModuleNameWord}) {
        for (int row = 0; row < rowCount(); ++row) {
            QString name;
            const std::int32_t result = readName(row, name);
            if (result != WCL_E_SUCCESS) {
                setNameCell(row, ErrorCellText(result));
                // The row is tried again in the second pass, where a successful read replaces the
                // error text in its cell.
                continue;
            }
            setNameCell(row, name);
            // Returning here leaves the later rows unread in this pass; after a hit in the first
            // pass their Name cells are not filled at all.
            if (NameContainsWord(name, word))
                return row;
        }
    }
    return -1;
}

TwclBluetoothRadio *FirstAvailableRadio(TwclBluetoothManager &manager)
{
    for (int i = 0; i < manager.Count(); ++i) {
        TwclBluetoothRadio *radio = manager.GetRadio(i);
        // The null test comes first because the manager may have no radio object for an index;
        // such an index is passed over like an unavailable radio.
        if (radio != nullptr && radio->Available())
            return radio;
    }
    return nullptr;
}

bool PairingRemovalNeeded(const TwclWindowsVersion &version)
{
    return version.VersionCode == WCL_WINDOWS_10_VERSION_CODE && version.Build > 1606;
}

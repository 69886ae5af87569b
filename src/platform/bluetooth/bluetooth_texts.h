// Plain helpers around the Bluetooth layer that the link's window code
// shares: the cell texts of the diagnostic lists (devices, services,
// characteristics, descriptors), result codes as text, the radio choice and
// the device choice by advertised name.
#pragma once

#include "platform/bluetooth/wcl_types.h"

#include <QString>
#include <QStringList>

#include <functional>

class TwclBluetoothManager;
class TwclBluetoothRadio;

// A result as the message boxes show it after "0x": eight upper-case
// hexadecimal digits of its 32-bit value (-1 gives FFFFFFFF).
QString ResultCodeHex(std::int32_t code);
// "Error: 0x" and the eight digits, for the Name and Device type cells.
QString ErrorCellText(std::int32_t code);
// A short English name of a layer code ("WCL_E_GATT_TIMEOUT"), or the hex digits.
QString ResultCodeName(std::int32_t code);

// Device address as 12 upper-case hexadecimal digits with leading zeros.
QString AddressText(TwclBluetoothAddress address);
// Reads such a caption back; false for anything but 1..12 hexadecimal digits.
bool ParseAddressText(const QString &text, TwclBluetoothAddress &address);

// "Classic", "BLE", "Mixed", else "Unknown".
QString DeviceTypeText(int type);
// "True" / "False".
QString BoolText(bool value);
// Four upper-case hexadecimal digits.
QString HandleText(std::uint16_t handle);
// A short UUID as four hexadecimal digits (FFE0), a long one as the
// registry form of a GUID: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case.
QString UuidText(const TwclGattUuid &uuid);
// "dtClientCharacteristicConfiguration" etc.; other values "dtCustomDescriptor".
QString DescriptorTypeText(int type);

// Cells of a full row of the lists, in column order:
// lvServices: UUID, Is short UUID, Handle.
QStringList ServiceRowCells(const TwclGattService &service);
// lvCharacteristics: UUID, Is short UUID, Service handle, Handle, Value handle,
// then the eight property flags.
QStringList CharacteristicRowCells(const TwclGattCharacteristic &characteristic);
// lvDescriptors: UUID, Is short UUID, Service handle, Characteristic handle,
// Handle, Type.
QStringList DescriptorRowCells(const TwclGattDescriptor &descriptor);

// The serial module's service and characteristic, recognised only by their
// short UUIDs.
constexpr std::uint16_t SerialServiceUuid = 0xFFE0;
constexpr std::uint16_t SerialCharacteristicUuid = 0xFFE1;

// The words searched in advertised names, in priority order.
inline const QString ProductNameWord = QStringLiteral("Brevona");
inline const QString ModuleNameWord = QStringLiteral("HMsoft");

// True when `name` contains `word` anywhere, both upper-cased by the user's
// locale (so case does not matter).
bool NameContainsWord(const QString &name, const QString &word);

// The device choice over the rows of the device list: pass 1 looks for the
// product name, pass 2 for the module name. Each pass walks the rows from the
// first while the row index is below rowCount() (asked anew before each row),
// reads each name with readName (it returns a result code and the name), and
// reports each row's Name cell through setNameCell (the name, or "Error: 0x"
// and the code). The first row of a pass whose name contains the word is the
// choice; a row whose name cannot be read is skipped. Returns the chosen row,
// or -1.
int ChooseDeviceRow(const std::function<int()> &rowCount,
                    const std::function<std::int32_t(int row, QString &name)> &readName,
                    const std::function<void(int row, const QString &cell)> &setNameCell);

// The radio choice: the first radio, in the manager's order (its count read
// anew before each index), that reports itself available; nullptr if none.
TwclBluetoothRadio *FirstAvailableRadio(TwclBluetoothManager &manager);

// Whether the pairing with the chosen device is removed before connecting:
// only on Windows 10 or later (version code 7, build above 1606), so never
// on this platform.
bool PairingRemovalNeeded(const TwclWindowsVersion &version);

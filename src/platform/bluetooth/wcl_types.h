// Types of our Bluetooth LE framework layer: result codes, device types,
// GATT records and timeouts. The main window, the exchange engine's write
// path and both backends share them.
#pragma once

#include <QString>
#include <QUuid>

#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------
// Result codes. Every operation returns a signed 32-bit code, 0 for success.
// Failing codes are shown to the user as "0x" and eight hexadecimal digits.
// ---------------------------------------------------------------------------
constexpr std::int32_t WCL_E_SUCCESS = 0;

// Manager, radios, discovery, remote devices.
constexpr std::int32_t WCL_E_BLUETOOTH_MANAGER_NOT_OPENED = 0x00050001;
constexpr std::int32_t WCL_E_BLUETOOTH_ALREADY_OPENED = 0x00050002;
constexpr std::int32_t WCL_E_BLUETOOTH_NO_RADIO = 0x00050003;
constexpr std::int32_t WCL_E_BLUETOOTH_RADIO_UNAVAILABLE = 0x00050004;
constexpr std::int32_t WCL_E_BLUETOOTH_DISCOVERING = 0x00050005;       // one already runs
constexpr std::int32_t WCL_E_BLUETOOTH_DISCOVERY_FAILED = 0x00050006;  // could not start or broke off
constexpr std::int32_t WCL_E_BLUETOOTH_DISCOVERY_TIMEOUT = 0x00050007; // the stack never finished it
constexpr std::int32_t WCL_E_BLUETOOTH_DEVICE_NOT_FOUND = 0x00050008;  // address not seen by this radio
constexpr std::int32_t WCL_E_BLUETOOTH_NOT_SUPPORTED = 0x00050009;
constexpr std::int32_t WCL_E_BLUETOOTH_POWERED_OFF = 0x0005000A;
constexpr std::int32_t WCL_E_BLUETOOTH_MANAGER_CLOSED = 0x0005000B;    // ended by closing the manager
constexpr std::int32_t WCL_E_INVALID_ARGUMENT = 0x0005000C;
constexpr std::int32_t WCL_E_BLUETOOTH_API_FAILED = 0x0005000D;        // the system stack failed

// GATT client.
constexpr std::int32_t WCL_E_GATT_CLIENT_NOT_CONNECTED = 0x00050101;
constexpr std::int32_t WCL_E_GATT_CLIENT_CONNECTED = 0x00050102;       // a link is already open
constexpr std::int32_t WCL_E_GATT_CLIENT_CONNECTING = 0x00050103;      // an attempt still runs
constexpr std::int32_t WCL_E_GATT_CONNECTION_FAILED = 0x00050104;
constexpr std::int32_t WCL_E_GATT_CONNECTION_TIMEOUT = 0x00050105;
constexpr std::int32_t WCL_E_GATT_CONNECTION_LOST = 0x00050106;
constexpr std::int32_t WCL_E_GATT_CONNECTION_CLOSED = 0x00050107;      // ended by Disconnect
constexpr std::int32_t WCL_E_GATT_TIMEOUT = 0x00050108;                // an operation got no answer
constexpr std::int32_t WCL_E_GATT_UNKNOWN_DEVICE = 0x00050109;
constexpr std::int32_t WCL_E_GATT_SERVICE_NOT_FOUND = 0x0005010A;
constexpr std::int32_t WCL_E_GATT_CHARACTERISTIC_NOT_FOUND = 0x0005010B;
constexpr std::int32_t WCL_E_GATT_DESCRIPTOR_NOT_FOUND = 0x0005010C;
constexpr std::int32_t WCL_E_GATT_READ_FAILED = 0x0005010D;
constexpr std::int32_t WCL_E_GATT_WRITE_FAILED = 0x0005010E;
constexpr std::int32_t WCL_E_GATT_DESCRIPTOR_WRITE_FAILED = 0x0005010F;
constexpr std::int32_t WCL_E_GATT_SUBSCRIBE_FAILED = 0x00050110;
constexpr std::int32_t WCL_E_GATT_NOT_NOTIFIABLE = 0x00050111;
constexpr std::int32_t WCL_E_GATT_EMPTY_VALUE = 0x00050112;
constexpr std::int32_t WCL_E_GATT_ADDRESS_IN_USE = 0x00050113;         // Address changed while linked

// Largest value one characteristic write carries; longer values are split.
constexpr std::size_t WCL_GATT_MAX_WRITE = 20;

// A 48-bit Bluetooth device address carried in a 64-bit integer.
using TwclBluetoothAddress = std::int64_t;

// ---------------------------------------------------------------------------
// Radios and remote devices.
// ---------------------------------------------------------------------------
enum class TwclBluetoothDiscoverKind { dkClassic, dkBle };

// Device type values as the device list shows them.
enum TwclBluetoothDeviceType : int {
    dtClassic = 0,
    dtBle = 1,
    dtMixed = 2,
    dtUnknown = 3,
};

// The platform version as the pairing-removal rule asks for it. Code 7 means
// Windows 10 or later; this platform is not Windows and reports 0.
struct TwclWindowsVersion {
    int VersionCode = 0;
    std::uint16_t Build = 0;
};
constexpr int WCL_WINDOWS_10_VERSION_CODE = 7;

// ---------------------------------------------------------------------------
// GATT records.
// ---------------------------------------------------------------------------
struct TwclGattUuid {
    bool IsShortUuid = false;
    std::uint16_t ShortUuid = 0;
    QUuid LongUuid;

    static TwclGattUuid Short(std::uint16_t value);
    static TwclGattUuid Long(const QUuid &value);
    // The short form when the UUID lies in the Bluetooth base UUID range.
    static TwclGattUuid FromQUuid(const QUuid &value);
    // True when this is the short UUID `value`; a long form never matches.
    bool IsShort(std::uint16_t value) const { return IsShortUuid && ShortUuid == value; }
    // The full 128-bit value (a short UUID in the Bluetooth base UUID).
    QUuid ToQUuid() const;
    bool operator==(const TwclGattUuid &o) const { return ToQUuid() == o.ToQUuid(); }
};

struct TwclGattService {
    TwclGattUuid Uuid;
    std::uint16_t Handle = 0;
};

struct TwclGattCharacteristic {
    std::uint16_t ServiceHandle = 0;
    TwclGattUuid Uuid;
    std::uint16_t Handle = 0;
    std::uint16_t ValueHandle = 0;
    bool IsBroadcastable = false;
    bool IsReadable = false;
    bool IsWritable = false;
    bool IsWritableWithoutResponse = false;
    bool IsSignedWritable = false;
    bool IsNotifiable = false;
    bool IsIndicatable = false;
    bool HasExtendedProperties = false;
};

// Descriptor kinds; the names are also the texts of the descriptor list.
enum TwclGattDescriptorType : int {
    dtCharacteristicExtendedProperties = 0,
    dtCharacteristicUserDescription = 1,
    dtClientCharacteristicConfiguration = 2,
    dtServerCharacteristicConfiguration = 3,
    dtCharacteristicFormat = 4,
    dtCharacteristicAggregateFormat = 5,
    dtCustomDescriptor = 6,
};
// The kind of a descriptor by its UUID (0x2900..0x2905, else custom).
TwclGattDescriptorType DescriptorTypeOf(const TwclGattUuid &uuid);

struct TwclGattDescriptor {
    std::uint16_t ServiceHandle = 0;
    std::uint16_t CharacteristicHandle = 0;
    TwclGattDescriptorType DescriptorType = dtCustomDescriptor;
    TwclGattUuid Uuid;
    std::uint16_t Handle = 0;
};

using TwclGattServices = std::vector<TwclGattService>;
using TwclGattCharacteristics = std::vector<TwclGattCharacteristic>;
using TwclGattDescriptors = std::vector<TwclGattDescriptor>;
using TwclGattCharacteristicValue = std::vector<std::uint8_t>;

// How a read reaches the device.
enum class TwclGattOperationFlag { goNone, goReadFromDevice, goReadFromCache };
enum class TwclGattProtectionLevel { plNone, plSign, plEncryption, plEncryptionAndAuthentication };

enum class TwclClientState { csDisconnected, csConnecting, csConnected, csDisconnecting };

// How long the layer waits before it ends an attempt or an operation itself.
struct TwclGattTimeouts {
    int ConnectMs = 10000;    // connect until the connect event
    int OperationMs = 5000;   // each read, the configuration write, subscribe
    int WriteMs = 3000;       // a write with response
};

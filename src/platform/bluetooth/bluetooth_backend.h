// The interface under our Bluetooth framework layer. A backend talks to one
// Bluetooth stack (BlueZ through Qt Bluetooth, or the in-process simulation)
// and works asynchronously: every operation reports its outcome through a
// callback on the UI thread, possibly before the call returns. The layer
// above it (wcl_bluetooth.h) turns this into blocking calls with timeouts and
// into events, so a backend need not guard against waiting forever.
//
// Rules for a backend:
// - callbacks run on the UI thread;
// - after stopDiscovery() or after a link object is destroyed, none of its
//   callbacks is called any more;
// - a link reports its loss once through GattLinkCallbacks::Lost.
#pragma once

#include "platform/bluetooth/wcl_types.h"

#include <functional>
#include <memory>

struct DiscoveryCallbacks {
    std::function<void(TwclBluetoothAddress)> DeviceFound; // may repeat an address
    std::function<void(std::int32_t error)> Finished;      // once, at the end
};

struct GattLinkCallbacks {
    std::function<void(std::int32_t reason)> Lost;
    std::function<void(std::uint16_t handle, const TwclGattCharacteristicValue &value)> Notified;
};

using GattDone = std::function<void(std::int32_t result)>;

// One GATT connection to one remote device.
class GattLinkBackend {
public:
    virtual ~GattLinkBackend() = default; // ends the link without callbacks

    virtual void Connect(GattDone done) = 0;
    virtual void ReadServices(TwclGattOperationFlag flag,
                              std::function<void(std::int32_t, TwclGattServices)> done) = 0;
    virtual void ReadCharacteristics(const TwclGattService &service,
                                     std::function<void(std::int32_t, TwclGattCharacteristics)> done) = 0;
    virtual void ReadDescriptors(const TwclGattCharacteristic &characteristic,
                                 std::function<void(std::int32_t, TwclGattDescriptors)> done) = 0;
    // Writes the client configuration descriptor (0x2902): notifications or
    // indications on when `enable`, off otherwise.
    virtual void WriteClientConfiguration(const TwclGattCharacteristic &characteristic, bool enable,
                                          GattDone done) = 0;
    // Makes sure the characteristic's notifications reach Notified.
    virtual void Subscribe(const TwclGattCharacteristic &characteristic, GattDone done) = 0;
    // One write of at most WCL_GATT_MAX_WRITE bytes.
    virtual void WriteValue(const TwclGattCharacteristic &characteristic,
                            const TwclGattCharacteristicValue &value, bool withResponse,
                            GattDone done) = 0;
};

class BluetoothBackend {
public:
    virtual ~BluetoothBackend() = default;

    // Finds the radios; returns their number (0 when there is none).
    virtual int OpenRadios() = 0;
    // Stops every discovery; links are closed by the layer.
    virtual void CloseRadios() = 0;
    virtual bool RadioAvailable(int radio) = 0;

    virtual std::int32_t StartDiscovery(int radio, int timeoutMs, DiscoveryCallbacks callbacks) = 0;
    virtual void StopDiscovery(int radio) = 0;
    virtual std::int32_t RemoteName(int radio, TwclBluetoothAddress address, QString &name) = 0;
    virtual std::int32_t RemoteType(int radio, TwclBluetoothAddress address, int &type) = 0;

    // A link that is not connected yet; nullptr with `error` set when the
    // stack refuses at once.
    virtual std::unique_ptr<GattLinkBackend> CreateLink(int radio, TwclBluetoothAddress address,
                                                        GattLinkCallbacks callbacks,
                                                        std::int32_t &error) = 0;

    // Links already destroyed whose device the stack has not let go yet
    // (their disconnection is still on its way).
    virtual int LinksClosing() const { return 0; }
};

// The backend of the real program: Qt Bluetooth on BlueZ.
std::shared_ptr<BluetoothBackend> CreateBluezBackend();

// The backend a manager takes when it is given none: the one set by
// SetDefaultBluetoothBackend, else a new BlueZ backend. The program never
// sets one; window tests set the simulation before the window is created.
std::shared_ptr<BluetoothBackend> DefaultBluetoothBackend();
void SetDefaultBluetoothBackend(std::shared_ptr<BluetoothBackend> backend);

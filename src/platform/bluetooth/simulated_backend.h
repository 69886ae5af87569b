// An in-process Bluetooth stack for tests: radios present or absent,
// devices with names and types, a GATT table per device, a failure (or no
// answer at all) at any step, and a peer behind one characteristic that
// takes the writes and answers with notifications.
//
// Everything is answered from the Qt event loop after OperationDelayMs, as a
// real stack would; a write without response is taken at once. Configure
// Radios (and the devices in them) before the manager opens; a device may be
// changed between attempts through Device().
#pragma once

#include "platform/bluetooth/bluetooth_backend.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

// What a simulated step does instead of succeeding.
struct SimFault {
    std::int32_t Code = WCL_E_SUCCESS; // fails with this code
    bool NoAnswer = false;             // never answers (the layer's timeout ends it)

    static SimFault Error(std::int32_t code) { return SimFault{code, false}; }
    static SimFault Silence() { return SimFault{WCL_E_SUCCESS, true}; }
    bool Active() const { return Code != WCL_E_SUCCESS || NoAnswer; }
};

enum class SimStep {
    Connect,                  // the connect event carries the failure
    ReadServices,
    ReadCharacteristics,
    ReadDescriptors,
    WriteClientConfiguration,
    Subscribe,
};

// The device on the other end of the peer characteristic (0xFFE1 unless
// SimDevice::PeerCharacteristic says otherwise). Writes go in; notifications
// come out when the backend asks for them, every PeerPollMs on the Qt event
// loop while the link is up, so an answer arrives asynchronously, as late as
// the peer makes it due.
class SimulatedPeer {
public:
    virtual ~SimulatedPeer() = default;
    // One write of 1..20 bytes. Its result is the write's result: 0 when the
    // peer took it, any other code fails the write.
    virtual std::int32_t Written(const std::vector<std::uint8_t> &value) = 0;
    // The notifications due now, in sending order. A longer one is split into
    // chunks of 20 bytes. They are dropped while the characteristic's
    // notifications are off, as the module does.
    virtual std::vector<std::vector<std::uint8_t>> Due() = 0;
    virtual void Connected() {}
    virtual void Disconnected() {}
};

struct SimDescriptor {
    TwclGattUuid Uuid;
};

struct SimCharacteristic {
    TwclGattUuid Uuid;
    bool Broadcast = false;
    bool Read = false;
    bool Write = false;
    bool WriteWithoutResponse = false;
    bool SignedWrite = false;
    bool Notify = false;
    bool Indicate = false;
    bool ExtendedProperties = false;
    std::vector<SimDescriptor> Descriptors;
};

struct SimService {
    TwclGattUuid Uuid;
    std::vector<SimCharacteristic> Characteristics;
};

struct SimDevice {
    TwclBluetoothAddress Address = 0;
    QString Name;
    int Type = dtBle;
    std::int32_t NameError = WCL_E_SUCCESS;   // the remote-name query fails with it
    std::int32_t TypeError = WCL_E_SUCCESS;   // the remote-type query fails with it
    int FoundAfterMs = 10;                    // when a discovery reports it
    bool Advertising = true;                  // found by discoveries at all
    std::int32_t ConnectRefused = WCL_E_SUCCESS; // Connect refuses at once
    std::map<SimStep, SimFault> Faults;
    std::map<int, SimFault> WriteFaults;      // by write number, from 1 in each connection
    std::vector<SimService> Services;         // handles are numbered in table order from 1
    std::shared_ptr<SimulatedPeer> Peer;
    std::uint16_t PeerCharacteristic = 0xFFE1;

    // Observed by tests.
    int Connections = 0;
    std::vector<TwclGattCharacteristicValue> Writes; // every value written, in order
};

struct SimRadio {
    bool Available = true;
    std::int32_t DiscoveryStartError = WCL_E_SUCCESS; // the discovery does not start
    std::int32_t DiscoveryEndError = WCL_E_SUCCESS;   // error argument of its end
    bool DiscoveryNeverEnds = false;
    std::vector<SimDevice> Devices;
};

class SimulatedBluetoothBackend : public QObject, public BluetoothBackend {
public:
    SimulatedBluetoothBackend();
    ~SimulatedBluetoothBackend() override;

    std::vector<SimRadio> Radios;
    int OperationDelayMs = 1;
    int PeerPollMs = 5;
    // When above 0, every discovery lasts this long, whatever timeout it was
    // started with (keeps tests of the 3-second discovery fast).
    int DiscoveryDurationMs = 0;

    // The serial BLE module's GATT table: 0x1800 (0x2A00, 0x2A01), 0x1801
    // (0x2A05 indicate with 0x2902), 0xFFE0 with 0xFFE1 (read, write without
    // response, notify; descriptors 0x2902 and 0x2901). The peer sits behind 0xFFE1.
    static SimDevice SerialModule(TwclBluetoothAddress address, const QString &name,
                                  std::shared_ptr<SimulatedPeer> peer = nullptr);

    // The device with this address in any radio, nullptr if none.
    SimDevice *Device(TwclBluetoothAddress address);
    // Whether a link to the device is up.
    bool IsConnected(TwclBluetoothAddress address) const;
    // The device ends the connection (after OperationDelayMs).
    void DropLink(TwclBluetoothAddress address);
    // Sends bytes from the device on its peer characteristic, unasked
    // (after OperationDelayMs).
    void SendNotification(TwclBluetoothAddress address, const std::vector<std::uint8_t> &bytes);

    int OpenRadios() override;
    void CloseRadios() override;
    bool RadioAvailable(int radio) override;
    std::int32_t StartDiscovery(int radio, int timeoutMs, DiscoveryCallbacks callbacks) override;
    void StopDiscovery(int radio) override;
    std::int32_t RemoteName(int radio, TwclBluetoothAddress address, QString &name) override;
    std::int32_t RemoteType(int radio, TwclBluetoothAddress address, int &type) override;
    std::unique_ptr<GattLinkBackend> CreateLink(int radio, TwclBluetoothAddress address,
                                                GattLinkCallbacks callbacks, std::int32_t &error) override;

private:
    class Link;
    friend class Link;
    SimDevice *DeviceIn(int radio, TwclBluetoothAddress address);

    std::map<int, QPointer<QObject>> discoveries_; // radio -> context of its timers
    std::vector<Link *> links_;                      // links register themselves
};

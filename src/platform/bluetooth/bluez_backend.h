// The backend of the real program: Qt Bluetooth on BlueZ (D-Bus).
//
// Radios are the adapters QBluetoothLocalDevice lists. A discovery is a
// QBluetoothDeviceDiscoveryAgent with the LE method and the caller's timeout;
// the names and types it found are kept per radio for the remote-name and
// remote-type queries. A link is a QLowEnergyController (central role); its
// services are QLowEnergyService objects discovered without reading values.
// BlueZ hides attribute handles, so the handles in the records are numbered
// by this backend, uniquely per link, in the order the records are first read.
// The client configuration write goes through QLowEnergyService::writeDescriptor,
// which Qt turns into StartNotify / StopNotify (BlueZ refuses a direct write
// of descriptor 0x2902).
// A write without response is a WriteValue call of its own on BlueZ's object
// of the characteristic (found in BlueZ's object tree), made without an event
// loop: it returns when BlueZ has taken the write, and the next write leaves
// at least 20 ms after that. Qt's queue is used only when that object cannot
// be found.
#pragma once

#include "platform/bluetooth/bluetooth_backend.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class BluezBackend : public QObject, public BluetoothBackend {
public:
    BluezBackend();
    ~BluezBackend() override;

    int OpenRadios() override;
    void CloseRadios() override;
    bool RadioAvailable(int radio) override;
    std::int32_t StartDiscovery(int radio, int timeoutMs, DiscoveryCallbacks callbacks) override;
    void StopDiscovery(int radio) override;
    std::int32_t RemoteName(int radio, TwclBluetoothAddress address, QString &name) override;
    std::int32_t RemoteType(int radio, TwclBluetoothAddress address, int &type) override;
    std::unique_ptr<GattLinkBackend> CreateLink(int radio, TwclBluetoothAddress address,
                                                GattLinkCallbacks callbacks, std::int32_t &error) override;
    int LinksClosing() const override { return *closingLinks_; }

private:
    struct Radio {
        QBluetoothAddress Address;
        QPointer<QBluetoothDeviceDiscoveryAgent> Agent;
        DiscoveryCallbacks Callbacks;
        QHash<quint64, QBluetoothDeviceInfo> Devices;
    };
    void Remember(int radio, const QBluetoothDeviceInfo &info, bool report);
    void EndDiscovery(int radio, std::int32_t error);

    std::vector<Radio> radios_;
    // Shared with the links, whose controllers may outlive this backend.
    std::shared_ptr<int> closingLinks_ = std::make_shared<int>(0);
};

// Our Bluetooth LE framework: a manager with its radios (discovery, remote
// names and types) and a GATT client (connection, services, characteristics,
// descriptors, client configuration, subscription, writes, notifications).
//
// Calling conventions, the same for every class here:
// - every operation returns a signed 32-bit code, 0 for success (wcl_types.h);
// - everything runs on the UI thread;
// - Discover and Connect return at once; their outcome follows as events
//   (OnDiscoveringStarted / OnDeviceFound / OnDiscoveringCompleted, OnConnect).
//   Every discovery that started ends in OnDiscoveringCompleted and every
//   connection attempt that started ends in OnConnect, whatever happens;
// - the other GATT operations block until they have finished or their
//   timeout has passed. While they wait, a nested event loop keeps timers and
//   Bluetooth events running (user input waits). A write to a characteristic
//   that accepts writes without response returns without running it;
// - events are std::function members, called from the event loop, never from
//   inside the call that caused them.
#pragma once

#include "platform/bluetooth/bluetooth_backend.h"
#include "platform/bluetooth/wcl_types.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class TwclBluetoothManager;
class TwclGattClient;

// One radio (on BlueZ: one adapter). Owned by its manager and kept for the
// manager's life, so a pointer to it never dangles; after Close it reports
// itself unavailable.
class TwclBluetoothRadio {
public:
    TwclBluetoothRadio(const TwclBluetoothRadio &) = delete;
    TwclBluetoothRadio &operator=(const TwclBluetoothRadio &) = delete;

    TwclBluetoothManager *Manager() const { return manager_; }
    int Index() const { return index_; }
    bool Available() const;
    bool Discovering() const { return discovering_; }

    // Starts a discovery of `timeoutSeconds` seconds (only dkBle is offered).
    int32_t Discover(std::uint8_t timeoutSeconds, TwclBluetoothDiscoverKind kind);
    // 0 and the type value (TwclBluetoothDeviceType) of a device this radio found.
    int32_t GetRemoteDeviceType(TwclBluetoothAddress address, int &type) const;
    // 0 and the advertised name of a device this radio found.
    int32_t GetRemoteName(TwclBluetoothAddress address, QString &name) const;
    // Removing a pairing is a Windows step; on BlueZ it would break the
    // connection that follows, so this does nothing and returns 0.
    int32_t RemoteUnpair(TwclBluetoothAddress address);

private:
    friend class TwclBluetoothManager;
    TwclBluetoothRadio(TwclBluetoothManager *manager, int index);
    void Found(TwclBluetoothAddress address);
    void Finish(std::int32_t error);
    void Abort(std::int32_t error);

    TwclBluetoothManager *manager_;
    int index_;
    bool discovering_ = false;
    bool starting_ = false;
    std::uint64_t generation_ = 0;
    std::vector<TwclBluetoothAddress> startBuffer_;
    bool finishedWhileStarting_ = false;
    std::int32_t finishError_ = 0;
    std::set<TwclBluetoothAddress> seen_;
    QTimer *watchdog_ = nullptr;
};

class TwclBluetoothManager : public QObject {
public:
    // Uses DefaultBluetoothBackend(): BlueZ in the program.
    explicit TwclBluetoothManager(QObject *parent = nullptr);
    explicit TwclBluetoothManager(std::shared_ptr<BluetoothBackend> backend, QObject *parent = nullptr);
    ~TwclBluetoothManager() override;

    // Finds the radios. An open manager is left as it is and gives
    // WCL_E_BLUETOOTH_ALREADY_OPENED; a manager that opened but found no radio
    // gives WCL_E_BLUETOOTH_NO_RADIO (it is open, with Count() 0).
    int32_t Open();
    // Ends every discovery (OnDiscoveringCompleted with
    // WCL_E_BLUETOOTH_MANAGER_CLOSED) and every GATT link made through its
    // radios (a running attempt gets OnConnect, an open link OnDisconnect).
    int32_t Close();
    bool Active() const { return active_; }
    // Closing a link only starts its disconnection; a program that ends
    // before the stack has it leaves the device connected. This runs events
    // (user input waits) until every closed link has been let go by the
    // stack, or for at most `timeoutMs`. True when none is left.
    bool WaitUntilLinksClosed(int timeoutMs);

    int Count() const { return active_ ? count_ : 0; }
    // The radio at `index`, nullptr outside 0..Count()-1.
    TwclBluetoothRadio *GetRadio(int index) const;

    // A discovery the stack never finishes is ended this long after its timeout.
    int DiscoveryGraceMs = 2000;

    std::function<void(TwclBluetoothRadio *radio)> OnDiscoveringStarted;
    std::function<void(TwclBluetoothRadio *radio, TwclBluetoothAddress address)> OnDeviceFound;
    std::function<void(TwclBluetoothRadio *radio, std::int32_t error)> OnDiscoveringCompleted;

    const std::shared_ptr<BluetoothBackend> &Backend() const { return backend_; }

private:
    friend class TwclBluetoothRadio;
    friend class TwclGattClient;
    void Post(std::function<void()> event);
    void Attach(TwclGattClient *client);
    void Detach(TwclGattClient *client);

    std::shared_ptr<BluetoothBackend> backend_;
    std::vector<std::unique_ptr<TwclBluetoothRadio>> radios_;
    std::vector<QPointer<TwclGattClient>> clients_;
    int count_ = 0;
    bool active_ = false;
};

// The platform version for the pairing-removal rule: on this platform the
// version code is 0 (not Windows 10), so the removal never runs.
TwclWindowsVersion wclGetWindowsVersion();

class TwclGattClient : public QObject {
public:
    explicit TwclGattClient(QObject *parent = nullptr);
    ~TwclGattClient() override; // ends a link without events

    TwclBluetoothAddress Address() const { return address_; }
    // Refused with WCL_E_GATT_ADDRESS_IN_USE while a link to another device
    // is open or being made.
    int32_t SetAddress(TwclBluetoothAddress address);
    TwclClientState State() const { return state_; }

    // Starts connecting to Address() through `radio`. 0: OnConnect follows,
    // with 0 when the link is up, else the failure (also a timeout). Refused
    // at once while a link is open or an attempt runs.
    int32_t Connect(TwclBluetoothRadio *radio);
    // Ends the link or the attempt. An attempt still running gets OnConnect
    // with WCL_E_GATT_CONNECTION_CLOSED; an open link gets OnDisconnect.
    int32_t Disconnect();

    int32_t ReadServices(TwclGattOperationFlag flag, TwclGattServices &services);
    int32_t ReadCharacteristics(const TwclGattService &service, TwclGattOperationFlag flag,
                                TwclGattCharacteristics &characteristics);
    int32_t ReadCharacteristics(const TwclGattService &service, TwclGattCharacteristics &characteristics)
    {
        return ReadCharacteristics(service, TwclGattOperationFlag::goNone, characteristics);
    }
    int32_t ReadDescriptors(const TwclGattCharacteristic &characteristic, TwclGattOperationFlag flag,
                            TwclGattDescriptors &descriptors);
    int32_t ReadDescriptors(const TwclGattCharacteristic &characteristic, TwclGattDescriptors &descriptors)
    {
        return ReadDescriptors(characteristic, TwclGattOperationFlag::goNone, descriptors);
    }
    // Writes the client characteristic configuration descriptor: notifications
    // (indications for an indicate-only characteristic) on when `subscribe`.
    // On BlueZ this is StartNotify / StopNotify.
    int32_t WriteClientConfiguration(const TwclGattCharacteristic &characteristic, bool subscribe,
                                     TwclGattProtectionLevel protection = TwclGattProtectionLevel::plNone,
                                     TwclGattOperationFlag flag = TwclGattOperationFlag::goNone);
    // From now on every notified value of the characteristic arrives as
    // OnCharacteristicChanged. Switches the notifications on itself when the
    // configuration write has not done it.
    int32_t Subscribe(const TwclGattCharacteristic &characteristic);
    int32_t Unsubscribe(const TwclGattCharacteristic &characteristic);
    // Writes the value: without response when the characteristic offers it,
    // else with response. A value longer than 20 bytes goes out as several
    // writes of at most 20 bytes; the first failing code is returned.
    int32_t WriteCharacteristicValue(const TwclGattCharacteristic &characteristic,
                                     const TwclGattCharacteristicValue &value,
                                     TwclGattProtectionLevel protection = TwclGattProtectionLevel::plNone);
    int32_t WriteCharacteristicValue(const TwclGattCharacteristic &characteristic, const std::uint8_t *data,
                                     std::size_t length,
                                     TwclGattProtectionLevel protection = TwclGattProtectionLevel::plNone);

    TwclGattTimeouts Timeouts;

    std::function<void(std::int32_t error)> OnConnect;
    std::function<void(std::int32_t reason)> OnDisconnect;
    std::function<void(std::uint16_t handle, const TwclGattCharacteristicValue &value)> OnCharacteristicChanged;

private:
    friend class TwclBluetoothManager;
    struct PendingCall;

    int32_t Await(int timeoutMs, const std::function<void(const std::shared_ptr<PendingCall> &)> &start);
    // One blocking read of a record list: `start(done)` asks the link, which
    // answers through done(result, list). `out` receives the list on success.
    template <class List, class Start>
    int32_t ReadList(List &out, Start start);
    void FinishConnect(std::int32_t result);
    void EndLink(std::int32_t reason);
    void LinkLost(std::int32_t reason);
    void Notified(std::uint16_t handle, const TwclGattCharacteristicValue &value);
    void CloseByManager(std::int32_t reason);
    void Post(std::function<void()> event);

    TwclBluetoothAddress address_ = 0;
    TwclClientState state_ = TwclClientState::csDisconnected;
    std::shared_ptr<BluetoothBackend> backend_;
    std::unique_ptr<GattLinkBackend> link_;
    QPointer<TwclBluetoothManager> manager_;
    std::uint64_t linkGeneration_ = 0;
    std::set<std::uint16_t> subscribed_;
    std::vector<std::shared_ptr<PendingCall>> pending_;
    QTimer connectTimer_;
};

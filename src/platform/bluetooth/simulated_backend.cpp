/*
 * Answers the Bluetooth backend interface from the tables in Radios, with Qt timers in place of
 * hardware. The backend half runs discoveries, answers name and type queries and hands out links;
 * a link numbers its device's table through Layout and mixes in the configured faults. The read
 * and subscription calls pass a connection check and a fault lookup, then queue their work through
 * Later, so Connect has to succeed first. Written values go straight to the peer, whose
 * notifications return through a poll timer into the Notified callback. Links keep a plain pointer
 * to the backend, which must therefore outlive them.
 */
#include "platform/bluetooth/simulated_backend.h"

#include <QTimer>

#include <algorithm>

namespace {

// The records of a device's GATT table, handles numbered in table order:
// a service, then per characteristic its declaration, its value and its
// descriptors.
struct Layout {
    struct Characteristic {
        TwclGattCharacteristic Record;
        // Points into the SimDevice the layout was built from, so a layout must not outlive that
        // device or a change to its tables. The link builds a new layout when it needs one and
        // stores none.
        const SimCharacteristic *Definition = nullptr;
        TwclGattDescriptors Descriptors;
    };
    struct Service {
        TwclGattService Record;
        std::vector<Characteristic> Characteristics;
    };
    std::vector<Service> Services;

    // The numbering depends on the table alone, so layouts built at different times agree on the
    // handles while the table is unchanged. Adding a descriptor shifts the handles after it.
    explicit Layout(const SimDevice &device)
    {
        // Starting at 1 leaves 0 free to mean none in PeerValueHandle. The SerialModule table
        // gives service 0x1800 handle 1, its characteristics 2 and 4 with values 3 and 5, service
        // 0x1801 handle 6, 0x2A05 7 and 8 with descriptor 9, service 0xFFE0 10, and 0xFFE1 11 and
        // 12 with descriptors 13 and 14.
        std::uint16_t handle = 1;
        for (const SimService &s : device.Services) {
            Service service;
            service.Record = TwclGattService{s.Uuid, handle++};
            for (const SimCharacteristic &c : s.Characteristics) {
                Characteristic ch;
                ch.Definition = &c;
                TwclGattCharacteristic &r = ch.Record;
                r.ServiceHandle = service.Record.Handle;
                r.Uuid = c.Uuid;
                // The declaration takes the lower number and the value the next one, so these two
                // lines must keep their order.
                r.Handle = handle++;
                r.ValueHandle = handle++;
                r.IsBroadcastable = c.Broadcast;
                r.IsReadable = c.Read;
                r.IsWritable = c.Write;
                r.IsWritableWithoutResponse = c.WriteWithoutResponse;
                r.IsSignedWritable = c.SignedWrite;
                r.IsNotifiable = c.Notify;
                r.IsIndicatable = c.Indicate;
                r.HasExtendedProperties = c.ExtendedProperties;
                for (const SimDescriptor &d : c.Descriptors) {
                    TwclGattDescriptor dr;
                    dr.ServiceHandle = service.Record.Handle;
                    dr.CharacteristicHandle = r.Handle;
                    dr.Uuid = d.Uuid;
                    dr.DescriptorType = DescriptorTypeOf(d.Uuid);
                    dr.Handle = handle++;
                    ch.Descriptors.push_back(dr);
                }
                service.Characteristics.push_back(std::move(ch));
            }
            Services.push_back(std::move(service));
        }
    }

    // The finders point into this layout: they are not for a temporary one,
    // whose records are gone by the time the pointer is used.
    const Service *FindService(std::uint16_t handle) const &
    {
        for (const Service &s : Services)
            if (s.Record.Handle == handle)
                return &s;
        return nullptr;
    }

    // Searches across the services, since a handle is unique in the table and not just in its
    // service. It compares the declaration handle: for 0xFFE1 of SerialModule 11 matches, while
    // its value handle 12 finds nothing.
    const Characteristic *FindCharacteristic(std::uint16_t handle) const &
    {
        for (const Service &s : Services)
            for (const Characteristic &c : s.Characteristics)
                if (c.Record.Handle == handle)
                    return &c;
        return nullptr;
    }

    // When several services hold the same UUID, the first in table order wins.
    const Characteristic *FindByUuid(std::uint16_t shortUuid) const &
    {
        for (const Service &s : Services)
            for (const Characteristic &c : s.Characteristics)
                if (c.Record.Uuid.IsShort(shortUuid))
                    return &c;
        return nullptr;
    }
    // A call on a temporary prefers these overloads to the const & ones, so it fails to compile
    // instead of returning a dangling pointer.
    const Service *FindService(std::uint16_t) const && = delete;
    const Characteristic *FindCharacteristic(std::uint16_t) const && = delete;
    const Characteristic *FindByUuid(std::uint16_t) const && = delete;
};

// The value handle of the peer's characteristic in the device's table, 0 when
// the table has none.
std::uint16_t PeerValueHandle(const SimDevice &device)
{
    const Layout layout(device);
    const Layout::Characteristic *c = layout.FindByUuid(device.PeerCharacteristic);
    // The number is Record.Handle, the key under which notificationsOn_ stores a subscription, so
    // Notify can look it up directly.
    return c != nullptr ? c->Record.Handle : 0;
}

bool HasClientConfiguration(const SimCharacteristic &c)
{
    return std::any_of(c.Descriptors.begin(), c.Descriptors.end(), [](const SimDescriptor &d) {
        return DescriptorTypeOf(d.Uuid) == dtClientCharacteristicConfiguration;
    });
}

} // namespace

// ---------------------------------------------------------------------------
// Link
// ---------------------------------------------------------------------------
class SimulatedBluetoothBackend::Link : public QObject, public GattLinkBackend {
public:
    Link(SimulatedBluetoothBackend *backend, int radio, TwclBluetoothAddress address, GattLinkCallbacks callbacks)
        : backend_(backend), radio_(radio), address_(address), callbacks_(std::move(callbacks))
    {
        // DropLink, SendNotification and IsConnected reach the links through this list, so the
        // destructor has to take the entry out again or a dangling pointer would stay.
        backend_->links_.push_back(this);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { PollPeer(); });
    }

    ~Link() override
    {
        auto &links = backend_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        // Tells the peer when the owner deletes a link that is still up. After a Drop the flag is
        // already false, so the peer does not hear of the same disconnection twice.
        if (connected_)
            if (SimDevice *device = Device(); device && device->Peer)
                device->Peer->Disconnected();
    }

    TwclBluetoothAddress Address() const { return address_; }
    bool IsConnected() const { return connected_; }

    void Connect(GattDone done) override
    {
        SimDevice *device = Device();
        if (device == nullptr) {
            Later([done] { done(WCL_E_GATT_UNKNOWN_DEVICE); });
            return;
        }
        // The null check above has to come first, because Faulted dereferences the device.
        if (Faulted(SimStep::Connect, done))
            return;
        Later([this, done] {
            SimDevice *device = Device();
            if (device == nullptr) {
                done(WCL_E_GATT_UNKNOWN_DEVICE);
                return;
            }
            connected_ = true;
            // A new connection starts afresh: the numbers used by WriteFaults count from 1 again
            // and earlier subscriptions are forgotten, so the client has to subscribe anew.
            writeCount_ = 0;
            notificationsOn_.clear();
            ++device->Connections;
            if (device->Peer) {
                device->Peer->Connected();
                // An interval of 0 would make the timer fire on each pass of the event loop, hence
                // at least 1 ms. PeerPollMs is read here, so a change takes effect at the next
                // connection.
                poll_.start(std::max(1, backend_->PeerPollMs));
            }
            done(WCL_E_SUCCESS);
        });
    }

    void ReadServices(TwclGattOperationFlag, std::function<void(std::int32_t, TwclGattServices)> done) override
    {
        auto fail = [done](std::int32_t code) { done(code, {}); };
        // NotConnected goes first: when it returns false the device exists, which Faulted relies
        // on. A true result from either means the failure is already taken care of, so done must
        // not be called here as well.
        if (NotConnected(fail) || Faulted(SimStep::ReadServices, fail))
            return;
        Later([this, done] {
            TwclGattServices records;
            // The temporary Layout lives until the loop ends, because the range is bound directly
            // to one of its members.
            for (const auto &s : Layout(*Device()).Services)
                records.push_back(s.Record);
            done(WCL_E_SUCCESS, records);
        });
    }

    void ReadCharacteristics(const TwclGattService &service,
                             std::function<void(std::int32_t, TwclGattCharacteristics)> done) override
    {
        auto fail = [done](std::int32_t code) { done(code, {}); };
        if (NotConnected(fail) || Faulted(SimStep::ReadCharacteristics, fail))
            return;
        // Copied because the caller's record may be gone by the time the delayed lambda runs.
        const std::uint16_t handle = service.Handle;
        Later([this, handle, done] {
            const Layout layout(*Device());
            const Layout::Service *s = layout.FindService(handle);
            if (s == nullptr) {
                done(WCL_E_GATT_SERVICE_NOT_FOUND, {});
                return;
            }
            TwclGattCharacteristics records;
            for (const auto &c : s->Characteristics)
                records.push_back(c.Record);
            done(WCL_E_SUCCESS, records);
        });
    }

    // A characteristic without descriptors succeeds with an empty list; an unknown handle is an
    // error.
    void ReadDescriptors(const TwclGattCharacteristic &characteristic,
                         std::function<void(std::int32_t, TwclGattDescriptors)> done) override
    {
        auto fail = [done](std::int32_t code) { done(code, {}); };
        if (NotConnected(fail) || Faulted(SimStep::ReadDescriptors, fail))
            return;
        const std::uint16_t handle = characteristic.Handle;
        Later([this, handle, done] {
            const Layout layout(*Device());
            const Layout::Characteristic *c = layout.FindCharacteristic(handle);
            if (c == nullptr)
                done(WCL_E_GATT_CHARACTERISTIC_NOT_FOUND, {});
            else
                done(WCL_E_SUCCESS, c->Descriptors);
        });
    }

    void WriteClientConfiguration(const TwclGattCharacteristic &characteristic, bool enable, GattDone done) override
    {
        if (NotConnected(done) || Faulted(SimStep::WriteClientConfiguration, done))
            return;
        const std::uint16_t handle = characteristic.Handle;
        Later([this, handle, enable, done] {
            const Layout layout(*Device());
            const Layout::Characteristic *c = layout.FindCharacteristic(handle);
            if (c == nullptr) {
                done(WCL_E_GATT_CHARACTERISTIC_NOT_FOUND);
            } else if (!HasClientConfiguration(*c->Definition)) {
                done(WCL_E_GATT_DESCRIPTOR_NOT_FOUND);
            } else if (enable && !c->Record.IsNotifiable && !c->Record.IsIndicatable) {
                // Switching off does not need the notify or indicate property, so it succeeds on a
                // characteristic that merely has the descriptor.
                done(WCL_E_GATT_NOT_NOTIFIABLE);
            } else {
                notificationsOn_[handle] = enable;
                done(WCL_E_SUCCESS);
            }
        });
    }

    // Sets the same notificationsOn_ flag as WriteClientConfiguration but does not ask for a
    // client configuration descriptor. Either call is enough for Notify to deliver.
    void Subscribe(const TwclGattCharacteristic &characteristic, GattDone done) override
    {
        if (NotConnected(done) || Faulted(SimStep::Subscribe, done))
            return;
        const std::uint16_t handle = characteristic.Handle;
        Later([this, handle, done] {
            const Layout layout(*Device());
            const Layout::Characteristic *c = layout.FindCharacteristic(handle);
            if (c == nullptr) {
                done(WCL_E_GATT_CHARACTERISTIC_NOT_FOUND);
            } else if (!c->Record.IsNotifiable && !c->Record.IsIndicatable) {
                done(WCL_E_GATT_NOT_NOTIFIABLE);
            } else {
                notificationsOn_[handle] = true;
                done(WCL_E_SUCCESS);
            }
        });
    }

    // The checks run in a fixed order: connection, numbered fault, size, characteristic, peer. The
    // first that fails decides the outcome, and a value enters Writes only after passing them all.
    void WriteValue(const TwclGattCharacteristic &characteristic, const TwclGattCharacteristicValue &value,
                    bool withResponse, GattDone done) override
    {
        // A write without response is taken (or refused) at once.
        auto finish = [this, withResponse, done](std::int32_t code) {
            // Without a response, done runs before WriteValue returns, so the caller must have its
            // own state ready before the call.
            if (withResponse)
                Later([done, code] { done(code); });
            else
                done(code);
        };
        SimDevice *device = Device();
        if (!connected_ || device == nullptr) {
            finish(WCL_E_GATT_CLIENT_NOT_CONNECTED);
            return;
        }
        // Counted before the value is checked, so a refused write uses up a number too: a fault
        // set for 3 hits the third write even if the second was too long. Writes made while not
        // connected are not counted.
        const int number = ++writeCount_;
        auto fault = device->WriteFaults.find(number);
        if (fault != device->WriteFaults.end() && fault->second.Active()) {
            // With NoAnswer, done is never called, and the value reaches neither the peer nor
            // Writes.
            if (!fault->second.NoAnswer)
                finish(fault->second.Code);
            return;
        }
        if (value.empty() || value.size() > WCL_GATT_MAX_WRITE) {
            finish(WCL_E_INVALID_ARGUMENT);
            return;
        }
        const Layout layout(*device);
        const Layout::Characteristic *c = layout.FindCharacteristic(characteristic.Handle);
        if (c == nullptr) {
            finish(WCL_E_GATT_CHARACTERISTIC_NOT_FOUND);
            return;
        }
        if (device->Peer && c->Record.Uuid.IsShort(device->PeerCharacteristic)) {
            // The peer gets the value inside this call in both modes; withResponse delays the
            // report, not the delivery. Writes to other characteristics skip the peer and are
            // still recorded.
            const std::int32_t result = device->Peer->Written(value);
            if (result != WCL_E_SUCCESS) {
                finish(result);
                return;
            }
        }
        device->Writes.push_back(value);
        finish(WCL_E_SUCCESS);
    }

    void Notify(std::uint16_t handle, const std::vector<std::uint8_t> &bytes)
    {
        // A handle not seen before gets a false entry from operator[], so notifications are off
        // until the client subscribes. Bytes sent while they are off are dropped, not queued.
        if (!connected_ || !notificationsOn_[handle] || !callbacks_.Notified)
            return;
        // With a limit of 20, 45 bytes go out as 20, 20 and 5. An empty vector makes no callback.
        for (std::size_t offset = 0; offset < bytes.size(); offset += WCL_GATT_MAX_WRITE) {
            const std::size_t size = std::min(WCL_GATT_MAX_WRITE, bytes.size() - offset);
            callbacks_.Notified(handle, TwclGattCharacteristicValue(bytes.begin() + std::ptrdiff_t(offset),
                                                                    bytes.begin() + std::ptrdiff_t(offset + size)));
            // A handler that runs its own event loop can let a queued Drop through; the remaining
            // chunks are then abandoned.
            if (!connected_)
                return;
        }
    }

    void PollPeer()
    {
        SimDevice *device = Device();
        if (!connected_ || device == nullptr || !device->Peer)
            return;
        // The peer is asked on each tick whether or not the client has subscribed; Notify discards
        // what is not wanted.
        const auto due = device->Peer->Due();
        const std::uint16_t handle = PeerValueHandle(*device);
        if (handle == 0)
            return;
        for (const auto &bytes : due)
            Notify(handle, bytes);
    }

    void NotifyPeer(const std::vector<std::uint8_t> &bytes)
    {
        // The bytes are captured by value to last through the delay. Connection and subscription
        // are judged when the lambda runs, not when it is queued.
        Later([this, bytes] {
            SimDevice *device = Device();
            if (device == nullptr)
                return;
            if (const std::uint16_t handle = PeerValueHandle(*device))
                Notify(handle, bytes);
        });
    }

    void Drop()
    {
        Later([this] {
            // Two drops can be queued before either runs; the second stops here, so Lost is not
            // reported twice.
            if (!connected_)
                return;
            // The flag is cleared and polling stopped before anyone is told, so the peer and the
            // Lost handler both find a link that is already down.
            connected_ = false;
            poll_.stop();
            if (SimDevice *device = Device(); device && device->Peer)
                device->Peer->Disconnected();
            if (callbacks_.Lost)
                callbacks_.Lost(WCL_E_GATT_CONNECTION_LOST);
        });
    }

private:
    // Searches by address on each call instead of keeping a pointer, because Radios is public and
    // its vectors may reallocate between operations.
    SimDevice *Device() const { return backend_->DeviceIn(radio_, address_); }

    void Later(std::function<void()> f)
    {
        // The link is the timer's context, so deleting it cancels the queued work and the
        // callbacks in it never run.
        QTimer::singleShot(std::max(0, backend_->OperationDelayMs), this, std::move(f));
    }

    // Queues the failure itself and returns true, so the caller just returns. A device missing
    // from the table counts as not connected.
    bool NotConnected(const std::function<void(std::int32_t)> &fail)
    {
        if (connected_ && Device() != nullptr)
            return false;
        Later([fail] { fail(WCL_E_GATT_CLIENT_NOT_CONNECTED); });
        return true;
    }

    // Needs a device that exists. A fault is not used up: the step keeps failing until the entry
    // is changed or removed.
    bool Faulted(SimStep step, const std::function<void(std::int32_t)> &fail)
    {
        const SimDevice *device = Device();
        auto it = device->Faults.find(step);
        if (it == device->Faults.end() || !it->second.Active())
            return false;
        if (!it->second.NoAnswer) {
            const std::int32_t code = it->second.Code;
            Later([fail, code] { fail(code); });
        }
        return true;
    }

    SimulatedBluetoothBackend *backend_;
    int radio_;
    TwclBluetoothAddress address_;
    GattLinkCallbacks callbacks_;
    bool connected_ = false;
    QTimer poll_;
    int writeCount_ = 0;
    std::map<std::uint16_t, bool> notificationsOn_;
};

// ---------------------------------------------------------------------------
// Backend
// ---------------------------------------------------------------------------
SimulatedBluetoothBackend::SimulatedBluetoothBackend() = default;

SimulatedBluetoothBackend::~SimulatedBluetoothBackend()
{
    // Deleting the contexts here cancels their timers while the backend's members still exist.
    // Contexts already released by StopDiscovery are children of this object and go with it.
    for (auto &entry : discoveries_)
        delete entry.second.data();
}

SimDevice SimulatedBluetoothBackend::SerialModule(TwclBluetoothAddress address, const QString &name,
                                                  std::shared_ptr<SimulatedPeer> peer)
{
    SimDevice device;
    device.Address = address;
    device.Name = name;
    device.Type = dtBle;
    device.Peer = std::move(peer);

    SimCharacteristic deviceName;
    deviceName.Uuid = TwclGattUuid::Short(0x2A00);
    deviceName.Read = true;
    SimCharacteristic appearance;
    appearance.Uuid = TwclGattUuid::Short(0x2A01);
    appearance.Read = true;
    SimCharacteristic serviceChanged;
    serviceChanged.Uuid = TwclGattUuid::Short(0x2A05);
    serviceChanged.Indicate = true;
    serviceChanged.Descriptors = {{TwclGattUuid::Short(0x2902)}};
    // Its UUID matches the default PeerCharacteristic, which routes writes to the peer. Notify
    // lets Subscribe succeed, and the 0x2902 descriptor lets WriteClientConfiguration succeed.
    SimCharacteristic serial;
    serial.Uuid = TwclGattUuid::Short(0xFFE1);
    serial.Read = true;
    serial.WriteWithoutResponse = true;
    serial.Notify = true;
    serial.Descriptors = {{TwclGattUuid::Short(0x2902)}, {TwclGattUuid::Short(0x2901)}};

    device.Services = {
        SimService{TwclGattUuid::Short(0x1800), {deviceName, appearance}},
        SimService{TwclGattUuid::Short(0x1801), {serviceChanged}},
        SimService{TwclGattUuid::Short(0xFFE0), {serial}},
    };
    return device;
}

// The pointer leads into the Devices vector, so it must not be kept across a change to that vector
// or to Radios.
SimDevice *SimulatedBluetoothBackend::DeviceIn(int radio, TwclBluetoothAddress address)
{
    if (radio < 0 || radio >= int(Radios.size()))
        return nullptr;
    for (SimDevice &d : Radios[std::size_t(radio)].Devices)
        if (d.Address == address)
            return &d;
    return nullptr;
}

SimDevice *SimulatedBluetoothBackend::Device(TwclBluetoothAddress address)
{
    // If several radios hold the address, the lowest radio index wins.
    for (int r = 0; r < int(Radios.size()); ++r)
        if (SimDevice *d = DeviceIn(r, address))
            return d;
    return nullptr;
}

bool SimulatedBluetoothBackend::IsConnected(TwclBluetoothAddress address) const
{
    return std::any_of(links_.begin(), links_.end(),
                       [address](const Link *l) { return l->Address() == address && l->IsConnected(); });
}

void SimulatedBluetoothBackend::DropLink(TwclBluetoothAddress address)
{
    // Drop just queues its work, so links_ cannot change during this loop. A link that is not up
    // is sorted out when that work runs.
    for (Link *l : links_)
        if (l->Address() == address)
            l->Drop();
}

void SimulatedBluetoothBackend::SendNotification(TwclBluetoothAddress address, const std::vector<std::uint8_t> &bytes)
{
    for (Link *l : links_)
        if (l->Address() == address && l->IsConnected())
            l->NotifyPeer(bytes);
}

int SimulatedBluetoothBackend::OpenRadios()
{
    // Unavailable radios are counted too, which keeps radio numbers equal to indexes in Radios.
    return int(Radios.size());
}

void SimulatedBluetoothBackend::CloseRadios()
{
    // Discoveries end without their Finished callback, and existing links stay up.
    for (int r = 0; r < int(Radios.size()); ++r)
        StopDiscovery(r);
}

bool SimulatedBluetoothBackend::RadioAvailable(int radio)
{
    return radio >= 0 && radio < int(Radios.size()) && Radios[std::size_t(radio)].Available;
}

std::int32_t SimulatedBluetoothBackend::StartDiscovery(int radio, int timeoutMs, DiscoveryCallbacks callbacks)
{
    if (radio < 0 || radio >= int(Radios.size()))
        return WCL_E_BLUETOOTH_NO_RADIO;
    const SimRadio &r = Radios[std::size_t(radio)];
    if (!r.Available)
        return WCL_E_BLUETOOTH_RADIO_UNAVAILABLE;
    if (r.DiscoveryStartError != WCL_E_SUCCESS)
        return r.DiscoveryStartError;
    // A discovery already running on this radio is replaced, and its Finished callback does not
    // run.
    StopDiscovery(radio);

    // One object is both the context of this discovery's timers and its identity: a later
    // discovery on the same radio gets a different one.
    QPointer<QObject> context(new QObject(this));
    discoveries_[radio] = context;
    auto cb = std::make_shared<DiscoveryCallbacks>(std::move(callbacks));
    // StopDiscovery releases the context with deleteLater, so a timer can still fire after a stop.
    // Comparing with the map entry silences it, also when a new discovery has taken the radio.
    auto current = [this, radio, context] {
        auto it = discoveries_.find(radio);
        return context && it != discoveries_.end() && it->second == context;
    };
    const int duration = DiscoveryDurationMs > 0 ? DiscoveryDurationMs : timeoutMs;
    for (const SimDevice &d : r.Devices) {
        // A device due at or after the end is left out: with a duration of 100 ms, one at 99 is
        // reported and one at 100 is not.
        if (!d.Advertising || d.FoundAfterMs >= duration)
            continue;
        const TwclBluetoothAddress address = d.Address;
        QTimer::singleShot(std::max(0, d.FoundAfterMs), context, [cb, current, address] {
            if (current() && cb->DeviceFound)
                cb->DeviceFound(address);
        });
    }
    if (!r.DiscoveryNeverEnds) {
        // Copied at the start, so the timer holds no reference into Radios and a later change to
        // the error affects the next discovery.
        const std::int32_t endError = r.DiscoveryEndError;
        QTimer::singleShot(duration, context, [this, cb, current, radio, endError] {
            if (!current())
                return;
            // Clears the entry before Finished runs, so a handler that starts a new discovery on
            // this radio does not have it erased afterwards.
            StopDiscovery(radio);
            if (cb->Finished)
                cb->Finished(endError);
        });
    }
    return WCL_E_SUCCESS;
}

void SimulatedBluetoothBackend::StopDiscovery(int radio)
{
    auto it = discoveries_.find(radio);
    if (it == discoveries_.end())
        return;
    // Not deleted at once, because a callback running in this very context may be the caller, as
    // the end timer is.
    if (QObject *context = it->second.data())
        context->deleteLater();
    discoveries_.erase(it);
}

std::int32_t SimulatedBluetoothBackend::RemoteName(int radio, TwclBluetoothAddress address, QString &name)
{
    const SimDevice *d = DeviceIn(radio, address);
    // On failure the caller's name is left as it was; RemoteType treats its type the same way.
    if (d == nullptr)
        return WCL_E_BLUETOOTH_DEVICE_NOT_FOUND;
    if (d->NameError != WCL_E_SUCCESS)
        return d->NameError;
    name = d->Name;
    return WCL_E_SUCCESS;
}

std::int32_t SimulatedBluetoothBackend::RemoteType(int radio, TwclBluetoothAddress address, int &type)
{
    const SimDevice *d = DeviceIn(radio, address);
    if (d == nullptr)
        return WCL_E_BLUETOOTH_DEVICE_NOT_FOUND;
    if (d->TypeError != WCL_E_SUCCESS)
        return d->TypeError;
    type = d->Type;
    return WCL_E_SUCCESS;
}

std::unique_ptr<GattLinkBackend> SimulatedBluetoothBackend::CreateLink(int radio, TwclBluetoothAddress address,
                                                                       GattLinkCallbacks callbacks,
                                                                       std::int32_t &error)
{
    if (radio < 0 || radio >= int(Radios.size())) {
        error = WCL_E_BLUETOOTH_NO_RADIO;
        return nullptr;
    }
    // An address that is not in the table is not refused here: the link is created, and its
    // Connect reports WCL_E_GATT_UNKNOWN_DEVICE.
    if (const SimDevice *d = DeviceIn(radio, address); d && d->ConnectRefused != WCL_E_SUCCESS) {
        error = d->ConnectRefused;
        return nullptr;
    }
    error = WCL_E_SUCCESS;
    return std::make_unique<Link>(this, radio, address, std::move(callbacks));
}

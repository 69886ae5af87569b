/*
 * Offers Bluetooth LE discovery and GATT access on top of a backend that does the actual radio
 * work. A manager must be opened first; its radios then discover devices, and a client connects
 * through one of those radios before it can read, subscribe or write. Callbacks given to the
 * backend carry a generation number, and one whose number is out of date is ignored, so a late
 * answer cannot disturb a newer discovery or link. State changes at once, while the matching event
 * is queued on the manager or the client and runs later. Blocking GATT operations share one
 * waiting routine with a nested event loop, so client state can change while they wait.
 */
#include "platform/bluetooth/wcl_bluetooth.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
namespace {
// Short UUIDs are this value with data1 replaced: 0x2902 stands for
// 00002902-0000-1000-8000-00805f9b34fb.
const QUuid BaseUuid(0x00000000, 0x0000, 0x1000, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB);

// A link is destroyed from the event loop, never inside one of its own
// callbacks; its backend lives at least as long. Until then it is owned by
// the list below: a zero-delay call empties the list, and whatever no
// event-loop turn got to is destroyed when the application object ends
// (from its post routines, while Qt is still whole), so no link is lost.
struct DoomedLink {
    std::shared_ptr<BluetoothBackend> backend; // destroyed after the link
    std::unique_ptr<GattLinkBackend> link;
};

std::vector<DoomedLink> &DoomedLinks()
{
    static std::vector<DoomedLink> links;
    return links;
}

void DeleteDoomedLinks()
{
    // A link's destructor may end another link: take the list first.
    while (!DoomedLinks().empty()) {
        // A link ended by one of these destructors is pushed onto the now empty shared list, not
        // into the vector being destroyed, and the next turn of the loop takes it.
        std::vector<DoomedLink> links = std::move(DoomedLinks());
        DoomedLinks().clear();
        links.clear();
    }
}

// Takes over the link together with a share of its backend, so the caller may drop both at once,
// even while running inside a callback of that link.
void DeleteLinkLater(std::unique_ptr<GattLinkBackend> link, std::shared_ptr<BluetoothBackend> backend)
{
    if (!link)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    // With no application object there is no event loop to wait for, so the link ends here; the
    // backend parameter still outlives it.
    if (app == nullptr) {
        link.reset();
        return;
    }
    // Remembers which application has the post routine, so repeated calls register it once. The
    // QPointer turns null when that application is destroyed, and a later application then gets
    // its own registration.
    static QPointer<QCoreApplication> postRoutineOf;
    if (postRoutineOf != app) {
        qAddPostRoutine(DeleteDoomedLinks);
        postRoutineOf = app;
    }
    DoomedLinks().push_back(DoomedLink{std::move(backend), std::move(link)});
    // Several links may queue several of these calls; the first one empties the list and the rest
    // find nothing to do.
    QTimer::singleShot(0, app, DeleteDoomedLinks);
}
} // namespace

TwclGattUuid TwclGattUuid::Short(std::uint16_t value)
{
    TwclGattUuid u;
    u.IsShortUuid = true;
    u.ShortUuid = value;
    return u;
}

TwclGattUuid TwclGattUuid::Long(const QUuid &value)
{
    TwclGattUuid u;
    u.IsShortUuid = false;
    u.LongUuid = value;
    return u;
}

// Gives the short form when only data1 differs from the base UUID and fits 16 bits. 00002902 with
// the base tail becomes Short(0x2902); 00012902 with the same tail stays long, since the cast
// would cut it to 0x2902.
TwclGattUuid TwclGattUuid::FromQUuid(const QUuid &value)
{
    if (value.data1 <= 0xFFFF && value.data2 == BaseUuid.data2 && value.data3 == BaseUuid.data3
        && std::equal(std::begin(value.data4), std::end(value.data4), std::begin(BaseUuid.data4)))
        return Short(static_cast<std::uint16_t>(value.data1));
    return Long(value);
}

QUuid TwclGattUuid::ToQUuid() const
{
    if (!IsShortUuid)
        return LongUuid;
    QUuid u = BaseUuid;
    u.data1 = ShortUuid;
    return u;
}

TwclGattDescriptorType DescriptorTypeOf(const TwclGattUuid &uuid)
{
    // The round trip through QUuid brings a long UUID that is really a short one into short form,
    // so both spellings give the same type. 0x2902 gives enum value 2; 0x2906 is past the range
    // and gives dtCustomDescriptor. The cast relies on the enum keeping the order of 0x2900 to
    // 0x2905.
    const TwclGattUuid s = TwclGattUuid::FromQUuid(uuid.ToQUuid());
    if (s.IsShortUuid && s.ShortUuid >= 0x2900 && s.ShortUuid <= 0x2905)
        return static_cast<TwclGattDescriptorType>(s.ShortUuid - 0x2900);
    return dtCustomDescriptor;
}

TwclWindowsVersion wclGetWindowsVersion()
{
    return TwclWindowsVersion{};
}

// ---------------------------------------------------------------------------
// Radio
// ---------------------------------------------------------------------------
TwclBluetoothRadio::TwclBluetoothRadio(TwclBluetoothManager *manager, int index)
    : manager_(manager), index_(index)
{
    // The timer is a child of the manager because the radio is not a QObject and cannot be a
    // parent or a connection context itself.
    watchdog_ = new QTimer(manager);
    watchdog_->setSingleShot(true);
    QObject::connect(watchdog_, &QTimer::timeout, manager, [this] {
        if (!discovering_)
            return;
        manager_->backend_->StopDiscovery(index_);
        Finish(WCL_E_BLUETOOTH_DISCOVERY_TIMEOUT);
    });
}

// Radio objects stay when the manager reopens with fewer adapters. If a first Open finds 2 and a
// later one finds 1, the object with index 1 still exists but fails the count_ test here.
bool TwclBluetoothRadio::Available() const
{
    return manager_->active_ && index_ < manager_->count_ && manager_->backend_->RadioAvailable(index_);
}

// The checks run from general to specific and change nothing when they refuse. Once StartDiscovery
// succeeds, events are queued in the order started, found, completed, even if the backend reports
// devices or the end before it returns.
int32_t TwclBluetoothRadio::Discover(std::uint8_t timeoutSeconds, TwclBluetoothDiscoverKind kind)
{
    if (!manager_->active_)
        return WCL_E_BLUETOOTH_MANAGER_NOT_OPENED;
    if (kind != TwclBluetoothDiscoverKind::dkBle)
        return WCL_E_BLUETOOTH_NOT_SUPPORTED;
    if (timeoutSeconds == 0)
        return WCL_E_INVALID_ARGUMENT;
    if (discovering_)
        return WCL_E_BLUETOOTH_DISCOVERING;
    if (!Available())
        return WCL_E_BLUETOOTH_RADIO_UNAVAILABLE;

    const std::uint64_t generation = ++generation_;
    // Both flags must be set before StartDiscovery, which may call back before it returns. While
    // starting_ holds, the callbacks only record what they were told, because it is not yet known
    // whether the start succeeds.
    starting_ = true;
    discovering_ = true;
    finishedWhileStarting_ = false;
    startBuffer_.clear();
    seen_.clear();

    DiscoveryCallbacks callbacks;
    callbacks.DeviceFound = [this, generation](TwclBluetoothAddress address) {
        if (generation != generation_ || !discovering_)
            return;
        if (starting_)
            startBuffer_.push_back(address);
        else
            Found(address);
    };
    callbacks.Finished = [this, generation](std::int32_t error) {
        if (generation != generation_ || !discovering_)
            return;
        if (starting_) {
            finishedWhileStarting_ = true;
            finishError_ = error;
        } else {
            Finish(error);
        }
    };

    const int timeoutMs = int(timeoutSeconds) * 1000;
    const std::int32_t result = manager_->backend_->StartDiscovery(index_, timeoutMs, std::move(callbacks));
    starting_ = false;
    if (result != WCL_E_SUCCESS) {
        discovering_ = false;
        // A failed start is reported by the return code alone. The new generation silences
        // callbacks of this attempt that might still come, and what was buffered is cleared by the
        // next Discover.
        ++generation_;
        return result;
    }

    // Queued before the buffered devices are replayed, so that a handler sees the start first.
    manager_->Post([this] {
        if (manager_->OnDiscoveringStarted)
            manager_->OnDiscoveringStarted(this);
    });
    const std::vector<TwclBluetoothAddress> early = std::move(startBuffer_);
    startBuffer_.clear();
    for (TwclBluetoothAddress address : early)
        Found(address);
    // An end reported during the start is delivered only now, after the early devices. Otherwise
    // the watchdog covers a backend that never reports the end: 10 seconds with a grace of 2000 ms
    // fires after 12000 ms. A negative grace counts as 0.
    if (finishedWhileStarting_)
        Finish(finishError_);
    else
        watchdog_->start(timeoutMs + std::max(0, manager_->DiscoveryGraceMs));
    return WCL_E_SUCCESS;
}

// A device is announced once per discovery, however often the backend reports it; seen_ is emptied
// by the next Discover.
void TwclBluetoothRadio::Found(TwclBluetoothAddress address)
{
    if (!seen_.insert(address).second)
        return;
    manager_->Post([this, address] {
        if (manager_->OnDeviceFound)
            manager_->OnDeviceFound(this, address);
    });
}

// The radio is idle again before the event is queued, so a handler of OnDiscoveringCompleted may
// start the next discovery directly.
void TwclBluetoothRadio::Finish(std::int32_t error)
{
    discovering_ = false;
    ++generation_;
    watchdog_->stop();
    manager_->Post([this, error] {
        if (manager_->OnDiscoveringCompleted)
            manager_->OnDiscoveringCompleted(this, error);
    });
}

// Used when the manager closes. An idle radio is left alone and queues no event.
void TwclBluetoothRadio::Abort(std::int32_t error)
{
    if (!discovering_)
        return;
    manager_->backend_->StopDiscovery(index_);
    Finish(error);
}

int32_t TwclBluetoothRadio::GetRemoteDeviceType(TwclBluetoothAddress address, int &type) const
{
    if (!manager_->active_)
        return WCL_E_BLUETOOTH_MANAGER_NOT_OPENED;
    return manager_->backend_->RemoteType(index_, address, type);
}

int32_t TwclBluetoothRadio::GetRemoteName(TwclBluetoothAddress address, QString &name) const
{
    if (!manager_->active_)
        return WCL_E_BLUETOOTH_MANAGER_NOT_OPENED;
    return manager_->backend_->RemoteName(index_, address, name);
}

int32_t TwclBluetoothRadio::RemoteUnpair(TwclBluetoothAddress)
{
    return WCL_E_SUCCESS;
}

// ---------------------------------------------------------------------------
// Manager
// ---------------------------------------------------------------------------
TwclBluetoothManager::TwclBluetoothManager(QObject *parent)
    : TwclBluetoothManager(DefaultBluetoothBackend(), parent)
{
}

TwclBluetoothManager::TwclBluetoothManager(std::shared_ptr<BluetoothBackend> backend, QObject *parent)
    : QObject(parent), backend_(std::move(backend))
{
}

// Closing here lets clients outlive the manager: their final events are queued on the clients
// themselves. Events queued on the manager are dropped by Qt when it is destroyed.
TwclBluetoothManager::~TwclBluetoothManager()
{
    if (active_)
        Close();
}

int32_t TwclBluetoothManager::Open()
{
    if (active_)
        return WCL_E_BLUETOOTH_ALREADY_OPENED;
    count_ = std::max(0, backend_->OpenRadios());
    // Existing radios are reused and only missing ones are added, which keeps pointers from an
    // earlier Open valid. The list never shrinks, so count_ and not its size says how many are
    // usable.
    while (int(radios_.size()) < count_)
        radios_.emplace_back(new TwclBluetoothRadio(this, int(radios_.size())));
    active_ = true;
    return count_ > 0 ? WCL_E_SUCCESS : WCL_E_BLUETOOTH_NO_RADIO;
}

int32_t TwclBluetoothManager::Close()
{
    if (!active_)
        return WCL_E_BLUETOOTH_MANAGER_NOT_OPENED;
    // Discoveries and links are ended while the backend still has its radios open; CloseRadios
    // comes after both.
    for (auto &radio : radios_)
        radio->Abort(WCL_E_BLUETOOTH_MANAGER_CLOSED);
    // Works on a copy because CloseByManager reaches Detach, which erases from clients_ and would
    // invalidate the iteration.
    const auto clients = clients_;
    for (const auto &client : clients)
        if (client)
            client->CloseByManager(WCL_E_BLUETOOTH_MANAGER_CLOSED);
    clients_.clear();
    backend_->CloseRadios();
    active_ = false;
    count_ = 0;
    return WCL_E_SUCCESS;
}

// A link counts as open in two stages: first while it waits in the list for destruction, then
// while the backend still reports it as closing. The list is shared by the whole process, so links
// of other managers are waited for too.
bool TwclBluetoothManager::WaitUntilLinksClosed(int timeoutMs)
{
    auto closed = [this] { return DoomedLinks().empty() && backend_->LinksClosing() == 0; };
    // Without an application no event loop can run, so the present state is the answer.
    if (closed() || !QCoreApplication::instance())
        return closed();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (closed())
            loop.quit();
    });
    // The condition is polled every 5 ms. The nested loop is needed for progress as well, since it
    // runs the zero-delay calls that destroy the links.
    poll.start(5);
    QTimer::singleShot(std::max(1, timeoutMs), &loop, [&loop] { loop.quit(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return closed();
}

TwclBluetoothRadio *TwclBluetoothManager::GetRadio(int index) const
{
    // Count() is 0 while the manager is closed, so each index gives nullptr then, although the
    // radio objects still exist.
    if (index < 0 || index >= Count())
        return nullptr;
    return radios_[std::size_t(index)].get();
}

void TwclBluetoothManager::Post(std::function<void()> event)
{
    // The queued connection defers the event even on the same thread, and Qt discards it if this
    // object is destroyed first.
    QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
}

void TwclBluetoothManager::Attach(TwclGattClient *client)
{
    // Removing the client first keeps it from being listed twice; Detach also sweeps out entries
    // whose client is gone.
    Detach(client);
    clients_.emplace_back(client);
}

void TwclBluetoothManager::Detach(TwclGattClient *client)
{
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                  [client](const QPointer<TwclGattClient> &c) { return !c || c == client; }),
                   clients_.end());
}

// ---------------------------------------------------------------------------
// GATT client
// ---------------------------------------------------------------------------
struct TwclGattClient::PendingCall {
    bool Finished = false;
    std::int32_t Result = WCL_E_SUCCESS;
    QEventLoop *Loop = nullptr;

    void Complete(std::int32_t result)
    {
        if (Finished)
            return;
        Finished = true;
        Result = result;
        if (Loop)
            Loop->quit();
    }
};

TwclGattClient::TwclGattClient(QObject *parent) : QObject(parent)
{
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        if (state_ == TwclClientState::csConnecting)
            FinishConnect(WCL_E_GATT_CONNECTION_TIMEOUT);
    });
}

// An operation may still be waiting in a nested loop further up the stack. Completing its call
// lets that loop end, and Await then sees through its QPointer that the client is gone.
TwclGattClient::~TwclGattClient()
{
    ++linkGeneration_;
    for (const auto &call : pending_)
        call->Complete(WCL_E_GATT_CONNECTION_CLOSED);
    pending_.clear();
    if (manager_)
        manager_->Detach(this);
    DeleteLinkLater(std::move(link_), backend_);
}

void TwclGattClient::Post(std::function<void()> event)
{
    QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
}

int32_t TwclGattClient::SetAddress(TwclBluetoothAddress address)
{
    // Setting the address already in use is accepted during a link, as it changes nothing.
    if (state_ != TwclClientState::csDisconnected && address != address_)
        return WCL_E_GATT_ADDRESS_IN_USE;
    address_ = address;
    return WCL_E_SUCCESS;
}

int32_t TwclGattClient::Connect(TwclBluetoothRadio *radio)
{
    if (radio == nullptr)
        return WCL_E_INVALID_ARGUMENT;
    if (state_ == TwclClientState::csConnecting)
        return WCL_E_GATT_CLIENT_CONNECTING;
    if (state_ != TwclClientState::csDisconnected)
        return WCL_E_GATT_CLIENT_CONNECTED;
    TwclBluetoothManager *manager = radio->Manager();
    if (!manager->Active())
        return WCL_E_BLUETOOTH_MANAGER_NOT_OPENED;
    if (!radio->Available())
        return WCL_E_BLUETOOTH_RADIO_UNAVAILABLE;
    if (address_ == 0)
        return WCL_E_INVALID_ARGUMENT;

    // Taken before CreateLink, because the callbacks handed to it must carry the number of the new
    // link.
    const std::uint64_t generation = ++linkGeneration_;
    GattLinkCallbacks callbacks;
    callbacks.Lost = [this, generation](std::int32_t reason) {
        if (generation == linkGeneration_)
            LinkLost(reason);
    };
    callbacks.Notified = [this, generation](std::uint16_t handle, const TwclGattCharacteristicValue &value) {
        if (generation == linkGeneration_)
            Notified(handle, value);
    };
    std::int32_t error = WCL_E_SUCCESS;
    std::unique_ptr<GattLinkBackend> link =
        manager->Backend()->CreateLink(radio->Index(), address_, std::move(callbacks), error);
    // No link means no attempt: the state stays disconnected and no OnConnect follows. A backend
    // that gave no reason still yields a failing code.
    if (!link)
        return error != WCL_E_SUCCESS ? error : WCL_E_BLUETOOTH_API_FAILED;

    // Everything below is set before link_->Connect, which may report its result before it
    // returns. FinishConnect then finds the link, the manager and a running timer to stop; the
    // failed link is handed over for later destruction instead of dying inside its own Connect.
    backend_ = manager->Backend();
    link_ = std::move(link);
    manager_ = manager;
    manager->Attach(this);
    state_ = TwclClientState::csConnecting;
    connectTimer_.start(std::max(1, Timeouts.ConnectMs));
    link_->Connect([this, generation](std::int32_t result) {
        // The state test drops a second result for the same link, which would still carry a
        // matching generation.
        if (generation == linkGeneration_ && state_ == TwclClientState::csConnecting)
            FinishConnect(result);
    });
    return WCL_E_SUCCESS;
}

// Common end of an attempt, reached by the backend's result, the timeout, a lost link or a close.
// The state is final before OnConnect is queued, so its handler may call Connect again after a
// failure.
void TwclGattClient::FinishConnect(std::int32_t result)
{
    connectTimer_.stop();
    if (result == WCL_E_SUCCESS)
        state_ = TwclClientState::csConnected;
    else
        EndLink(result);
    Post([this, result] {
        if (OnConnect)
            OnConnect(result);
    });
}

// Brings the client back to disconnected without queuing an event; the callers choose between
// OnConnect and OnDisconnect. It expects a failing reason, since waiting operations return that
// value to their callers.
void TwclGattClient::EndLink(std::int32_t reason)
{
    ++linkGeneration_;
    connectTimer_.stop();
    // The list is emptied before the calls complete. Each waiting Await later tries to erase its
    // own entry, and finding none is harmless.
    const auto calls = std::move(pending_);
    pending_.clear();
    for (const auto &call : calls)
        call->Complete(reason);
    subscribed_.clear();
    state_ = TwclClientState::csDisconnected;
    // Detach must come before manager_ is cleared. The pointer is null if the manager has already
    // been destroyed.
    if (manager_)
        manager_->Detach(this);
    manager_.clear();
    DeleteLinkLater(std::move(link_), backend_);
}

void TwclGattClient::LinkLost(std::int32_t reason)
{
    // A reason of 0 would read as success in OnConnect and in the operations still waiting, so it
    // is replaced.
    if (reason == WCL_E_SUCCESS)
        reason = WCL_E_GATT_CONNECTION_LOST;
    if (state_ == TwclClientState::csConnecting) {
        FinishConnect(reason);
    } else if (state_ == TwclClientState::csConnected) {
        EndLink(reason);
        Post([this, reason] {
            if (OnDisconnect)
                OnDisconnect(reason);
        });
    }
}

// Serves both the closing manager and Disconnect. A client that is already disconnected gets no
// event.
void TwclGattClient::CloseByManager(std::int32_t reason)
{
    if (state_ == TwclClientState::csConnecting) {
        FinishConnect(reason);
    } else if (state_ == TwclClientState::csConnected) {
        EndLink(reason);
        Post([this, reason] {
            if (OnDisconnect)
                OnDisconnect(reason);
        });
    }
}

int32_t TwclGattClient::Disconnect()
{
    if (state_ == TwclClientState::csDisconnected)
        return WCL_E_GATT_CLIENT_NOT_CONNECTED;
    CloseByManager(WCL_E_GATT_CONNECTION_CLOSED);
    return WCL_E_SUCCESS;
}

void TwclGattClient::Notified(std::uint16_t handle, const TwclGattCharacteristicValue &value)
{
    // The subscription is tested when the value arrives, the generation when the queued event
    // runs. A value from a link that ended in between is therefore not delivered, even if a new
    // link is already up.
    if (state_ != TwclClientState::csConnected || subscribed_.count(handle) == 0)
        return;
    const std::uint64_t generation = linkGeneration_;
    Post([this, generation, handle, value] {
        if (generation == linkGeneration_ && OnCharacteristicChanged)
            OnCharacteristicChanged(handle, value);
    });
}

// Runs start and waits until the call is completed by the backend, by the timeout, or by the end
// of the link. Handlers run in the nested loop and may disconnect, destroy the client or begin
// another operation. An outer wait can return only after an inner one has ended, so it may last
// longer than its own timeout.
int32_t TwclGattClient::Await(int timeoutMs,
                              const std::function<void(const std::shared_ptr<PendingCall> &)> &start)
{
    auto call = std::make_shared<PendingCall>();
    pending_.push_back(call);
    QPointer<TwclGattClient> self(this);
    start(call);
    // A backend that answered inside start has already completed the call; entering the loop then
    // would wait for a quit that has already been missed.
    if (!call->Finished) {
        QEventLoop loop;
        call->Loop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [call] { call->Complete(WCL_E_GATT_TIMEOUT); });
        timer.start(std::max(1, timeoutMs));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The loop is a local object, and a late Complete must not reach it through the shared
        // call.
        call->Loop = nullptr;
    }
    // The client may have been destroyed during the wait, and its members may be touched only if
    // it still exists.
    if (self)
        pending_.erase(std::remove(pending_.begin(), pending_.end(), call), pending_.end());
    return call->Result;
}

// Clears out first, so a failure of any kind leaves the caller with an empty list instead of old
// entries. The connected state is checked before start runs, because start uses link_.
template <class List, class Start>
int32_t TwclGattClient::ReadList(List &out, Start start)
{
    out.clear();
    if (state_ != TwclClientState::csConnected)
        return WCL_E_GATT_CLIENT_NOT_CONNECTED;
    List result;
    const std::int32_t code = Await(Timeouts.OperationMs, [&](const std::shared_ptr<PendingCall> &call) {
        start([call, &result](std::int32_t r, List list) {
            // This test must come before result is touched: result lives on the stack of ReadList,
            // and an answer arriving after a timeout finds that frame gone.
            if (call->Finished)
                return;
            result = std::move(list);
            call->Complete(r);
        });
    });
    if (code == WCL_E_SUCCESS)
        out = std::move(result);
    return code;
}

int32_t TwclGattClient::ReadServices(TwclGattOperationFlag flag, TwclGattServices &services)
{
    return ReadList(services, [&](auto done) { link_->ReadServices(flag, std::move(done)); });
}

// The operation flag is not used here or in ReadDescriptors; only ReadServices passes it on to the
// link.
int32_t TwclGattClient::ReadCharacteristics(const TwclGattService &service, TwclGattOperationFlag,
                                            TwclGattCharacteristics &characteristics)
{
    return ReadList(characteristics, [&](auto done) { link_->ReadCharacteristics(service, std::move(done)); });
}

int32_t TwclGattClient::ReadDescriptors(const TwclGattCharacteristic &characteristic, TwclGattOperationFlag,
                                        TwclGattDescriptors &descriptors)
{
    return ReadList(descriptors, [&](auto done) { link_->ReadDescriptors(characteristic, std::move(done)); });
}

int32_t TwclGattClient::WriteClientConfiguration(const TwclGattCharacteristic &characteristic, bool subscribe,
                                                 TwclGattProtectionLevel, TwclGattOperationFlag)
{
    if (state_ != TwclClientState::csConnected)
        return WCL_E_GATT_CLIENT_NOT_CONNECTED;
    // Only switching on needs a characteristic that can notify or indicate; switching off is
    // passed to the link for any characteristic. The protection level and the flag have no effect.
    if (subscribe && !characteristic.IsNotifiable && !characteristic.IsIndicatable)
        return WCL_E_GATT_NOT_NOTIFIABLE;
    return Await(Timeouts.OperationMs, [&](const std::shared_ptr<PendingCall> &call) {
        link_->WriteClientConfiguration(characteristic, subscribe, [call](std::int32_t r) { call->Complete(r); });
    });
}

int32_t TwclGattClient::Subscribe(const TwclGattCharacteristic &characteristic)
{
    if (state_ != TwclClientState::csConnected)
        return WCL_E_GATT_CLIENT_NOT_CONNECTED;
    if (!characteristic.IsNotifiable && !characteristic.IsIndicatable)
        return WCL_E_GATT_NOT_NOTIFIABLE;
    const std::int32_t code = Await(Timeouts.OperationMs, [&](const std::shared_ptr<PendingCall> &call) {
        link_->Subscribe(characteristic, [call](std::int32_t r) { call->Complete(r); });
    });
    // The state is tested again because the link may have ended in the nested loop after the
    // answer came. EndLink has then emptied subscribed_, and a handle added now would carry over
    // to the next link.
    if (code == WCL_E_SUCCESS && state_ == TwclClientState::csConnected)
        subscribed_.insert(characteristic.Handle);
    return code;
}

// Acts on this side only: Notified drops further values of the handle, but the link is not told.
// WriteClientConfiguration with subscribe false is the call that asks it to switch notifications
// off.
int32_t TwclGattClient::Unsubscribe(const TwclGattCharacteristic &characteristic)
{
    if (state_ != TwclClientState::csConnected)
        return WCL_E_GATT_CLIENT_NOT_CONNECTED;
    subscribed_.erase(characteristic.Handle);
    return WCL_E_SUCCESS;
}

int32_t TwclGattClient::WriteCharacteristicValue(const TwclGattCharacteristic &characteristic,
                                                 const TwclGattCharacteristicValue &value,
                                                 TwclGattProtectionLevel protection)
{
    return WriteCharacteristicValue(characteristic, value.data(), value.size(), protection);
}

// Sends the pieces one after another, each with its own WriteMs timeout. With the limit of 20
// bytes, 45 bytes go out as 20, 20 and 5 from offsets 0, 20 and 40. The data and the
// characteristic must stay valid until the return, as later pieces are read after earlier waits.
int32_t TwclGattClient::WriteCharacteristicValue(const TwclGattCharacteristic &characteristic,
                                                 const std::uint8_t *data, std::size_t length,
                                                 TwclGattProtectionLevel)
{
    if (length == 0 || data == nullptr)
        return WCL_E_GATT_EMPTY_VALUE;
    const bool withResponse = !characteristic.IsWritableWithoutResponse;
    for (std::size_t offset = 0; offset < length; offset += WCL_GATT_MAX_WRITE) {
        // Checked before each piece, because a handler run during the previous wait may have ended
        // the link and left link_ null.
        if (state_ != TwclClientState::csConnected)
            return WCL_E_GATT_CLIENT_NOT_CONNECTED;
        const std::size_t size = std::min(WCL_GATT_MAX_WRITE, length - offset);
        const TwclGattCharacteristicValue chunk(data + offset, data + offset + size);
        const std::int32_t code = Await(Timeouts.WriteMs, [&](const std::shared_ptr<PendingCall> &call) {
            link_->WriteValue(characteristic, chunk, withResponse, [call](std::int32_t r) { call->Complete(r); });
        });
        // Pieces sent before the failure are not taken back, so the device may hold part of the
        // value.
        if (code != WCL_E_SUCCESS)
            return code;
    }
    return WCL_E_SUCCESS;
}

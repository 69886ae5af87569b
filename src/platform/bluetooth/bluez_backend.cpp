/*
 * Drives Bluetooth low energy through Qt and BlueZ: the backend scans with one discovery agent per
 * radio and remembers what was found, and a link object runs one GATT connection over
 * QLowEnergyController. A caller opens the radios, scans, creates a link and connects it; services
 * must be read before characteristics, and those before descriptors, subscriptions or writes,
 * because each step looks up handles the step before handed out. Requests that wait for the device
 * keep their callback in a waiter list or operation queue until a Qt signal or the loss of the
 * connection answers them. Writes without response instead block on a direct D-Bus call where
 * BlueZ's object for the characteristic can be found. Closing links share a counter with the
 * backend, since a controller can outlive its link.
 */
#include "platform/bluetooth/bluez_backend.h"

#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyDescriptor>
#include <QLowEnergyService>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

using BluezInterfaces = QMap<QString, QVariantMap>;
using BluezObjects = QMap<QDBusObjectPath, BluezInterfaces>;

namespace {

const QString BluezService = QStringLiteral("org.bluez");
const QString BluezCharacteristicInterface = QStringLiteral("org.bluez.GattCharacteristic1");

// A write without response leaves at least this long after BlueZ has taken
// the one before: the serial module passes bytes on at its own pace.
constexpr qint64 WriteSpacingMs = 20;
// How long BlueZ may take to answer a WriteValue before the write counts as
// failed.
constexpr int WriteAnswerTimeoutMs = 3000;

// The D-Bus object of a characteristic, found in BlueZ's object tree: the
// characteristic `uuid` of the service `serviceUuid` of the device `device`
// known to the adapter `adapter` (any adapter when null). Empty unless exactly
// one object fits.
QString FindCharacteristicPath(const QBluetoothAddress &adapter, const QBluetoothAddress &device,
                               const QBluetoothUuid &serviceUuid, const QBluetoothUuid &uuid)
{
    // The initialiser of a function-local static runs once, so the two map types are registered
    // with Qt's D-Bus type system on the first lookup, however many characteristics follow.
    static const bool registered = [] {
        qDBusRegisterMetaType<BluezInterfaces>();
        qDBusRegisterMetaType<BluezObjects>();
        return true;
    }();
    (void)registered;
    QDBusMessage call = QDBusMessage::createMethodCall(BluezService, QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    // The blocking mode runs no event loop while waiting, so no signal handler can change the
    // link's tables during the lookup.
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, WriteAnswerTimeoutMs);
    // An error and a timeout both come back as a message of another type than ReplyMessage. The
    // empty path then sends WriteValue to Qt's own queue.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    BluezObjects objects;
    // Nested D-Bus containers arrive still packed in a QDBusArgument; streaming it out fills the
    // map of object path to interfaces to properties.
    reply.arguments().constFirst().value<QDBusArgument>() >> objects;

    // Compares parsed UUIDs rather than text, so upper or lower case in BlueZ's string makes no
    // difference.
    auto sameUuid = [](const QVariant &text, const QBluetoothUuid &u) {
        return QBluetoothUuid(QUuid(text.toString())) == u;
    };
    // First pass: the device objects with the wanted address. BlueZ keeps a separate object per
    // adapter, so one address can occur more than once.
    QStringList devices;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto d = it.value().find(QStringLiteral("org.bluez.Device1"));
        if (d == it.value().cend() || QBluetoothAddress(d->value(QStringLiteral("Address")).toString()) != device)
            continue;
        // The device's Adapter property is itself an object path, followed within the same tree. A
        // path that is absent there yields empty maps and so a null address, which never equals
        // the non-null adapter.
        if (!adapter.isNull()) {
            const QVariantMap a = objects.value(d->value(QStringLiteral("Adapter")).value<QDBusObjectPath>())
                                      .value(QStringLiteral("org.bluez.Adapter1"));
            if (QBluetoothAddress(a.value(QStringLiteral("Address")).toString()) != adapter)
                continue;
        }
        devices.push_back(it.key().path());
    }
    // Two hits are refused just like none. With a null adapter and a device known to two adapters,
    // picking either could address the wrong connection.
    if (devices.size() != 1)
        return {};
    // Second pass: characteristics below that device. BlueZ's paths nest, so a prefix test is
    // enough; the added slash keeps a device path ending in "dev_1" from also matching one that
    // continues as "dev_12".
    QStringList found;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto c = it.value().find(BluezCharacteristicInterface);
        if (c == it.value().cend() || !it.key().path().startsWith(devices.first() + QLatin1Char('/'))
            || !sameUuid(c->value(QStringLiteral("UUID")), uuid))
            continue;
        // The same characteristic UUID may occur in several services, so the owning service is
        // followed through its path and its UUID compared as well.
        const BluezInterfaces service = objects.value(c->value(QStringLiteral("Service")).value<QDBusObjectPath>());
        const auto s = service.find(QStringLiteral("org.bluez.GattService1"));
        if (s == service.cend() || !sameUuid(s->value(QStringLiteral("UUID")), serviceUuid))
            continue;
        found.push_back(it.key().path());
    }
    // Two characteristics with equal UUIDs inside one service cannot be told apart here, so they
    // give an empty path too.
    return found.size() == 1 ? found.first() : QString();
}

// Reports the same number that keys Radio::Devices, which lets RemoteName, RemoteType and
// CreateLink find a reported address with a plain cast.
TwclBluetoothAddress ToAddress(const QBluetoothAddress &address)
{
    return static_cast<TwclBluetoothAddress>(address.toUInt64());
}

QBluetoothAddress ToQt(TwclBluetoothAddress address)
{
    return QBluetoothAddress(static_cast<quint64>(address));
}

// Errors without a case of their own become the general discovery failure. NoError maps to
// success, so a caller that already knows the scan has failed must replace that result, as
// StartDiscovery does.
std::int32_t DiscoveryErrorCode(QBluetoothDeviceDiscoveryAgent::Error error)
{
    switch (error) {
    case QBluetoothDeviceDiscoveryAgent::NoError:
        return WCL_E_SUCCESS;
    case QBluetoothDeviceDiscoveryAgent::PoweredOffError:
        return WCL_E_BLUETOOTH_POWERED_OFF;
    case QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError:
        return WCL_E_BLUETOOTH_RADIO_UNAVAILABLE;
    case QBluetoothDeviceDiscoveryAgent::UnsupportedPlatformError:
    case QBluetoothDeviceDiscoveryAgent::UnsupportedDiscoveryMethod:
        return WCL_E_BLUETOOTH_NOT_SUPPORTED;
    default:
        return WCL_E_BLUETOOTH_DISCOVERY_FAILED;
    }
}

// Works like DiscoveryErrorCode: unlisted errors become a failed connection, and the connect error
// handler replaces a success that would contradict the signal it came with.
std::int32_t ControllerErrorCode(QLowEnergyController::Error error)
{
    switch (error) {
    case QLowEnergyController::NoError:
        return WCL_E_SUCCESS;
    case QLowEnergyController::UnknownRemoteDeviceError:
        return WCL_E_GATT_UNKNOWN_DEVICE;
    case QLowEnergyController::InvalidBluetoothAdapterError:
        return WCL_E_BLUETOOTH_RADIO_UNAVAILABLE;
    case QLowEnergyController::RemoteHostClosedError:
        return WCL_E_GATT_CONNECTION_LOST;
    default:
        return WCL_E_GATT_CONNECTION_FAILED;
    }
}

// ---------------------------------------------------------------------------
// One GATT link over QLowEnergyController.
// ---------------------------------------------------------------------------
class BluezLink : public QObject, public GattLinkBackend {
public:
    BluezLink(const QBluetoothDeviceInfo &device, const QBluetoothAddress &adapter, GattLinkCallbacks callbacks,
              std::shared_ptr<int> closingLinks)
        : callbacks_(std::move(callbacks)), closingLinks_(std::move(closingLinks)), device_(device.address()),
          adapter_(adapter)
    {
        // Created without a parent, because the controller may have to live on after this object;
        // the destructor arranges its end. Nothing is sent to the device until Connect.
        controller_ = QLowEnergyController::createCentral(device, adapter, nullptr);
        connect(controller_, &QLowEnergyController::connected, this, [this] {
            connected_ = true;
            // The exchange empties connectDone_ before the callback runs, so a later signal, or
            // one raised from inside the callback, cannot answer the same Connect twice.
            if (auto done = std::exchange(connectDone_, nullptr))
                done(WCL_E_SUCCESS);
        });
        connect(controller_, &QLowEnergyController::errorOccurred, this, [this](QLowEnergyController::Error e) {
            const std::int32_t code = ControllerErrorCode(e);
            if (auto done = std::exchange(connectDone_, nullptr)) {
                done(code != WCL_E_SUCCESS ? code : WCL_E_GATT_CONNECTION_FAILED);
                return;
            }
            // Once the connect attempt has been answered, an error here ends just the waiting
            // service reads. Loss of the link arrives through the two handlers below, and write
            // errors through the service's own signal.
            ResolveServices(WCL_E_GATT_READ_FAILED);
        });
        // A dropped link can raise both this signal and disconnected. Unconnected clears its state
        // on the first call, so the second one does nothing.
        connect(controller_, &QLowEnergyController::stateChanged, this,
                [this](QLowEnergyController::ControllerState s) {
                    if (s == QLowEnergyController::UnconnectedState)
                        Unconnected();
                });
        connect(controller_, &QLowEnergyController::disconnected, this, [this] { Unconnected(); });
        connect(controller_, &QLowEnergyController::serviceDiscovered, this, [this](const QBluetoothUuid &uuid) {
            // Keeps the order in which services were announced and skips repeats, since
            // ServiceRecords makes one entry and one handle per UUID.
            if (std::find(serviceOrder_.begin(), serviceOrder_.end(), uuid) == serviceOrder_.end())
                serviceOrder_.push_back(uuid);
        });
        connect(controller_, &QLowEnergyController::discoveryFinished, this,
                [this] { ResolveServices(WCL_E_SUCCESS); });
    }

    ~BluezLink() override
    {
        // The controller outlives us until BlueZ has let the device go.
        QLowEnergyController *controller = controller_;
        // Cut before anything is torn down, so that no handler runs on a half-destroyed link.
        // Callbacks still waiting are dropped without being called.
        controller->disconnect(this);
        // The service objects were created without a parent in ReadCharacteristics, so they belong
        // to the link. Services whose characteristics were never read hold null, which delete
        // accepts.
        for (auto &entry : services_)
            delete entry.Service;
        // With no connection to wait for, the controller can go at the next turn of the event loop
        // and is not counted as closing.
        if (controller->state() == QLowEnergyController::UnconnectedState) {
            controller->deleteLater();
            return;
        }
        // Counted as closing until BlueZ reports the device unconnected or the
        // controller is given up.
        ++*closingLinks_;
        // Both handlers below share this flag, so the count drops once per link. Example: the
        // count goes from 0 to 1 above, back to 0 on UnconnectedState, and the later destroyed
        // signal finds the flag set and leaves it at 0.
        auto released = std::make_shared<bool>(false);
        // Captures the shared counter itself, not the link or the backend, as both may be gone by
        // the time it runs.
        auto release = [closing = closingLinks_, released] {
            if (!std::exchange(*released, true))
                --*closing;
        };
        QObject::connect(controller, &QObject::destroyed, release);
        // The controller is its own context object here, so this connection survives the link and
        // ends with the controller.
        QObject::connect(controller, &QLowEnergyController::stateChanged, controller,
                         [controller, release](QLowEnergyController::ControllerState s) {
                             if (s == QLowEnergyController::UnconnectedState) {
                                 release();
                                 controller->deleteLater();
                             }
                         });
        // Gives up after three seconds without an answer: deleting the controller raises
        // destroyed, which releases the count. If the controller goes sooner, the timer's call is
        // dropped with its context.
        QTimer::singleShot(3000, controller, [controller] { controller->deleteLater(); });
        // Comes last because the state may change within this very call, and the handlers above
        // must already be in place.
        controller->disconnectFromDevice();
    }

    // Stores the callback before starting, so a failure signalled from within connectToDevice
    // still finds it. The answer comes from the connected, error or unconnected handler, whichever
    // is first.
    void Connect(GattDone done) override
    {
        connectDone_ = std::move(done);
        controller_->connectToDevice();
    }

    // Answers from the controller's state: at once when discovery is complete, together with
    // others when it is running, and by starting it when the link is merely connected. The flag
    // argument has no influence.
    void ReadServices(TwclGattOperationFlag, std::function<void(std::int32_t, TwclGattServices)> done) override
    {
        const auto state = controller_->state();
        if (state == QLowEnergyController::DiscoveredState) {
            done(WCL_E_SUCCESS, ServiceRecords());
            return;
        }
        // Joins the discovery already under way; its end answers all waiters together.
        if (state == QLowEnergyController::DiscoveringState) {
            servicesWaiters_.push_back(std::move(done));
            return;
        }
        if (state != QLowEnergyController::ConnectedState) {
            done(WCL_E_GATT_CLIENT_NOT_CONNECTED, {});
            return;
        }
        // Queued before the start, so that a result or error raised inside discoverServices
        // reaches this waiter.
        servicesWaiters_.push_back(std::move(done));
        controller_->discoverServices();
    }

    // Finds the service by a handle from ReadServices, creates its Qt object on first use and
    // answers once its details are known. Later calls reuse the object and answer at once if
    // discovery is done.
    void ReadCharacteristics(const TwclGattService &service,
                             std::function<void(std::int32_t, TwclGattCharacteristics)> done) override
    {
        ServiceEntry *entry = FindService(service.Handle);
        if (entry == nullptr) {
            done(WCL_E_GATT_SERVICE_NOT_FOUND, {});
            return;
        }
        if (!Linked()) {
            done(WCL_E_GATT_CLIENT_NOT_CONNECTED, {});
            return;
        }
        if (entry->Service == nullptr) {
            entry->Service = controller_->createServiceObject(entry->Uuid, nullptr);
            if (entry->Service == nullptr) {
                done(WCL_E_GATT_SERVICE_NOT_FOUND, {});
                return;
            }
            // Connected right after creation and before discoverDetails, so no state change is
            // missed, and just once per object, so no signal is handled twice.
            WatchService(entry->Service);
        }
        QLowEnergyService *s = entry->Service;
        const std::uint16_t serviceHandle = entry->Handle;
        // Holds the service pointer and handle by value rather than the entry, because services_
        // is a vector and an entry moves when ServiceRecords adds more.
        auto build = [this, s, serviceHandle, done](std::int32_t result) {
            if (result != WCL_E_SUCCESS) {
                done(result, {});
                return;
            }
            done(WCL_E_SUCCESS, CharacteristicRecords(s, serviceHandle));
        };
        switch (s->state()) {
        case QLowEnergyService::RemoteServiceDiscovered:
            build(WCL_E_SUCCESS);
            return;
        case QLowEnergyService::RemoteServiceDiscovering:
            entry->DetailWaiters.push_back(build);
            return;
        case QLowEnergyService::RemoteService:
            entry->DetailWaiters.push_back(build);
            // Leaves out reading the values; the records need just UUIDs, properties and
            // descriptors.
            s->discoverDetails(QLowEnergyService::SkipValueDiscovery);
            return;
        // Any other state, such as an invalidated service, means this object can no longer reach
        // the device.
        default:
            done(WCL_E_GATT_CLIENT_NOT_CONNECTED, {});
            return;
        }
    }

    // Sends nothing to the device: the descriptors came with the details of the service. The
    // characteristic must have been listed by ReadCharacteristics first, which is what fills the
    // lookup table.
    void ReadDescriptors(const TwclGattCharacteristic &characteristic,
                         std::function<void(std::int32_t, TwclGattDescriptors)> done) override
    {
        CharEntry *entry = FindCharacteristic(characteristic.Handle);
        if (entry == nullptr) {
            done(WCL_E_GATT_CHARACTERISTIC_NOT_FOUND, {});
            return;
        }
        if (!Linked() || entry->Service->state() != QLowEnergyService::RemoteServiceDiscovered) {
            done(WCL_E_GATT_CLIENT_NOT_CONNECTED, {});
            return;
        }
        TwclGattDescriptors records;
        const QList<QLowEnergyDescriptor> descriptors = entry->Characteristic.descriptors();
        for (int i = 0; i < descriptors.size(); ++i) {
            TwclGattDescriptor d;
            d.ServiceHandle = entry->ServiceHandle;
            d.CharacteristicHandle = entry->Handle;
            d.Uuid = TwclGattUuid::FromQUuid(descriptors[i].uuid());
            d.DescriptorType = DescriptorTypeOf(d.Uuid);
            // The key is the characteristic's handle and the position in its list, so a repeated
            // read returns the same handles.
            d.Handle = HandleFor(descriptorKeys_, {entry->Handle, i}, 1);
            records.push_back(d);
        }
        done(WCL_E_SUCCESS, std::move(records));
    }

    // Switches notifications on or off through the characteristic's configuration descriptor. The
    // call returns at once; done runs when Qt reports the descriptor written, refused, or the link
    // lost.
    void WriteClientConfiguration(const TwclGattCharacteristic &characteristic, bool enable, GattDone done) override
    {
        CharEntry *entry = FindCharacteristic(characteristic.Handle);
        if (entry == nullptr) {
            done(WCL_E_GATT_CHARACTERISTIC_NOT_FOUND);
            return;
        }
        if (!Linked() || entry->Service->state() != QLowEnergyService::RemoteServiceDiscovered) {
            done(WCL_E_GATT_CLIENT_NOT_CONNECTED);
            return;
        }
        const QLowEnergyDescriptor cccd = entry->Characteristic.clientCharacteristicConfiguration();
        if (!cccd.isValid()) {
            done(WCL_E_GATT_DESCRIPTOR_NOT_FOUND);
            return;
        }
        // Qt on BlueZ turns exactly 0100 and 0200 into StartNotify, anything
        // else into StopNotify: never both bits at once.
        QByteArray value = QByteArray::fromHex("0000");
        const auto properties = entry->Characteristic.properties();
        if (enable) {
            // Notification wins when a characteristic offers both. Example: with Notify and
            // Indicate set, 0100 is written; with Indicate alone, 0200; with neither, enabling
            // fails before anything is sent.
            if (properties & QLowEnergyCharacteristic::Notify)
                value = QByteArray::fromHex("0100");
            else if (properties & QLowEnergyCharacteristic::Indicate)
                value = QByteArray::fromHex("0200");
            else {
                done(WCL_E_GATT_NOT_NOTIFIABLE);
                return;
            }
        }
        const std::uint16_t handle = entry->Handle;
        // Queued before the write, so an answer raised at once finds it. The state flag changes on
        // success alone, so a failed switch leaves NotificationsOn as it was, and the entry is
        // looked up again by handle when the answer comes.
        ops_.push_back(Op{Op::DescriptorWrite, entry->Service, [this, handle, enable, done](std::int32_t r) {
                              if (r == WCL_E_SUCCESS)
                                  if (CharEntry *e = FindCharacteristic(handle))
                                      e->NotificationsOn = enable;
                              done(r);
                          }});
        entry->Service->writeDescriptor(cccd, value);
    }

    // Does nothing when notifications are already on; otherwise it enables them and renames just
    // the descriptor write failure to a subscribe failure. Other codes pass through unchanged.
    void Subscribe(const TwclGattCharacteristic &characteristic, GattDone done) override
    {
        CharEntry *entry = FindCharacteristic(characteristic.Handle);
        if (entry == nullptr) {
            done(WCL_E_GATT_CHARACTERISTIC_NOT_FOUND);
            return;
        }
        if (entry->NotificationsOn && Linked()) {
            done(WCL_E_SUCCESS);
            return;
        }
        WriteClientConfiguration(characteristic, true, [done](std::int32_t r) {
            done(r == WCL_E_GATT_DESCRIPTOR_WRITE_FAILED ? WCL_E_GATT_SUBSCRIBE_FAILED : r);
        });
    }

    // Takes one of three ways: Qt's queue with a later answer for writes with response, a direct
    // blocking D-Bus call for writes without, and Qt's queue with an immediate answer when BlueZ's
    // object was not found.
    void WriteValue(const TwclGattCharacteristic &characteristic, const TwclGattCharacteristicValue &value,
                    bool withResponse, GattDone done) override
    {
        CharEntry *entry = FindCharacteristic(characteristic.Handle);
        if (entry == nullptr) {
            done(WCL_E_GATT_CHARACTERISTIC_NOT_FOUND);
            return;
        }
        if (!Linked() || entry->Service->state() != QLowEnergyService::RemoteServiceDiscovered) {
            done(WCL_E_GATT_CLIENT_NOT_CONNECTED);
            return;
        }
        // Hands a late error to the next write, which is then not sent, and clears it. Example:
        // write A is queued and reported as done, then fails; write B returns that failure unsent,
        // and write C goes out normally.
        if (std::int32_t earlier = std::exchange(pendingWriteError_, WCL_E_SUCCESS)) {
            done(earlier); // an earlier write without response failed
            return;
        }
        const QByteArray bytes(reinterpret_cast<const char *>(value.data()), qsizetype(value.size()));
        if (withResponse) {
            // The callback waits in ops_ until characteristicWritten or a write error completes
            // it, so it must be queued before the write.
            ops_.push_back(Op{Op::CharacteristicWrite, entry->Service, done});
            entry->Service->writeCharacteristic(entry->Characteristic, bytes, QLowEnergyService::WriteWithResponse);
            return;
        }
        // A write without response goes to BlueZ directly and returns when
        // BlueZ has taken it (answered the WriteValue); the next leaves at
        // least WriteSpacingMs after that, so that writes reach the device at
        // least that far apart however late BlueZ answers. Qt's own queue
        // would hand BlueZ the next write only from the event loop, which the
        // caller does not run between the writes of a block: writes piled up
        // there while BlueZ answered slowly and then followed each other at
        // once. The wait runs no event loop either: nothing of the program
        // (no timer, no notification) runs during a write, as on the platform
        // the program was written for.
        if (!entry->BluezPathLooked) {
            // The lookup fetches BlueZ's whole object tree, so its result is kept, an empty one
            // included. Listing the characteristics again resets the entry and allows a new
            // lookup.
            entry->BluezPath = FindCharacteristicPath(adapter_, device_, entry->Service->serviceUuid(),
                                                      entry->Characteristic.uuid());
            entry->BluezPathLooked = true;
        }
        if (entry->BluezPath.isEmpty()) {
            // Not found in BlueZ's tree: Qt's queue, given one turn of the
            // event loop to pass the write before on.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            entry->Service->writeCharacteristic(entry->Characteristic, bytes,
                                                QLowEnergyService::WriteWithoutResponse);
            // Qt gives no confirmation for such a write, so this reports an error that came in up
            // to now, or success. A failure that shows later is held for the next WriteValue.
            done(std::exchange(pendingWriteError_, WCL_E_SUCCESS));
            return;
        }
        // The timer is invalid until the first direct write, which therefore leaves without a
        // wait. Example: 5 ms after the last answer the thread sleeps 15 ms; after 20 ms or more
        // it does not sleep.
        if (lastWriteTaken_.isValid()) {
            const qint64 since = lastWriteTaken_.elapsed();
            if (since < WriteSpacingMs)
                QThread::msleep(static_cast<unsigned long>(WriteSpacingMs - since));
        }
        QDBusMessage call = QDBusMessage::createMethodCall(BluezService, entry->BluezPath,
                                                           BluezCharacteristicInterface, QStringLiteral("WriteValue"));
        QVariantMap options;
        // The type "command" asks BlueZ for a write without response; without it BlueZ would
        // choose the kind of write itself.
        options.insert(QStringLiteral("type"), QStringLiteral("command"));
        call << bytes << options;
        const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, WriteAnswerTimeoutMs);
        // Started after the answer rather than before the call, and after a failed answer too, so
        // the time BlueZ took does not count towards the spacing.
        lastWriteTaken_.start();
        done(reply.type() == QDBusMessage::ReplyMessage ? WCL_E_SUCCESS : WCL_E_GATT_WRITE_FAILED);
    }

private:
    // One entry per service UUID for the life of the link. Service stays null until the
    // characteristics are first read, and DetailWaiters holds the reads that wait for its details.
    struct ServiceEntry {
        QBluetoothUuid Uuid;
        std::uint16_t Handle = 0;
        QLowEnergyService *Service = nullptr;
        std::vector<std::function<void(std::int32_t)>> DetailWaiters;
    };
    // What a characteristic handle stands for. Service is borrowed from the ServiceEntry; the
    // entry is rewritten whenever the service's characteristics are listed again.
    struct CharEntry {
        QLowEnergyService *Service = nullptr;
        QLowEnergyCharacteristic Characteristic;
        std::uint16_t ServiceHandle = 0;
        std::uint16_t Handle = 0;
        bool NotificationsOn = false;
        QString BluezPath;            // its object in BlueZ, empty when not found
        bool BluezPathLooked = false; // BluezPath has been looked up
    };
    // A write that awaits its answer. Qt's signals carry no request number, so answers are matched
    // by service and kind, oldest first.
    struct Op {
        enum Kind { DescriptorWrite, CharacteristicWrite } OpKind;
        QLowEnergyService *Service;
        GattDone Done;
    };
    using Key = std::pair<int, int>;

    // Needs the flag as well as the state: Unconnected clears the flag before it runs any
    // callback, and a controller that is closing is refused by its state.
    bool Linked() const
    {
        const auto s = controller_->state();
        return connected_ && (s == QLowEnergyController::ConnectedState || s == QLowEnergyController::DiscoveringState
                              || s == QLowEnergyController::DiscoveredState);
    }

    // Handles are numbered once per record and link: `count` consecutive
    // numbers (a characteristic takes two: declaration and value).
    std::uint16_t HandleFor(std::map<Key, std::uint16_t> &keys, Key key, int count)
    {
        // A known key gets its old number back. Example: two services take 1 and 2; the first
        // characteristic of service 1, key {1, 0} with count 2, gets 3 and reserves 4 for its
        // value; the next one gets 5.
        auto it = keys.find(key);
        if (it != keys.end())
            return it->second;
        const std::uint16_t handle = nextHandle_;
        nextHandle_ = static_cast<std::uint16_t>(nextHandle_ + count);
        keys.emplace(key, handle);
        return handle;
    }

    // Lists the services in the order they were announced and gives new ones a handle. Entries are
    // found by UUID, so handles stay the same from one read to the next.
    TwclGattServices ServiceRecords()
    {
        std::vector<QBluetoothUuid> order = serviceOrder_;
        // Adds services the controller lists but for which no signal was recorded, behind the
        // announced ones.
        for (const QBluetoothUuid &uuid : controller_->services())
            if (std::find(order.begin(), order.end(), uuid) == order.end())
                order.push_back(uuid);
        TwclGattServices records;
        for (const QBluetoothUuid &uuid : order) {
            auto it = std::find_if(services_.begin(), services_.end(),
                                   [&uuid](const ServiceEntry &e) { return e.Uuid == uuid; });
            if (it == services_.end()) {
                ServiceEntry entry;
                entry.Uuid = uuid;
                entry.Handle = nextHandle_++;
                services_.push_back(std::move(entry));
                it = services_.end() - 1;
            }
            records.push_back(TwclGattService{TwclGattUuid::FromQUuid(uuid), it->Handle});
        }
        return records;
    }

    // Turns Qt's characteristics into records and, as the other half of its work, fills
    // characteristics_, on which descriptor reads, subscriptions and writes depend.
    TwclGattCharacteristics CharacteristicRecords(QLowEnergyService *service, std::uint16_t serviceHandle)
    {
        TwclGattCharacteristics records;
        const QList<QLowEnergyCharacteristic> list = service->characteristics();
        for (int i = 0; i < list.size(); ++i) {
            const QLowEnergyCharacteristic &c = list[i];
            const auto p = c.properties();
            TwclGattCharacteristic r;
            r.ServiceHandle = serviceHandle;
            r.Uuid = TwclGattUuid::FromQUuid(c.uuid());
            // Keyed by position rather than UUID, because one service may hold several
            // characteristics with the same UUID.
            r.Handle = HandleFor(characteristicKeys_, {serviceHandle, i}, 2);
            // The second of the two numbers reserved above.
            r.ValueHandle = static_cast<std::uint16_t>(r.Handle + 1);
            r.IsBroadcastable = p.testFlag(QLowEnergyCharacteristic::Broadcasting);
            r.IsReadable = p.testFlag(QLowEnergyCharacteristic::Read);
            r.IsWritable = p.testFlag(QLowEnergyCharacteristic::Write);
            r.IsWritableWithoutResponse = p.testFlag(QLowEnergyCharacteristic::WriteNoResponse);
            r.IsSignedWritable = p.testFlag(QLowEnergyCharacteristic::WriteSigned);
            r.IsNotifiable = p.testFlag(QLowEnergyCharacteristic::Notify);
            r.IsIndicatable = p.testFlag(QLowEnergyCharacteristic::Indicate);
            r.HasExtendedProperties = p.testFlag(QLowEnergyCharacteristic::ExtendedProperty);
            records.push_back(r);
            CharEntry &entry = characteristics_[r.Handle];
            // Worked out before the entry is overwritten. Without it, listing again would forget a
            // running subscription, and the next Subscribe would write the descriptor once more.
            const bool on = entry.NotificationsOn && entry.Characteristic == c;
            entry = CharEntry{service, c, serviceHandle, r.Handle, on, QString(), false};
        }
        return records;
    }

    // The pointer refers into a vector and is valid until ServiceRecords adds an entry, so it must
    // not be kept across callbacks. Null for an unknown handle.
    ServiceEntry *FindService(std::uint16_t handle)
    {
        for (auto &e : services_)
            if (e.Handle == handle)
                return &e;
        return nullptr;
    }

    CharEntry *FindCharacteristic(std::uint16_t handle)
    {
        auto it = characteristics_.find(handle);
        return it == characteristics_.end() ? nullptr : &it->second;
    }

    ServiceEntry *EntryOf(QLowEnergyService *service)
    {
        for (auto &e : services_)
            if (e.Service == service)
                return &e;
        return nullptr;
    }

    // Ties the signals of one service object to the waiting callbacks. With the link as context,
    // the connections end when the link does.
    void WatchService(QLowEnergyService *s)
    {
        connect(s, &QLowEnergyService::stateChanged, this, [this, s](QLowEnergyService::ServiceState state) {
            if (state == QLowEnergyService::RemoteServiceDiscovered)
                ResolveDetails(s, WCL_E_SUCCESS);
            else if (state == QLowEnergyService::InvalidService) {
                // An invalidated service can answer nothing more, so both its detail reads and its
                // queued writes are ended.
                ResolveDetails(s, WCL_E_GATT_CLIENT_NOT_CONNECTED);
                FailOps(s, WCL_E_GATT_CLIENT_NOT_CONNECTED);
            }
        });
        connect(s, &QLowEnergyService::characteristicChanged, this,
                [this, s](const QLowEnergyCharacteristic &c, const QByteArray &value) {
                    // Qt names the characteristic by object, so its handle is searched for. The
                    // handle passed on is the declaration's, not ValueHandle; changes of
                    // characteristics that were never listed are dropped.
                    for (const auto &[handle, entry] : characteristics_) {
                        if (entry.Service == s && entry.Characteristic == c) {
                            if (callbacks_.Notified)
                                callbacks_.Notified(handle, TwclGattCharacteristicValue(value.begin(), value.end()));
                            return;
                        }
                    }
                });
        connect(s, &QLowEnergyService::descriptorWritten, this,
                [this, s](const QLowEnergyDescriptor &, const QByteArray &) {
                    CompleteOp(s, Op::DescriptorWrite, WCL_E_SUCCESS);
                });
        connect(s, &QLowEnergyService::characteristicWritten, this,
                [this, s](const QLowEnergyCharacteristic &, const QByteArray &) {
                    CompleteOp(s, Op::CharacteristicWrite, WCL_E_SUCCESS);
                });
        connect(s, &QLowEnergyService::errorOccurred, this, [this, s](QLowEnergyService::ServiceError e) {
            switch (e) {
            case QLowEnergyService::DescriptorWriteError:
                CompleteOp(s, Op::DescriptorWrite, WCL_E_GATT_DESCRIPTOR_WRITE_FAILED);
                break;
            case QLowEnergyService::CharacteristicWriteError:
                // With no queued write to match, the error belongs to a write without response
                // that was already reported as done, so it is kept for the next WriteValue.
                if (!CompleteOp(s, Op::CharacteristicWrite, WCL_E_GATT_WRITE_FAILED))
                    pendingWriteError_ = WCL_E_GATT_WRITE_FAILED;
                break;
            case QLowEnergyService::NoError:
            case QLowEnergyService::CharacteristicReadError:
            case QLowEnergyService::DescriptorReadError:
                break;
            // Other errors are assigned by state: before the details are known they end the detail
            // reads, afterwards the queued writes of this service.
            default:
                if (s->state() == QLowEnergyService::RemoteServiceDiscovering
                    || s->state() == QLowEnergyService::RemoteService)
                    ResolveDetails(s, WCL_E_GATT_READ_FAILED);
                else if (!ops_.empty())
                    FailOps(s, WCL_E_GATT_WRITE_FAILED);
                break;
            }
        });
    }

    // Takes the oldest matching operation out of the queue before calling it back, because the
    // callback may queue another write and invalidate the iterator. Returns false when nothing
    // matched.
    bool CompleteOp(QLowEnergyService *s, Op::Kind kind, std::int32_t result)
    {
        auto it = std::find_if(ops_.begin(), ops_.end(),
                               [s, kind](const Op &op) { return op.Service == s && op.OpKind == kind; });
        if (it == ops_.end())
            return false;
        GattDone done = std::move(it->Done);
        ops_.erase(it);
        done(result);
        return true;
    }

    // Ends the operations of one service, or of all services when s is null. Callbacks run after
    // the loop, so one that queues a new write neither disturbs the iteration nor has that write
    // failed too.
    void FailOps(QLowEnergyService *s, std::int32_t result)
    {
        std::vector<GattDone> failed;
        for (auto it = ops_.begin(); it != ops_.end();) {
            if (s == nullptr || it->Service == s) {
                failed.push_back(std::move(it->Done));
                it = ops_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto &done : failed)
            done(result);
    }

    void ResolveDetails(QLowEnergyService *s, std::int32_t result)
    {
        ServiceEntry *entry = EntryOf(s);
        if (entry == nullptr)
            return;
        // The waiters are moved out first, so a callback that asks again joins a fresh list. The
        // entry is not touched once callbacks run, as it may have moved by then.
        auto waiters = std::move(entry->DetailWaiters);
        entry->DetailWaiters.clear();
        for (auto &w : waiters)
            w(result);
    }

    // Answers all waiting service reads with the same result. Each gets its own list, with equal
    // handles, since ServiceRecords reuses the entries.
    void ResolveServices(std::int32_t result)
    {
        auto waiters = std::move(servicesWaiters_);
        servicesWaiters_.clear();
        for (auto &w : waiters)
            w(result, result == WCL_E_SUCCESS ? ServiceRecords() : TwclGattServices{});
    }

    // Ends everything pending when the connection is gone. A link that never came up answers its
    // Connect with a failure and does not report Lost.
    void Unconnected()
    {
        if (auto done = std::exchange(connectDone_, nullptr)) {
            done(WCL_E_GATT_CONNECTION_FAILED);
            return;
        }
        if (!connected_)
            return;
        // Cleared before any callback, so that a callback calling back in finds the link down and
        // a second signal returns above.
        connected_ = false;
        ResolveServices(WCL_E_GATT_CLIENT_NOT_CONNECTED);
        for (auto &entry : services_) {
            auto waiters = std::move(entry.DetailWaiters);
            entry.DetailWaiters.clear();
            for (auto &w : waiters)
                w(WCL_E_GATT_CLIENT_NOT_CONNECTED);
        }
        FailOps(nullptr, WCL_E_GATT_CONNECTION_LOST);
        // Reported last, after the waiting reads and writes have had their answers.
        if (callbacks_.Lost)
            callbacks_.Lost(WCL_E_GATT_CONNECTION_LOST);
    }

    GattLinkCallbacks callbacks_;
    // Number of links still letting go of their device, shared with the backend and with the
    // release handlers of controllers that outlive their link.
    std::shared_ptr<int> closingLinks_;
    QLowEnergyController *controller_ = nullptr;
    GattDone connectDone_;
    bool connected_ = false;
    std::vector<QBluetoothUuid> serviceOrder_;
    std::vector<std::function<void(std::int32_t, TwclGattServices)>> servicesWaiters_;
    std::vector<ServiceEntry> services_;
    std::map<std::uint16_t, CharEntry> characteristics_;
    // Handles by service handle and position in the service; descriptorKeys_ does the same by
    // characteristic handle and position. Neither is cleared during the life of the link, which
    // keeps handles stable.
    std::map<Key, std::uint16_t> characteristicKeys_;
    std::map<Key, std::uint16_t> descriptorKeys_;
    std::deque<Op> ops_;
    // Failure of a write without response that nobody has been told about yet; success when there
    // is none.
    std::int32_t pendingWriteError_ = WCL_E_SUCCESS;
    // Shared by services, characteristics and descriptors, so a number names one record across all
    // three kinds. Numbering begins at 1.
    std::uint16_t nextHandle_ = 1;
    QBluetoothAddress device_;
    QBluetoothAddress adapter_;
    QElapsedTimer lastWriteTaken_; // since BlueZ took the last write without response
};

} // namespace

// ---------------------------------------------------------------------------
// Backend
// ---------------------------------------------------------------------------
BluezBackend::BluezBackend() = default;

// Stops the scans while the object is still whole, so that no agent signal reaches it during
// destruction.
BluezBackend::~BluezBackend()
{
    for (int i = 0; i < int(radios_.size()); ++i)
        StopDiscovery(i);
}

// Reads the adapters anew and returns their number; a radio is named by its position in this list.
// Devices remembered from earlier scans go with the old entries.
int BluezBackend::OpenRadios()
{
    // Must come before the list is cleared: the agents' handlers carry a radio index, which would
    // otherwise point to a different adapter in the new list.
    for (int i = 0; i < int(radios_.size()); ++i)
        StopDiscovery(i);
    radios_.clear();
    for (const QBluetoothHostInfo &host : QBluetoothLocalDevice::allDevices()) {
        Radio radio;
        radio.Address = host.address();
        radios_.push_back(std::move(radio));
    }
    return int(radios_.size());
}

// Ends the scans but keeps the radios and their remembered devices, so indexes stay valid and
// names can still be asked for.
void BluezBackend::CloseRadios()
{
    for (int i = 0; i < int(radios_.size()); ++i)
        StopDiscovery(i);
}

// Asks the adapter at the time of the call instead of keeping a state, so one that was removed or
// switched off since OpenRadios is noticed.
bool BluezBackend::RadioAvailable(int radio)
{
    if (radio < 0 || radio >= int(radios_.size()))
        return false;
    QBluetoothLocalDevice device(radios_[std::size_t(radio)].Address);
    return device.isValid() && device.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

std::int32_t BluezBackend::StartDiscovery(int radio, int timeoutMs, DiscoveryCallbacks callbacks)
{
    if (radio < 0 || radio >= int(radios_.size()))
        return WCL_E_BLUETOOTH_NO_RADIO;
    // One agent per radio: a scan still running ends without its Finished callback. Devices found
    // earlier stay remembered.
    StopDiscovery(radio);
    Radio &r = radios_[std::size_t(radio)];
    auto *agent = new QBluetoothDeviceDiscoveryAgent(r.Address, this);
    agent->setLowEnergyDiscoveryTimeout(timeoutMs);
    r.Agent = agent;
    // The handlers capture the index, not a reference to the Radio, since OpenRadios rebuilds the
    // list. Remember and EndDiscovery check the index again.
    connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            [this, radio](const QBluetoothDeviceInfo &info) { Remember(radio, info, true); });
    // Updates take the same path as first sightings, which refreshes the stored name and type.
    // DeviceFound can therefore come several times for one address.
    connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
            [this, radio](const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields) {
                Remember(radio, info, true);
            });
    connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, this,
            [this, radio] { EndDiscovery(radio, WCL_E_SUCCESS); });
    connect(agent, &QBluetoothDeviceDiscoveryAgent::canceled, this,
            [this, radio] { EndDiscovery(radio, WCL_E_BLUETOOTH_DISCOVERY_FAILED); });
    connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            [this, radio](QBluetoothDeviceDiscoveryAgent::Error e) { EndDiscovery(radio, DiscoveryErrorCode(e)); });

    // Set after StopDiscovery, which clears the callbacks, and before start, which may already
    // raise signals.
    r.Callbacks = std::move(callbacks);
    agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // A null Agent means EndDiscovery ran inside start. The other two tests catch a refusal that
    // raised no signal.
    if (r.Agent.isNull() || agent->error() != QBluetoothDeviceDiscoveryAgent::NoError || !agent->isActive()) {
        // Refused at once (no adapter, powered off): the caller drops
        // whatever was reported meanwhile.
        const std::int32_t code = DiscoveryErrorCode(agent->error());
        StopDiscovery(radio);
        return code != WCL_E_SUCCESS ? code : WCL_E_BLUETOOTH_DISCOVERY_FAILED;
    }
    return WCL_E_SUCCESS;
}

// Ends a scan silently and may be called at any time; without an agent it just clears the
// callbacks.
void BluezBackend::StopDiscovery(int radio)
{
    if (radio < 0 || radio >= int(radios_.size()))
        return;
    Radio &r = radios_[std::size_t(radio)];
    r.Callbacks = {};
    if (QBluetoothDeviceDiscoveryAgent *agent = r.Agent.data()) {
        r.Agent.clear();
        // Disconnected before stop, which would otherwise raise canceled and lead back into
        // EndDiscovery.
        agent->disconnect(this);
        if (agent->isActive())
            agent->stop();
        // EndDiscovery gets here from within one of the agent's own signals, so the agent must not
        // be deleted on the spot.
        agent->deleteLater();
    }
}

void BluezBackend::Remember(int radio, const QBluetoothDeviceInfo &info, bool report)
{
    if (radio < 0 || radio >= int(radios_.size()) || info.address().isNull())
        return;
    Radio &r = radios_[std::size_t(radio)];
    // Stored before the callback, so DeviceFound can ask for the name or type, or create a link,
    // straight away. A newer sighting replaces the older one.
    r.Devices.insert(info.address().toUInt64(), info);
    if (report && r.Callbacks.DeviceFound)
        r.Callbacks.DeviceFound(ToAddress(info.address()));
}

// Common end of a scan for the finished, canceled and error signals: it reports the agent's final
// list, frees the agent and calls Finished once.
void BluezBackend::EndDiscovery(int radio, std::int32_t error)
{
    if (radio < 0 || radio >= int(radios_.size()))
        return;
    Radio &r = radios_[std::size_t(radio)];
    // Devices the agent lists at the end count as found as well.
    if (r.Agent)
        for (const QBluetoothDeviceInfo &info : r.Agent->discoveredDevices())
            Remember(radio, info, true);
    // Moved out because StopDiscovery clears them. Finished then runs with the radio idle, so it
    // can start the next scan itself.
    DiscoveryCallbacks callbacks = std::move(r.Callbacks);
    StopDiscovery(radio);
    if (callbacks.Finished)
        callbacks.Finished(error);
}

// Answers from the remembered scan results without contacting the device. On an error, name is
// left unchanged; on success it may be empty if the device sent none.
std::int32_t BluezBackend::RemoteName(int radio, TwclBluetoothAddress address, QString &name)
{
    if (radio < 0 || radio >= int(radios_.size()))
        return WCL_E_BLUETOOTH_NO_RADIO;
    const auto &devices = radios_[std::size_t(radio)].Devices;
    auto it = devices.find(static_cast<quint64>(address));
    if (it == devices.end())
        return WCL_E_BLUETOOTH_DEVICE_NOT_FOUND;
    name = it->name();
    return WCL_E_SUCCESS;
}

std::int32_t BluezBackend::RemoteType(int radio, TwclBluetoothAddress address, int &type)
{
    if (radio < 0 || radio >= int(radios_.size()))
        return WCL_E_BLUETOOTH_NO_RADIO;
    const auto &devices = radios_[std::size_t(radio)].Devices;
    auto it = devices.find(static_cast<quint64>(address));
    if (it == devices.end())
        return WCL_E_BLUETOOTH_DEVICE_NOT_FOUND;
    const auto config = it->coreConfigurations();
    const bool le = config.testFlag(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    const bool classic = config.testFlag(QBluetoothDeviceInfo::BaseRateCoreConfiguration);
    // Both flags give dtMixed, one alone gives dtBle or dtClassic, and none gives dtUnknown.
    // Example: a device seen with the low energy flag alone becomes dtBle.
    type = (le && classic) ? dtMixed : le ? dtBle : classic ? dtClassic : dtUnknown;
    return WCL_E_SUCCESS;
}

// Makes a link object without connecting it, so success in error says nothing about whether the
// device is in reach. That shows when Connect is answered.
std::unique_ptr<GattLinkBackend> BluezBackend::CreateLink(int radio, TwclBluetoothAddress address,
                                                          GattLinkCallbacks callbacks, std::int32_t &error)
{
    if (radio < 0 || radio >= int(radios_.size())) {
        error = WCL_E_BLUETOOTH_NO_RADIO;
        return nullptr;
    }
    const Radio &r = radios_[std::size_t(radio)];
    QBluetoothDeviceInfo info = r.Devices.value(static_cast<quint64>(address));
    // An address no scan has seen yields an invalid info. One is built from the bare address and
    // marked as low energy, so a caller can connect to a known device without scanning first.
    if (!info.isValid()) {
        info = QBluetoothDeviceInfo(ToQt(address), QString(), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    }
    error = WCL_E_SUCCESS;
    // The link gets the shared counter, so its controller can still count down after both link and
    // backend are gone.
    return std::make_unique<BluezLink>(info, r.Address, std::move(callbacks), closingLinks_);
}

std::shared_ptr<BluetoothBackend> CreateBluezBackend()
{
    return std::make_shared<BluezBackend>();
}

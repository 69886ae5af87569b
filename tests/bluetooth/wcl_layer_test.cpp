// The Bluetooth layer over the simulated backend: events and their order,
// blocking calls and their timeouts, every failure as a non-zero code,
// closing the manager, lost links and the 20-byte writes.
#include "platform/bluetooth/bluetooth_texts.h"
#include "platform/bluetooth/simulated_backend.h"
#include "platform/bluetooth/wcl_bluetooth.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <utility>
#include <memory>
#include <string>

namespace {

constexpr TwclBluetoothAddress ApplianceAddress = 0xC8FD194B2A01LL;
constexpr TwclBluetoothAddress PhoneAddress = 0x001122334455LL;

// Answers every write with the same bytes, at the next poll.
class EchoPeer : public SimulatedPeer {
public:
    // Keeps the value twice: `writes` is the lasting record, while `due` is the queue that Due()
    // empties.
    std::int32_t Written(const std::vector<std::uint8_t> &value) override
    {
        writes.push_back(value);
        due.push_back(value);
        return WCL_E_SUCCESS;
    }
    // The exchange hands over the queued answers and leaves an empty queue, so an answer is
    // delivered once however often the peer is polled.
    std::vector<std::vector<std::uint8_t>> Due() override { return std::exchange(due, {}); }
    // The two counters show what the device side saw of the link, which can lag behind the state
    // the client reports.
    void Connected() override { ++connections; }
    void Disconnected() override { ++disconnections; }
    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<std::vector<std::uint8_t>> due;
    int connections = 0;
    int disconnections = 0;
};

// Answers the writes with prepared replies, in order (an empty one is
// silence), and refuses the writes listed in `failing` (by number from 1).
class ScriptedPeer : public SimulatedPeer {
public:
    std::int32_t Written(const std::vector<std::uint8_t> &) override
    {
        // The count rises for refused writes too, so failing[3] means the third write of the
        // peer's life. A refused write returns here and uses up no reply.
        if (failing.count(++count))
            return failing[count];
        // Once the replies have run out, further writes still succeed and stay unanswered.
        if (!replies.empty()) {
            if (!replies.front().empty())
                due.push_back(replies.front());
            replies.pop_front();
        }
        return WCL_E_SUCCESS;
    }
    std::vector<std::vector<std::uint8_t>> Due() override { return std::exchange(due, {}); }
    std::deque<std::vector<std::uint8_t>> replies;
    std::map<int, std::int32_t> failing;
    std::vector<std::vector<std::uint8_t>> due;
    int count = 0;
};

std::string Hex(std::int32_t code)
{
    return ResultCodeHex(code).toStdString();
}

// Joins one simulated radio, a manager and a client. The callbacks turn events into text lines in
// `log` and collect notified values in `notifications`, so a test makes a call, lets the event
// loop run and compares what was recorded. GoogleTest builds a new fixture for each test, so
// changes to the backend do not carry over.
class Layer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both devices are found, at 5 and 15 ms, before the discovery ends at 40 ms, which fixes
        // the order of the events.
        backend->DiscoveryDurationMs = 40;
        backend->Radios.resize(1);
        SimDevice phone;
        phone.Address = PhoneAddress;
        phone.Name = "Phone";
        phone.Type = dtMixed;
        phone.FoundAfterMs = 5;
        // The module is given the same `peer` object the fixture holds, so tests can read its
        // counters directly.
        backend->Radios[0].Devices = {phone, SimulatedBluetoothBackend::SerialModule(ApplianceAddress, "Brevona", peer)};
        backend->Radios[0].Devices[1].FoundAfterMs = 15;

        manager.DiscoveryGraceMs = 100;
        manager.OnDiscoveringStarted = [this](TwclBluetoothRadio *) { log.push_back("started"); };
        manager.OnDeviceFound = [this](TwclBluetoothRadio *, TwclBluetoothAddress a) {
            log.push_back("found " + AddressText(a).toStdString());
        };
        manager.OnDiscoveringCompleted = [this](TwclBluetoothRadio *, std::int32_t e) {
            log.push_back("completed " + Hex(e));
        };
        client.OnConnect = [this](std::int32_t e) { log.push_back("connect " + Hex(e)); };
        client.OnDisconnect = [this](std::int32_t e) { log.push_back("disconnect " + Hex(e)); };
        client.OnCharacteristicChanged = [this](std::uint16_t, const TwclGattCharacteristicValue &v) {
            notifications.push_back(v);
        };
        // Short limits keep the tests of silent devices quick. Tests that check elapsed time
        // derive their bounds from these values, so the two must change together.
        client.Timeouts = TwclGattTimeouts{600, 300, 300};
    }

    // Dereferences the lookup without a check: call it only while the module is still in the
    // backend's device list.
    SimDevice &Appliance() { return *backend->Device(ApplianceAddress); }

    // Runs the event loop until the line is anywhere in the log or the time is up. A line left
    // from an earlier step satisfies it at once, so clear the log before waiting for the same
    // event again.
    bool Logged(const std::string &entry, int ms = 3000)
    {
        return QTest::qWaitFor([&] { return std::find(log.begin(), log.end(), entry) != log.end(); }, ms);
    }

    void Connect()
    {
        // Some tests open the manager themselves, and a second Open would return an error code.
        if (!manager.Active())
            manager.Open();
        ASSERT_EQ(client.SetAddress(ApplianceAddress), WCL_E_SUCCESS);
        ASSERT_EQ(client.Connect(manager.GetRadio(0)), WCL_E_SUCCESS);
        ASSERT_TRUE(Logged("connect 00000000"));
        // Later checks then see only what happens after the connection. A failed ASSERT above
        // leaves this helper but not the calling test, which would go on without a link.
        log.clear();
    }

    // The set-up reads down to 0xFFE1, as the window makes them.
    void FindSerialCharacteristic(TwclGattCharacteristic &found)
    {
        TwclGattServices services;
        ASSERT_EQ(client.ReadServices(TwclGattOperationFlag::goReadFromDevice, services), WCL_E_SUCCESS);
        auto s = std::find_if(services.begin(), services.end(),
                              [](const TwclGattService &x) { return x.Uuid.IsShort(0xFFE0); });
        ASSERT_NE(s, services.end());
        TwclGattCharacteristics characteristics;
        ASSERT_EQ(client.ReadCharacteristics(*s, characteristics), WCL_E_SUCCESS);
        auto c = std::find_if(characteristics.begin(), characteristics.end(),
                              [](const TwclGattCharacteristic &x) { return x.Uuid.IsShort(0xFFE1); });
        ASSERT_NE(c, characteristics.end());
        // Copied out because the list it was found in ends with this function. The result goes
        // through a parameter since the ASSERT macros need a function that returns void.
        found = *c;
    }

    std::shared_ptr<EchoPeer> peer = std::make_shared<EchoPeer>();
    std::shared_ptr<SimulatedBluetoothBackend> backend = std::make_shared<SimulatedBluetoothBackend>();
    // Must be declared after `backend`: members are initialized in the order of their declaration.
    TwclBluetoothManager manager{backend};
    TwclGattClient client;
    std::vector<std::string> log;
    std::vector<TwclGattCharacteristicValue> notifications;
};

// ---- manager and radios ----------------------------------------------------

TEST_F(Layer, OpenFindsRadiosOnceAndCloseKeepsRadioObjects)
{
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(manager.Open(), WCL_E_SUCCESS);
    EXPECT_EQ(manager.Count(), 1);
    TwclBluetoothRadio *radio = manager.GetRadio(0);
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->Available());
    EXPECT_EQ(manager.GetRadio(1), nullptr);
    // Opening twice is refused and changes nothing; the radio pointer taken before stays the right
    // one.
    EXPECT_EQ(manager.Open(), WCL_E_BLUETOOTH_ALREADY_OPENED);
    EXPECT_EQ(manager.GetRadio(0), radio);

    EXPECT_EQ(manager.Close(), WCL_E_SUCCESS);
    EXPECT_EQ(manager.Count(), 0);
    // A radio pointer outlives the close. The object reports itself unavailable and refuses to
    // discover until the manager is opened again.
    EXPECT_FALSE(radio->Available());
    EXPECT_EQ(radio->Discover(3, TwclBluetoothDiscoverKind::dkBle), WCL_E_BLUETOOTH_MANAGER_NOT_OPENED);
    EXPECT_EQ(manager.Close(), WCL_E_BLUETOOTH_MANAGER_NOT_OPENED);
    manager.Open();
    EXPECT_EQ(manager.GetRadio(0), radio); // the same object again
}

TEST_F(Layer, NoRadioAtAll)
{
    backend->Radios.clear();
    EXPECT_EQ(manager.Open(), WCL_E_BLUETOOTH_NO_RADIO);
    // Open returns a non-zero code here, yet the manager counts as open, so a failed Open must not
    // be taken to mean a closed manager.
    EXPECT_TRUE(manager.Active());
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(FirstAvailableRadio(manager), nullptr);
}

// ---- discovery ----------------------------------------------------------------

TEST_F(Layer, DiscoveryEventsArriveLaterAndInOrder)
{
    manager.Open();
    ASSERT_EQ(manager.GetRadio(0)->Discover(3, TwclBluetoothDiscoverKind::dkBle), WCL_E_SUCCESS);
    EXPECT_TRUE(log.empty()); // nothing from inside the call
    EXPECT_TRUE(manager.GetRadio(0)->Discovering());
    // The refused second call leaves the running discovery alone: the log below holds a single
    // "started" and a single "completed".
    EXPECT_EQ(manager.GetRadio(0)->Discover(3, TwclBluetoothDiscoverKind::dkBle), WCL_E_BLUETOOTH_DISCOVERING);
    ASSERT_TRUE(Logged("completed 00000000"));
    EXPECT_EQ(log, (std::vector<std::string>{"started", "found 001122334455", "found C8FD194B2A01",
                                             "completed 00000000"}));
    EXPECT_FALSE(manager.GetRadio(0)->Discovering());

    QString name;
    int type = -1;
    // Names and types are still readable after the discovery has ended.
    EXPECT_EQ(manager.GetRadio(0)->GetRemoteName(ApplianceAddress, name), WCL_E_SUCCESS);
    EXPECT_EQ(name, "Brevona");
    EXPECT_EQ(manager.GetRadio(0)->GetRemoteDeviceType(PhoneAddress, type), WCL_E_SUCCESS);
    EXPECT_EQ(type, dtMixed);
}

TEST_F(Layer, DiscoveryThatCannotStartGivesItsCodeAndNoEvents)
{
    struct Case {
        std::function<void()> Arrange;
        TwclBluetoothDiscoverKind Kind;
        std::uint8_t Timeout;
        std::int32_t Expected;
    };
    // Each case names the code Discover itself must return: an error from the stack, a radio that
    // is not available, a kind that is not supported and a timeout of zero.
    const Case cases[] = {
        {[this] { backend->Radios[0].DiscoveryStartError = 0x1234; }, TwclBluetoothDiscoverKind::dkBle, 3, 0x1234},
        {[this] { backend->Radios[0].Available = false; }, TwclBluetoothDiscoverKind::dkBle, 3,
         WCL_E_BLUETOOTH_RADIO_UNAVAILABLE},
        {[] {}, TwclBluetoothDiscoverKind::dkClassic, 3, WCL_E_BLUETOOTH_NOT_SUPPORTED},
        {[] {}, TwclBluetoothDiscoverKind::dkBle, 0, WCL_E_INVALID_ARGUMENT},
    };
    manager.Open();
    for (const Case &c : cases) {
        // Undoes what the previous case arranged, so that only one cause of failure is present at
        // a time.
        backend->Radios[0].DiscoveryStartError = WCL_E_SUCCESS;
        backend->Radios[0].Available = true;
        c.Arrange();
        EXPECT_EQ(manager.GetRadio(0)->Discover(c.Timeout, c.Kind), c.Expected);
    }
    // Longer than the 40 ms a discovery takes here, so one that had started in spite of its error
    // code would have logged its events by now.
    QTest::qWait(100);
    EXPECT_TRUE(log.empty());
}

TEST_F(Layer, DiscoveryEndingWithAnErrorStillReportsItsDevices)
{
    backend->Radios[0].DiscoveryEndError = 0x0BAD;
    manager.Open();
    ASSERT_EQ(manager.GetRadio(0)->Discover(3, TwclBluetoothDiscoverKind::dkBle), WCL_E_SUCCESS);
    ASSERT_TRUE(Logged("completed 00000BAD"));
    // rfind with position 0 tests whether the line begins with "found". Both devices must be
    // reported although the discovery ends with an error.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string &e) { return e.rfind("found", 0) == 0; }), 2);
}

TEST_F(Layer, DiscoveryTheStackNeverEndsIsEndedByTheLayer)
{
    backend->Radios[0].DiscoveryNeverEnds = true;
    manager.Open();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(manager.GetRadio(0)->Discover(1, TwclBluetoothDiscoverKind::dkBle), WCL_E_SUCCESS);
    ASSERT_TRUE(Logged("completed " + Hex(WCL_E_BLUETOOTH_DISCOVERY_TIMEOUT), 15000));
    // The timeout passed to Discover is in seconds: 1 means that the layer may not give up before
    // 1000 ms.
    EXPECT_GE(clock.elapsed(), 1000);
    // The radio can discover again.
    backend->Radios[0].DiscoveryNeverEnds = false;
    // Drops the events of the first discovery, so the log holds only those of the second.
    log.clear();
    ASSERT_EQ(manager.GetRadio(0)->Discover(1, TwclBluetoothDiscoverKind::dkBle), WCL_E_SUCCESS);
    EXPECT_TRUE(Logged("completed 00000000"));
}

TEST_F(Layer, ClosingTheManagerEndsARunningDiscovery)
{
    // Much longer than the test needs, so the discovery is certainly still running when the
    // manager is closed on the lines below.
    backend->DiscoveryDurationMs = 5000;
    manager.Open();
    ASSERT_EQ(manager.GetRadio(0)->Discover(3, TwclBluetoothDiscoverKind::dkBle), WCL_E_SUCCESS);
    manager.Close();
    ASSERT_TRUE(Logged("completed " + Hex(WCL_E_BLUETOOTH_MANAGER_CLOSED)));
    // Gives a second completion time to arrive; the count below demands exactly one for each
    // discovery.
    QTest::qWait(100);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string &e) { return e.rfind("completed", 0) == 0; }), 1);
}

TEST_F(Layer, RemoteNameAndTypeFailures)
{
    // The two errors sit on different devices, so the checks also show that a fault on one does
    // not affect the other.
    Appliance().NameError = 0x0101;
    backend->Device(PhoneAddress)->TypeError = 0x0202;
    manager.Open();
    TwclBluetoothRadio *radio = manager.GetRadio(0);
    QString name;
    int type = 0;
    EXPECT_EQ(radio->GetRemoteName(ApplianceAddress, name), 0x0101);
    EXPECT_EQ(radio->GetRemoteDeviceType(PhoneAddress, type), 0x0202);
    // No device has this address, and that has a code of its own, apart from the errors a known
    // device gives.
    EXPECT_EQ(radio->GetRemoteName(0x42, name), WCL_E_BLUETOOTH_DEVICE_NOT_FOUND);
    EXPECT_EQ(radio->RemoteUnpair(ApplianceAddress), WCL_E_SUCCESS);
}

// ---- connection -------------------------------------------------------------

TEST_F(Layer, ConnectEventFollowsTheCall)
{
    manager.Open();
    client.SetAddress(ApplianceAddress);
    ASSERT_EQ(client.Connect(manager.GetRadio(0)), WCL_E_SUCCESS);
    // The call only starts the attempt. Its event comes from the event loop, so nothing can be
    // logged before Logged lets the loop run.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(client.State(), TwclClientState::csConnecting);
    // The states refuse a new Connect with different codes: connecting here, connected further
    // down. Neither refusal disturbs the attempt or the link.
    EXPECT_EQ(client.Connect(manager.GetRadio(0)), WCL_E_GATT_CLIENT_CONNECTING);
    ASSERT_TRUE(Logged("connect 00000000"));
    EXPECT_EQ(client.State(), TwclClientState::csConnected);
    EXPECT_EQ(peer->connections, 1);
    EXPECT_EQ(client.Connect(manager.GetRadio(0)), WCL_E_GATT_CLIENT_CONNECTED);
    // The address is fixed while a link is open; the refused call must leave the old one in place.
    EXPECT_EQ(client.SetAddress(PhoneAddress), WCL_E_GATT_ADDRESS_IN_USE);
    EXPECT_EQ(client.Address(), ApplianceAddress);
}

TEST_F(Layer, EveryFailedConnectionAttemptEndsInItsEvent)
{
    struct Case {
        const char *What;
        std::function<void()> Arrange;
        std::int32_t Expected;
    };
    // In all three cases Connect returns success and the failure comes only with the event, so a
    // caller has to wait for OnConnect before it knows the outcome.
    const Case cases[] = {
        {"device refuses", [this] { Appliance().Faults[SimStep::Connect] = SimFault::Error(0x3E); }, 0x3E},
        {"no answer", [this] { Appliance().Faults[SimStep::Connect] = SimFault::Silence(); },
         WCL_E_GATT_CONNECTION_TIMEOUT},
        {"unknown device", [this] { client.SetAddress(0x77); }, WCL_E_GATT_UNKNOWN_DEVICE},
    };
    manager.Open();
    for (const Case &c : cases) {
        // A case may change the faults or the address, so both are put back first. SetAddress
        // works here because the previous attempt has ended in the disconnected state.
        Appliance().Faults.clear();
        client.SetAddress(ApplianceAddress);
        log.clear();
        c.Arrange();
        ASSERT_EQ(client.Connect(manager.GetRadio(0)), WCL_E_SUCCESS) << c.What;
        EXPECT_TRUE(Logged("connect " + Hex(c.Expected), 10000)) << c.What;
        EXPECT_EQ(client.State(), TwclClientState::csDisconnected) << c.What;
        // The reads that follow a failed connection fail as not connected.
        TwclGattServices services;
        EXPECT_EQ(client.ReadServices(TwclGattOperationFlag::goReadFromDevice, services),
                  WCL_E_GATT_CLIENT_NOT_CONNECTED)
            << c.What;
    }
}

TEST_F(Layer, ConnectionRefusedAtOnceGivesItsCodeAndNoEvent)
{
    // Unlike a fault on SimStep::Connect, this refusal is the return value of the call, and no
    // event may follow. A caller that waited for OnConnect after a non-zero code would wait for
    // nothing.
    Appliance().ConnectRefused = 0x0C0C;
    manager.Open();
    client.SetAddress(ApplianceAddress);
    EXPECT_EQ(client.Connect(manager.GetRadio(0)), 0x0C0C);
    EXPECT_EQ(client.Connect(nullptr), WCL_E_INVALID_ARGUMENT);
    QTest::qWait(50);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(client.State(), TwclClientState::csDisconnected);
}

// ---- GATT set-up --------------------------------------------------------------

TEST_F(Layer, SetUpReadsGiveTheSerialModuleTable)
{
    Connect();
    TwclGattServices services;
    ASSERT_EQ(client.ReadServices(TwclGattOperationFlag::goReadFromDevice, services), WCL_E_SUCCESS);
    // Stops the test on a wrong size, since the lines below index the list.
    ASSERT_EQ(services.size(), 3u);
    EXPECT_TRUE(services[0].Uuid.IsShort(0x1800));
    EXPECT_TRUE(services[1].Uuid.IsShort(0x1801));
    EXPECT_TRUE(services[2].Uuid.IsShort(0xFFE0));

    TwclGattCharacteristics characteristics;
    ASSERT_EQ(client.ReadCharacteristics(services[2], characteristics), WCL_E_SUCCESS);
    ASSERT_EQ(characteristics.size(), 1u);
    const TwclGattCharacteristic &serial = characteristics[0];
    EXPECT_TRUE(serial.Uuid.IsShort(0xFFE1));
    EXPECT_EQ(serial.ServiceHandle, services[2].Handle);
    EXPECT_TRUE(serial.IsWritableWithoutResponse && serial.IsNotifiable && serial.IsReadable);
    // The module takes writes without response only, and notifies rather than indicates. The write
    // tests below depend on this unless they change the definition.
    EXPECT_FALSE(serial.IsWritable || serial.IsIndicatable);

    TwclGattDescriptors descriptors;
    ASSERT_EQ(client.ReadDescriptors(serial, descriptors), WCL_E_SUCCESS);
    ASSERT_EQ(descriptors.size(), 2u);
    EXPECT_EQ(descriptors[0].DescriptorType, dtClientCharacteristicConfiguration);
    EXPECT_EQ(descriptors[1].DescriptorType, dtCharacteristicUserDescription);
    // Handles tie the table together: a descriptor carries the handle of its characteristic and
    // that of the service above it.
    EXPECT_EQ(descriptors[0].CharacteristicHandle, serial.Handle);
    EXPECT_EQ(descriptors[0].ServiceHandle, services[2].Handle);
}

TEST_F(Layer, EverySetUpStepFailsWithItsCodeOrTimesOut)
{
    Connect();
    TwclGattCharacteristic serial;
    // Read before any fault is set, since the steps below need a valid characteristic and service.
    FindSerialCharacteristic(serial);
    // The service is put together again from its UUID and the handle stored in the characteristic,
    // which is enough for ReadCharacteristics.
    TwclGattService service{TwclGattUuid::Short(0xFFE0), serial.ServiceHandle};

    struct Step {
        SimStep Fault;
        std::function<std::int32_t()> Call;
    };
    // Pairs each fault point with the call that reaches it. The lists read are thrown away, as
    // only the result code matters.
    const Step steps[] = {
        {SimStep::ReadServices,
         [&] {
             TwclGattServices s;
             return client.ReadServices(TwclGattOperationFlag::goReadFromDevice, s);
         }},
        {SimStep::ReadCharacteristics,
         [&] {
             TwclGattCharacteristics c;
             return client.ReadCharacteristics(service, c);
         }},
        {SimStep::ReadDescriptors,
         [&] {
             TwclGattDescriptors d;
             return client.ReadDescriptors(serial, d);
         }},
        {SimStep::WriteClientConfiguration, [&] { return client.WriteClientConfiguration(serial, true); }},
        {SimStep::Subscribe, [&] { return client.Subscribe(serial); }},
    };
    for (const Step &step : steps) {
        // Assigning the whole map removes the fault of the previous step, so exactly one step is
        // disturbed.
        Appliance().Faults = {{step.Fault, SimFault::Error(-7)}};
        EXPECT_EQ(step.Call(), -7) << int(step.Fault);

        Appliance().Faults = {{step.Fault, SimFault::Silence()}};
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(step.Call(), WCL_E_GATT_TIMEOUT) << int(step.Fault);
        // Allows a timer to fire slightly early: with a limit of 300 ms, at least 280 ms must have
        // passed.
        EXPECT_GE(clock.elapsed(), client.Timeouts.OperationMs - 20);
        // Ends at its own timeout (300 ms here), not at the layer's default
        // of seconds; the margin allows a loaded machine.
        EXPECT_LT(clock.elapsed(), 10 * client.Timeouts.OperationMs);

        Appliance().Faults.clear();
        // Neither an error nor a timeout may harm the link: the same call succeeds as soon as the
        // fault is gone.
        EXPECT_EQ(step.Call(), WCL_E_SUCCESS) << int(step.Fault);
    }
}

TEST_F(Layer, ConfigurationWriteFailsButSubscribeStillSwitchesNotificationsOn)
{
    Connect();
    TwclGattCharacteristic serial;
    FindSerialCharacteristic(serial);
    // Only the configuration write fails. Subscribe has its own fault point and goes through, so a
    // caller may carry on after this error and still get notifications.
    Appliance().Faults[SimStep::WriteClientConfiguration] = SimFault::Error(0x99);
    EXPECT_EQ(client.WriteClientConfiguration(serial, true), 0x99);
    ASSERT_EQ(client.Subscribe(serial), WCL_E_SUCCESS);
    ASSERT_EQ(client.WriteCharacteristicValue(serial, {1, 2, 3}), WCL_E_SUCCESS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications.empty(); }, 10000));
    // The peer echoes what is written, so the three bytes coming back prove the whole path from
    // write to notification.
    EXPECT_EQ(notifications[0], (TwclGattCharacteristicValue{1, 2, 3}));
}

TEST_F(Layer, ConfigurationOfACharacteristicWithoutNotificationsIsRefused)
{
    Connect();
    TwclGattCharacteristic plain;
    // Built by hand instead of read from the device. IsNotifiable keeps its default, and both
    // calls refuse the characteristic because of it.
    plain.Handle = 3; // 0x2A00, read only
    plain.IsReadable = true;
    EXPECT_EQ(client.WriteClientConfiguration(plain, true), WCL_E_GATT_NOT_NOTIFIABLE);
    EXPECT_EQ(client.Subscribe(plain), WCL_E_GATT_NOT_NOTIFIABLE);
}

TEST_F(Layer, BlockingCallsKeepTimersRunning)
{
    Connect();
    // The read takes 80 ms and the timer is due after 10 ms. It can fire before the read returns
    // only if the waiting call runs the event loop, so callers must expect other handlers to run
    // during a blocking read.
    backend->OperationDelayMs = 80;
    bool ticked = false;
    QTimer::singleShot(10, [&] { ticked = true; });
    TwclGattServices services;
    EXPECT_EQ(client.ReadServices(TwclGattOperationFlag::goReadFromDevice, services), WCL_E_SUCCESS);
    EXPECT_TRUE(ticked);
}

// ---- notifications and writes -----------------------------------------------------

TEST_F(Layer, NotificationsArriveOnlyAfterSubscribingInChunksOfTwentyBytes)
{
    auto scripted = std::make_shared<ScriptedPeer>();
    // Replaced before connecting, so the whole link is served by the scripted peer.
    Appliance().Peer = scripted;
    // 962 bytes are 48 full notifications of 20 bytes and a last one of 2, which makes the 49
    // awaited below.
    std::vector<std::uint8_t> answer(962);
    // Multiplying by 7 modulo 256 repeats only after 256 bytes, so neighbouring chunks differ and
    // a lost or swapped one shows in the comparison.
    for (std::size_t i = 0; i < answer.size(); ++i)
        answer[i] = std::uint8_t(i * 7);
    // One reply for each write: the first is sent before the subscription and is lost, the second
    // is the one received.
    scripted->replies = {answer, answer};
    Connect();
    TwclGattCharacteristic serial;
    FindSerialCharacteristic(serial);

    ASSERT_EQ(client.WriteCharacteristicValue(serial, {0x11}), WCL_E_SUCCESS);
    QTest::qWait(50);
    EXPECT_TRUE(notifications.empty()); // not subscribed yet

    ASSERT_EQ(client.WriteClientConfiguration(serial, true), WCL_E_SUCCESS);
    ASSERT_EQ(client.Subscribe(serial), WCL_E_SUCCESS);
    ASSERT_EQ(client.WriteCharacteristicValue(serial, {0x11}), WCL_E_SUCCESS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.size() == 49; }, 10000));
    std::vector<std::uint8_t> joined;
    for (const auto &n : notifications) {
        EXPECT_LE(n.size(), 20u);
        joined.insert(joined.end(), n.begin(), n.end());
    }
    EXPECT_EQ(joined, answer);

    notifications.clear();
    ASSERT_EQ(client.Unsubscribe(serial), WCL_E_SUCCESS);
    // Sent straight from the backend without a write, so the silence that follows is due to the
    // missing subscription and not to a peer with nothing to say.
    backend->SendNotification(ApplianceAddress, {9, 9});
    QTest::qWait(50);
    EXPECT_TRUE(notifications.empty());
}

TEST_F(Layer, LongValuesGoOutInWritesOfAtMostTwentyBytes)
{
    Connect();
    TwclGattCharacteristic serial;
    FindSerialCharacteristic(serial);
    // Length of the value, then the expected size of each write. 45 bytes go out as 20, 20 and 5.
    // For 962 the list is left empty and only the number of writes, 49, is checked.
    const std::pair<std::size_t, std::vector<std::size_t>> cases[] = {
        {1, {1}}, {20, {20}}, {21, {20, 1}}, {45, {20, 20, 5}}, {962, {}}};
    for (const auto &[length, sizes] : cases) {
        // The backend keeps adding to this record, so it is emptied before each length.
        Appliance().Writes.clear();
        std::vector<std::uint8_t> value(length);
        for (std::size_t i = 0; i < length; ++i)
            value[i] = std::uint8_t(i);
        ASSERT_EQ(client.WriteCharacteristicValue(serial, value), WCL_E_SUCCESS) << length;
        std::vector<std::uint8_t> joined;
        for (const auto &w : Appliance().Writes) {
            EXPECT_LE(w.size(), 20u);
            joined.insert(joined.end(), w.begin(), w.end());
        }
        EXPECT_EQ(joined, value) << length;
        if (!sizes.empty()) {
            std::vector<std::size_t> got;
            for (const auto &w : Appliance().Writes)
                got.push_back(w.size());
            EXPECT_EQ(got, sizes) << length;
        } else {
            EXPECT_EQ(Appliance().Writes.size(), 49u);
        }
    }
    // An empty value is refused with its own code instead of succeeding without sending anything.
    EXPECT_EQ(client.WriteCharacteristicValue(serial, TwclGattCharacteristicValue{}), WCL_E_GATT_EMPTY_VALUE);
}

TEST_F(Layer, AFailingWriteStopsTheRestAndGivesItsCode)
{
    Connect();
    TwclGattCharacteristic serial;
    FindSerialCharacteristic(serial);
    // Writes are numbered from 1. The 50 bytes need three writes of 20, 20 and 10: the second
    // fails, the third is not attempted, and the record holds only the first. The bytes already
    // sent are not taken back, so a failed call may have delivered part of its value.
    Appliance().WriteFaults[2] = SimFault::Error(5);
    EXPECT_EQ(client.WriteCharacteristicValue(serial, std::vector<std::uint8_t>(50, 0xAB)), 5);
    EXPECT_EQ(Appliance().Writes.size(), 1u);
}

TEST_F(Layer, AWriteThePeerRefusesFailsWithThePeersCode)
{
    auto scripted = std::make_shared<ScriptedPeer>();
    // 60 bytes make three full writes and the peer refuses the last. Its code reaches the caller
    // unchanged, and the refused write is not recorded, which leaves two.
    scripted->failing[3] = 0x0E;
    Appliance().Peer = scripted;
    Connect();
    TwclGattCharacteristic serial;
    FindSerialCharacteristic(serial);
    EXPECT_EQ(client.WriteCharacteristicValue(serial, std::vector<std::uint8_t>(60, 7)), 0x0E);
    EXPECT_EQ(Appliance().Writes.size(), 2u);
}

TEST_F(Layer, WriteWithoutResponseDoesNotRunTheEventLoop)
{
    Connect();
    TwclGattCharacteristic serial;
    FindSerialCharacteristic(serial);
    bool ran = false;
    // A timer of 0 ms fires as soon as the event loop runs. It must still be waiting after two
    // writes without response, so no other handler can cut in between the parts of a long value.
    QTimer::singleShot(0, [&] { ran = true; });
    ASSERT_EQ(client.WriteCharacteristicValue(serial, std::vector<std::uint8_t>(40, 1)), WCL_E_SUCCESS);
    EXPECT_FALSE(ran);
    QTest::qWait(10);
    EXPECT_TRUE(ran);
}

TEST_F(Layer, WriteWithResponseWaitsForTheAnswerOrTimesOut)
{
    // A module whose 0xFFE1 only takes writes with response.
    auto &serialDefinition = Appliance().Services[2].Characteristics[0];
    // Changed before connecting, so the set-up reads already show the new properties and the
    // client chooses writes with response.
    serialDefinition.WriteWithoutResponse = false;
    serialDefinition.Write = true;
    Connect();
    TwclGattCharacteristic serial;
    FindSerialCharacteristic(serial);
    ASSERT_FALSE(serial.IsWritableWithoutResponse);
    EXPECT_EQ(client.WriteCharacteristicValue(serial, std::vector<std::uint8_t>(30, 2)), WCL_E_SUCCESS);
    // 30 bytes need two writes, 20 and 10; these are numbers 1 and 2 for the fault below.
    EXPECT_EQ(Appliance().Writes.size(), 2u);

    // The numbering goes on across calls: the next value uses writes 3 and 4, so its second half
    // gets no answer and the call has to end by its timeout.
    Appliance().WriteFaults[4] = SimFault::Silence();
    EXPECT_EQ(client.WriteCharacteristicValue(serial, std::vector<std::uint8_t>(30, 2)), WCL_E_GATT_TIMEOUT);
}

// ---- links ending --------------------------------------------------------------

TEST_F(Layer, ClosingTheManagerEndsEveryLink)
{
    Connect();
    TwclGattCharacteristic serial;
    FindSerialCharacteristic(serial);
    ASSERT_EQ(client.Subscribe(serial), WCL_E_SUCCESS);
    EXPECT_EQ(manager.Close(), WCL_E_SUCCESS);
    // The client is disconnected as soon as Close returns, while the event and the end of the link
    // in the backend follow through the event loop. That is why the checks further down wait.
    EXPECT_EQ(client.State(), TwclClientState::csDisconnected);
    EXPECT_EQ(client.WriteCharacteristicValue(serial, {1}), WCL_E_GATT_CLIENT_NOT_CONNECTED);
    EXPECT_TRUE(Logged("disconnect " + Hex(WCL_E_BLUETOOTH_MANAGER_CLOSED)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backend->IsConnected(ApplianceAddress); }, 10000));
    EXPECT_EQ(peer->disconnections, 1);
}

TEST_F(Layer, WaitingAfterTheCloseReturnsOnceTheLinkIsGone)
{
    // With a limit of 0 there is no time to wait, so the result must come from there being no link
    // at all.
    EXPECT_TRUE(manager.WaitUntilLinksClosed(0)) << "nothing was open";
    Connect();
    ASSERT_EQ(manager.Close(), WCL_E_SUCCESS);
    // The device has not yet seen the link end. A program that stopped right after Close could
    // leave it open, and the wait below covers that gap.
    ASSERT_EQ(peer->disconnections, 0) << "closing only starts the disconnection";
    QElapsedTimer clock;
    clock.start();
    // Returns once the link is gone, long before its limit.
    EXPECT_TRUE(manager.WaitUntilLinksClosed(20000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(backend->IsConnected(ApplianceAddress));
    // Exactly one disconnection: closing and then waiting must not end the link twice.
    EXPECT_EQ(peer->disconnections, 1);
}

TEST_F(Layer, ClosingTheManagerEndsAnAttemptInItsConnectEvent)
{
    // Without an answer the attempt stays open, so Close meets it halfway. It must end in
    // OnConnect, since a link that never existed has no disconnect event to give.
    Appliance().Faults[SimStep::Connect] = SimFault::Silence();
    manager.Open();
    client.SetAddress(ApplianceAddress);
    ASSERT_EQ(client.Connect(manager.GetRadio(0)), WCL_E_SUCCESS);
    manager.Close();
    EXPECT_TRUE(Logged("connect " + Hex(WCL_E_BLUETOOTH_MANAGER_CLOSED)));
    // Waits beyond the connection timeout, so a timer left over from the attempt would have logged
    // a second connect event by now. The prefix test below does not count "disconnect" lines.
    QTest::qWait(client.Timeouts.ConnectMs + 100);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string &e) { return e.rfind("connect", 0) == 0; }), 1);
}

TEST_F(Layer, ALostLinkEndsAWaitingCallAndLaterWrites)
{
    Connect();
    TwclGattCharacteristic serial;
    FindSerialCharacteristic(serial);
    Appliance().Faults[SimStep::ReadDescriptors] = SimFault::Silence();
    // Set far above the 10 seconds checked below, so an early return can only come from the lost
    // link.
    client.Timeouts.OperationMs = 20000;
    // The link is dropped before the read starts, yet the read reports a lost connection and not a
    // missing one: the client learns of the loss only when the waiting call runs the event loop.
    backend->DropLink(ApplianceAddress);
    QElapsedTimer clock;
    clock.start();
    TwclGattDescriptors descriptors;
    EXPECT_EQ(client.ReadDescriptors(serial, descriptors), WCL_E_GATT_CONNECTION_LOST);
    EXPECT_LT(clock.elapsed(), 10000) << "ended by the lost link, not by its timeout";
    EXPECT_TRUE(Logged("disconnect " + Hex(WCL_E_GATT_CONNECTION_LOST)));
    // After the loss has been handled, further calls are refused at once with the code for no
    // connection.
    EXPECT_EQ(client.WriteCharacteristicValue(serial, {1}), WCL_E_GATT_CLIENT_NOT_CONNECTED);
}

TEST_F(Layer, ALinkLeftOpenByAFailedSetUpCanBeClosedAndConnectedAgain)
{
    Connect();
    Appliance().Faults[SimStep::ReadServices] = SimFault::Error(0x51);
    TwclGattServices services;
    // A failed read does not close the link. The caller has to disconnect before it can try again,
    // as the next lines show.
    ASSERT_EQ(client.ReadServices(TwclGattOperationFlag::goReadFromDevice, services), 0x51);
    // The next attempt: refused while the old link is open ...
    EXPECT_EQ(client.Connect(manager.GetRadio(0)), WCL_E_GATT_CLIENT_CONNECTED);
    // ... so it is closed first.
    EXPECT_EQ(client.Disconnect(), WCL_E_SUCCESS);
    // A second disconnect is refused, so the first has already put the client in the disconnected
    // state when it returns.
    EXPECT_EQ(client.Disconnect(), WCL_E_GATT_CLIENT_NOT_CONNECTED);
    Appliance().Faults.clear();
    EXPECT_EQ(client.SetAddress(ApplianceAddress), WCL_E_SUCCESS);
    ASSERT_EQ(client.Connect(manager.GetRadio(0)), WCL_E_SUCCESS);
    // The helper cleared the log after the first connection, so this line can only come from the
    // second attempt.
    ASSERT_TRUE(Logged("connect 00000000"));
    EXPECT_EQ(client.ReadServices(TwclGattOperationFlag::goReadFromDevice, services), WCL_E_SUCCESS);
    // Counts the links the device has accepted: the first one and the new one, but not the refused
    // attempt in between.
    EXPECT_EQ(Appliance().Connections, 2);
    // A disconnection the caller asked for is reported by the event too, with a code that differs
    // from those for a lost link and a closed manager.
    EXPECT_TRUE(std::find(log.begin(), log.end(), "disconnect " + Hex(WCL_E_GATT_CONNECTION_CLOSED)) != log.end());
}

} // namespace

// The Bluetooth layer's BlueZ backend against the simulated BlueZ and
// appliance (tests/integration/sim_bluez.py): discovery, device choice,
// connection, GATT set-up, subscription and frames both ways. Run through
// sim_bluez.py (ctest does), never against the machine's own bus.
#include "platform/bluetooth/bluetooth_texts.h"
#include "platform/bluetooth/wcl_bluetooth.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Six bytes packed into one integer, more than 32 bits can hold. Discovery must report exactly
// this value, and ConnectAndSubscribe passes it to SetAddress.
constexpr TwclBluetoothAddress ApplianceAddress = 0xC8FD194B2A01LL;

// CRC-16 with polynomial 0x1021, start value 0xFFFF, high bit first and no final inversion. The
// nine ASCII characters "123456789" give 0x29B1, and a length of zero returns the start value
// 0xFFFF.
std::uint16_t Crc16(const std::uint8_t *data, std::size_t length)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        // The byte enters at the high end of the register because the shifting below runs towards
        // bit 15.
        crc ^= std::uint16_t(data[i] << 8);
        // Bit 15 is tested before the shift that pushes it out. The cast back to 16 bits drops the
        // carry, which would otherwise remain in the wider int.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

// Builds a 20-byte command: the code in byte 0, the value 4 in byte 7, zeros elsewhere, and the
// CRC in the last two bytes.
std::vector<std::uint8_t> CommandFrame(std::uint8_t code)
{
    std::vector<std::uint8_t> frame(20, 0);
    frame[0] = code;
    frame[7] = 4;
    // Bytes 0 to 17 must be final before this call. The CRC covers those 18 and not its own two
    // bytes, so a field set later would invalidate the frame.
    const std::uint16_t crc = Crc16(frame.data(), 18);
    frame[18] = std::uint8_t(crc >> 8);
    frame[19] = std::uint8_t(crc & 0xFF);
    return frame;
}

// Recomputes the CRC over everything but the last two bytes and compares it with them. For a
// 962-byte answer it covers bytes 0 to 959 and checks bytes 960 and 961.
bool AnswerCrcGood(const std::vector<std::uint8_t> &answer)
{
    // Without this guard an answer shorter than two bytes would make size() - 2 wrap to a huge
    // length. Requiring three also means that at least one byte is covered by the CRC.
    if (answer.size() < 3)
        return false;
    const std::uint16_t crc = Crc16(answer.data(), answer.size() - 2);
    return answer[answer.size() - 2] == (crc >> 8) && answer.back() == (crc & 0xFF);
}

// The callbacks only record into the fields below, and the tests poll those fields with qWaitFor,
// which runs the event loop. GoogleTest builds a new fixture for each test, so every test starts
// with a closed manager and the initial field values.
class BluezLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so without the simulation nothing here
        // opens the Bluetooth layer.
        if (qEnvironmentVariableIsEmpty("PULTARA_SIM_BLUEZ"))
            GTEST_SKIP() << "runs only inside tests/integration/sim_bluez.py";
        manager.OnDiscoveringStarted = [this](TwclBluetoothRadio *) { started = true; };
        manager.OnDeviceFound = [this](TwclBluetoothRadio *radio, TwclBluetoothAddress address) {
            found.push_back({radio, address});
        };
        manager.OnDiscoveringCompleted = [this](TwclBluetoothRadio *, std::int32_t error) {
            completed = true;
            completedError = error;
        };
        // A value of -1 in connectResult stands for "no event yet". The waits depend on that, so
        // it has to be put back to -1 before another connection attempt.
        client.OnConnect = [this](std::int32_t error) { connectResult = error; };
        // The same bytes are kept twice: notifications preserves the packet boundaries, while
        // received joins them into one stream whose length tells when an answer is complete.
        client.OnCharacteristicChanged = [this](std::uint16_t, const TwclGattCharacteristicValue &value) {
            notifications.push_back(value);
            received.insert(received.end(), value.begin(), value.end());
        };
    }

    // Sends a frame and collects notifications until `length` bytes came.
    std::vector<std::uint8_t> Exchange(std::uint8_t code, std::size_t length)
    {
        // Both buffers are emptied before the write, so that the lengths and packet counts checked
        // afterwards belong to this answer alone.
        received.clear();
        notifications.clear();
        const auto frame = CommandFrame(code);
        // GoogleTest's ASSERT macros need a function returning void, so failures here are recorded
        // with EXPECT and the caller still gets whatever arrived.
        EXPECT_EQ(client.WriteCharacteristicValue(characteristic, frame), WCL_E_SUCCESS);
        // Waiting for "at least" the length lets an overlong answer through to the caller, whose
        // exact size check then reports it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= length; }, 5000))
            << "got " << received.size() << " of " << length << " bytes";
        QTest::qWait(100); // nothing more may follow
        // With the default ATT MTU of 23 bytes, 3 go to the notification header and 20 are left
        // for data.
        for (const auto &n : notifications)
            EXPECT_LE(n.size(), 20u);
        return received;
    }

    // Discovery of the appliance on the first radio; returns its radio.
    TwclBluetoothRadio *DiscoverAppliance()
    {
        // The manager may already be open, as in the lost-link test, where this helper runs again
        // after the link is gone.
        if (!manager.Active()) {
            EXPECT_EQ(manager.Open(), WCL_E_SUCCESS);
        }
        TwclBluetoothRadio *radio = FirstAvailableRadio(manager);
        if (radio == nullptr)
            return nullptr;
        // A repeated discovery would otherwise see the old flag and return at once, and found
        // would still hold the devices of the earlier search.
        completed = false;
        found.clear();
        EXPECT_EQ(radio->Discover(3, TwclBluetoothDiscoverKind::dkBle), WCL_E_SUCCESS);
        EXPECT_TRUE(QTest::qWaitFor([&] { return completed; }, 10000));
        // The radio is returned even if the search failed or timed out. Those cases are recorded
        // as test failures above, so a null result means only that no radio was available.
        return radio;
    }

    // Connection and the GATT set-up down to a subscribed 0xFFE1.
    bool ConnectAndSubscribe(TwclBluetoothRadio *radio)
    {
        // Cleared before Connect, because on a second connection the result of the first would end
        // the wait below immediately.
        connectResult = -1;
        // Success from Connect means only that the attempt has begun. Its outcome comes later
        // through OnConnect, which is why the wait follows.
        if (client.SetAddress(ApplianceAddress) != WCL_E_SUCCESS || client.Connect(radio) != WCL_E_SUCCESS)
            return false;
        if (!QTest::qWaitFor([&] { return connectResult != -1; }, 12000) || connectResult != WCL_E_SUCCESS)
            return false;
        TwclGattServices services;
        if (client.ReadServices(TwclGattOperationFlag::goReadFromDevice, services) != WCL_E_SUCCESS)
            return false;
        for (const auto &s : services) {
            if (!s.Uuid.IsShort(SerialServiceUuid))
                continue;
            TwclGattCharacteristics characteristics;
            if (client.ReadCharacteristics(s, characteristics) != WCL_E_SUCCESS)
                return false;
            for (const auto &c : characteristics) {
                if (!c.Uuid.IsShort(SerialCharacteristicUuid))
                    continue;
                // Kept in the fixture because Exchange and the tests write to it later. After a
                // reconnection this replaces the characteristic read over the previous link.
                characteristic = c;
                // Notifications are first switched on at the appliance through the client
                // configuration, then subscribed to locally. If the first step fails the second is
                // not tried.
                return client.WriteClientConfiguration(c, true) == WCL_E_SUCCESS
                       && client.Subscribe(c) == WCL_E_SUCCESS;
            }
        }
        // Reached when the serial service is absent or has no serial characteristic.
        return false;
    }

    // Members are built in declaration order, so the backend has to stand before the manager that
    // is initialised from it.
    std::shared_ptr<BluetoothBackend> backend = CreateBluezBackend();
    TwclBluetoothManager manager{backend};
    TwclGattClient client;
    bool started = false;
    bool completed = false;
    // Starts at -1, which is not the success code, so a completion that never came cannot pass for
    // a successful one.
    std::int32_t completedError = -1;
    // The index into this list is the row number that ChooseDeviceRow works with.
    std::vector<std::pair<TwclBluetoothRadio *, TwclBluetoothAddress>> found;
    std::int32_t connectResult = -1;
    std::vector<TwclGattCharacteristicValue> notifications;
    std::vector<std::uint8_t> received;
    // Empty until ConnectAndSubscribe or the test itself fills it, so Exchange must not be called
    // before that.
    TwclGattCharacteristic characteristic;
};

// Goes through discovery, connection and set-up step by step instead of using the fixture's
// helpers, so that a failure names the exact step and intermediate values can be checked.
TEST_F(BluezLink, WithApplianceDiscoversConnectsSubscribesAndExchangesFrames)
{
    ASSERT_EQ(manager.Open(), WCL_E_SUCCESS);
    TwclBluetoothRadio *radio = FirstAvailableRadio(manager);
    ASSERT_NE(radio, nullptr);

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(radio->Discover(3, TwclBluetoothDiscoverKind::dkBle), WCL_E_SUCCESS);
    // The wait is longer than the 20-second limit checked below. A search of 25 seconds therefore
    // ends here normally and fails on the limit, with its explanation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed; }, 30000));
    EXPECT_TRUE(started);
    EXPECT_EQ(completedError, WCL_E_SUCCESS);
    // The search is asked to last 3 seconds; the lower bound leaves half a second for timing
    // differences.
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_LT(clock.elapsed(), 20000) << "the 3-second search, not Qt's own longer one";

    // The device choice over the found devices, as the window makes it.
    int chosen = ChooseDeviceRow([&] { return int(found.size()); },
                                 [&](int row, QString &name) { return found[row].first->GetRemoteName(found[row].second, name); },
                                 [](int, const QString &) {});
    // A negative row means no device was chosen, and the row is used as an index right after, so
    // the test must stop here.
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(found[chosen].second, ApplianceAddress);
    int type = -1;
    EXPECT_EQ(radio->GetRemoteDeviceType(ApplianceAddress, type), WCL_E_SUCCESS);
    EXPECT_EQ(DeviceTypeText(type), "BLE");
    EXPECT_FALSE(PairingRemovalNeeded(wclGetWindowsVersion()));

    ASSERT_EQ(client.SetAddress(found[chosen].second), WCL_E_SUCCESS);
    ASSERT_EQ(client.Connect(found[chosen].first), WCL_E_SUCCESS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connectResult != -1; }, 12000));
    ASSERT_EQ(connectResult, WCL_E_SUCCESS);

    TwclGattServices services;
    ASSERT_EQ(client.ReadServices(TwclGattOperationFlag::goReadFromDevice, services), WCL_E_SUCCESS);
    auto service = std::find_if(services.begin(), services.end(),
                                [](const TwclGattService &s) { return s.Uuid.IsShort(SerialServiceUuid); });
    // The iterator is dereferenced below, so a missing service has to end the test.
    ASSERT_NE(service, services.end());

    TwclGattCharacteristics characteristics;
    ASSERT_EQ(client.ReadCharacteristics(*service, characteristics), WCL_E_SUCCESS);
    auto serial = std::find_if(characteristics.begin(), characteristics.end(),
                               [](const TwclGattCharacteristic &c) { return c.Uuid.IsShort(SerialCharacteristicUuid); });
    ASSERT_NE(serial, characteristics.end());
    characteristic = *serial;
    EXPECT_TRUE(characteristic.IsNotifiable);
    EXPECT_TRUE(characteristic.IsWritableWithoutResponse);
    // The handle ties the characteristic to the service it was read from.
    EXPECT_EQ(characteristic.ServiceHandle, service->Handle);

    TwclGattDescriptors descriptors;
    ASSERT_EQ(client.ReadDescriptors(characteristic, descriptors), WCL_E_SUCCESS);
    EXPECT_TRUE(std::any_of(descriptors.begin(), descriptors.end(), [](const TwclGattDescriptor &d) {
        return d.DescriptorType == dtClientCharacteristicConfiguration;
    }));

    EXPECT_EQ(client.WriteClientConfiguration(characteristic, true), WCL_E_SUCCESS);
    ASSERT_EQ(client.Subscribe(characteristic), WCL_E_SUCCESS);

    const auto status = Exchange(0x17, 20);
    EXPECT_EQ(status.size(), 20u);
    EXPECT_TRUE(AnswerCrcGood(status));

    // The 962 bytes are the 960 of the four recipes and a 2-byte CRC.
    const auto recipes = Exchange(0x11, 962);
    EXPECT_EQ(recipes.size(), 962u);
    EXPECT_TRUE(AnswerCrcGood(recipes));
    // 48 notifications of 20 bytes carry the first 960 bytes, and one more carries the remaining
    // 2.
    EXPECT_EQ(notifications.size(), 49u);

    // 28 bytes of settings and the 2-byte CRC, more than fits into a single notification.
    const auto settings = Exchange(0x13, 30);
    EXPECT_EQ(settings.size(), 30u);
    EXPECT_TRUE(AnswerCrcGood(settings));

    // Closing the manager ends the link.
    std::int32_t disconnectReason = -1;
    client.OnDisconnect = [&](std::int32_t reason) { disconnectReason = reason; };
    EXPECT_EQ(manager.Close(), WCL_E_SUCCESS);
    // The state must already read disconnected when Close returns, before the test runs the event
    // loop again to wait for the disconnect event.
    EXPECT_EQ(client.State(), TwclClientState::csDisconnected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return disconnectReason != -1; }, 10000));
    EXPECT_EQ(client.WriteCharacteristicValue(characteristic, CommandFrame(0x17)), WCL_E_GATT_CLIENT_NOT_CONNECTED);
    QTest::qWait(200); // let BlueZ see the disconnect before the bus goes away
}

TEST_F(BluezLink, WithApplianceEachWriteOfABlockLeavesInTurnWhileTheCallerBlocks)
{
    // The exchange engine writes a data block in 20-byte writes and sleeps
    // between them without running the event loop. Each write must still
    // reach the appliance in its turn: it drops a block whose bytes stop
    // coming for a second, and the block of all four recipes takes about a
    // second to write.
    TwclBluetoothRadio *radio = DiscoverAppliance();
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(ConnectAndSubscribe(radio));
    std::vector<std::uint8_t> block(960);
    // Products wrap at 256, so the pattern repeats every 256 bytes. That is out of step with the
    // 20-byte writes: all 48 full writes differ, and a lost or swapped one shows in the
    // comparison.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(i * 7);
    const std::uint16_t crc = Crc16(block.data(), block.size());
    block.push_back(std::uint8_t(crc >> 8));
    block.push_back(std::uint8_t(crc & 0xFF));

    received.clear();
    ASSERT_EQ(client.WriteCharacteristicValue(characteristic, CommandFrame(0x12)), WCL_E_SUCCESS);
    // Offsets run from 0 to 960, which gives 49 writes, the last one holding only the 2 CRC bytes.
    for (std::size_t offset = 0; offset < block.size(); offset += 20) {
        // msleep blocks the thread, whereas QTest::qWait would run the event loop and hide the
        // very situation under test.
        QThread::msleep(20);
        const std::size_t size = std::min<std::size_t>(20, block.size() - offset);
        ASSERT_EQ(client.WriteCharacteristicValue(characteristic, block.data() + offset, size), WCL_E_SUCCESS);
    }
    QThread::msleep(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 20; }, 5000)) << "no answer to the block";
    EXPECT_EQ(received[0], 0x12) << "the block was taken, not refused";
    // What arrived is asked of the simulation itself, since a successful return from the write
    // call does not show that the bytes got there.
    QDBusInterface control("org.bluez", "/", "org.pultara.SimAppliance", QDBusConnection::systemBus());
    const QDBusMessage recipes = control.call("Recipes");
    ASSERT_EQ(recipes.type(), QDBusMessage::ReplyMessage);
    // Only the 960 recipe bytes are compared, without the CRC. A reply without arguments yields an
    // empty array here and so a mismatch.
    EXPECT_EQ(recipes.arguments().value(0).toByteArray(),
              QByteArray(reinterpret_cast<const char *>(block.data()), 960));
    manager.Close();
    QTest::qWait(200);
}

// The moments (ms) at which the simulated BlueZ took the writes of 0xFFE1,
// with their lengths.
std::vector<std::pair<double, unsigned>> WritesTaken()
{
    // A failed or empty reply gives an empty list, which the caller sees as a wrong count of
    // writes.
    QDBusInterface control("org.bluez", "/", "org.pultara.SimAppliance", QDBusConnection::systemBus());
    const QDBusMessage reply = control.call("Writes");
    std::vector<std::pair<double, unsigned>> writes;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return writes;
    // QtDBus hands over an array of structures undecoded, so it is taken apart by hand. The reads
    // must follow the order of the fields on the bus: a double, then an unsigned integer.
    const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        double at = 0;
        unsigned length = 0;
        array.beginStructure();
        array >> at >> length;
        array.endStructure();
        writes.push_back({at, length});
    }
    array.endArray();
    return writes;
}

// A block of all four recipes (960 bytes and its CRC) with bytes from `seed`.
std::vector<std::uint8_t> RecipeBlock(std::uint8_t seed)
{
    std::vector<std::uint8_t> block(960);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(i * seed);
    const std::uint16_t crc = Crc16(block.data(), block.size());
    block.push_back(std::uint8_t(crc >> 8));
    block.push_back(std::uint8_t(crc & 0xFF));
    return block;
}

TEST_F(BluezLink, WithApplianceTheWritesOfABlockStayApartWhenBlueZAnswersSlowly)
{
    // A busy bluetoothd answers WriteValue late, and a write leaves only
    // after the answer to the one before. However late the answers come, the
    // writes of a block must reach the appliance at least 20 ms apart (the
    // module's own pace; a little less for the bus's own jitter), never
    // piled up and then sent at once.
    struct Case {
        // QtDBus derives the argument types on the bus from the C++ types, so these are unsigned,
        // like the suffixed literals in the other SetWriteAnswerDelay calls.
        unsigned lowMs, highMs, sharePercent;
    };
    // Answers held 30 to 60 ms outlast the caller's 20 ms sleep, so writes back up. Mixing late
    // and immediate answers tests the moment when a backlog could leave in a burst.
    const Case cases[] = {
        {30, 60, 100}, // every answer late
        {30, 60, 50},  // half of them late, the others at once
    };
    TwclBluetoothRadio *radio = DiscoverAppliance();
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(ConnectAndSubscribe(radio));
    QDBusInterface control("org.bluez", "/", "org.pultara.SimAppliance", QDBusConnection::systemBus());
    std::uint8_t seed = 11;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "answers held " << c.lowMs << ".." << c.highMs << " ms, "
                                        << c.sharePercent << "% of them");
        ASSERT_EQ(control.call("SetWriteAnswerDelay", c.lowMs, c.highMs, c.sharePercent).type(),
                  QDBusMessage::ReplyMessage);
        // Each case gets its own seed, 11 and then 12, so the recipes left by the first case
        // cannot satisfy the comparison of the second.
        const auto block = RecipeBlock(seed++);
        received.clear();
        // WritesTaken also lists earlier writes, so the count before the command marks where this
        // block starts.
        const std::size_t before = WritesTaken().size();
        // As the exchange engine sends it: each write followed by a 20 ms
        // sleep that runs no event loop.
        ASSERT_EQ(client.WriteCharacteristicValue(characteristic, CommandFrame(0x12)), WCL_E_SUCCESS);
        QThread::msleep(20);
        for (std::size_t offset = 0; offset < block.size(); offset += 20) {
            const std::size_t size = std::min<std::size_t>(20, block.size() - offset);
            ASSERT_EQ(client.WriteCharacteristicValue(characteristic, block.data() + offset, size), WCL_E_SUCCESS);
            QThread::msleep(20);
        }
        // The last writes may still be queued when the loop ends. At up to 60 ms for each of 50
        // answers, sending can take about 3 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 20; }, 10000)) << "no answer to the block";
        EXPECT_EQ(received[0], 0x12) << "the block was taken, not refused";
        const QDBusMessage recipes = control.call("Recipes");
        ASSERT_EQ(recipes.type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(recipes.arguments().value(0).toByteArray(),
                  QByteArray(reinterpret_cast<const char *>(block.data()), 960));

        auto writes = WritesTaken();
        // One command frame and 49 block writes. The test must stop on a different count, because
        // the erase below relies on at least "before" entries being there.
        ASSERT_EQ(writes.size(), before + 1 + 49);
        writes.erase(writes.begin(), writes.begin() + std::ptrdiff_t(before));
        std::string gaps;
        double shortest = 1e9;
        // The 50 writes give 49 gaps, including the one between the command and the first piece of
        // the block.
        for (std::size_t i = 1; i < writes.size(); ++i) {
            const double gap = writes[i].first - writes[i - 1].first;
            shortest = std::min(shortest, gap);
            // Gaps are cut to whole milliseconds only for the printout, so 19.7 shows as 19; the
            // check uses the exact value.
            gaps += std::to_string(int(gap)) + " ";
        }
        EXPECT_GE(shortest, 18.0) << "gaps (ms) between the writes as BlueZ took them: " << gaps;
        std::printf("gaps (ms): %s\n", gaps.c_str());
        QTest::qWait(100);
    }
    // Returns the simulation to immediate answers, as the delay is its state and not the
    // fixture's.
    control.call("SetWriteAnswerDelay", 0u, 0u, 0u);
    manager.Close();
    QTest::qWait(200);
}

TEST_F(BluezLink, WithApplianceNothingOfTheCallerRunsWhileItWritesABlock)
{
    // The exchange engine writes a block with its own timer stopped and
    // expects nothing of the program to run until the block is written: no
    // timer (the status poll) and no notification may step in between two
    // writes, also while BlueZ answers slowly. Both run afterwards.
    TwclBluetoothRadio *radio = DiscoverAppliance();
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(ConnectAndSubscribe(radio));
    QDBusInterface control("org.bluez", "/", "org.pultara.SimAppliance", QDBusConnection::systemBus());
    ASSERT_EQ(control.call("SetWriteAnswerDelay", 30u, 60u, 50u).type(), QDBusMessage::ReplyMessage);

    int pollTicks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { ++pollTicks; });
    // At 5 ms the timer falls due several times during each 20 ms sleep, so even one turn of the
    // event loop between writes would show as a tick.
    poll.start(5);
    received.clear();
    // The status answer comes in as notifications while the block is written.
    ASSERT_EQ(client.WriteCharacteristicValue(characteristic, CommandFrame(0x17)), WCL_E_SUCCESS);
    QThread::msleep(20);
    ASSERT_EQ(client.WriteCharacteristicValue(characteristic, CommandFrame(0x12)), WCL_E_SUCCESS);
    QThread::msleep(20);
    // Snapshots taken directly before the block, so that only what happens during its writes
    // counts.
    const int ticksBefore = pollTicks;
    const std::size_t bytesBefore = received.size();
    const auto block = RecipeBlock(13);
    for (std::size_t offset = 0; offset < block.size(); offset += 20) {
        const std::size_t size = std::min<std::size_t>(20, block.size() - offset);
        ASSERT_EQ(client.WriteCharacteristicValue(characteristic, block.data() + offset, size), WCL_E_SUCCESS);
        QThread::msleep(20);
    }
    // Both checks must come before the next qWaitFor, which runs the event loop and lets the
    // held-back ticks and notifications through.
    EXPECT_EQ(pollTicks, ticksBefore) << "a timer ran between the writes of the block";
    EXPECT_EQ(received.size(), bytesBefore) << "a notification was delivered between the writes of the block";
    // 20 bytes of status answer and 20 of block answer. The codes at offsets 0 and 20 then show
    // that they came whole and in the order of the commands.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 40; }, 10000)) << "answers lost";
    EXPECT_EQ(received[0], 0x17);
    EXPECT_EQ(received[20], 0x12);
    EXPECT_GT(pollTicks, ticksBefore);
    control.call("SetWriteAnswerDelay", 0u, 0u, 0u);
    manager.Close();
    QTest::qWait(200);
}

TEST_F(BluezLink, LostLinkIsReportedAndTheApplianceCanBeConnectedAgain)
{
    // Before any discovery BlueZ does not know the device: the attempt ends
    // in its connect event with a failure.
    ASSERT_EQ(manager.Open(), WCL_E_SUCCESS);
    ASSERT_EQ(client.SetAddress(ApplianceAddress), WCL_E_SUCCESS);
    // The call itself succeeds even for an unknown device; the failure is expected only in the
    // connect event.
    ASSERT_EQ(client.Connect(FirstAvailableRadio(manager)), WCL_E_SUCCESS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connectResult != -1; }, 12000));
    EXPECT_EQ(connectResult, WCL_E_GATT_UNKNOWN_DEVICE);
    EXPECT_EQ(client.State(), TwclClientState::csDisconnected);

    TwclBluetoothRadio *radio = DiscoverAppliance();
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(ConnectAndSubscribe(radio));

    std::int32_t disconnectReason = -1;
    client.OnDisconnect = [&](std::int32_t reason) { disconnectReason = reason; };
    QDBusInterface control("org.bluez", "/", "org.pultara.SimAppliance", QDBusConnection::systemBus());
    ASSERT_TRUE(control.call("DropLink").type() != QDBusMessage::ErrorMessage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnectReason != -1; }, 5000));
    // A link dropped from the other side must carry its own reason, and later writes must be
    // refused.
    EXPECT_EQ(disconnectReason, WCL_E_GATT_CONNECTION_LOST);
    EXPECT_EQ(client.WriteCharacteristicValue(characteristic, CommandFrame(0x17)), WCL_E_GATT_CLIENT_NOT_CONNECTED);

    // A second discovery finds the device BlueZ already knows.
    ASSERT_EQ(DiscoverAppliance(), radio);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const auto &f) { return f.second == ApplianceAddress; }));

    // The whole set-up is repeated, because the subscription belonged to the lost link.
    ASSERT_TRUE(ConnectAndSubscribe(radio));
    const auto status = Exchange(0x17, 20);
    EXPECT_EQ(status.size(), 20u);
    EXPECT_TRUE(AnswerCrcGood(status));
    manager.Close();
    QTest::qWait(200);
}

// Without an adapter Open must report the missing radio, and FirstAvailableRadio must return null,
// the case DiscoverAppliance passes on to its callers. The time limit covers all three calls
// together.
TEST_F(BluezLink, NoAdapterFindsNoRadioAtOnce)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(manager.Open(), WCL_E_BLUETOOTH_NO_RADIO);
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(FirstAvailableRadio(manager), nullptr);
    EXPECT_LT(clock.elapsed(), 20000) << "at once, not after a timeout";
}

} // namespace

// The tests need their own main because Qt's timers, D-Bus signals and qWaitFor depend on an
// application object, which has to exist before the first test and outlive the last.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

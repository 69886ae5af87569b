// The GATT set-up after the connect event: every failure with its box, the
// failed notification switch that lets the set-up go on, the diagnostic
// lists, the connected state with the two reads on the wire, and a new
// attempt after a failed set-up.
#include "link_fixture.h"

namespace {

// Where the set-up meets the serial module's table (SimulatedBluetoothBackend::
// SerialModule): services 0x1800, 0x1801, 0xFFE0; 0xFFE0 holds 0xFFE1.
SimService &SerialService(SimDevice &device)
{
    // Valid only while the first three services are in place: a service may be added at the end,
    // but once 0xFFE0 is removed this index is out of range.
    return device.Services[2];
}

SimCharacteristic &SerialCharacteristic(SimDevice &device)
{
    // Finds 0xFFE1 only while it is the first characteristic. After an insertion in front of it,
    // index 0 is the inserted one.
    return SerialService(device).Characteristics[0];
}

// One way for the set-up to fail. arrange changes the simulated device before the program starts;
// the texts are the whole text of the expected box, code included, and type is its kind.
struct Failure {
    const char *what;
    std::function<void(SimDevice &)> arrange;
    const char *russian;
    const char *english;
    TMsgDlgType type;
};

} // namespace

TEST_F(LinkTest, EachSetUpFailureEndsDisconnectedWithItsOneBox)
{
    const QString timeout = Code(WCL_E_GATT_TIMEOUT);
    // The cases follow the set-up: services, characteristics, descriptors, subscription. A failed
    // connection shows 0x00050101, the code of reading services on a closed link, and not the
    // connection's own 0x00050104. "No services" shows 0x00000000 because the read succeeded and
    // only its list was empty. The long form of 0xFFE0 is the same 128-bit value, yet it does not
    // count as the service: the match wants the short form. Missing records that were looked for
    // by UUID give a warning, failed reads and empty lists an error.
    const Failure failures[] = {
        {"services read fails",
         [](SimDevice &d) { d.Faults[SimStep::ReadServices] = SimFault::Error(WCL_E_GATT_READ_FAILED); },
         "Ошибка чтения сервисов: 0x0005010D", "Error reading services: 0x0005010D", mtError},
        {"the connection itself failed: services read on a closed link",
         [](SimDevice &d) { d.Faults[SimStep::Connect] = SimFault::Error(WCL_E_GATT_CONNECTION_FAILED); },
         "Ошибка чтения сервисов: 0x00050101", "Error reading services: 0x00050101", mtError},
        {"no services", [](SimDevice &d) { d.Services.clear(); },
         "Количество сервисов равно нулю: 0x00000000", "The number of services is zero: 0x00000000", mtError},
        {"no 0xFFE0", [](SimDevice &d) { d.Services.pop_back(); }, "Не найден 0xFFE0 сервис",
         "0xFFE0 service not found", mtWarning},
        {"0xFFE0 only in long form",
         [](SimDevice &d) { SerialService(d).Uuid = TwclGattUuid::Long(TwclGattUuid::Short(0xFFE0).ToQUuid()); },
         "Не найден 0xFFE0 сервис", "0xFFE0 service not found", mtWarning},
        {"characteristics read fails",
         [](SimDevice &d) { d.Faults[SimStep::ReadCharacteristics] = SimFault::Error(WCL_E_GATT_READ_FAILED); },
         "Ошибка чтения характеристики: 0x0005010D", "Error reading characteristic: 0x0005010D", mtError},
        {"no characteristics (Russian in both languages)",
         [](SimDevice &d) { SerialService(d).Characteristics.clear(); }, "Количество характеристик равно нулю",
         "Количество характеристик равно нулю", mtError},
        {"no 0xFFE1", [](SimDevice &d) { SerialCharacteristic(d).Uuid = TwclGattUuid::Short(0xFFE2); },
         "Не найдена характеристика 0xFFE1 ", "Not found characteristic 0xFFE1 ", mtWarning},
        {"descriptors read fails",
         [](SimDevice &d) { d.Faults[SimStep::ReadDescriptors] = SimFault::Error(WCL_E_GATT_READ_FAILED); },
         "Ошибка чтения дескрипторов: 0x0005010D", "Error reading descriptors: 0x0005010D", mtError},
        {"no descriptors", [](SimDevice &d) { SerialCharacteristic(d).Descriptors.clear(); },
         "Количество дескрипторов равно нулю", "The number of descriptors is zero.", mtError},
        {"subscription fails",
         [](SimDevice &d) { d.Faults[SimStep::Subscribe] = SimFault::Error(WCL_E_GATT_SUBSCRIBE_FAILED); },
         "Ошибка подписки: 0x00050110", "Subscription Error: 0x00050110", mtError},
        {"the descriptors never come: the read's timeout ends it",
         [](SimDevice &d) { d.Faults[SimStep::ReadDescriptors] = SimFault::Silence(); },
         "Ошибка чтения дескрипторов: 0x00050108", "Error reading descriptors: 0x00050108", mtError},
    };
    // Twelve failures in two languages make 24 runs of the program, each with its own start and
    // end.
    for (const Failure &f : failures) {
        for (int language : {1, 0}) {
            SCOPED_TRACE(std::string(f.what) + ", language " + std::to_string(language));
            // arrange spoils the device for good, so every pass gets a new appliance and radio.
            auto appliance = std::make_shared<AppliancePeer>();
            bluetooth->Radios = {RadioWithAppliance(appliance)};
            f.arrange(bluetooth->Radios[0].Devices[0]);
            seen.clear();
            StartIn(language);
            // The client belongs to the program's form, so its timeout is set after the start,
            // before the attempt is carried on by SettleAttempt. Only the case of silent
            // descriptors waits for it: 300 ms later the read ends with 0x00050108.
            Form1->wclGattClient1->Timeouts.OperationMs = 300;
            ASSERT_TRUE(SettleAttempt());
            // The attempt is already over; the extra 50 ms would let a second box or a late frame
            // show up before the counts are checked.
            PumpFor(50);
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].text, QString::fromUtf8(language == 1 ? f.russian : f.english));
            EXPECT_EQ(seen[0].type, f.type);
            EXPECT_FALSE(seen[0].connected);
            EXPECT_TRUE(seen[0].buttonEnabled);
            EXPECT_FALSE(seen[0].progressVisible);
            EXPECT_FALSE(Form1->IsConnected);
            EXPECT_TRUE(appliance->A.Writes().empty()) << "nothing is sent after a failed set-up";
            EndRun();
        }
    }
}

// Unlike the failures above, this one does not end the attempt: the box is shown, and the set-up
// then carries on to the connected state and its two reads.
TEST_F(LinkTest, AFailedNotificationSwitchIsReportedInEnglishAndTheSetUpGoesOn)
{
    for (int language : {1, 0}) {
        SCOPED_TRACE(language);
        auto appliance = std::make_shared<AppliancePeer>();
        bluetooth->Radios = {RadioWithAppliance(appliance)};
        // The fault stays on the device, but it hits only the write of the client configuration
        // descriptor; the subscription step before the connected state succeeds.
        bluetooth->Radios[0].Devices[0].Faults[SimStep::WriteClientConfiguration] =
            SimFault::Error(WCL_E_GATT_DESCRIPTOR_WRITE_FAILED);
        seen.clear();
        StartIn(language);
        ASSERT_TRUE(SettleConnected());
        ASSERT_EQ(seen.size(), 1u);
        // The same text is expected in both passes, as this box is not translated.
        EXPECT_EQ(seen[0].text, QStringLiteral("Subscription CCCD Error: 0x0005010F"));
        EXPECT_EQ(seen[0].type, mtError);
        // Shown in the middle of the attempt: nothing has changed yet.
        EXPECT_FALSE(seen[0].connected);
        EXPECT_FALSE(seen[0].buttonEnabled);
        EXPECT_TRUE(seen[0].progressVisible);
        // Both reads still go out, in the same order as after a set-up without faults.
        EXPECT_EQ(FrameCodes(*appliance), (std::vector<int>{pultara::CmdReadCustomRecipes,
                                                            pultara::CmdReadTraditionalRecipe}));
        EndRun();
    }
}

// Checks that the search for a UUID fills the lists as it goes: records before the match get a
// full row, the match gets only its UUID, and what follows it gets no row. The descriptors are not
// searched this way, so all of them are shown in full.
TEST_F(LinkTest, TheListsShowWhatEachReadReturnedUpToTheRecordsFound)
{
    auto appliance = std::make_shared<AppliancePeer>();
    SimRadio radio = RadioWithAppliance(appliance);
    SimDevice &device = radio.Devices[0];
    // A service after 0xFFE0 is not listed; a characteristic before 0xFFE1
    // gets a full row; of two 0xFFE1 the first is used; every descriptor is
    // listed, a 128-bit one as custom.
    device.Services.push_back(SimService{TwclGattUuid::Short(0x180A), {}});
    // Three properties are set and the others left alone, so the three True cells among the eight
    // flags of its row have to come from these.
    SimCharacteristic before;
    before.Uuid = TwclGattUuid::Long(QUuid(QStringLiteral("{0000abcd-1111-2222-3333-444455556666}")));
    before.Write = true;
    before.Indicate = true;
    before.ExtendedProperties = true;
    // A copy, taken before the insertion below, while index 0 is still 0xFFE1. It has the module's
    // two descriptors and never gets the custom one.
    SimCharacteristic second = SerialCharacteristic(device);
    // The reference is to the vector and not to an element, so it stays valid when the insertions
    // move the elements.
    std::vector<SimCharacteristic> &characteristics = SerialService(device).Characteristics;
    characteristics.insert(characteristics.begin(), before);
    characteristics.push_back(second);
    // Index 1 is now the first 0xFFE1. Only this one gets a third descriptor, so three rows in the
    // descriptor list show that the first of the two was used.
    characteristics[1].Descriptors.push_back(
        SimDescriptor{TwclGattUuid::Long(QUuid(QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}")))});
    // The backend gets a copy of the radio, so all changes to device have to be made before this
    // line.
    bluetooth->Radios = {radio};

    Start();
    ASSERT_TRUE(SettleConnected());
    EXPECT_TRUE(seen.empty());

    // Handles in table order: 0x1800 at 1 (2A00 2/3, 2A01 4/5), 0x1801 at 6
    // (2A05 7/8, 2902 9), 0xFFE0 at 10 (custom 11/12, FFE1 13/14 with 2902 15,
    // 2901 16, custom 17; FFE1 18/19 ...).
    TListView *services = Form1->lvServices;
    // Handles are shown as four hexadecimal digits. The last row stops after the UUID because
    // 0xFFE0 is the match, and 0x180A behind it has no row.
    ASSERT_EQ(services->ItemCount(), 3);
    EXPECT_EQ(Row(services, 0), (QStringList{"1800", "True", "0001"}));
    EXPECT_EQ(Row(services, 1), (QStringList{"1801", "True", "0006"}));
    EXPECT_EQ(Row(services, 2), (QStringList{"FFE0", "", ""}));

    TListView *chars = Form1->lvCharacteristics;
    // Two rows for three characteristics: the one in front and the match.
    ASSERT_EQ(chars->ItemCount(), 2);
    EXPECT_EQ(Row(chars, 0), (QStringList{"{0000ABCD-1111-2222-3333-444455556666}", "False", "000A", "000B", "000C",
                                          "False", "False", "True", "False", "False", "False", "True", "True"}));
    EXPECT_EQ(Row(chars, 1), (QStringList{"FFE1", "", "", "", "", "", "", "", "", "", "", "", ""}));

    TListView *descriptors = Form1->lvDescriptors;
    // Each row repeats its parents' handles: 000A is service 10 and 000D characteristic 13,
    // followed by the descriptor's own handle, 15 to 17, shown as 000F to 0011.
    ASSERT_EQ(descriptors->ItemCount(), 3);
    EXPECT_EQ(Row(descriptors, 0),
              (QStringList{"2902", "True", "000A", "000D", "000F", "dtClientCharacteristicConfiguration"}));
    EXPECT_EQ(Row(descriptors, 1), (QStringList{"2901", "True", "000A", "000D", "0010", "dtCharacteristicUserDescription"}));
    EXPECT_EQ(Row(descriptors, 2), (QStringList{"{12345678-9ABC-DEF0-1234-56789ABCDEF0}", "False", "000A", "000D",
                                                "0011", "dtCustomDescriptor"}));

    EXPECT_TRUE(Form1->FService.Uuid.IsShort(0xFFE0));
    EXPECT_EQ(Form1->FService.Handle, 10);
    EXPECT_TRUE(Form1->FCharacteristic.Uuid.IsShort(0xFFE1));
    EXPECT_EQ(Form1->FCharacteristic.Handle, 13) << "the first 0xFFE1";
    // A position in the list of characteristics counted from zero, and not the number of matches:
    // the inserted one is 0 and the first 0xFFE1 is 1.
    EXPECT_EQ(Form1->FCharacteristicFound, 1);
    // The stored results keep everything that was read, so they are longer than the lists on
    // screen: four services against three rows, three characteristics against two.
    EXPECT_EQ(Form1->FServices.size(), 4u);
    EXPECT_EQ(Form1->FCharacteristics.size(), 3u);
    EXPECT_EQ(Form1->FDescriptors.size(), 3u);
}

TEST_F(LinkTest, ConnectedThenTheCustomRecipesAndTheSettingsAreReadFromTheAppliance)
{
    // Because the appliance's records differ from those the program starts with, the equal blocks
    // at the end can only come from the two reads.
    auto appliance = std::make_shared<AppliancePeer>(); // records unlike the program's own
    bluetooth->Radios = {RadioWithAppliance(appliance)};

    std::vector<std::string> order;
    // Keeps only the connect event, to show that it is handled exactly once in an attempt.
    pultara::app::SetHandlerObserver([&](const char *name) {
        const std::string handler(name);
        if (handler == "wclGattClient1Connect")
            order.push_back(handler);
    });
    Start();
    ASSERT_TRUE(SettleConnected());
    // The observer refers to the local vector, so it is taken away before the test ends.
    pultara::app::SetHandlerObserver({});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(order, (std::vector<std::string>{"wclGattClient1Connect"}));
    EXPECT_TRUE(Form1->ConnectButton->isEnabled());
    EXPECT_EQ(Form1->ConnectButton->ImageIndex(), 1);
    EXPECT_TRUE(Form1->CheckStatusTimer->Enabled());

    // On the wire: the custom recipes first, then the settings, each frame
    // carrying the traditional recipe's number (the page shown at start).
    EXPECT_EQ(FrameCodes(*appliance),
              (std::vector<int>{pultara::CmdReadCustomRecipes, pultara::CmdReadTraditionalRecipe}));
    for (const pultara::ReceivedFrame &frame : appliance->A.Frames())
        EXPECT_EQ(frame.recipe(), 4);
    // 20 bytes is what a single write can carry with the default ATT MTU of 23, of which 3 are the
    // header.
    for (const pultara::WriteRecord &write : appliance->A.Writes())
        EXPECT_LE(write.bytes.size(), 20u);

    EXPECT_EQ(Form1->Records.RecipeBlock, appliance->A.Recipes());
    // Bytes 12..15 of the settings are the status display's.
    for (std::size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27})
        EXPECT_EQ(Form1->Records.SettingsBlock[i], appliance->A.Settings()[i]) << i;
}

// A failed set-up leaves the Bluetooth link up although the form counts as disconnected. The next
// press has to get rid of that link first and then go through the whole set-up again.
TEST_F(LinkTest, AfterAFailedSetUpTheNextAttemptClosesTheOldLinkAndConnects)
{
    auto appliance = std::make_shared<AppliancePeer>();
    bluetooth->Radios = {RadioWithAppliance(appliance)};
    // A reference into the backend's own list, so clearing the faults later reaches the device
    // that the running program uses.
    SimDevice &device = bluetooth->Radios[0].Devices[0];
    device.Faults[SimStep::Subscribe] = SimFault::Error(WCL_E_GATT_SUBSCRIBE_FAILED);
    StartIn(0);
    ASSERT_TRUE(SettleAttempt());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QStringLiteral("Subscription Error: 0x00050110"));
    // The link of the failed attempt is still up until the next attempt.
    EXPECT_TRUE(bluetooth->IsConnected(SimApplianceAddress));

    // The program keeps running; only the device is repaired between the two attempts.
    device.Faults.clear();
    seen.clear();
    Form1->ConnectButton->Click();
    ASSERT_TRUE(SettleConnected());
    EXPECT_TRUE(seen.empty()) << seen.front().text.toStdString();
    // The failed attempt counts too: its connection was made and only the subscription after it
    // failed.
    EXPECT_EQ(device.Connections, 2);
    // The first attempt sent nothing, so the two reads of the second are all that the appliance
    // has taken.
    EXPECT_EQ(FrameCodes(*appliance),
              (std::vector<int>{pultara::CmdReadCustomRecipes, pultara::CmdReadTraditionalRecipe}));
}

// The client's own timeout has to end an attempt that gets no answer. It then goes the way of a
// failed connection: the services are read on a closed link, which gives 0x00050101.
TEST_F(LinkTest, AConnectionThatNeverAnswersEndsAndGivesTheButtonBack)
{
    bluetooth->Radios = {RadioWithAppliance(nullptr)};
    bluetooth->Radios[0].Devices[0].Faults[SimStep::Connect] = SimFault::Silence();
    Start();
    // Shortens the wait after the start, while the search is still to be carried on by
    // SettleAttempt. 200 ms is far below the 3000 given there, so the timeout and not the test's
    // patience ends the attempt.
    Form1->wclGattClient1->Timeouts.ConnectMs = 200;
    ASSERT_TRUE(SettleAttempt(3000));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QStringLiteral("Ошибка чтения сервисов: 0x00050101"));
    EXPECT_FALSE(Form1->IsConnected);
}

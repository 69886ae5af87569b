// The connect button, the radio choice, the discovery and the device choice:
// each failure with its box (text, type, order, the state behind it), the
// device list, the choice by name, and the button pressed while connected.
#include "link_fixture.h"

namespace {

// A box text in both languages. In(1) gives the Russian text and every other number the English
// one. The literals are kept as UTF-8 bytes, so they have to go through fromUtf8 before they are
// compared with a box's QString.
struct Texts {
    const char *russian;
    const char *english;
    QString In(int language) const { return QString::fromUtf8(language == 1 ? russian : english); }
};

// The tests compare these texts exactly, so the punctuation counts: the first two end with a full
// stop in both languages, DeviceNotFound in neither.
constexpr Texts AdapterNotFound{"Не найден адаптер Bluetooth.", "Bluetooth adapter not found."};
constexpr Texts NoBleDevices{"Не найдены устройства BLE.", "No BLE devices."};
constexpr Texts DeviceNotFound{"Устройство не найдено", "Device not found"};

// A device that offers no GATT service worth connecting to.
SimDevice Plain(TwclBluetoothAddress address, const QString &name, int type = dtBle)
{
    SimDevice device;
    device.Address = address;
    device.Name = name;
    device.Type = type;
    return device;
}

// Every box came after the disconnected state was entered: the button is
// given back and the progress window closed behind it.
void ExpectDisconnectedBehind(const std::vector<SeenBox> &boxes)
{
    // An empty list passes, so this proves nothing about how many boxes came; the callers check
    // the count themselves. The flags are those recorded with each box, not the form's state now.
    for (const SeenBox &box : boxes) {
        EXPECT_FALSE(box.connected) << box.text.toStdString();
        EXPECT_TRUE(box.buttonEnabled) << box.text.toStdString();
        EXPECT_FALSE(box.progressVisible) << box.text.toStdString();
    }
}

} // namespace

// Each pass is a whole run of the program, from StartIn to EndRun. A radio that is present but not
// available has to end exactly as no radio does: one error box and no search.
TEST_F(LinkTest, WithoutAnAvailableRadioTheStartReportsTheMissingAdapterOnce)
{
    struct Case {
        const char *what;
        bool radio;
        int language;
    };
    for (const Case c : {Case{"no radio", false, 1}, Case{"no radio", false, 0},
                         Case{"radio not available", true, 1}, Case{"radio not available", true, 0}}) {
        SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(c.language));
        // The simulated backend serves all four passes, so each of them sets up its radios from
        // nothing.
        bluetooth->Radios.clear();
        if (c.radio) {
            bluetooth->Radios.resize(1);
            bluetooth->Radios[0].Available = false;
            // This name would be chosen if a search ran, so the empty device list below shows that
            // an unavailable radio is not searched.
            bluetooth->Radios[0].Devices = {Plain(0x1, QStringLiteral("Brevona"))};
        }
        // Both lists are emptied before the start, because the box already comes up while StartIn
        // runs.
        seen.clear();
        startBoxes.clear();
        StartIn(c.language);
        ASSERT_EQ(startBoxes.size(), 1u);
        EXPECT_EQ(startBoxes[0].text, AdapterNotFound.In(c.language));
        EXPECT_EQ(startBoxes[0].type, mtError);
        ExpectDisconnectedBehind(seen);
        // Gives a search started by mistake time to show itself. The one box left in seen is the
        // one already found in startBoxes.
        PumpFor(100);
        EXPECT_EQ(seen.size(), 1u) << "no discovery follows";
        EXPECT_EQ(Form1->lvDevices->ItemCount(), 0);
        EXPECT_TRUE(AttemptOver());
        EndRun();
    }
}

// A search that cannot start fails inside the start itself, so its box is in startBoxes without
// any settling.
TEST_F(LinkTest, ADiscoveryThatDoesNotStartIsReportedWithItsCode)
{
    constexpr std::int32_t code = WCL_E_BLUETOOTH_POWERED_OFF;
    for (int language : {1, 0}) {
        SCOPED_TRACE(language);
        bluetooth->Radios = {RadioWithAppliance(nullptr)};
        bluetooth->Radios[0].DiscoveryStartError = code;
        seen.clear();
        startBoxes.clear();
        StartIn(language);
        ASSERT_EQ(startBoxes.size(), 1u);
        // The code follows the text as 0x and eight hexadecimal digits in capitals, with leading
        // zeros kept.
        EXPECT_EQ(startBoxes[0].text, (language == 1 ? QStringLiteral("Ошибка начала поиска: ")
                                                     : QStringLiteral("Error starting discovering: "))
                                          + QStringLiteral("0x0005000A"));
        EXPECT_EQ(startBoxes[0].type, mtError);
        ExpectDisconnectedBehind(seen);
        EndRun();
    }
}

// An empty search gives two boxes in a fixed order: the information that the list is empty, then
// the warning that no device could be chosen. With rows in the list only the warning comes, as the
// next test shows.
TEST_F(LinkTest, NoDevicesGivesTheInformationThenTheWarningWhileTheEngineTicks)
{
    bluetooth->Radios.resize(1); // a radio, nothing in range
    for (int language : {1, 0}) {
        SCOPED_TRACE(language);
        seen.clear();
        StartIn(language);
        // The search has started but its result comes through later events, so there is no box
        // yet, the progress window is up and the button is locked.
        EXPECT_TRUE(startBoxes.empty());
        EXPECT_TRUE(ProcessForm->isVisible()) << "looking for a device";
        EXPECT_EQ(ProcessForm->Label1->Caption(), language == 1 ? QStringLiteral("Ищем устройство...")
                                                                : QStringLiteral("Looking for a device ..."));
        EXPECT_FALSE(Form1->ConnectButton->isEnabled());

        // While a box is open the engine timer goes on ticking.
        int ticksDuringBoxes = 0;
        pultara::app::SetHandlerObserver([&](const char *name) {
            if (std::string(name) == "StateMachineTimerTimer")
                ++ticksDuringBoxes;
        });
        // Stands for a user who leaves each box open for 100 ms: events are handled inside the box
        // callback, so timers can fire there.
        onBox = [](const MessageBoxRequest &) { PumpFor(100); };
        ASSERT_TRUE(SettleAttempt());
        onBox = nullptr;
        // The observer holds a reference to the local counter and has to be removed before the
        // counter goes out of scope at the end of the pass.
        pultara::app::SetHandlerObserver({});

        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].text, NoBleDevices.In(language));
        EXPECT_EQ(seen[0].type, mtInformation);
        EXPECT_EQ(seen[1].text, DeviceNotFound.In(language));
        EXPECT_EQ(seen[1].type, mtWarning);
        ExpectDisconnectedBehind(seen);
        // A lower bound and not an exact count, since the number of timer ticks depends on how
        // busy the machine is.
        EXPECT_GE(ticksDuringBoxes, 4);
        EndRun();
    }
}

TEST_F(LinkTest, TheDeviceListShowsAddressTypeAndRadioOfEveryDeviceFound)
{
    bluetooth->Radios.resize(1);
    std::vector<SimDevice> &devices = bluetooth->Radios[0].Devices;
    // One device for each type cell: the four named types, the undefined value 7, which has to
    // read as Unknown like dtUnknown, and one whose type cannot be read.
    devices = {Plain(0x00001A2B3C4D, QStringLiteral("Kettle"), dtClassic),
               Plain(0xC8FD194B2A01, QStringLiteral("Scale"), dtBle),
               Plain(0x000000000001, QStringLiteral("Phone"), dtMixed),
               Plain(0x0000000000A2, QStringLiteral("Watch"), dtUnknown),
               Plain(0x0000000000A3, QStringLiteral("Odd"), 7),
               Plain(0x0000000000A4, QStringLiteral("Secret"))};
    // A failed read does not drop the device: its error code takes the place of the type in row 5
    // and of the name in row 2, while the other cells stay filled.
    devices[5].TypeError = WCL_E_BLUETOOTH_API_FAILED;
    devices[2].NameError = WCL_E_BLUETOOTH_DEVICE_NOT_FOUND;
    // The devices turn up at 5, 10, 15, 20, 25 and 30 ms, so the rows keep the order of the vector
    // and can be compared by index.
    for (int i = 0; i < int(devices.size()); ++i)
        devices[std::size_t(i)].FoundAfterMs = 5 + 5 * i;

    StartIn(0);
    ASSERT_TRUE(SettleAttempt());
    TListView *list = Form1->lvDevices;
    ASSERT_EQ(list->ItemCount(), 6);
    const QStringList rows[] = {
        {"00001A2B3C4D", "Kettle", "Classic"}, {"C8FD194B2A01", "Scale", "BLE"},
        {"000000000001", "Error: 0x00050008", "Mixed"}, {"0000000000A2", "Watch", "Unknown"},
        {"0000000000A3", "Odd", "Unknown"}, {"0000000000A4", "Secret", "Error: 0x0005000D"},
    };
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(Row(list, row), rows[row]) << row;
        // Each row carries the pointer of the radio that found the device, so it has to be the
        // manager's own radio object.
        EXPECT_EQ(list->ItemData(row), reinterpret_cast<quintptr>(Form1->wclBluetoothManager1->GetRadio(0)));
        TwclBluetoothAddress back = 0;
        // The caption has to lead back to the address without loss, hence the twelve digits: 0x1
        // is shown as 000000000001 and parses to 1 again.
        ASSERT_TRUE(ParseAddressText(list->ItemCaption(row), back));
        EXPECT_EQ(back, devices[std::size_t(row)].Address);
    }
    ASSERT_EQ(seen.size(), 1u) << "the list had rows: no information box";
    EXPECT_EQ(seen[0].text, QStringLiteral("Device not found"));
    EXPECT_EQ(seen[0].type, mtWarning);
}

TEST_F(LinkTest, TheProductNameWinsOverTheModuleNameWithoutRegardToCase)
{
    struct Case {
        const char *what;
        std::vector<const char *> names; // in the order they are found
        int chosen;
        std::vector<const char *> nameCells; // after the choice
    };
    // Names match by part and without regard to case. Names are read in the order found, and the
    // first product ends the reading: with "Brevona A" and "Brevona B" the second name cell stays
    // empty. A module name is only the fallback, so with "hmsoft-01" and "HMSOFT" all names are
    // read in case a product follows, and then the first module is taken.
    const Case cases[] = {
        {"product after module", {"HMsoft", "Brevona"}, 1, {"HMsoft", "Brevona"}},
        {"product in capitals inside a name", {"HMSoft", "My BREVONA 2"}, 1, {"HMSoft", "My BREVONA 2"}},
        {"product in small letters", {"x", "brevona"}, 1, {"x", "brevona"}},
        {"the earlier of two products", {"Brevona A", "Brevona B"}, 0, {"Brevona A", ""}},
        {"module in small letters", {"kettle", "hmsoft-01", "HMSOFT"}, 1, {"kettle", "hmsoft-01", "HMSOFT"}},
        {"an unreadable name is skipped", {nullptr, "Brevona"}, 1, {"Error: 0x00050008", "Brevona"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bluetooth->Radios = {SimRadio{}};
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // Every candidate is a complete serial module, so a wrong choice would connect as
            // well; only the address and the connection counts give it away. The device without a
            // name in the table is called "Brevona" underneath, so it would win if its name error
            // were ignored.
            SimDevice device = SimulatedBluetoothBackend::SerialModule(
                TwclBluetoothAddress(0x10 + i), QString::fromUtf8(c.names[i] ? c.names[i] : "Brevona"),
                std::make_shared<AppliancePeer>());
            if (!c.names[i])
                device.NameError = WCL_E_BLUETOOTH_DEVICE_NOT_FOUND;
            device.FoundAfterMs = 5 + 10 * int(i);
            bluetooth->Radios[0].Devices.push_back(device);
        }
        seen.clear();
        Start();
        ASSERT_TRUE(SettleAttempt());
        // seen.front() is evaluated only when the check fails, and then the list is not empty.
        EXPECT_TRUE(seen.empty()) << seen.front().text.toStdString();
        EXPECT_TRUE(Form1->IsConnected);
        // Addresses count up from 0x10 in table order, so a chosen index of 1 means address 0x11.
        EXPECT_EQ(Form1->wclGattClient1->Address(), TwclBluetoothAddress(0x10 + c.chosen));
        EXPECT_EQ(Form1->FRadio, Form1->wclBluetoothManager1->GetRadio(0));
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(bluetooth->Radios[0].Devices[i].Connections, int(i) == c.chosen ? 1 : 0) << i;
            EXPECT_EQ(Cell(Form1->lvDevices, int(i), 1), QString::fromUtf8(c.nameCells[i])) << i;
        }
        EndRun();
    }
}

// Here the connect call itself is refused, so the box names the connection and its code. A
// connection that fails later, through the connect event, is reported as a services read error
// instead; see the set-up failures in gatt_setup_test.cpp.
TEST_F(LinkTest, AConnectionRefusedAtOnceIsReportedWithItsCode)
{
    bluetooth->Radios = {RadioWithAppliance(nullptr)};
    bluetooth->Radios[0].Devices[0].ConnectRefused = WCL_E_GATT_CONNECTION_FAILED;
    for (int language : {1, 0}) {
        SCOPED_TRACE(language);
        seen.clear();
        StartIn(language);
        ASSERT_TRUE(SettleAttempt());
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, (language == 1 ? QStringLiteral("Ошибка соединения: ")
                                               : QStringLiteral("Connection error: "))
                                    + QStringLiteral("0x00050104"));
        EXPECT_EQ(seen[0].type, mtError);
        ExpectDisconnectedBehind(seen);
        EndRun();
    }
}

TEST_F(LinkTest, PressedWhileConnectedTheLinkEndsWithoutABoxAndTheListsStay)
{
    bluetooth->Radios = {RadioWithAppliance(std::make_shared<AppliancePeer>())};
    Start();
    ASSERT_TRUE(SettleConnected());
    ASSERT_TRUE(bluetooth->IsConnected(SimApplianceAddress));
    // A mark in the log, to tell an untouched log from one that was emptied.
    Form1->Memo1->SetText(QStringLiteral("log"));

    Form1->ConnectButton->Click();
    EXPECT_FALSE(Form1->IsConnected);
    EXPECT_TRUE(Form1->ConnectButton->isEnabled());
    EXPECT_FALSE(Form1->wclBluetoothManager1->Active());
    EXPECT_EQ(Form1->wclGattClient1->State(), TwclClientState::csDisconnected);
    // The form's own state changes within the click; the simulated link is checked only after
    // events have been handled.
    PumpFor(50);
    EXPECT_FALSE(bluetooth->IsConnected(SimApplianceAddress));
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(ProcessForm->isVisible());
    EXPECT_EQ(Form1->lvDevices->ItemCount(), 1);
    EXPECT_EQ(Form1->lvServices->ItemCount(), 3);
    EXPECT_EQ(Form1->Memo1->Text(), QStringLiteral("log")) << "only a new attempt empties the log";

    // The next press opens the manager again and connects anew.
    Form1->ConnectButton->Click();
    // The log is emptied by the press itself, before any connection exists.
    EXPECT_TRUE(Form1->Memo1->Text().isEmpty());
    EXPECT_FALSE(Form1->ConnectButton->isEnabled());
    ASSERT_TRUE(SettleConnected());
    // The count runs over the life of the simulated device: one connection from the start and one
    // from this press.
    EXPECT_EQ(bluetooth->Radios[0].Devices[0].Connections, 2);
    EXPECT_TRUE(seen.empty());
}

TEST_F(LinkTest, ClosingTheProgramDuringADiscoveryShowsNothing)
{
    bluetooth->Radios.resize(1);
    bluetooth->Radios[0].DiscoveryNeverEnds = true;
    Start();
    // Makes sure that the shutdown really meets a running search; without it the test could pass
    // with nothing to interrupt.
    ASSERT_TRUE(Form1->wclBluetoothManager1->GetRadio(0)->Discovering());
    Form1->ShutDown();
    EXPECT_FALSE(Form1->wclBluetoothManager1->Active());
    // Any late event of the cancelled search would arrive here, and must not bring up a "not
    // found" box.
    PumpFor(100);
    EXPECT_TRUE(seen.empty());
}

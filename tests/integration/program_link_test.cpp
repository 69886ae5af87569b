// The whole program over the real Bluetooth stack: the start of main()
// (StartProgram) with the window code unchanged and the BlueZ backend that
// the program uses, against the simulated BlueZ and appliance of
// sim_bluez.py. Message boxes are captured instead of shown. Run through
// sim_bluez.py (ctest does), never against the machine's own bus.
#include "app/BV_pu_main.h"
#include "app/MessageFormC.h"
#include "app/ProcessFormC.h"
#include "app/program.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "protocol/command_codes.h"

#include "sim_control.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#ifndef PULTARA_QUIT_TOOL
#error "PULTARA_QUIT_TOOL names the program closed once it has linked up"
#endif

namespace {

// The appliance device as the simulated BlueZ sees it: how often Connect and
// Disconnect were called on it, and its Connected property ("-" when the
// device does not exist).
QString ApplianceDeviceState()
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import dbus; b = dbus.SystemBus(); "
                                 "d = b.get_object('org.bluez', '/org/bluez/hci0/dev_C8_FD_19_4B_2A_01'); "
                                 "m = 'org.freedesktop.DBus.Mock'; "
                                 "print('connect %d, disconnect %d, connected %s' % ("
                                 "len(d.GetMethodCalls('Connect', dbus_interface=m)), "
                                 "len(d.GetMethodCalls('Disconnect', dbus_interface=m)), "
                                 "bool(d.Get('org.bluez.Device1', 'Connected', "
                                 "dbus_interface='org.freedesktop.DBus.Properties'))))")});
    if (!python.waitForFinished(10000))
        return QStringLiteral("no answer");
    const QString out = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    return out.isEmpty() ? QStringLiteral("-") : out;
}

struct Box {
    QString text;
    TMsgDlgType type;
};

class ProgramLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULTARA_SIM_BLUEZ"))
            GTEST_SKIP() << "runs only inside tests/integration/sim_bluez.py";
        ASSERT_TRUE(dir.isValid());
        application = std::make_unique<TApplication>();
        Application->SetExeName(dir.filePath(QStringLiteral("pultara")));
        SetMessageBoxHook([this](const MessageBoxRequest &request) { boxes.push_back({request.text, request.type}); });
    }

    void TearDown() override
    {
        pultara::app::EndProgram();
        application.reset();
        SetMessageBoxHook({});
        QTest::qWait(200); // BlueZ sees the link end before the bus goes away
    }

    void UseLanguage(int language)
    {
        QFile ini(dir.filePath(QStringLiteral("pultara.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[ApplicationLanguage]\nLanguage=" + QByteArray::number(language) + "\n");
    }

    static bool Idle()
    {
        const pultara::ProtocolState &p = Form1->Protocol;
        return p.QueueEmpty() && p.ExchangeState == pultara::EngineState::Idle && !ProcessForm->isVisible();
    }

    QTemporaryDir dir;
    std::unique_ptr<TApplication> application;
    std::vector<Box> boxes;
};

TEST_F(ProgramLink, FindsConnectsReadsTheRecordsAndPollsTheStatus)
{
    const QByteArray defaults = ApplianceDefaults();
    ASSERT_EQ(defaults.size(), 960 + 28);

    pultara::app::StartProgram();
    ASSERT_NE(Form1, nullptr);
    ASSERT_TRUE(ProcessForm->isVisible()) << "looking for the appliance";
    std::vector<std::size_t> notificationSizes;
    auto received = Form1->wclGattClient1->OnCharacteristicChanged;
    Form1->wclGattClient1->OnCharacteristicChanged = [&, received](std::uint16_t handle,
                                                                   const TwclGattCharacteristicValue &value) {
        notificationSizes.push_back(value.size());
        received(handle, value);
    };

    // Discovery (3 s), connection, set-up.
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->IsConnected; }, 20000))
        << (boxes.empty() ? std::string("no box") : boxes.front().text.toStdString());
    EXPECT_EQ(Form1->lvDevices->ItemCount(), 1);
    EXPECT_EQ(Form1->lvDevices->ItemCaption(0), QStringLiteral("C8FD194B2A01"));
    EXPECT_EQ(Form1->lvDevices->SubItems(0), (QStringList{QStringLiteral("Brevona"), QStringLiteral("BLE")}));
    EXPECT_TRUE(Form1->FCharacteristic.Uuid.IsShort(0xFFE1));

    // The two reads: the recipes (962 bytes) and the settings (30 bytes).
    ASSERT_TRUE(QTest::qWaitFor([] { return Idle(); }, 20000));
    EXPECT_EQ(FramesSeen(), (std::vector<int>{pultara::CmdReadCustomRecipes, pultara::CmdReadTraditionalRecipe}));
    const pultara::RecipeBytes &recipes = Form1->Records.RecipeBlock;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(recipes.data()), int(recipes.size())), defaults.left(960));
    const pultara::SettingsBytes &settings = Form1->Records.SettingsBlock;
    for (int i = 0; i < 28; ++i) {
        if (i < 12 || i > 15) { // bytes 12..15 are the status display's
            EXPECT_EQ(settings[std::size_t(i)], std::uint8_t(defaults[960 + i])) << i;
        }
    }
    EXPECT_EQ(std::accumulate(notificationSizes.begin(), notificationSizes.end(), std::size_t(0)), 962u + 30u);
    EXPECT_TRUE(std::all_of(notificationSizes.begin(), notificationSizes.end(), [](std::size_t n) { return n <= 20; }));

    // The status poll: a request within 5 s, answered.
    ASSERT_TRUE(QTest::qWaitFor([] { return FramesSeen().size() >= 3; }, 8000));
    EXPECT_EQ(FramesSeen()[2], pultara::CmdReadStatus);
    ASSERT_TRUE(QTest::qWaitFor([] { return Idle() && Form1->Protocol.FrameBuffer[0] == pultara::CmdReadStatus; },
                                5000));
    EXPECT_EQ(Form1->Protocol.FrameBuffer[4], 17) << "the appliance's software version";
    EXPECT_EQ(Form1->SoftwareVersionLabel->Caption(), QStringLiteral("17"));
    EXPECT_TRUE(Form1->IsConnected);
    EXPECT_FALSE(Form1->LastExchangeFailed);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();

    // The button pressed while connected ends the link without a word.
    Form1->ConnectButton->Click();
    EXPECT_FALSE(Form1->IsConnected);
    EXPECT_FALSE(Form1->wclBluetoothManager1->Active());
    QTest::qWait(300);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgramLink, WritingTheRecipesLetsNothingStepInBetweenTheWritesOfTheBlock)
{
    // The engine writes a block with its own timer stopped, and nothing else
    // of the program may run until the block is written: neither the status
    // poll nor a notification that comes in meanwhile, also while BlueZ
    // answers the writes slowly. Both run once the block is written.
    pultara::app::StartProgram();
    ASSERT_NE(Form1, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->IsConnected; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([] { return Idle(); }, 20000)) << "the two reads at start";

    // Each probe counts its calls, and those that came while a send had the
    // engine timer stopped.
    struct Probe {
        int calls = 0;
        int duringSend = 0;
        void Count()
        {
            ++calls;
            if (!Form1->StateMachineTimer->Enabled())
                ++duringSend;
        }
    };
    Probe poll, notifications;
    auto pollHandler = Form1->CheckStatusTimer->OnTimer;
    Form1->CheckStatusTimer->OnTimer = [&poll, pollHandler](TObject *sender) {
        poll.Count();
        pollHandler(sender);
    };
    auto notified = Form1->wclGattClient1->OnCharacteristicChanged;
    Form1->wclGattClient1->OnCharacteristicChanged = [&notifications, notified](
                                                         std::uint16_t handle, const TwclGattCharacteristicValue &value) {
        notifications.Count();
        notified(handle, value);
    };
    Form1->CheckStatusTimer->SetInterval(10);

    QDBusInterface control(QStringLiteral("org.bluez"), QStringLiteral("/"), QStringLiteral("org.pultara.SimAppliance"),
                           QDBusConnection::systemBus());
    ASSERT_EQ(control.call(QStringLiteral("SetWriteAnswerDelay"), 30u, 60u, 50u).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(control.call(QStringLiteral("NotifyInNextBlock"), QByteArray("\x55\x66\x77", 3)).type(),
              QDBusMessage::ReplyMessage);
    const std::size_t before = SimAppliance().FramesSeen().size();
    Form1->SaveCustomRecipeButtonClick(nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return SimAppliance().CountSince(before, pultara::CmdSaveCustomRecipes) >= 1; }, 20000));
    // The block follows its frame within a few ticks and is written with the
    // engine timer stopped; once it is on again, the block is out.
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->Protocol.ExchangeState == pultara::EngineState::WaitAnswer; },
                                20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return poll.calls > 0 && notifications.calls > 0; }, 10000))
        << "the poll and the notification run after the block";
    EXPECT_EQ(poll.duringSend, 0) << "the status poll ran while a send had the engine stopped";
    EXPECT_EQ(notifications.duringSend, 0) << "a notification was taken while a send had the engine stopped";
    control.call(QStringLiteral("SetWriteAnswerDelay"), 0u, 0u, 0u);
}

TEST_F(ProgramLink, WithoutAnAdapterTheStartReportsItAtOnce)
{
    UseLanguage(0);
    QElapsedTimer clock;
    clock.start();
    pultara::app::StartProgram();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !boxes.empty(); }, 20000));
    EXPECT_LT(clock.elapsed(), 20000) << "at once, not after a timeout";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Bluetooth adapter not found."));
    EXPECT_EQ(boxes[0].type, mtError);
    EXPECT_FALSE(Form1->IsConnected);
    EXPECT_TRUE(Form1->ConnectButton->isEnabled());
    EXPECT_FALSE(ProcessForm->isVisible());
    QTest::qWait(300);
    EXPECT_EQ(boxes.size(), 1u);
}

// The appliance takes one central: when the program ends, the link must be
// down, or the next start may not find the appliance.
TEST_F(ProgramLink, QuittingLeavesTheApplianceDisconnected)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(PULTARA_QUIT_TOOL), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << "3: the program did not link up";
    EXPECT_EQ(ApplianceDeviceState().toStdString(), "connect 1, disconnect 1, connected False");
}

} // namespace

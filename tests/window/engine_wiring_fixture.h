// A started program whose Bluetooth side is the in-process simulation: one
// radio with the serial module, which the start-up search does not find, so
// each test links up itself when it needs the characteristic.
#pragma once

#include "program_fixture.h"

#include "platform/bluetooth/simulated_backend.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The far end of characteristic 0xFFE1: silent, unless the test lines up
// answers (one per 20-byte frame whose code it knows).
class ScriptedModule : public SimulatedPeer {
public:
    std::int32_t Written(const std::vector<std::uint8_t> &value) override
    {
        if (value.size() == 20) {
            auto answer = Answers.find(value[0]);
            if (answer != Answers.end())
                due_.push_back(answer->second);
        }
        return 0;
    }
    std::vector<std::vector<std::uint8_t>> Due() override { return std::exchange(due_, {}); }

    std::map<std::uint8_t, std::vector<std::uint8_t>> Answers; // by command code
private:
    std::vector<std::vector<std::uint8_t>> due_;
};

class EngineWiringTest : public ProgramTest {
protected:
    static constexpr TwclBluetoothAddress ModuleAddress = 0x00A0B0C0D0E0;

    void SetUp() override
    {
        ProgramTest::SetUp();
        backend->DiscoveryDurationMs = 10;
        backend->Radios.resize(1);
        SimDevice module = SimulatedBluetoothBackend::SerialModule(ModuleAddress, QStringLiteral("Brevona"), module_);
        module.Advertising = false;
        backend->Radios[0].Devices = {module};
        SetDefaultBluetoothBackend(backend);
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        SetDefaultBluetoothBackend(nullptr);
    }

    // Starts the program and lets its own connection attempt end (it finds
    // nothing); the boxes of that attempt are forgotten.
    void StartSettled()
    {
        Start();
        PumpUntil([] { return Form1->ConnectButton->isEnabled() && !ProcessForm->isVisible(); });
        PumpFor(30);
        boxes.boxes.clear();
    }

    // Links wclGattClient1 to the module, subscribes 0xFFE1 into
    // FCharacteristic and enters the connected state, without the window's
    // own set-up (and its read-button presses).
    void LinkUp()
    {
        TwclBluetoothManager *manager = Form1->wclBluetoothManager1;
        TwclGattClient *client = Form1->wclGattClient1;
        if (!manager->Active())
            manager->Open();
        connectResult_ = -1;
        client->OnConnect = [this](std::int32_t error) { connectResult_ = error; };
        ASSERT_EQ(client->SetAddress(ModuleAddress), WCL_E_SUCCESS);
        ASSERT_EQ(client->Connect(manager->GetRadio(0)), WCL_E_SUCCESS);
        ASSERT_TRUE(PumpUntil([this] { return connectResult_ != -1; }));
        ASSERT_EQ(connectResult_, WCL_E_SUCCESS);

        TwclGattServices services;
        ASSERT_EQ(client->ReadServices(TwclGattOperationFlag::goReadFromDevice, services), WCL_E_SUCCESS);
        auto service = std::find_if(services.begin(), services.end(),
                                    [](const TwclGattService &s) { return s.Uuid.IsShort(0xFFE0); });
        ASSERT_NE(service, services.end());
        TwclGattCharacteristics characteristics;
        ASSERT_EQ(client->ReadCharacteristics(*service, characteristics), WCL_E_SUCCESS);
        auto serial = std::find_if(characteristics.begin(), characteristics.end(),
                                   [](const TwclGattCharacteristic &c) { return c.Uuid.IsShort(0xFFE1); });
        ASSERT_NE(serial, characteristics.end());
        Form1->FCharacteristic = *serial;
        ASSERT_EQ(client->Subscribe(*serial), WCL_E_SUCCESS);
        Form1->SetConnectionState(true);
        Module().Writes.clear();
    }

    SimDevice &Module() { return *backend->Device(ModuleAddress); }

    // The tests drive the engine tick by tick: no event is processed between
    // two ticks, so the real timer cannot step in.
    void StopEngineTimer() { Form1->StateMachineTimer->SetEnabled(false); }
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Form1->StateMachineTimerTimer(nullptr);
    }

    std::shared_ptr<ScriptedModule> module_ = std::make_shared<ScriptedModule>();
    std::shared_ptr<SimulatedBluetoothBackend> backend = std::make_shared<SimulatedBluetoothBackend>();

private:
    std::int32_t connectResult_ = -1;
};

// Stands in for a modal message box: records the box, then runs a nested
// event loop for `openMs` as the box's own loop would, counting the engine
// ticks that run while it is open. On its end the recorder captures again.
class ModalBoxProbe {
public:
    struct Box {
        MessageBoxRequest request;
        std::int64_t ticksWhileOpen = 0;
    };

    ModalBoxProbe(MessageBoxRecorder &recorder, int openMs) : recorder_(recorder), openMs_(openMs)
    {
        SetMessageBoxHook([this](const MessageBoxRequest &request) {
            const std::int64_t before = Form1 ? Form1->Protocol.TickCount : 0;
            QEventLoop loop;
            QTimer::singleShot(openMs_, &loop, &QEventLoop::quit);
            loop.exec();
            const std::int64_t after = Form1 ? Form1->Protocol.TickCount : 0;
            shown.push_back(Box{request, after - before});
        });
    }
    ~ModalBoxProbe()
    {
        SetMessageBoxHook([&recorder = recorder_](const MessageBoxRequest &request) {
            recorder.boxes.push_back(request);
        });
    }

    std::vector<Box> shown;

private:
    MessageBoxRecorder &recorder_;
    int openMs_;
};

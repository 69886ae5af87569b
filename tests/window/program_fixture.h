// A fresh program per test: an application object whose program path lies
// in a temporary folder (so the settings file is the test's own), message
// boxes captured, file dialogs cancelled, and the start of main() run on
// demand. The program runs on the in-process Bluetooth simulation
// (bluetooth_scenario.h), by default one without any radio; a test describes
// its own scenario in `bluetooth` (or installs another stack) before Start().
#pragma once

#include "app/BV_pu_main.h"
#include "app/MessageFormC.h"
#include "app/ProcessFormC.h"
#include "app/program.h"

#include "platform/application.h"

#include "../platform/test_support.h"
#include "bluetooth_scenario.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        application = std::make_unique<TApplication>();
        Application->SetExeName(dir.filePath(QStringLiteral("pultara")));
        // No test waits on a real file dialog: unless a test answers them,
        // they are cancelled.
        SetFileDialogHook([](const FileDialogRequest &) { return std::optional<QString>(); });
        bluetooth = NewSimulatedBluetooth();
        InstallBluetooth(bluetooth);
    }

    void TearDown() override
    {
        pultara::app::SetHandlerObserver({});
        pultara::platform::SetPressObserver({});
        pultara::app::EndProgram();
        SetFileDialogHook({});
        application.reset();
        InstallBluetooth(nullptr);
    }

    // The start of main(). The message boxes of the start's connection
    // attempt (with no radio, as by default, "Bluetooth adapter not found.")
    // go to startBoxes, so that `boxes` holds the exception display of the
    // start, if any, and what the test itself brings about.
    void Start()
    {
        const std::size_t before = boxes.boxes.size();
        pultara::app::StartProgram();
        std::vector<MessageBoxRequest> kept(boxes.boxes.begin(), boxes.boxes.begin() + std::ptrdiff_t(before));
        for (std::size_t i = before; i < boxes.boxes.size(); ++i)
            (boxes.boxes[i].exceptionDisplay ? kept : startBoxes).push_back(boxes.boxes[i]);
        boxes.boxes = std::move(kept);
    }

    // The start of main(), then the engine's timer and the status poll
    // stopped: nothing but the test itself drives them.
    void StartStill()
    {
        Start();
        Form1->StateMachineTimer->SetEnabled(false);
        Form1->CheckStatusTimer->SetEnabled(false);
    }

    // Gives `appliance` the program's own start records, puts it behind the
    // only radio and starts the program, which links up to it and reads its
    // recipes and settings.
    void StartLinkedTo(const std::shared_ptr<AppliancePeer> &appliance)
    {
        appliance->A.Recipes() = {};
        pultara::LoadDefaultCustomRecipes(appliance->A.Recipes());
        appliance->A.Settings() = pultara::StartSettingsBlock();
        bluetooth->Radios = {RadioWithAppliance(appliance)};
        Start();
        ASSERT_TRUE(PumpUntil(
            [&appliance] {
                return Form1->IsConnected && appliance->A.AnswersSent() >= 2 && Form1->Protocol.QueueEmpty()
                       && Form1->Protocol.ExchangeState == pultara::EngineState::Idle;
            },
            10000))
            << "the program links up and reads the recipes and the settings";
    }

    QString IniPath() const { return dir.filePath(QStringLiteral("pultara.ini")); }

    void WriteIni(const QByteArray &content) const
    {
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray ReadIni() const
    {
        QFile file(IniPath());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<no file>");
        return file.readAll();
    }

    QTemporaryDir dir;
    MessageBoxRecorder boxes;
    std::vector<MessageBoxRequest> startBoxes;
    std::shared_ptr<SimulatedBluetoothBackend> bluetooth;
    std::unique_ptr<TApplication> application;
};

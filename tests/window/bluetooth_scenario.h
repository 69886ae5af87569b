// The in-process Bluetooth stack that window tests start the program on: no
// BlueZ, no D-Bus. ProgramTest installs a fresh one for every test (see
// program_fixture.h); a test describes its scenario in it before Start().
//
//   auto appliance = std::make_shared<AppliancePeer>();
//   bluetooth->Radios = {RadioWithAppliance(appliance)};
//   Start();                      // the start's press of the connect button
//   PumpUntil([] { return Form1->IsConnected; });
//   appliance->A.Frames()         // what reached the appliance
//
// AppliancePeer needs the library pultara_sim_appliance linked into the test.
#pragma once

#include "../appliance/simulated_appliance.h"

#include "platform/bluetooth/bluetooth_backend.h"
#include "platform/bluetooth/simulated_backend.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <memory>
#include <vector>

// The simulated appliance behind characteristic 0xFFE1: every write goes to
// it, and each poll of the simulated link (every PeerPollMs) lets one unit of
// its time pass and sends what fell due as notifications.
//
// Its records are plausible ones, so that the program can draw what it reads:
// the program's default recipes with recipe 0 named "Appliance", and the
// default settings with cooking temperature 91 and stage-2 power 35.
struct AppliancePeer : SimulatedPeer {
    AppliancePeer()
    {
        pultara::LoadDefaultCustomRecipes(A.Recipes());
        pultara::RenameRecipe(A.Recipes(), 0, "Appliance");
        pultara::WriteDefaultTraditionalSettings(A.Settings());
        pultara::SetSettingsField(A.Settings(), pultara::SettingsField::CookingTemperature, 91);
        pultara::SetSettingsField(A.Settings(), pultara::SettingsField::Stage2Power, 35);
    }
    pultara::SimulatedAppliance A;
    std::int32_t Written(const std::vector<std::uint8_t> &value) override
    {
        return A.OnWrite(value.data(), value.size());
    }
    std::vector<std::vector<std::uint8_t>> Due() override { return A.Advance(1); }
};

// The address of the appliance in the scenarios below.
constexpr TwclBluetoothAddress SimApplianceAddress = 0xC8FD194B2A01LL;

// A new simulated stack, quick to answer: operations after 1 ms, the peer
// polled every 5 ms, every discovery over after 50 ms (whatever its timeout).
// By default it has no radio at all.
inline std::shared_ptr<SimulatedBluetoothBackend> NewSimulatedBluetooth()
{
    auto backend = std::make_shared<SimulatedBluetoothBackend>();
    backend->OperationDelayMs = 1;
    backend->PeerPollMs = 5;
    backend->DiscoveryDurationMs = 50;
    return backend;
}

// Makes `backend` the stack of every Bluetooth manager created from now on
// (the main window creates its manager when it is built). nullptr goes back
// to BlueZ.
inline void InstallBluetooth(std::shared_ptr<BluetoothBackend> backend)
{
    SetDefaultBluetoothBackend(std::move(backend));
}

// One available radio with the serial module advertised as `name`, with the
// appliance `peer` (or nobody) behind 0xFFE1.
inline SimRadio RadioWithAppliance(std::shared_ptr<SimulatedPeer> peer, const QString &name = QStringLiteral("Brevona"),
                                   TwclBluetoothAddress address = SimApplianceAddress)
{
    SimRadio radio;
    radio.Devices.push_back(SimulatedBluetoothBackend::SerialModule(address, name, std::move(peer)));
    return radio;
}

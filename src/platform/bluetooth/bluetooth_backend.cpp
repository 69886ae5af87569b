/*
 * Holds one process-wide backend pointer; while it is null, each request for the default creates a
 * new BlueZ backend that is not stored.
 */
#include "platform/bluetooth/bluetooth_backend.h"

namespace {
std::shared_ptr<BluetoothBackend> &DefaultSlot()
{
    static std::shared_ptr<BluetoothBackend> backend;
    return backend;
}
} // namespace

std::shared_ptr<BluetoothBackend> DefaultBluetoothBackend()
{
    if (DefaultSlot())
        return DefaultSlot();
    return CreateBluezBackend();
}

void SetDefaultBluetoothBackend(std::shared_ptr<BluetoothBackend> backend)
{
    DefaultSlot() = std::move(backend);
}

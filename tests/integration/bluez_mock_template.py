"""dbusmock template: bluetoothd with the coffee maker as a BLE device.

Built on python3-dbusmock's bluez5 template. It adds one adapter (hci0,
unless the parameter "adapter" is false) and, once a discovery runs, the
devices of the parameter "devices" (by default one device advertised as
"Brevona"). A device marked "appliance" offers the serial module's GATT
service 0xFFE0 with characteristic 0xFFE1 (read, write-without-response,
notify) and its descriptors 0x2902 and 0x2901. Bytes written to 0xFFE1 go to
the appliance of sim_appliance.py; its answers come back as notifications of
at most 20 bytes while notifications are on (StartNotify).

What differs from the stock template, as bluetoothd behaves:
- Connect sets Connected, exports the GATT objects and then sets
  ServicesResolved (the stock Connect never resolves services);
- Disconnect clears Connected, ServicesResolved and Notifying;
- writing the 0x2902 descriptor directly is refused (use StartNotify).

Parameters (JSON, dbusmock -p): adapter (bool), mode ("normal", "refuse",
"silent"), devices (list of {address, name, appliance}), found_delay_ms,
connect_delay_ms, answer_delay_ms, notify_interval_ms.

Control interface org.pultara.SimAppliance on "/": SetMode(s), DropLink(),
FramesSeen() -> ay (command codes of the good frames the appliance took),
Frames() -> aay (those frames, whole), Settings() -> ay and Recipes() -> ay
(the records the appliance holds), SetSettings(ay) and SetRecipes(ay) (as if
changed at the appliance), Restore() (the appliance as at start: its own
records, status and mode, no frames seen, BlueZ answering at once).
SetWriteAnswerDelay(low_ms, high_ms, share) holds the answer to a WriteValue
of 0xFFE1 back, as a busy bluetoothd does: for share percent of the writes,
for low..high ms each (drawn from a fixed seed); the write itself is taken as
it comes in. Writes() -> a(du): when each WriteValue of 0xFFE1 came in (ms
since the mock started) and its length. NotifyInNextBlock(ay): these bytes are
notified unasked as soon as the first write of the next data block comes in.
"""

import os
import random
import sys
import time

import dbus
from gi.repository import GLib

from dbusmock import mockobject
from dbusmock.templates import bluez5
# The mock interface of the stock template (AddAdapter, AddDevice, ...).
from dbusmock.templates.bluez5 import (  # noqa: F401
    AddAdapter, AddDevice, BlockDevice, ConnectDevice, DisconnectDevice,
    PairDevice, RemoveAdapter, RemoveAdapterWithDevices)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_appliance  # noqa: E402

BUS_NAME = bluez5.BUS_NAME
MAIN_OBJ = bluez5.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

ADAPTER_IFACE = bluez5.ADAPTER_IFACE
DEVICE_IFACE = bluez5.DEVICE_IFACE
GATT_SERVICE_IFACE = 'org.bluez.GattService1'
GATT_CHRC_IFACE = 'org.bluez.GattCharacteristic1'
GATT_DESC_IFACE = 'org.bluez.GattDescriptor1'
CONTROL_IFACE = 'org.pultara.SimAppliance'

APPLIANCE_ADDRESS = 'C8:FD:19:4B:2A:01'
SERIAL_SERVICE_UUID = '0000ffe0-0000-1000-8000-00805f9b34fb'
SERIAL_CHRC_UUID = '0000ffe1-0000-1000-8000-00805f9b34fb'
CCCD_UUID = '00002902-0000-1000-8000-00805f9b34fb'
USER_DESCRIPTION_UUID = '00002901-0000-1000-8000-00805f9b34fb'

_sim = None


def _bytes(data):
    return dbus.Array([dbus.Byte(b) for b in data], signature='y')


def _variant_bool(value):
    return dbus.Boolean(value, variant_level=1)


class Simulation:
    """State shared by the mocked objects of one mock process."""

    def __init__(self, mock, parameters):
        self.mock = mock
        self.initial_mode = parameters.get('mode', 'normal')
        self.appliance = sim_appliance.Appliance(self.initial_mode)
        self.devices = parameters.get('devices') or [
            {'address': APPLIANCE_ADDRESS, 'name': 'Brevona', 'appliance': True}]
        self.found_delay_ms = int(parameters.get('found_delay_ms', 300))
        self.connect_delay_ms = int(parameters.get('connect_delay_ms', 50))
        self.answer_delay_ms = int(parameters.get('answer_delay_ms', 10))
        self.notify_interval_ms = int(parameters.get('notify_interval_ms', 2))
        self.adapter_path = None
        self.chrc_path = None       # 0xFFE1 of the appliance device
        self.device_path = None     # the appliance device
        self.outgoing = []          # notifications waiting to be sent
        self.pumping = False
        # The answer to a WriteValue of 0xFFE1 is held back as a busy
        # bluetoothd holds it: with the chance `share` (percent), for a time
        # drawn from low..high milliseconds, anew for each write.
        self.write_answer_delay = (0, 0, 0)
        self.rng = random.Random(16)
        # (milliseconds since start, length) of each WriteValue of 0xFFE1, taken
        # as the call comes in.
        self.writes = []
        self.start = time.monotonic()
        # Bytes notified unasked as soon as a write of a data block comes in.
        self.notify_in_block = None

    # ---- adapter and devices ---------------------------------------------
    def add_adapter(self):
        self.adapter_path = self.mock.AddAdapter('hci0', 'pultara-sim')
        adapter = mockobject.objects[self.adapter_path]
        adapter.AddMethods(ADAPTER_IFACE, [
            ('StartDiscovery', '', '', adapter_start_discovery),
            ('StopDiscovery', '', '', adapter_stop_discovery),
            ('SetDiscoveryFilter', 'a{sv}', '', ''),
        ])

    def device_path_for(self, address):
        return self.adapter_path + '/dev_' + address.replace(':', '_').upper()

    def add_missing_devices(self):
        """Devices appear one after the other, as advertisements come in."""
        delay = self.found_delay_ms
        for entry in self.devices:
            if self.device_path_for(entry['address']) not in mockobject.objects:
                GLib.timeout_add(delay, self._add_device, entry)
                delay += 100

    def _add_device(self, entry):
        path = self.device_path_for(entry['address'])
        adapter = mockobject.objects.get(self.adapter_path)
        if path in mockobject.objects or adapter is None:
            return False
        if not adapter.props[ADAPTER_IFACE]['Discovering']:
            return False
        self.mock.AddDevice('hci0', entry['address'], entry['name'])
        device = mockobject.objects[path]
        device.AddMethods(DEVICE_IFACE, [
            ('Connect', '', '', device_connect),
            ('Disconnect', '', '', device_disconnect),
        ])
        device.pultara_appliance = bool(entry.get('appliance'))
        device.gatt_exported = False
        if device.pultara_appliance:
            self.device_path = path
            device.UpdateProperties(DEVICE_IFACE, {
                'UUIDs': dbus.Array([SERIAL_SERVICE_UUID], signature='s')})
        return False

    def export_gatt(self, device):
        """The serial module's GATT table, as bluetoothd exports it."""
        if device.gatt_exported or not device.pultara_appliance:
            return
        device.gatt_exported = True
        service = device.path + '/service0010'
        chrc = service + '/char0011'
        self.mock.AddObject(service, GATT_SERVICE_IFACE, {
            'UUID': dbus.String(SERIAL_SERVICE_UUID),
            'Primary': dbus.Boolean(True),
            'Device': dbus.ObjectPath(device.path),
            'Includes': dbus.Array([], signature='o'),
            'Handle': dbus.UInt16(0x10),
        }, [])
        self.mock.AddObject(chrc, GATT_CHRC_IFACE, {
            'UUID': dbus.String(SERIAL_CHRC_UUID),
            'Service': dbus.ObjectPath(service),
            'Value': _bytes(b''),
            'Notifying': dbus.Boolean(False),
            'Flags': dbus.Array(['read', 'write-without-response', 'notify'], signature='s'),
            'Handle': dbus.UInt16(0x11),
        }, [
            ('ReadValue', 'a{sv}', 'ay', chrc_read_value),
            ('WriteValue', 'aya{sv}', '', chrc_write_value),
            ('StartNotify', '', '', chrc_start_notify),
            ('StopNotify', '', '', chrc_stop_notify),
        ])
        _answer_later(mockobject.objects[chrc], GATT_CHRC_IFACE, 'WriteValue', self.write_answer_hold)
        descriptors = [(chrc + '/desc0013', CCCD_UUID, b'\0\0'),
                       (chrc + '/desc0014', USER_DESCRIPTION_UUID, b'Serial')]
        for path, uuid, value in descriptors:
            self.mock.AddObject(path, GATT_DESC_IFACE, {
                'UUID': dbus.String(uuid),
                'Characteristic': dbus.ObjectPath(chrc),
                'Value': _bytes(value),
                'Handle': dbus.UInt16(int(path[-4:], 16)),
            }, [
                ('ReadValue', 'a{sv}', 'ay', desc_read_value),
                ('WriteValue', 'aya{sv}', '', desc_write_value),
            ])
        for path in [service, chrc] + [d[0] for d in descriptors]:
            self.mock.object_manager_emit_added(path)
        self.chrc_path = chrc

    def write_answer_hold(self):
        low, high, share = self.write_answer_delay
        if high <= 0 or self.rng.randrange(100) >= share:
            return 0
        return self.rng.randint(low, high)

    # ---- notifications -----------------------------------------------------
    def queue_answers(self, answers):
        for answer in answers:
            self.outgoing.extend(sim_appliance.chunks(answer))
        if self.outgoing and not self.pumping:
            self.pumping = True
            GLib.timeout_add(self.answer_delay_ms, self._pump)

    def _pump(self):
        chrc = mockobject.objects.get(self.chrc_path)
        if chrc is None or not chrc.props[GATT_CHRC_IFACE]['Notifying']:
            self.outgoing.clear()
        if not self.outgoing:
            self.pumping = False
            return False
        chrc.UpdateProperties(GATT_CHRC_IFACE, {'Value': _bytes(self.outgoing.pop(0))})
        if not self.outgoing:
            self.pumping = False
            return False
        GLib.timeout_add(self.notify_interval_ms, self._pump)
        return False

    def drop_link(self):
        device = mockobject.objects.get(self.device_path or '')
        if device is not None and device.props[DEVICE_IFACE]['Connected']:
            _set_disconnected(device)


def _not_connected():
    return dbus.exceptions.DBusException('Not connected', name='org.bluez.Error.NotConnected')


def _set_disconnected(device):
    device.UpdateProperties(DEVICE_IFACE, {
        'Connected': _variant_bool(False), 'ServicesResolved': _variant_bool(False)})
    for path, obj in list(mockobject.objects.items()):
        if path.startswith(device.path + '/') and GATT_CHRC_IFACE in obj.props:
            if obj.props[GATT_CHRC_IFACE]['Notifying']:
                obj.UpdateProperties(GATT_CHRC_IFACE, {'Notifying': _variant_bool(False)})


def _answer_later(obj, interface, name, hold_ms):
    """Lets the mocked method `name` answer after hold_ms() milliseconds.

    The call is taken (logged, MethodCalled emitted, its code run) as it
    comes in, and the mock goes on serving other calls meanwhile; only the
    answer waits. dbusmock's own methods answer at once.
    """
    in_sig, out_sig, code, _ = obj.methods[interface][name]

    def method(self, *args, **kwargs):
        reply, error = kwargs['_reply'], kwargs['_error']
        try:
            result = mockobject.DBusMockObject.mock_method(self, interface, name, in_sig, *args)
        except Exception as e:  # pylint: disable=broad-except
            error(e)
            return
        values = () if result is None else (result,)
        hold = hold_ms()
        if hold <= 0:
            reply(*values)
            return
        GLib.timeout_add(hold, lambda: reply(*values) and False)

    dbus_method = dbus.service.method(interface, out_signature=out_sig,
                                      async_callbacks=('_reply', '_error'))(
        lambda self, _reply, _error: None)
    # pylint: disable=protected-access
    dbus_method._dbus_in_signature = in_sig
    dbus_method._dbus_args = [f'arg{i}' for i in range(1, len(dbus.Signature(in_sig)) + 1)]
    wrapper = method
    for attribute, value in vars(dbus_method).items():
        setattr(wrapper, attribute, value)
    obj.methods[interface][name] = (in_sig, out_sig, code, wrapper)


# ---- mocked methods (self is the object called) ------------------------------
def adapter_start_discovery(adapter):
    adapter.UpdateProperties(ADAPTER_IFACE, {'Discovering': _variant_bool(True)})
    _sim.add_missing_devices()


def adapter_stop_discovery(adapter):
    adapter.UpdateProperties(ADAPTER_IFACE, {'Discovering': _variant_bool(False)})


def device_connect(device):
    if not device.props[DEVICE_IFACE]['Connected']:
        device.UpdateProperties(DEVICE_IFACE, {'Connected': _variant_bool(True)})

    def resolve():
        if device.props[DEVICE_IFACE]['Connected']:
            _sim.export_gatt(device)
            device.UpdateProperties(DEVICE_IFACE, {'ServicesResolved': _variant_bool(True)})
        return False
    GLib.timeout_add(_sim.connect_delay_ms, resolve)


def device_disconnect(device):
    if not device.props[DEVICE_IFACE]['Connected']:
        raise dbus.exceptions.DBusException('Not Connected', name='org.bluez.Error.NotConnected')
    _set_disconnected(device)


def _device_of(obj):
    path = obj.path
    while path:
        candidate = mockobject.objects.get(path)
        if candidate is not None and DEVICE_IFACE in candidate.props:
            return candidate
        path = path.rsplit('/', 1)[0]
    return None


def _require_connected(obj):
    device = _device_of(obj)
    if device is None or not device.props[DEVICE_IFACE]['Connected']:
        raise _not_connected()


def chrc_read_value(chrc, _options):
    _require_connected(chrc)
    return chrc.props[GATT_CHRC_IFACE]['Value']


def chrc_write_value(chrc, value, _options):
    _require_connected(chrc)
    _sim.writes.append(((time.monotonic() - _sim.start) * 1000.0, len(value)))
    if _sim.notify_in_block is not None and _sim.appliance.receiving_block:
        _sim.queue_answers([bytes(_sim.notify_in_block)])
        _sim.notify_in_block = None
    _sim.queue_answers(_sim.appliance.feed(bytes(value)))


def chrc_start_notify(chrc):
    _require_connected(chrc)
    if not chrc.props[GATT_CHRC_IFACE]['Notifying']:
        chrc.UpdateProperties(GATT_CHRC_IFACE, {'Notifying': _variant_bool(True)})


def chrc_stop_notify(chrc):
    if chrc.props[GATT_CHRC_IFACE]['Notifying']:
        chrc.UpdateProperties(GATT_CHRC_IFACE, {'Notifying': _variant_bool(False)})


def desc_read_value(desc, _options):
    _require_connected(desc)
    return desc.props[GATT_DESC_IFACE]['Value']


def desc_write_value(_desc, _value, _options):
    raise dbus.exceptions.DBusException('Write not permitted', name='org.bluez.Error.NotPermitted')


def control_set_mode(_mock, mode):
    try:
        _sim.appliance.set_mode(str(mode))
    except ValueError as e:
        raise dbus.exceptions.DBusException(str(e), name=CONTROL_IFACE + '.InvalidMode') from e


def control_drop_link(_mock):
    _sim.drop_link()


def control_frames_seen(_mock):
    return _bytes(_sim.appliance.frames_seen)


def control_frames(_mock):
    return dbus.Array([_bytes(f) for f in _sim.appliance.frames], signature='ay')


def control_settings(_mock):
    return _bytes(_sim.appliance.settings)


def control_recipes(_mock):
    return _bytes(_sim.appliance.recipes)


def _set_record(setter, data):
    try:
        setter(bytes(data))
    except ValueError as e:
        raise dbus.exceptions.DBusException(str(e), name=CONTROL_IFACE + '.InvalidRecord') from e


def control_set_settings(_mock, data):
    _set_record(_sim.appliance.set_settings, data)


def control_set_recipes(_mock, data):
    _set_record(_sim.appliance.set_recipes, data)


def control_set_write_answer_delay(_mock, low_ms, high_ms, share):
    if low_ms > high_ms or share > 100:
        raise dbus.exceptions.DBusException('low above high, or share above 100',
                                            name=CONTROL_IFACE + '.InvalidDelay')
    _sim.write_answer_delay = (int(low_ms), int(high_ms), int(share))


def control_notify_in_next_block(_mock, data):
    _sim.notify_in_block = bytes(data)


def control_writes(_mock):
    return dbus.Array([dbus.Struct((dbus.Double(t), dbus.UInt32(n)), signature='du')
                       for t, n in _sim.writes], signature='(du)')


def control_restore(_mock):
    _sim.appliance = sim_appliance.Appliance(_sim.initial_mode)
    _sim.write_answer_delay = (0, 0, 0)
    _sim.notify_in_block = None


def load(mock, parameters):
    global _sim  # pylint: disable=global-statement
    parameters = parameters or {}
    bluez5.load(mock, parameters)
    # AddAdapter and AddDevice look the manager up here; dbusmock registers it
    # only after the template has loaded.
    mockobject.objects[mock.path] = mock
    _sim = Simulation(mock, parameters)
    mock.AddMethods(CONTROL_IFACE, [
        ('SetMode', 's', '', control_set_mode),
        ('DropLink', '', '', control_drop_link),
        ('FramesSeen', '', 'ay', control_frames_seen),
        ('Frames', '', 'aay', control_frames),
        ('Settings', '', 'ay', control_settings),
        ('Recipes', '', 'ay', control_recipes),
        ('SetSettings', 'ay', '', control_set_settings),
        ('SetRecipes', 'ay', '', control_set_recipes),
        ('Restore', '', '', control_restore),
        ('SetWriteAnswerDelay', 'uuu', '', control_set_write_answer_delay),
        ('Writes', '', 'a(du)', control_writes),
        ('NotifyInNextBlock', 'ay', '', control_notify_in_next_block),
    ])
    if parameters.get('adapter', True):
        _sim.add_adapter()

#!/usr/bin/python3
"""Runs a simulated BlueZ with the coffee maker on a private system bus.

A private dbus-daemon stands in for the system bus, and python3-dbusmock with
bluez_mock_template.py stands in for bluetoothd, with one adapter and the
appliance advertised as "Brevona". Programs see it through:

    DBUS_SYSTEM_BUS_ADDRESS           the private bus
    BLUETOOTH_FORCE_DBUS_LE_VERSION   makes Qt Bluetooth use BlueZ's D-Bus API
    DBUS_SESSION_BUS_ADDRESS          a socket that does not exist, so libdbus
                                      starts no session bus that outlives us

Commands:
    run [options] [--timeout S] -- CMD [ARGS]   start, run CMD with the
                                      environment above, stop; exit code of CMD
    start [options]                   start in the background; prints the
                                      environment as shell exports
    env                               prints the exports of the running one
    stop                              stops the background one
    status                            says whether it runs
    mode normal|refuse|silent         changes how the appliance answers
    drop-link                         the appliance drops the connection

Options: --no-adapter (no Bluetooth adapter at all), --mode MODE, --name NAME
(the appliance's advertised name), --decoy NAME (another BLE device, found
before the appliance), --runtime-dir DIR (where "start" keeps its state).
"""

import argparse
import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, 'bluez_mock_template.py')
PYTHON = '/usr/bin/python3'   # Debian's python3-dbus and python3-dbusmock
LE_VERSION = '5.66'
START_TIMEOUT_S = 15
CONTROL_IFACE = 'org.pultara.SimAppliance'

BUS_CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
'''


def _die_with_parent():
    """Child processes end when the process that started them ends."""
    libc = ctypes.CDLL('libc.so.6', use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def default_runtime_dir():
    base = os.environ.get('XDG_RUNTIME_DIR') or tempfile.gettempdir()
    return os.path.join(base, f'pultara-sim-bluez-{os.getuid()}')


def client_env(bus_address, workdir, base=None):
    env = dict(os.environ if base is None else base)
    env['DBUS_SYSTEM_BUS_ADDRESS'] = bus_address
    env['DBUS_SESSION_BUS_ADDRESS'] = 'unix:path=' + os.path.join(workdir, 'no-session-bus')
    env['BLUETOOTH_FORCE_DBUS_LE_VERSION'] = LE_VERSION
    env['PULTARA_SIM_BLUEZ'] = '1'   # tests of the real stack run only here
    return env


def template_parameters(args):
    devices = []
    if args.decoy:
        devices.append({'address': 'F0:0D:00:00:00:02', 'name': args.decoy, 'appliance': False})
    devices.append({'address': 'C8:FD:19:4B:2A:01', 'name': args.name, 'appliance': True})
    return {'adapter': not args.no_adapter, 'mode': args.mode, 'devices': devices}


class SimulatedBluez:
    """The bus daemon and the mock, started and stopped together."""

    def __init__(self, workdir, parameters):
        self.workdir = workdir
        self.parameters = parameters
        self.socket = os.path.join(workdir, 'system_bus_socket')
        self.address = 'unix:path=' + self.socket
        self.bus = None
        self.mock = None
        self.mock_log = os.path.join(workdir, 'mock.log')

    def start(self):
        config = os.path.join(self.workdir, 'bus.conf')
        with open(config, 'w', encoding='utf-8') as f:
            f.write(BUS_CONFIG.format(socket=self.socket))
        self.bus = subprocess.Popen(
            ['dbus-daemon', '--config-file=' + config, '--nofork', '--nopidfile',
             '--print-address'],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        line = self.bus.stdout.readline().decode().strip()
        if not line:
            raise RuntimeError('dbus-daemon did not start')
        env = client_env(self.address, self.workdir)
        with open(self.mock_log, 'wb') as log:
            self.mock = subprocess.Popen(
                [PYTHON, '-m', 'dbusmock', '--system', '--template', TEMPLATE,
                 '-l', self.mock_log + '.calls', '-p', json.dumps(self.parameters)],
                env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=_die_with_parent)
        self._wait_ready()

    def _wait_ready(self):
        import dbus  # pylint: disable=import-outside-toplevel
        deadline = time.monotonic() + START_TIMEOUT_S
        while time.monotonic() < deadline:
            if self.mock.poll() is not None:
                raise RuntimeError('the BlueZ mock ended at start:\n' + self.log_tail())
            try:
                bus = dbus.bus.BusConnection(self.address)
                try:
                    manager = bus.get_object('org.bluez', '/')
                    manager.GetManagedObjects(dbus_interface='org.freedesktop.DBus.ObjectManager')
                    return
                finally:
                    bus.close()
            except dbus.exceptions.DBusException:
                time.sleep(0.05)
        raise RuntimeError('the BlueZ mock did not come up:\n' + self.log_tail())

    def log_tail(self, lines=40):
        try:
            with open(self.mock_log, encoding='utf-8', errors='replace') as f:
                return ''.join(f.readlines()[-lines:])
        except OSError:
            return ''

    def stop(self):
        for proc in (self.mock, self.bus):
            if proc is None or proc.poll() is not None:
                continue
            proc.terminate()
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if self.bus is not None and self.bus.stdout:
            self.bus.stdout.close()


def _raise_on_signal(signum, _frame):
    raise KeyboardInterrupt(signum)


def command_run(args):
    if not args.command:
        print('sim-bluez run: give the command after --', file=sys.stderr)
        return 2
    workdir = tempfile.mkdtemp(prefix='pultara-bt-')
    sim = SimulatedBluez(workdir, template_parameters(args))
    child = None
    signal.signal(signal.SIGTERM, _raise_on_signal)
    try:
        sim.start()
        child = subprocess.Popen(args.command, env=client_env(sim.address, workdir),
                                 preexec_fn=_die_with_parent)
        try:
            code = child.wait(timeout=args.timeout)
        except subprocess.TimeoutExpired:
            print(f'sim-bluez: {args.command[0]} did not end within {args.timeout} s',
                  file=sys.stderr)
            code = 124
        if code != 0:
            print('sim-bluez: last lines of the BlueZ mock:\n' + sim.log_tail(), file=sys.stderr)
        return code
    except KeyboardInterrupt:
        return 130
    except RuntimeError as e:
        print(f'sim-bluez: {e}', file=sys.stderr)
        return 1
    finally:
        if child is not None and child.poll() is None:
            child.terminate()
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        sim.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def _state_file(runtime_dir):
    return os.path.join(runtime_dir, 'state.json')


def _read_state(runtime_dir):
    try:
        with open(_state_file(runtime_dir), encoding='utf-8') as f:
            state = json.load(f)
    except (OSError, ValueError):
        return None
    try:
        os.kill(state['pid'], 0)
    except OSError:
        return None
    return state


def _exports(state):
    env = client_env(state['address'], state['workdir'], base={})
    return ''.join(f"export {k}='{v}'\n" for k, v in sorted(env.items()))


def command_serve(args):
    """The background supervisor behind "start"."""
    workdir = args.runtime_dir
    sim = SimulatedBluez(workdir, template_parameters(args))
    signal.signal(signal.SIGTERM, _raise_on_signal)
    try:
        sim.start()
        with open(_state_file(workdir) + '.tmp', 'w', encoding='utf-8') as f:
            json.dump({'pid': os.getpid(), 'address': sim.address, 'workdir': workdir}, f)
        os.rename(_state_file(workdir) + '.tmp', _state_file(workdir))
        while sim.mock.poll() is None and sim.bus.poll() is None:
            time.sleep(0.5)
        return 1
    except KeyboardInterrupt:
        return 0
    except RuntimeError as e:
        with open(os.path.join(workdir, 'error.txt'), 'w', encoding='utf-8') as f:
            f.write(str(e))
        return 1
    finally:
        sim.stop()
        try:
            os.remove(_state_file(workdir))
        except OSError:
            pass


def command_start(args):
    runtime_dir = args.runtime_dir
    state = _read_state(runtime_dir)
    if state:
        sys.stdout.write(_exports(state))
        return 0
    os.makedirs(runtime_dir, mode=0o700, exist_ok=True)
    for name in ('error.txt', 'state.json'):
        try:
            os.remove(os.path.join(runtime_dir, name))
        except OSError:
            pass
    serve = [PYTHON, os.path.abspath(__file__), 'serve', '--runtime-dir', runtime_dir,
             '--mode', args.mode, '--name', args.name]
    if args.no_adapter:
        serve.append('--no-adapter')
    if args.decoy:
        serve += ['--decoy', args.decoy]
    with open(os.path.join(runtime_dir, 'serve.log'), 'wb') as log:
        proc = subprocess.Popen(serve, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True)
    deadline = time.monotonic() + START_TIMEOUT_S + 5
    while time.monotonic() < deadline:
        state = _read_state(runtime_dir)
        if state:
            sys.stdout.write(_exports(state))
            return 0
        if proc.poll() is not None:
            break
        time.sleep(0.1)
    error = os.path.join(runtime_dir, 'error.txt')
    message = open(error, encoding='utf-8').read() if os.path.exists(error) else 'no start'
    print(f'sim-bluez: could not start: {message}', file=sys.stderr)
    if proc.poll() is None:
        proc.terminate()
    return 1


def command_stop(args):
    state = _read_state(args.runtime_dir)
    if not state:
        return 0
    os.kill(state['pid'], signal.SIGTERM)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            os.kill(state['pid'], 0)
        except OSError:
            return 0
        time.sleep(0.1)
    os.kill(state['pid'], signal.SIGKILL)
    return 0


def command_env(args):
    state = _read_state(args.runtime_dir)
    if not state:
        print('sim-bluez: not running (use "sim-bluez start")', file=sys.stderr)
        return 1
    sys.stdout.write(_exports(state))
    return 0


def command_status(args):
    state = _read_state(args.runtime_dir)
    print(f"running, bus {state['address']}" if state else 'not running')
    return 0 if state else 1


def _control(args, method, *call_args):
    import dbus  # pylint: disable=import-outside-toplevel
    state = _read_state(args.runtime_dir)
    if not state:
        print('sim-bluez: not running', file=sys.stderr)
        return 1
    try:
        bus = dbus.bus.BusConnection(state['address'])
        getattr(bus.get_object('org.bluez', '/'), method)(*call_args, dbus_interface=CONTROL_IFACE)
    except dbus.exceptions.DBusException as e:
        print(f'sim-bluez: {e.get_dbus_message()}', file=sys.stderr)
        return 1
    return 0


def main(argv):
    command_argv = []
    if '--' in argv:
        cut = argv.index('--')
        argv, command_argv = argv[:cut], argv[cut + 1:]
    parser = argparse.ArgumentParser(prog='sim-bluez', description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('action', choices=['run', 'start', 'serve', 'stop', 'env', 'status',
                                           'mode', 'drop-link'])
    parser.add_argument('value', nargs='?', help='the mode, for "mode"')
    parser.add_argument('--no-adapter', action='store_true')
    parser.add_argument('--mode', default='normal', choices=['normal', 'refuse', 'silent'])
    parser.add_argument('--name', default='Brevona')
    parser.add_argument('--decoy')
    parser.add_argument('--timeout', type=float, default=None)
    parser.add_argument('--runtime-dir', default=default_runtime_dir())
    args = parser.parse_args(argv)
    args.command = command_argv
    if args.action == 'run':
        return command_run(args)
    if args.action == 'serve':
        return command_serve(args)
    if args.action == 'start':
        return command_start(args)
    if args.action == 'stop':
        return command_stop(args)
    if args.action == 'env':
        return command_env(args)
    if args.action == 'status':
        return command_status(args)
    if args.action == 'mode':
        return _control(args, 'SetMode', args.value or 'normal')
    return _control(args, 'DropLink')


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

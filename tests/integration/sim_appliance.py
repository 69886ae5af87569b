"""A stand-in for the coffee maker behind the serial BLE module.

It takes the bytes written to characteristic 0xFFE1 and answers the way the
appliance does: a 20-byte command frame (code in byte 0, recipe number in
byte 7, CRC-16/CCITT-FALSE of bytes 0..17 in bytes 18..19, high byte first),
for the two write commands followed by a data block with its CRC, and one
answer per command whose length depends on the code:

    0x11 read recipes           962 bytes (960 + CRC)
    0x13 read settings           30 bytes (28 + CRC)
    0x12 / 0x14 write recipes / settings, after the block: 20 bytes
    0x02..0x06, 0x15, 0x17, 0x19, 0x1A, 0x1C   20 bytes
    0x18 reset controller and unknown codes: no answer

A refused command is answered by a 20-byte frame whose byte 0 is 0x1B.
The appliance keeps settings, recipes and a status of its own. Its mode makes
it answer normally ("normal"), refuse every command ("refuse") or stay silent
("silent"). No D-Bus here: the mock template feeds it and sends its answers
as notifications.
"""

import struct
import time

BAD_DATA_RESULT = 0x1B
FRAME_SIZE = 20
SETTINGS_SIZE = 28
RECIPES_SIZE = 960
RECIPE_RECORD_SIZE = 240

CMD_READ_CUSTOM_RECIPES = 0x11
CMD_SAVE_CUSTOM_RECIPES = 0x12
CMD_READ_TRADITIONAL_RECIPE = 0x13
CMD_SAVE_TRADITIONAL_RECIPE = 0x14
CMD_RESET_TRADITIONAL_RECIPE = 0x15
CMD_READ_STATUS = 0x17
CMD_RESET_CONTROLLER = 0x18
CMD_RUN_RECIPE = 0x19
CMD_STOP_RECIPE = 0x1A
CMD_RESET_CUSTOM_RECIPES = 0x1C
KEY_CODES = (0x02, 0x03, 0x04, 0x05, 0x06)
SHORT_ANSWER_CODES = KEY_CODES + (CMD_RESET_TRADITIONAL_RECIPE, CMD_READ_STATUS,
                                  CMD_RUN_RECIPE, CMD_STOP_RECIPE,
                                  CMD_RESET_CUSTOM_RECIPES)

# A data block that stops arriving is given up after this long, so that a
# frame sent again by the program is read as a frame.
BLOCK_STALL_SECONDS = 1.0

MODES = ('normal', 'refuse', 'silent')


def crc16(data):
    """CRC-16/CCITT-FALSE: polynomial 0x1021, start 0xFFFF, no reflection."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            if crc & 0x8000:
                crc = ((crc << 1) ^ 0x1021) & 0xFFFF
            else:
                crc = (crc << 1) & 0xFFFF
    return crc


def with_crc(payload):
    """The payload followed by its CRC, high byte first."""
    crc = crc16(payload)
    return bytes(payload) + bytes([crc >> 8, crc & 0xFF])


def default_settings():
    """The appliance's own traditional settings (28 bytes, little-endian)."""
    return bytearray(struct.pack(
        '<HHHHHHBBHIII',
        93,    # cooking temperature, deg C
        35,    # stage 2 power, %
        65,    # crema rise power, %
        3,     # heater pulses
        40,    # crema sensor sensitivity
        90,    # stage 1 power, %
        2,     # device byte
        1,     # device flag
        128,   # cups made
        160,   # pause between pulses, 1/64 s
        64,    # pulse duration, 1/64 s
        6400,  # cooking time, 1/64 s
    ))


def _recipe_record(name, steps):
    raw_name = name.encode('cp1251')[:16]
    record = bytearray(raw_name.ljust(16, b'\0'))
    for code, param, value in steps + [(0x6E, 0, 0)]:
        record += struct.pack('<HHI', code, param, value)
    return record.ljust(RECIPE_RECORD_SIZE, b'\0')


def default_recipes():
    """The appliance's own four custom recipes (960 bytes)."""
    records = [
        _recipe_record('SIM RISTRETTO', [
            (60, 80, 0), (92, 40, 0), (92, 20, 3840),
            (0x71, 10, 5), (0, 60, 256), (0x70, 2, 3)]),
        _recipe_record('SIM LUNGO', [
            (70, 70, 0), (94, 30, 7680), (0x75, 0, 192), (0, 100, 64)]),
        _recipe_record('SIM TEA', [(85, 100, 0), (85, 25, 19200)]),
        _recipe_record('Молоко', [(65, 50, 0), (0x70, 1, 1)]),
    ]
    return bytearray(b''.join(records))


class Appliance:
    """The appliance's protocol side: bytes in, answers out."""

    def __init__(self, mode='normal', clock=time.monotonic):
        self.mode = mode
        self.clock = clock
        self.settings = default_settings()
        self.recipes = default_recipes()
        self.running_program = 4
        self.current_step = 0
        self.target_temperature = 0
        self.frames_seen = []          # command codes of the good frames taken
        self.frames = []               # the good frames taken, whole (20 bytes)
        self._pending = bytearray()    # bytes of the frame or block being received
        self._block_for = None         # code whose data block is awaited
        self._last_byte_time = None

    # ---- mode -------------------------------------------------------------
    def set_mode(self, mode):
        if mode not in MODES:
            raise ValueError(f'unknown mode {mode!r}; use one of {", ".join(MODES)}')
        self.mode = mode

    # ---- records ----------------------------------------------------------
    def set_settings(self, data):
        """Replaces the settings record, as if changed at the appliance."""
        if len(data) != SETTINGS_SIZE:
            raise ValueError(f'settings are {SETTINGS_SIZE} bytes, not {len(data)}')
        self.settings = bytearray(data)

    def set_recipes(self, data):
        """Replaces the four recipes, as if changed at the appliance."""
        if len(data) != RECIPES_SIZE:
            raise ValueError(f'recipes are {RECIPES_SIZE} bytes, not {len(data)}')
        self.recipes = bytearray(data)

    # ---- input ------------------------------------------------------------
    @property
    def receiving_block(self):
        """Whether a data block is being received (its frame was taken)."""
        return self._block_for is not None

    def feed(self, data):
        """Takes written bytes; returns the list of answers (bytes) to send."""
        now = self.clock()
        if (self._block_for is not None and self._last_byte_time is not None
                and now - self._last_byte_time > BLOCK_STALL_SECONDS):
            self._block_for = None
            self._pending.clear()
        self._last_byte_time = now

        answers = []
        for byte in data:
            self._pending.append(byte)
            answer = self._take()
            if answer is not None:
                answers.append(answer)
        if self.mode == 'silent':
            return []
        if self.mode == 'refuse':
            return [self.refusal() for _ in answers]
        return answers

    def _take(self):
        if self._block_for is not None:
            size = (RECIPES_SIZE if self._block_for == CMD_SAVE_CUSTOM_RECIPES
                    else SETTINGS_SIZE) + 2
            if len(self._pending) < size:
                return None
            block = bytes(self._pending)
            code = self._block_for
            self._pending.clear()
            self._block_for = None
            return self._store_block(code, block)

        if len(self._pending) < FRAME_SIZE:
            return None
        frame = bytes(self._pending)
        self._pending.clear()
        if crc16(frame[:18]) != (frame[18] << 8 | frame[19]):
            return None  # a damaged frame is not answered
        code = frame[0]
        self.frames_seen.append(code)
        self.frames.append(frame)
        if code in (CMD_SAVE_CUSTOM_RECIPES, CMD_SAVE_TRADITIONAL_RECIPE):
            self._block_for = code
            return None
        return self._answer(code, frame)

    def _store_block(self, code, block):
        payload, crc = block[:-2], block[-2] << 8 | block[-1]
        if crc16(payload) != crc:
            return self.refusal()
        if code == CMD_SAVE_CUSTOM_RECIPES:
            self.recipes = bytearray(payload)
        else:
            self.settings = bytearray(payload)
        return self.status(code)

    def _answer(self, code, frame):
        if code == CMD_READ_CUSTOM_RECIPES:
            return with_crc(self.recipes)
        if code == CMD_READ_TRADITIONAL_RECIPE:
            return with_crc(self.settings)
        if code not in SHORT_ANSWER_CODES:
            return None  # reset controller, unknown codes: silence
        if code == CMD_RESET_TRADITIONAL_RECIPE:
            self.settings = default_settings()
        elif code == CMD_RESET_CUSTOM_RECIPES:
            self.recipes = default_recipes()
        elif code == CMD_RUN_RECIPE:
            self.running_program = frame[7]
            self.current_step = 1
            self.target_temperature = 60
        elif code == CMD_STOP_RECIPE:
            self.current_step = 0
            self.target_temperature = 0
        return self.status(code)

    # ---- answers ----------------------------------------------------------
    def status(self, code=CMD_READ_STATUS):
        """The 20-byte status answer; byte 0 repeats the code answered."""
        cups = self.settings[14] | self.settings[15] << 8
        payload = bytearray(18)
        payload[0] = code
        payload[1] = 24    # water temperature
        payload[2] = 35    # processor temperature
        payload[3] = 26    # heater temperature
        payload[4] = 17    # software version
        payload[5] = 0x21  # lamps: coffee and start
        payload[7] = self.running_program
        payload[8] = self.target_temperature
        payload[9] = self.current_step
        payload[13] = self.settings[12]
        payload[14] = cups & 0xFF
        payload[15] = cups >> 8
        return with_crc(payload)

    @staticmethod
    def refusal():
        payload = bytearray(18)
        payload[0] = BAD_DATA_RESULT
        return with_crc(payload)


def command_frame(code, recipe=4, carried=None):
    """A command frame as the program builds it (for tests and tools)."""
    frame = bytearray(carried[:18]) if carried else bytearray(18)
    frame[0] = code
    frame[1:6] = bytes(5)
    frame[7] = recipe
    frame[16:18] = bytes(2)
    return with_crc(frame)


def chunks(data, size=20):
    """Splits data into notifications of at most `size` bytes."""
    return [bytes(data[i:i + size]) for i in range(0, len(data), size)]

"""Unit tests of the Python appliance used behind the simulated BlueZ."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import sim_appliance as sa  # noqa: E402


class FakeClock:
    def __init__(self):
        self.now = 0.0

    def __call__(self):
        return self.now


class CrcTest(unittest.TestCase):
    def test_check_value_and_empty(self):
        self.assertEqual(sa.crc16(b'123456789'), 0x29B1)
        self.assertEqual(sa.crc16(b''), 0xFFFF)

    def test_status_request_frame_matches_the_programs_bytes(self):
        self.assertEqual(sa.command_frame(0x17).hex(' ').upper(),
                         '17 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 16 C6')


class AnswerTest(unittest.TestCase):
    def setUp(self):
        self.appliance = sa.Appliance(clock=FakeClock())

    def answer(self, code, recipe=4):
        answers = self.appliance.feed(sa.command_frame(code, recipe))
        return answers[0] if answers else None

    def test_answer_lengths_and_crc(self):
        cases = [(0x11, 962), (0x13, 30), (0x17, 20), (0x02, 20), (0x06, 20),
                 (0x15, 20), (0x19, 20), (0x1A, 20), (0x1C, 20)]
        for code, length in cases:
            with self.subTest(code=hex(code)):
                answer = self.answer(code)
                self.assertEqual(len(answer), length)
                self.assertEqual(sa.crc16(answer[:-2]), answer[-2] << 8 | answer[-1])
                self.assertNotEqual(answer[0], sa.BAD_DATA_RESULT)

    def test_reset_controller_and_unknown_codes_get_no_answer(self):
        for code in (0x18, 0x00, 0x30):
            with self.subTest(code=hex(code)):
                self.assertIsNone(self.answer(code))

    def test_damaged_frame_is_not_answered(self):
        frame = bytearray(sa.command_frame(0x17))
        frame[19] ^= 1
        self.assertEqual(self.appliance.feed(bytes(frame)), [])

    def test_frame_split_over_several_writes(self):
        frame = sa.command_frame(0x13)
        self.assertEqual(self.appliance.feed(frame[:7]), [])
        answers = self.appliance.feed(frame[7:])
        self.assertEqual(len(answers), 1)
        self.assertEqual(answers[0][:28], bytes(sa.default_settings()))

    def test_settings_write_is_stored_and_read_back(self):
        new = bytearray(range(28))
        self.assertEqual(self.appliance.feed(sa.command_frame(0x14)), [])
        answers = []
        for chunk in sa.chunks(sa.with_crc(new)):
            answers += self.appliance.feed(chunk)
        self.assertEqual(len(answers), 1)
        self.assertEqual(len(answers[0]), 20)
        self.assertNotEqual(answers[0][0], sa.BAD_DATA_RESULT)
        self.assertEqual(self.answer(0x13)[:28], bytes(new))

    def test_recipe_block_with_bad_crc_is_refused_and_not_stored(self):
        before = bytes(self.appliance.recipes)
        self.appliance.feed(sa.command_frame(0x12))
        block = bytearray(sa.with_crc(bytes(960)))
        block[-1] ^= 0xFF
        answers = []
        for chunk in sa.chunks(block):
            answers += self.appliance.feed(chunk)
        self.assertEqual(answers, [sa.Appliance.refusal()])
        self.assertEqual(bytes(self.appliance.recipes), before)

    def test_stalled_block_is_dropped_and_next_frame_answered(self):
        clock = FakeClock()
        appliance = sa.Appliance(clock=clock)
        appliance.feed(sa.command_frame(0x12))
        appliance.feed(bytes(40))
        clock.now += 5
        answers = appliance.feed(sa.command_frame(0x17))
        self.assertEqual(len(answers), 1)
        self.assertEqual(len(answers[0]), 20)

    def test_modes(self):
        self.appliance.set_mode('refuse')
        self.assertEqual(self.answer(0x11), sa.Appliance.refusal())
        self.appliance.set_mode('silent')
        self.assertIsNone(self.answer(0x17))
        with self.assertRaises(ValueError):
            self.appliance.set_mode('loud')

    def test_recipe_names_are_windows_1251(self):
        recipes = self.answer(0x11)[:960]
        self.assertEqual(recipes[0:16].rstrip(b'\0'), b'SIM RISTRETTO')
        self.assertEqual(recipes[720:736].rstrip(b'\0').decode('cp1251'), 'Молоко')

    def test_run_reports_the_recipe_in_the_status(self):
        self.answer(0x19, recipe=2)
        self.assertEqual(self.answer(0x17)[7], 2)

    def test_records_set_from_outside_are_answered_and_wrong_sizes_refused(self):
        settings, recipes = bytes(range(28)), bytes(range(256)) * 3 + bytes(192)
        self.appliance.set_settings(settings)
        self.appliance.set_recipes(recipes)
        self.assertEqual(self.answer(0x13)[:28], settings)
        self.assertEqual(self.answer(0x11)[:960], recipes)
        for setter, size in ((self.appliance.set_settings, 27), (self.appliance.set_recipes, 961)):
            with self.subTest(size=size), self.assertRaises(ValueError):
                setter(bytes(size))
        self.assertEqual(bytes(self.appliance.settings), settings)

    def test_frames_are_kept_whole(self):
        self.answer(0x19, recipe=2)
        self.assertEqual(self.appliance.frames, [sa.command_frame(0x19, 2)])


if __name__ == '__main__':
    unittest.main()

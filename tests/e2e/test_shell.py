# SPDX-License-Identifier: GPL-3.0-or-later
"""The application shell on a real display: window places, docking, settings file, exit."""

import os
import signal
import unittest

from harness import (CANVAS_TITLE, CAPTION_TITLE, MAIN_TITLE, SETTINGS_TITLE, PelmoraTestCase,
                     read_ini, wait_until)

MAIN_X, MAIN_Y = 50, 50


class ShellTest(PelmoraTestCase):

    def test_windows_open_at_their_places_and_stay_docked_while_dragged(self):
        app = self.launch(self.bundle())
        self.assertEqual(app.window(MAIN_TITLE).geometry(), (MAIN_X, MAIN_Y, 1000, 667))
        self.assertEqual(app.window(CANVAS_TITLE).geometry(), (MAIN_X + 297, MAIN_Y + 112, 400, 400))
        self.assertEqual(app.window(CAPTION_TITLE).geometry(), (MAIN_X + 288, MAIN_Y + 520, 417, 102))

        # Drag the window by its header band.
        app.drag(MAIN_X + 400, MAIN_Y + 30, MAIN_X + 530, MAIN_Y + 107, steps=10)
        x, y, _, _ = app.window(MAIN_TITLE).geometry()
        self.assertEqual((x, y), (MAIN_X + 130, MAIN_Y + 77))
        self.assertEqual(app.window(CANVAS_TITLE).geometry()[:2], (x + 297, y + 112))
        self.assertEqual(app.window(CAPTION_TITLE).geometry()[:2], (x + 288, y + 520))

    def test_first_start_with_empty_config_folder_creates_the_up_key_only(self):
        bundle = self.bundle()
        app = self.launch(bundle)
        wait_until(lambda: read_ini(bundle) is not None, message="config.ini")
        self.assertEqual(read_ini(bundle), b"[up]\r\nup=y\r\n")
        app.stop()
        self.assertEqual(read_ini(bundle), b"[up]\r\nup=y\r\n")

    def test_without_config_folder_the_program_runs_and_creates_nothing(self):
        bundle = self.bundle(config=False)
        app = self.launch(bundle)
        self.assertTrue(app.running())
        # Press the exit button: the combo texts cannot be written either.
        app.click(MAIN_X + 924 + 33, MAIN_Y + 10 + 27)
        self.assertEqual(app.wait_exit(), 0)
        self.assertFalse(os.path.exists(os.path.join(bundle, "config")))

    def test_exit_button_saves_the_combo_texts_and_ends_with_code_zero(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        app.click(MAIN_X + 924 + 33, MAIN_Y + 10 + 27)
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(read_ini(bundle), b"[up]\r\nup=o\r\n[combo box]\r\nbody=no face\r\nface=\r\n")

    def test_ending_by_the_system_saves_nothing(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n[combo box]\r\nbody=have face\r\n")
        app = self.launch(bundle)
        app.proc.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(read_ini(bundle), b"[up]\r\nup=o\r\n[combo box]\r\nbody=have face\r\n")

    def test_settings_button_opens_one_topmost_settings_window(self):
        app = self.launch(self.bundle(config_ini="[up]\r\nup=o\r\n"))
        app.click(MAIN_X + 792 + 33, MAIN_Y + 10 + 27)
        settings = app.topmost_window(SETTINGS_TITLE)
        _, _, w, h = settings.geometry()
        self.assertEqual((w, h), (560, 368))
        # A second press brings the open one forward instead of opening another.
        sx, sy, _, _ = settings.geometry()
        app.click(MAIN_X + 792 + 33, MAIN_Y + 10 + 27)
        self.assertEqual(len(app.find_windows(SETTINGS_TITLE)), 1)


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: GPL-3.0-or-later
"""Ending the program: termination signals at any moment, and the message loop
that runs while any window of the program is open."""

import os
import signal
import unittest

from harness import (CANVAS_TITLE, MAIN_TITLE, SAMPLE_DIR, SETTINGS_TITLE, PelmoraTestCase,
                     read_ini, wait_until)

MAIN_X, MAIN_Y = 50, 50
CONFIG = b"[up]\r\nup=o\r\n[combo box]\r\nbody=have face\r\n"


class QuitTest(PelmoraTestCase):

    def assert_clean_end(self, app, bundle):
        # Exit status 0: main returned after the exit routine (a signal's
        # default action would show as -N); the combo texts were not saved.
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(read_ini(bundle), CONFIG)

    def test_signal_as_soon_as_the_program_handles_it(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                bundle = self.bundle(name="early-%s" % number.name, config_ini=CONFIG)
                app = self.launch(bundle, wait_for_main=False)
                wait_until(lambda: app.catches_signal(number) or not app.running(),
                           message="the program to handle %s" % number.name)
                app.proc.send_signal(number)
                self.assert_clean_end(app, bundle)

    def test_signal_while_the_main_window_starts(self):
        bundle = self.bundle(config_ini=CONFIG)
        app = self.launch(bundle, wait_for_main=False)
        app.window(MAIN_TITLE)
        app.proc.send_signal(signal.SIGTERM)
        self.assert_clean_end(app, bundle)

    def test_signal_during_the_folder_scan(self):
        # The first face category holds 100,000 pictures (links to one, quick to
        # make): the start-up scan runs for most of a second after MainWindow shows.
        # Whether the signal lands inside the scan depends on how fast the window
        # is seen, so a launch that missed it is tried again; every launch must end
        # cleanly all the same.
        caught = False
        for attempt in range(3):
            bundle = self.bundle(name="scan-%d" % attempt, config_ini=CONFIG)
            category = os.path.join(bundle, "cache", "face", sorted(os.listdir(os.path.join(SAMPLE_DIR, "face")))[0])
            first = os.path.join(category, sorted(os.listdir(category))[0])
            for i in range(100000):
                os.symlink(first, os.path.join(category, "copy%06d.png" % i))
            app = self.launch(bundle, wait_for_main=False)
            app.window(MAIN_TITLE)
            scanning = not app.find_windows(CANVAS_TITLE)
            app.proc.send_signal(signal.SIGTERM)
            self.assert_clean_end(app, bundle)
            if scanning:
                caught = True
                break
        self.assertTrue(caught, "the scan had ended before the signal was sent, three times")

    def test_signal_while_idle(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                bundle = self.bundle(name="idle-%s" % number.name, config_ini=CONFIG)
                app = self.launch(bundle)
                app.proc.send_signal(number)
                self.assert_clean_end(app, bundle)

    def test_closing_the_main_window_leaves_an_open_settings_window_running(self):
        bundle = self.bundle(config_ini=CONFIG)
        app = self.launch(bundle)
        app.click(MAIN_X + 792 + 33, MAIN_Y + 10 + 27)
        settings = app.topmost_window(SETTINGS_TITLE)

        self.display.close_window(app.window(MAIN_TITLE).wid)
        app.wait_window_gone(MAIN_TITLE)
        app.wait_window_gone(CANVAS_TITLE)
        # Once the program has handled everything that followed the close, it is still running.
        app.sync()
        self.assertTrue(app.running(), app.output())
        self.assertTrue(settings.is_viewable())

        # The settings window was the last one: closing it ends the program.
        self.display.close_window(settings.wid)
        self.assert_clean_end(app, bundle)

    def test_closing_the_main_window_alone_ends_the_program(self):
        bundle = self.bundle(config_ini=CONFIG)
        app = self.launch(bundle)
        self.display.close_window(app.window(MAIN_TITLE).wid)
        self.assert_clean_end(app, bundle)


if __name__ == "__main__":
    unittest.main()

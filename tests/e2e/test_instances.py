# SPDX-License-Identifier: GPL-3.0-or-later
"""One running program per data folder: a second start hands its files to the first and ends,
two bundles run side by side, and a run that was killed leaves nothing in the way."""

import os
import signal
import subprocess
import tempfile

from harness import (CANVAS_TITLE, MAIN_TITLE, TOAST_TITLE, App, PelmoraTestCase, colour_box, is_green,
                     is_red, wait_until)

MAIN_X, MAIN_Y = 50, 50


def make_picture(path, size, colour):
    subprocess.run(["convert", "-size", size, "xc:" + colour, path], check=True)
    return path


class InstancesTest(PelmoraTestCase):

    def setUp(self):
        super().setUp()
        # A runtime folder of the test's own, as the session gives one ($XDG_RUNTIME_DIR, mode 0700).
        self.runtime = tempfile.mkdtemp(prefix="run-", dir=self.tmp)
        os.chmod(self.runtime, 0o700)
        self.env = {"XDG_RUNTIME_DIR": self.runtime}

    def start(self, bundle, args=(), wait_for_main=True):
        app = App(self.display, bundle)
        app.log = os.path.join(self.tmp, "pelmora-%d.log" % len(self.apps))
        self.apps.append(app)
        return app.start(extra_env=self.env, wait_for_main=wait_for_main, args=args)

    def wait_canvas_box(self, app, predicate, expected):
        def matches():
            box = colour_box(app.window_shot(CANVAS_TITLE), predicate)
            return box is not None and all(abs(a - b) <= 2 for a, b in zip(box, expected))
        wait_until(matches, message="pixels at %r" % (expected,))

    def stacking(self):
        """Top-level window ids from the bottom of the stack to its top (xwininfo lists the top first)."""
        out = self.display.x("xwininfo", "-root", "-children").stdout.decode()
        return [line.split()[0] for line in out.splitlines() if line.strip().startswith("0x")][::-1]

    def above(self, upper, lower):
        order = [int(wid, 16) for wid in self.stacking()]
        return order.index(int(upper.wid)) > order.index(int(lower.wid))

    def test_a_second_start_hands_over_its_files_and_ends_with_code_zero(self):
        bundle = self.bundle()
        first = self.start(bundle)
        main = first.window(MAIN_TITLE)
        # Another program's window opened later lies above ours.
        source = self.drag_source([])
        other = first.find_windows("drag source")[0]
        self.assertTrue(self.above(other, main))

        red = make_picture(os.path.join(self.tmp, "red.png"), "100x60", "#ff0000")
        # Started from elsewhere with a relative name: the first gets the whole path.
        second = App(self.display, bundle)
        second.log = os.path.join(self.tmp, "second.log")
        self.apps.append(second)
        env = dict(self.display.env, QT_QPA_PLATFORM="xcb", **self.env)
        with open(second.log, "wb") as log:
            code = subprocess.run([os.path.join(bundle, "pelmora"), "red.png"], cwd=self.tmp, env=env,
                                  stdout=log, stderr=subprocess.STDOUT, timeout=120).returncode
        self.assertEqual(code, 0, second.output())
        self.assertTrue(first.running())
        # Placed as a pasted picture is: centred on the canvas.
        self.wait_canvas_box(first, is_red, (150, 170, 100, 60))
        self.assertEqual(len(first.find_windows(MAIN_TITLE)), 1)
        wait_until(lambda: self.above(first.window(MAIN_TITLE), other), message="the main window raised")
        source.stop()

        # A start with nothing to hand over only brings the windows forward, and a
        # file that is no picture is explained by the running program.
        notes = os.path.join(self.tmp, "notes.png")
        with open(notes, "w") as f:
            f.write("not a picture")
        with open(second.log, "ab") as log:
            code = subprocess.run([os.path.join(bundle, "pelmora"), notes], cwd=self.tmp, env=env,
                                  stdout=log, stderr=subprocess.STDOUT, timeout=120).returncode
        self.assertEqual(code, 0, second.output())
        first.window(TOAST_TITLE)
        self.assertEqual(len(first.find_windows(MAIN_TITLE)), 1)

    def test_a_second_start_hands_its_startup_id_to_the_first(self):
        bundle = self.bundle()
        first = self.start(bundle)
        main = first.window(MAIN_TITLE)
        launch = "e2e-launcher-1-host-pelmora-0_TIME4242"
        env = dict(self.display.env, QT_QPA_PLATFORM="xcb", DESKTOP_STARTUP_ID=launch, **self.env)
        handed = subprocess.run([os.path.join(bundle, "pelmora")], env=env, capture_output=True, timeout=120)
        self.assertEqual(handed.returncode, 0, handed.stderr.decode(errors="replace"))

        def carried():
            out = self.display.x("xprop", "-id", main.wid, "_NET_STARTUP_ID", check=False).stdout.decode()
            return '"%s"' % launch in out
        # The running program's main window answers the launch it was raised for.
        wait_until(carried, message="the main window to carry the launch's startup id")
        self.assertTrue(first.running())

    def test_two_bundles_run_side_by_side(self):
        one = self.start(self.bundle("one"))
        other = App(self.display, self.bundle("two"))
        other.log = os.path.join(self.tmp, "two.log")
        self.apps.append(other)
        other.start(extra_env=self.env, wait_for_main=False)
        wait_until(lambda: len(one.find_windows(MAIN_TITLE)) == 2 or not other.running(),
                   message="two main windows")
        self.assertTrue(one.running())
        self.assertTrue(other.running(), other.output())
        wait_until(lambda: len(one.find_windows(CANVAS_TITLE)) == 2, message="two canvas windows")

    def test_a_killed_run_is_followed_by_a_new_first_start(self):
        bundle = self.bundle()
        killed = self.start(bundle)
        killed.proc.send_signal(signal.SIGKILL)
        self.assertEqual(killed.wait_exit(), -signal.SIGKILL)
        # Its socket is left behind; the next start takes over and then takes files itself.
        self.assertTrue([name for name in os.listdir(self.runtime) if name.endswith(".socket")])
        again = self.start(bundle)
        green = make_picture(os.path.join(self.tmp, "green.gif"), "40x40", "#00ff00")
        env = dict(self.display.env, QT_QPA_PLATFORM="xcb", **self.env)
        handed = subprocess.run([os.path.join(bundle, "pelmora"), green], env=env, capture_output=True, timeout=120)
        self.assertEqual(handed.returncode, 0, handed.stderr.decode(errors="replace"))
        self.wait_canvas_box(again, is_green, (180, 180, 40, 40))

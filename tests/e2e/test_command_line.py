# SPDX-License-Identifier: GPL-3.0-or-later
"""The command line of the real program: files given at start, a mistaken option, and a start
without any display."""

import os
import signal
import subprocess

from harness import CANVAS_TITLE, TOAST_TITLE, PelmoraTestCase, colour_box, is_red, wait_until

WITHOUT_DISPLAY = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")


class CommandLineTest(PelmoraTestCase):

    def bare_env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in WITHOUT_DISPLAY}
        env["XDG_RUNTIME_DIR"] = self.tmp
        env.update(extra)
        return env

    def run_program(self, bundle, args, env):
        return subprocess.run([os.path.join(bundle, "pelmora")] + args, cwd=bundle, env=env, capture_output=True,
                              timeout=120)

    def test_files_given_at_start_are_placed_on_the_canvas(self):
        red = os.path.join(self.tmp, "red.png")
        subprocess.run(["convert", "-size", "100x60", "xc:#ff0000", red], check=True)
        notes = os.path.join(self.tmp, "notes.jpg")
        with open(notes, "w") as f:
            f.write("not a picture")
        app = self.launch(self.bundle(), args=[red, notes])
        # The picture centred as a pasted one, the other file explained in a toast.
        app.window(TOAST_TITLE)

        def red_box():
            return colour_box(app.window_shot(CANVAS_TITLE), is_red)
        wait_until(lambda: red_box() is not None and all(abs(a - b) <= 2 for a, b in
                                                         zip(red_box(), (150, 170, 100, 60))),
                   message="the red picture centred on the canvas")

    def test_a_mistaken_option_shows_the_usage_and_ends_with_code_two(self):
        bundle = self.bundle()
        for args in (["--bogus"], ["-x", "a.png"], ["a.png", "--no-such-option"]):
            with self.subTest(args=args):
                result = self.run_program(bundle, args, dict(self.display.env, QT_QPA_PLATFORM="xcb"))
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertEqual(result.stdout, b"")
                err = result.stderr.decode()
                self.assertIn(args[0] if args[0].startswith("-") else args[1], err.splitlines()[0])
                self.assertIn("用法：pelmora", err)
                self.assertIn("--help", err)
        # No interface was started: a first start would have written its settings.
        self.assertFalse(os.path.exists(os.path.join(bundle, "config", "config.ini")))

    def test_without_a_display_one_clear_line_and_code_one(self):
        bundle = self.bundle()
        cases = {
            "nothing set": {},
            "a display that is not there": {"DISPLAY": ":4242"},
            "X11 asked for, none there": {"QT_QPA_PLATFORM": "xcb"},
            "Wayland asked for, no compositor": {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "no-such-socket"},
        }
        for name, extra in cases.items():
            with self.subTest(name):
                result = self.run_program(bundle, [], self.bare_env(**extra))
                err = result.stderr.decode()
                self.assertEqual(result.returncode, 1, err)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn("图形显示", err)
                self.assertEqual(result.stdout, b"")
        self.assertFalse(os.path.exists(os.path.join(bundle, "config", "config.ini")))

    def test_the_offscreen_platform_still_runs_without_a_display(self):
        bundle = self.bundle()
        log = open(os.path.join(self.tmp, "offscreen.log"), "wb")
        proc = subprocess.Popen([os.path.join(bundle, "pelmora")], cwd=bundle,
                                env=self.bare_env(QT_QPA_PLATFORM="offscreen", PELMORA_CONNECTIVITY="offline"),
                                stdout=log, stderr=subprocess.STDOUT)
        try:
            # Running: its first start writes the settings file.
            wait_until(lambda: os.path.exists(os.path.join(bundle, "config", "config.ini")) or proc.poll() is not None,
                       message="the offscreen run to start")
            self.assertIsNone(proc.poll())
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(120), 0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            log.close()

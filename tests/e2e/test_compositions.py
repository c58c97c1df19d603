# SPDX-License-Identifier: GPL-3.0-or-later
"""Compositions as files on the real program: save, render without a display, reopen, recover after a kill."""

import glob
import os
import subprocess

from harness import CANVAS_TITLE, TOAST_TITLE, PelmoraTestCase, netpbm_header, programs_output, run, wait_until

MAIN_X, MAIN_Y = 50, 50
# First cell of the body picture list (图标列表框EX1_身体 at 87, 117; cells of 85 × 85).
FIRST_BODY_PICTURE = (MAIN_X + 87 + 42, MAIN_Y + 117 + 42)
CANVAS_X, CANVAS_Y = MAIN_X + 297, MAIN_Y + 112
# The strip at the canvas's right edge: a click there activates the canvas and hides the handles.
CANVAS_STRIP = (CANVAS_X + 398, CANVAS_Y + 200)
# A spot on the notice card the first pick lays, clear of the body picked after it.
CARD_SPOT = (CANVAS_X + 40, CANVAS_Y + 300)
CAPTION_X, CAPTION_Y = MAIN_X + 288, MAIN_Y + 520
SAVE_BUTTON = (CAPTION_X + 247 + 40, CAPTION_Y + 70 + 12)
FIRST_CAPTION_BOX = (CAPTION_X + 80 + 164, CAPTION_Y + 7 + 12)
# 按钮EX4_工程, left of 设置.
PROJECT_BUTTON = (MAIN_X + 726 + 33, MAIN_Y + 10 + 27)
SAVE_DIALOG = "保存工程"
OPEN_DIALOG = "打开工程"


def rgba(path):
    """(width, height, RGBA bytes) of a picture file, colours apart from alpha as PNG holds them."""
    raw = run(["convert", path, "-depth", "8", "-alpha", "on", "pam:-"]).stdout
    header_end = raw.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in raw[:header_end].splitlines()[1:-1])
    return int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), raw[header_end:]


def rgb(path):
    raw = run(["convert", path, "-depth", "8", "ppm:-"]).stdout
    width, height, pos = netpbm_header(raw, b"P6")
    return width, height, raw[pos:]


def render(bundle, *arguments):
    """Runs `pelmora render` as a user would on a machine without a display."""
    env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = os.path.join(bundle, "render-home")
    os.makedirs(env["HOME"], exist_ok=True)
    return subprocess.run([os.path.join(bundle, "pelmora"), "render"] + list(arguments), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


class CompositionTest(PelmoraTestCase):

    def picture(self, bundle, name):
        return os.path.join(bundle, "cache", "My picture", name)

    def wait_file(self, app, path):
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout=20,
                   message="%s\n%s" % (path, app.output()))

    def transparent_sticker(self, app, bundle, name):
        """Saves the transparent sticker from the canvas (Ctrl+Shift+S) and returns its path."""
        app.wait_window_gone(TOAST_TITLE, timeout=10)
        app.click(*CANVAS_STRIP)
        app.key("ctrl+shift+s")
        path = self.picture(bundle, name)
        self.wait_file(app, path)
        app.window(TOAST_TITLE, timeout=10)
        app.wait_window_gone(TOAST_TITLE, timeout=10)
        return path

    def set_first_caption(self, app, words):
        before = app.window_shot(CANVAS_TITLE)
        app.click(*FIRST_CAPTION_BOX)
        app.key("ctrl+a")
        app.type(words)
        wait_until(lambda: app.window_shot(CANVAS_TITLE).mean_difference(before) > 0,
                   message="the caption %r on the canvas\n%s" % (words, app.output()))

    def compose(self, app):
        # The notice card, then the body; the card goes (it covers the captions); then the first caption's words.
        app.click(*FIRST_BODY_PICTURE)
        app.click(*FIRST_BODY_PICTURE)
        app.sync()
        app.click(*CARD_SPOT)
        app.key("Delete")
        app.sync()
        self.set_first_caption(app, "Hi there")

    def test_a_saved_composition_renders_as_the_program_draws_it_and_reopens(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        self.compose(app)

        app.click(*SAVE_BUTTON)
        sticker_jpg = self.picture(bundle, "1.jpg")
        self.wait_file(app, sticker_jpg)
        sticker_png = self.transparent_sticker(app, bundle, "1.png")

        # Saved from the canvas with Ctrl+Alt+S: the dialog proposes 1.pelmora in cache/My project; Enter takes it.
        app.click(*CANVAS_STRIP)
        app.key("ctrl+alt+s")
        app.window(SAVE_DIALOG)
        app.sync()
        app.key("Return")
        saved = os.path.join(bundle, "cache", "My project", "1.pelmora")
        self.wait_file(app, saved)
        with open(saved, "rb") as f:
            self.assertEqual(f.read(4), b"PK\x03\x04")

        # Rendered with no display at all: the same pictures.
        out_png = os.path.join(self.tmp, "out.png")
        out_jpg = os.path.join(self.tmp, "out.jpg")
        for out in (out_png, out_jpg):
            done = render(bundle, saved, "-o", out)
            self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        self.assertTrue(rgba(out_png) == rgba(sticker_png), "the .png is the transparent sticker, pixel for pixel")
        self.assertTrue(rgb(out_jpg) == rgb(sticker_jpg), "the .jpg is 保存并复制's picture, decoded")
        self.assertEqual(os.listdir(os.path.join(bundle, "render-home")), [])

        # Quit through the exit routine, which leaves nothing to recover.
        app.stop()
        self.assertEqual(glob.glob(os.path.join(bundle, "recovery", "*.pelmora")), [])

        # A new run: open it from the 工程 menu's 打开工程… and change a caption.
        app = self.launch(bundle)
        app.click(*PROJECT_BUTTON)
        app.sync()
        # Entry 2 of the menu opened under the button: 4 px padding, entries 25 px high.
        app.click(PROJECT_BUTTON[0], MAIN_Y + 10 + 55 + 4 + 25 + 12)
        app.window(OPEN_DIALOG)
        app.sync()
        app.type("1.pelmora")
        app.key("Return")
        app.wait_window_gone(OPEN_DIALOG)
        app.sync()
        reopened = self.transparent_sticker(app, bundle, "2.png")
        self.assertTrue(rgba(reopened) == rgba(sticker_png), "the opened composition draws as it was saved")

        self.set_first_caption(app, "Bye")
        changed = self.transparent_sticker(app, bundle, "3.png")
        self.assertFalse(rgba(changed) == rgba(sticker_png), "the sticker changed")
        out_changed = os.path.join(self.tmp, "changed.png")
        done = render(bundle, saved, "-o", out_changed, "--caption1", "Bye")
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        self.assertTrue(rgba(out_changed) == rgba(changed), "--caption1 changes the words as the caption box does")

    def test_a_killed_run_gives_the_canvas_back_and_ctrl_z_empties_it(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        empty = self.transparent_sticker(app, bundle, "1.png")
        self.compose(app)
        before = self.transparent_sticker(app, bundle, "2.png")

        # Waits until the kept composition is this canvas, rendered.
        kept = os.path.join(self.tmp, "kept.png")

        def kept_is_the_canvas():
            files = glob.glob(os.path.join(bundle, "recovery", "*.pelmora"))
            if len(files) != 1:
                return False
            done = render(bundle, files[0], "-o", kept)
            return done.returncode == 0 and rgba(kept) == rgba(before)
        wait_until(kept_is_the_canvas, timeout=30, message="the canvas kept in the recovery folder\n%s" % app.output())

        app.proc.kill()
        self.assertEqual(app.wait_exit(), -9)

        app = self.launch(bundle)
        app.window(TOAST_TITLE, timeout=20)
        restored = self.transparent_sticker(app, bundle, "3.png")
        self.assertTrue(rgba(restored) == rgba(before), "the canvas is back as it was")

        app.click(*CANVAS_STRIP)
        app.key("ctrl+z")
        app.sync()
        emptied = self.transparent_sticker(app, bundle, "4.png")
        self.assertTrue(rgba(emptied) == rgba(empty), "Ctrl+Z gives the canvas the run started with")

    def test_a_composition_dropped_on_the_canvas_opens(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        self.compose(app)
        before = self.transparent_sticker(app, bundle, "1.png")
        app.click(*CANVAS_STRIP)
        app.key("ctrl+alt+s")
        app.window(SAVE_DIALOG)
        app.sync()
        app.key("Return")
        saved = os.path.join(bundle, "cache", "My project", "1.pelmora")
        self.wait_file(app, saved)
        app.click(*CANVAS_STRIP)
        app.key("ctrl+n")
        app.sync()
        self.assertFalse(rgba(self.transparent_sticker(app, bundle, "2.png")) == rgba(before), "新建画板 emptied it")

        source = self.drag_source([saved])
        self.assertEqual(source.drag_to(CANVAS_X + 200, CANVAS_Y + 200), "dropped copy")
        app.sync()
        self.assertTrue(rgba(self.transparent_sticker(app, bundle, "3.png")) == rgba(before), "the dropped file opened")

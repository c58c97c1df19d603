# SPDX-License-Identifier: GPL-3.0-or-later
"""Several pictures at once on the real program: Shift+click and a rubber band select them, a drag moves
them together and one Ctrl+Z puts both back."""

import os

from harness import TOAST_TITLE, Image, colour_box, is_red, wait_until
from placed_picture import FIRST_BODY_PICTURE, PlacedPictureCase
from test_animated_sticker import coalesced, delays

SHOTS = os.environ.get("PELMORA_SHOTS")


class SeveralCase(PlacedPictureCase):
    """What the tests of several pictures share; holds no tests of its own."""

    def start_two(self):
        """Two pictures, 130 x 65 each (red left half): one at (150, 150), one at (150, 250)."""
        app = self.start()
        app.click(*FIRST_BODY_PICTURE)
        app.drag(*self.at(200, 180), *self.at(200, 280))
        self.wait_red(app, (150, 150, 65, 165), "two pictures, one below the other")
        return app

    def wait_red(self, app, box, what):
        wait_until(lambda: colour_box(self.canvas(app), is_red) == box, timeout=10, message=what + "\n" + app.output())

    def shift_click(self, app, x, y):
        app.display.x("xdotool", "keydown", "shift")
        try:
            app.click(x, y)
        finally:
            app.display.x("xdotool", "keyup", "shift")

    def shoot(self, app, name):
        if SHOTS:
            app.screenshot().save(os.path.join(SHOTS, name))


class CanvasSeveralTest(SeveralCase):

    def test_shift_click_two_then_one_drag_moves_both_and_ctrl_z_puts_both_back(self):
        app = self.start_two()
        app.click(*self.at(182, 182))
        self.shift_click(app, *self.at(182, 282))
        self.shoot(app, "several-selected.png")
        app.drag(*self.at(182, 182), *self.at(242, 142))
        self.wait_red(app, (210, 110, 65, 165), "both moved by the drag of one")
        app.key("ctrl+z")
        self.wait_red(app, (150, 150, 65, 165), "both back after one undo")
        app.key("ctrl+y")
        self.wait_red(app, (210, 110, 65, 165), "both moved again")

    def test_a_rubber_band_selects_both_and_delete_takes_them_in_one_step(self):
        app = self.start_two()
        app.click(*self.at(60, 60))
        # Dragged from empty canvas over both pictures' left halves.
        app.press(*self.at(120, 120))
        try:
            for step in range(1, 9):
                app.move(*self.at(120 + 8 * step, 120 + 25 * step))
                app.sync()
            shot = self.canvas(app)
            self.shoot(app, "rubber-band.png")
        finally:
            app.release(*self.at(184, 320))
        # The band showed in the skin's accent colour over the canvas's white.
        self.assertTrue(shot.count(lambda r, g, b: (r, g, b) == (0xFF, 0x8A, 0x65), 119, 119, 70, 205) > 100)
        app.key("Delete")
        wait_until(lambda: self.canvas(app).count(is_red) == 0, message="both pictures gone\n" + app.output())
        app.key("ctrl+z")
        self.wait_red(app, (150, 150, 65, 165), "both back after one undo")


class CanvasGroupTest(SeveralCase):
    """Ctrl+Alt+G, then a motion from the menu, then the GIF save read back frame by frame."""

    def red_boxes(self, image):
        """The red left halves of the body (right of x = 120) and of the small face (left of it)."""
        face = colour_box(image.crop(0, 0, 120, image.height), is_red)
        body = colour_box(image.crop(120, 0, image.width - 120, image.height), is_red)
        return face, (body[0] + 120, body[1], body[2], body[3])

    def test_ctrl_alt_g_then_a_bounce_keeps_the_face_on_the_body_in_every_frame_of_the_gif(self):
        app = self.start()
        app.click(*FIRST_BODY_PICTURE)
        app.drag(*self.at(200, 180), *self.at(70, 180))  # the second picture to (20, 150)
        app.wheel(*self.at(85, 182), away=False, notches=4)  # and smaller: the face
        app.click(*self.at(182, 182))
        self.shift_click(app, *self.at(60, 182))
        app.key("ctrl+alt+g")
        self.shoot(app, "group-selected.png")
        # Up from nothing marks the last entry that can act, 取消组合 (组合 and the slot entries are greyed
        # for a group), then 添加文字, 描边,
        # 裁剪, 抠图 and 动作; Right opens its submenu at 不动; three Downs reach 弹跳.
        app.key("Menu")
        app.key("Up", "Up", "Up", "Up", "Up", "Up", "Right", "Down", "Down", "Down", "Return")
        app.key("Escape")  # the handles out of the pictures
        bundle = self.bundle_dir
        path = os.path.join(bundle, "cache", "My picture", "1.gif")
        app.key("ctrl+g")
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, message="the GIF\n" + app.output())
        app.window(TOAST_TITLE)
        frames = [Image.from_file(f) for f in coalesced(path, os.path.join(self.tmp, "frames"))]
        # One loop of 弹跳 at 中: a second.
        self.assertEqual(sum(int(d) for d in delays(path)), 100, delays(path))
        self.assertGreater(len(frames), 10)
        face, body = self.red_boxes(frames[0])
        rest = (face[0] - body[0], face[1] - body[1])
        heights = set()
        for frame in frames:
            f, b = self.red_boxes(frame)
            self.assertLessEqual(abs(f[0] - b[0] - rest[0]) + abs(f[1] - b[1] - rest[1]), 1,
                                 "the face kept its place on the body")
            heights.add(b[1])
        # A quarter of the group's height; the face alone would bounce a quarter of its own.
        self.assertGreater(max(heights) - min(heights), 12, "the group bounced")

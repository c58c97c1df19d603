# SPDX-License-Identifier: GPL-3.0-or-later
"""The canvas on the real program: placement, drag, wheel zoom, rotate handle, layer menu."""

import os
import subprocess
import unittest

from harness import CANVAS_TITLE, TOAST_TITLE, Image, PelmoraTestCase, colour_box, is_red, wait_until

MAIN_X, MAIN_Y = 50, 50
FIRST_BODY_PICTURE = (MAIN_X + 87 + 42, MAIN_Y + 117 + 42)
CANVAS_X, CANVAS_Y = MAIN_X + 297, MAIN_Y + 112
# The drawing area (动画框1) lies at (-1, -1) in the canvas window: box point (x, y) is window point (x - 1, y - 1).
BOX_X, BOX_Y = CANVAS_X - 1, CANVAS_Y - 1

# Layer menu rows, from the point where it pops up: 4 px padding, 25 px entries, a 9 px separator.
MENU_ROW = {1: 4 + 12, 2: 29 + 12, 4: 63 + 12, 5: 88 + 12, 6: 113 + 12}


def is_dark(r, g, b):
    return r < 80 and g < 80 and b < 80


def red_box(image):
    """Bounding box of the red pixels in box coordinates, or None."""
    return colour_box(image, is_red)


def make_material(root):
    """One body category holding one opaque red 200 x 100 picture."""
    folder = os.path.join(root, "body", "块", "no face")
    os.makedirs(folder)
    subprocess.run(["convert", "-size", "200x100", "xc:#ff0000", "PNG32:" + os.path.join(folder, "red.png")], check=True)
    os.makedirs(os.path.join(root, "face"))
    return root


class CanvasTest(PelmoraTestCase):

    def canvas(self, app):
        return app.window_shot(CANVAS_TITLE)

    def at(self, x, y):
        return BOX_X + x, BOX_Y + y

    def menu(self, app, x, y, entry):
        """Right-click at canvas point (x, y) and choose a layer-menu entry."""
        sx, sy = self.at(x, y)
        app.click(sx, sy, button=3)  # the menu shows once the click is handled
        app.click(sx + 40, sy + MENU_ROW[entry])

    def test_place_drag_zoom_rotate_lower_and_delete_all(self):
        material = make_material(os.path.join(self.tmp, "material"))
        app = self.launch(self.bundle(material=material, config_ini="[up]\r\nup=o\r\n"))

        # First pick: the notice card only. Second pick: the picture, 130 x 65 at (150, 150).
        app.click(*FIRST_BODY_PICTURE)
        self.assertIsNone(red_box(self.canvas(app)))
        app.click(*FIRST_BODY_PICTURE)
        self.assertEqual(red_box(self.canvas(app)), (150, 150, 130, 65))

        # Delete the notice card: select it where the picture does not cover it.
        app.click(*self.at(60, 60))
        self.menu(app, 60, 60, 4)
        shot = self.canvas(app)
        self.assertEqual(shot.pixel(59, 59), (255, 255, 255))
        # The captions beneath the card show again.
        self.assertGreater(shot.count(is_dark, 80, 345, 300, 40), 50)

        # Drag the picture by 100, 60.
        app.drag(*self.at(200, 180), *self.at(300, 240))
        self.assertEqual(red_box(self.canvas(app))[:2], (250, 210))

        # Wheel, relative to the picture's own zoom of 650: a notch toward the user gives
        # 650 / 1.1 = 591 (118 x 59), three notches away 650, 715, 787 (157 x 79),
        # the centre (315, 242) kept.
        app.wheel(*self.at(315, 242), away=False)
        box = red_box(self.canvas(app))
        self.assertEqual(box[2:], (118, 59))
        app.wheel(*self.at(315, 242), away=True, notches=3)
        x, y, w, h = red_box(self.canvas(app))
        self.assertEqual((w, h), (157, 79))
        self.assertLessEqual(abs(x + w // 2 - 315), 1)
        self.assertLessEqual(abs(y + h // 2 - 242), 1)

        # Select it again (shows the handles), press the rotate handle above it, then move
        # the mouse straight right of the recorded centre: the picture turns by 90 degrees.
        app.click(*self.at(x + w // 2, y + h // 2))
        x, y, w, h = red_box(self.canvas(app))
        cx, cy = x + w // 2, y + h // 2
        app.click(*self.at(x + w // 2 + 5, y - 35 + 10))
        app.move(*self.at(cx + 80, cy))
        app.move(*self.at(cx + 90, cy))
        app.sync()
        _, _, w2, h2 = red_box(self.canvas(app))
        self.assertLessEqual(abs(w2 - h), 2)
        self.assertLessEqual(abs(h2 - w), 2)
        # The next left press ends rotate mode: moving no longer turns it. (Moving to the
        # press point still turns it once, on the way there.)
        app.click(*self.at(380, 20))
        turned = red_box(self.canvas(app))
        app.move(*self.at(cx, cy - 90))
        app.sync()
        self.assertEqual(red_box(self.canvas(app)), turned)

        # Lower it behind the captions: drag it over caption 1 first.
        app.drag(*self.at(cx, cy), *self.at(200, 360))
        before = self.canvas(app)
        rx, ry, rw, rh = red_box(before)
        rx, ry = rx - 1, ry - 1
        covered_dark = before.count(is_dark, rx, ry, rw, rh)
        # The menu is opened on empty canvas high enough for the whole of it to open downward.
        self.menu(app, 200, 120, 2)
        after = self.canvas(app)
        self.assertGreater(after.count(is_dark, rx, ry, rw, rh), covered_dark + 5)

        # Delete all removes the picture; the captions stay.
        self.menu(app, 200, 120, 5)
        final = self.canvas(app)
        self.assertIsNone(red_box(final))
        self.assertGreater(final.count(is_dark, 80, 345, 300, 40), 50)

    def test_a_caption_turns_by_its_handle_and_back_with_ctrl_z(self):
        app = self.launch(self.bundle(config_ini="[up]\r\nup=o\r\n"))
        # The two captions stand on the bottom line: their dark letters, one line high.
        upright = colour_box(self.canvas(app).crop(0, 300, 400, 100), is_dark)
        self.assertIsNotNone(upright)
        self.assertLess(upright[3], 30)
        x, y, w, h = upright
        # Select the caption at the right end of the line: its handles show (blue).
        app.click(*self.at(x + w - 20, 300 + y + h // 2))
        bx, by, bw, bh = colour_box(self.canvas(app), lambda r, g, b: b > 200 and r < 60 and g < 60)
        rx, ry, rw, rh = bx + 8, by + 8, bw - 16, bh - 16  # the caption's bounds inside its marks
        cx, cy = rx + rw // 2, ry + rh // 2
        # Drag the round handle above it round to the upper right: the letters stand turned.
        app.drag(*self.at(rx + rw // 2 + 5, ry - 25), *self.at(cx + 70, cy - 70))
        app.click(*self.at(200, 120))  # empty canvas: the handles go
        turned = colour_box(self.canvas(app).crop(0, 250, 400, 150), is_dark)
        self.assertGreater(turned[3], 45)
        # One Ctrl+Z puts it upright where it was.
        app.key("ctrl+z")
        again = colour_box(self.canvas(app).crop(0, 300, 400, 100), is_dark)
        self.assertEqual(again, upright)

    def test_saving_from_the_layer_menu_leaves_the_handles_on_screen_and_out_of_the_picture(self):
        material = make_material(os.path.join(self.tmp, "material"))
        bundle = self.bundle(material=material, config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        app.click(*FIRST_BODY_PICTURE)
        app.click(*FIRST_BODY_PICTURE)
        app.click(*self.at(200, 180))  # selects the picture: its handles show

        def is_blue(r, g, b):
            return b > 150 and r < 100 and g < 100

        # Handle 1 sits at box (142, 142), window (141, 141): blue on the screen.
        self.assertGreater(self.canvas(app).count(is_blue, 136, 136, 14, 14), 10)
        self.menu(app, 200, 180, 6)
        saved = os.path.join(bundle, "cache", "My picture", "1.jpg")
        wait_until(lambda: os.path.exists(saved), message="1.jpg")
        picture = Image.from_file(saved)
        # The sticker holds the picture but none of the editor's handles.
        self.assertEqual(picture.count(is_blue), 0)
        self.assertGreater(picture.count(lambda r, g, b: r > 200 and g < 60 and b < 60, 150, 150, 130, 65), 7000)
        # The handles stay on the screen (once the toast over the canvas has gone).
        app.wait_window_gone(TOAST_TITLE, timeout=5)
        wait_until(lambda: self.canvas(app).count(is_blue, 136, 136, 14, 14) > 10,
                   message="the handles on the screen after saving")


if __name__ == "__main__":
    unittest.main()

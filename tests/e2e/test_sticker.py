# SPDX-License-Identifier: GPL-3.0-or-later
"""The road of one sticker on the real program: pick, place, caption, save and copy."""

import os
import unittest

from harness import CANVAS_TITLE, TOAST_TITLE, Image, PelmoraTestCase, wait_until

MAIN_X, MAIN_Y = 50, 50
# First cell of the body picture list (图标列表框EX1_身体 at 87, 117; cells of 85 × 85).
FIRST_BODY_PICTURE = (MAIN_X + 87 + 42, MAIN_Y + 117 + 42)
CANVAS_X, CANVAS_Y = MAIN_X + 297, MAIN_Y + 112
CAPTION_X, CAPTION_Y = MAIN_X + 288, MAIN_Y + 520
SAVE_BUTTON = (CAPTION_X + 247 + 40, CAPTION_Y + 70 + 12)


def non_white(r, g, b):
    return r < 235 or g < 235 or b < 235


class StickerTest(PelmoraTestCase):

    def saved(self, bundle, n):
        return os.path.join(bundle, "cache", "My picture", "%d.jpg" % n)

    def test_pick_then_save_gives_the_picture_on_disk_and_on_the_clipboard(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        blank = app.window_shot(CANVAS_TITLE)

        # The first pick lays the notice card, the second the picked body.
        app.click(*FIRST_BODY_PICTURE)
        with_card = app.window_shot(CANVAS_TITLE)
        self.assertGreater(with_card.count(non_white), blank.count(non_white) + 20000)
        app.click(*FIRST_BODY_PICTURE)

        app.click(*SAVE_BUTTON)
        # The toast is the save's last step: it shows once the click has been handled.
        app.window(TOAST_TITLE, timeout=5)
        wait_until(lambda: os.path.exists(self.saved(bundle, 1)), message="1.jpg")
        app.wait_window_gone(TOAST_TITLE, timeout=5)

        picture = Image.from_file(self.saved(bundle, 1))
        self.assertEqual((picture.width, picture.height), (400, 400))
        with open(self.saved(bundle, 1), "rb") as f:
            self.assertEqual(f.read(3), b"\xff\xd8\xff")

        clip = wait_until(app.clipboard_image, message="a picture on the clipboard")
        self.assertEqual((clip.width, clip.height), (400, 400))
        self.assertLess(clip.mean_difference(picture), 2.0)
        # Each picture type is offered by name; image/jpeg is the saved file itself.
        targets = app.clipboard_targets()
        for target in ("image/png", "image/jpeg", "image/bmp", "application/x-qt-image"):
            self.assertIn(target, targets)
        jpeg = app.display.x("xclip", "-selection", "clipboard", "-t", "image/jpeg", "-o").stdout
        with open(self.saved(bundle, 1), "rb") as f:
            self.assertEqual(jpeg, f.read())
        bmp = Image.from_bytes(app.display.x("xclip", "-selection", "clipboard", "-t", "image/bmp", "-o").stdout, "bmp")
        self.assertEqual((bmp.width, bmp.height), (400, 400))
        self.assertLess(bmp.mean_difference(clip), 0.5)

        # What was saved is what the canvas showed.
        shown = app.window_shot(CANVAS_TITLE)
        self.assertLess(shown.mean_difference(picture), 8.0)

        # The next save takes the next number.
        app.click(*SAVE_BUTTON)
        wait_until(lambda: os.path.exists(self.saved(bundle, 2)), message="2.jpg")
        self.assertTrue(os.path.exists(self.saved(bundle, 1)))

    def test_both_size_boxes_scale_the_output(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        app.click(CAPTION_X + 121 + 20, CAPTION_Y + 71 + 12)
        app.type("200")
        app.click(CAPTION_X + 197 + 20, CAPTION_Y + 70 + 12)
        app.type("100")
        app.click(*SAVE_BUTTON)
        wait_until(lambda: os.path.exists(self.saved(bundle, 1)), message="1.jpg")
        picture = Image.from_file(self.saved(bundle, 1))
        self.assertEqual((picture.width, picture.height), (200, 100))


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: GPL-3.0-or-later
"""Transparent stickers and outlined captions on the real program."""

import os
import unittest

from harness import CANVAS_TITLE, TOAST_TITLE, Image, PelmoraTestCase, netpbm_header, run, wait_until

MAIN_X, MAIN_Y = 50, 50
# First cell of the body picture list (图标列表框EX1_身体 at 87, 117; cells of 85 × 85).
FIRST_BODY_PICTURE = (MAIN_X + 87 + 42, MAIN_Y + 117 + 42)
CANVAS_X, CANVAS_Y = MAIN_X + 297, MAIN_Y + 112
CAPTION_X, CAPTION_Y = MAIN_X + 288, MAIN_Y + 520
SAVE_BUTTON = (CAPTION_X + 247 + 40, CAPTION_Y + 70 + 12)
# 颜色选择器1_透明标签1 at (8, 7), 55 × 24.
FIRST_PICKER = (CAPTION_X + 8 + 27, CAPTION_Y + 7 + 12)
# The outline menu opens at the pointer: 4 px padding, entries 25 px high.
MENU_ENTRY_HEIGHT, MENU_PADDING = 25, 4
BLACK_OUTLINE = 3
# Canvas areas (window pixels) around caption 1 (box 170, 350) and caption 2 (box 80, 350).
CAPTION_1_AREA = (166, 338, 110, 45)
CAPTION_2_AREA = (50, 338, 110, 45)


def dark(r, g, b):
    return r < 128 and g < 128 and b < 128


def alpha_channel(path_or_bytes):
    """(width, height, bytes) of a PNG's alpha channel, one byte a pixel."""
    if isinstance(path_or_bytes, bytes):
        raw = run(["convert", "png:-", "-alpha", "extract", "-depth", "8", "pgm:-"], input_bytes=path_or_bytes).stdout
    else:
        raw = run(["convert", path_or_bytes, "-alpha", "extract", "-depth", "8", "pgm:-"]).stdout
    width, height, pos = netpbm_header(raw, b"P5")
    return width, height, raw[pos:pos + width * height]


def alpha_at(channel, x, y):
    width, _, data = channel
    return data[y * width + x]


class TransparentStickerTest(PelmoraTestCase):

    def picture(self, bundle, name):
        return os.path.join(bundle, "cache", "My picture", name)

    def clipboard_png(self, app):
        result = app.display.x("xclip", "-selection", "clipboard", "-t", "image/png", "-o", check=False, timeout=10)
        return result.stdout if result.returncode == 0 and result.stdout.startswith(b"\x89PNG") else None

    def test_ctrl_shift_s_saves_a_transparent_png_and_copies_it(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        # The notice card, then the picked body in the middle.
        app.click(*FIRST_BODY_PICTURE)
        app.click(*FIRST_BODY_PICTURE)
        # Selecting the body makes the canvas the active window and shows the handles.
        app.click(CANVAS_X + 215, CANVAS_Y + 215)
        with_handles = app.window_shot(CANVAS_TITLE)

        app.key("ctrl+shift+s")
        # The toast is the save's last step: it shows once the key has been handled.
        app.window(TOAST_TITLE, timeout=5)
        path = self.picture(bundle, "1.png")
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout=15, message="1.png")
        self.assertFalse(os.path.exists(self.picture(bundle, "1.jpg")))
        with open(path, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

        saved = alpha_channel(path)
        width, height, _ = saved
        self.assertLessEqual(width, 400 + 8)
        self.assertLessEqual(height, 400 + 8)
        self.assertEqual(alpha_at(saved, 0, 0), 0, "transparent corner")
        self.assertEqual(alpha_at(saved, width - 1, height - 1), 0, "transparent corner")
        self.assertEqual(alpha_at(saved, width // 2, height // 2), 255, "opaque picture in the middle")

        clip = wait_until(lambda: self.clipboard_png(app), message="image/png on the clipboard")
        copied = alpha_channel(clip)
        self.assertEqual(copied[:2], saved[:2])
        self.assertEqual(copied[2], saved[2], "the clipboard's image/png has the file's alpha")

        # The handles are on the canvas as before, once the toast over it has gone.
        app.wait_window_gone(TOAST_TITLE, timeout=5)
        wait_until(lambda: app.window_shot(CANVAS_TITLE).mean_difference(with_handles) < 0.5,
                   message="the canvas as it was before saving, handles and all")

        # The next sticker takes the next number.
        app.key("ctrl+shift+s")
        wait_until(lambda: os.path.exists(self.picture(bundle, "2.png")), timeout=15, message="2.png")

    def test_black_outline_on_caption_one(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)

        def canvas_area(area):
            return app.window_shot(CANVAS_TITLE).crop(*area)

        def drawn(area):
            return lambda: (lambda shot: shot if shot.count(dark) > 100 else None)(canvas_area(area))
        plain_1 = wait_until(drawn(CAPTION_1_AREA), message="caption 1 drawn where expected")
        plain_2 = wait_until(drawn(CAPTION_2_AREA), message="caption 2 drawn where expected")
        self.assertGreater(plain_1.count(dark), 100, "caption 1 is drawn where expected")
        self.assertGreater(plain_2.count(dark), 100, "caption 2 is drawn where expected")
        picker_before = app.screenshot(CAPTION_X + 8, CAPTION_Y + 7, 55, 24)

        app.click(*SAVE_BUTTON)
        wait_until(lambda: os.path.exists(self.picture(bundle, "1.jpg")), message="1.jpg")
        app.wait_window_gone(TOAST_TITLE, timeout=5)

        # Right click on caption 1's colour picker (the menu shows once it is handled), then 黑色描边.
        app.click(*FIRST_PICKER, button=3)
        entry_y = FIRST_PICKER[1] + MENU_PADDING + (BLACK_OUTLINE - 1) * MENU_ENTRY_HEIGHT + MENU_ENTRY_HEIGHT // 2
        app.click(FIRST_PICKER[0] + 40, entry_y)
        outlined_1 = wait_until(
            lambda: (lambda shot: shot if shot.count(dark) > plain_1.count(dark) * 13 // 10 else None)(
                canvas_area(CAPTION_1_AREA)),
            timeout=10, message="caption 1 outlined")
        self.assertLess(canvas_area(CAPTION_2_AREA).mean_difference(plain_2), 0.5, "caption 2 left alone")
        # The picker shows the outline as a ring.
        picker_after = app.screenshot(CAPTION_X + 8, CAPTION_Y + 7, 55, 24)
        self.assertGreater(picker_after.mean_difference(picker_before), 1.0)

        app.click(*SAVE_BUTTON)
        wait_until(lambda: os.path.exists(self.picture(bundle, "2.jpg")), message="2.jpg")
        before = Image.from_file(self.picture(bundle, "1.jpg"))
        after = Image.from_file(self.picture(bundle, "2.jpg"))
        self.assertGreater(after.crop(*CAPTION_1_AREA).count(dark),
                           before.crop(*CAPTION_1_AREA).count(dark) * 13 // 10)
        self.assertLess(after.crop(*CAPTION_2_AREA).mean_difference(before.crop(*CAPTION_2_AREA)), 2.0)
        # What was saved is what the canvas shows.
        self.assertLess(after.crop(*CAPTION_1_AREA).mean_difference(outlined_1), 8.0)


if __name__ == "__main__":
    unittest.main()

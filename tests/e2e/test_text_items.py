# SPDX-License-Identifier: GPL-3.0-or-later
"""Text items on the real program: T places one, words typed where it stands reach the sticker."""

import os

from harness import CANVAS_TITLE, TOAST_TITLE, PelmoraTestCase, run, netpbm_header, wait_until

MAIN_X, MAIN_Y = 50, 50
CANVAS_X, CANVAS_Y = MAIN_X + 297, MAIN_Y + 112


def rgba(path):
    """(width, height, bytes) of a PNG as 8-bit RGBA."""
    raw = run(["convert", path, "-depth", "8", "rgba:-"]).stdout
    size = run(["identify", "-format", "%w %h", path]).stdout.decode().split()
    return int(size[0]), int(size[1]), raw


def dark_opaque(picture, top=0, bottom=None):
    """Opaque dark pixels (the text's black letters) in rows top..bottom."""
    width, height, data = picture
    bottom = height if bottom is None else bottom
    count = 0
    for y in range(top, bottom):
        row = data[y * width * 4:(y + 1) * width * 4]
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            if a > 200 and r < 80 and g < 80 and b < 80:
                count += 1
    return count


class TextItemsTest(PelmoraTestCase):

    def picture(self, bundle, name):
        return os.path.join(bundle, "cache", "My picture", name)

    def save_transparent(self, app, bundle, name):
        app.key("ctrl+shift+s")
        path = self.picture(bundle, name)
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout=15, message=name)
        app.wait_window_gone(TOAST_TITLE, timeout=15)
        return rgba(path)

    def test_t_places_a_text_whose_typed_words_are_in_the_transparent_sticker(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        app.window(CANVAS_TITLE)
        # A click on the empty canvas gives it the keys; the sticker holds the captions alone.
        app.click(CANVAS_X + 100, CANVAS_Y + 60)
        bare = self.save_transparent(app, bundle, "1.png")

        app.click(CANVAS_X + 100, CANVAS_Y + 60)
        app.key("t")
        app.type("WWWW")
        app.key("Return")
        app.type("MMMM")
        shot = os.environ.get("PELMORA_TEXT_SHOT")
        if shot:
            app.screenshot().save(shot)
        app.key("ctrl+Return")
        # The words stand in the middle of the canvas, black on white.
        canvas = app.window_shot(CANVAS_TITLE)
        self.assertGreater(canvas.count(lambda r, g, b: r < 60 and g < 60 and b < 60, 120, 150, 160, 100), 200,
                           "the typed words on the canvas\n" + app.output())

        sticker = self.save_transparent(app, bundle, "2.png")
        width, height, _ = sticker
        # Cut to its content, the sticker now reaches from the words down to the captions.
        self.assertGreater(height, bare[1] + 60)
        # Its upper part holds the words' black letters.
        self.assertGreater(dark_opaque(sticker, 0, height // 2), 300)
        self.assertEqual(dark_opaque(bare, 0, 0), 0)

        # One Ctrl+Z takes the words back to the placed ones, another takes the text away.
        app.click(CANVAS_X + 20, CANVAS_Y + 20)
        app.key("ctrl+z", "ctrl+z")
        again = self.save_transparent(app, bundle, "3.png")
        self.assertEqual(again[:2], bare[:2])

# SPDX-License-Identifier: GPL-3.0-or-later
"""The pickers on the real program, over a fixture library whose pictures are plain colours."""

import os
import subprocess
import unittest

from harness import PelmoraTestCase, wait_until

MAIN_X, MAIN_Y = 50, 50
BODY_CATEGORY = lambda i: (MAIN_X + 22 + 28, MAIN_Y + 111 + 14 + 25 * (i - 1))
FACE_CATEGORY = lambda i: (MAIN_X + 918 + 28, MAIN_Y + 113 + 14 + 25 * (i - 1))
BODY_CELL = (MAIN_X + 87 + 49, MAIN_Y + 117 + 48)
FACE_CELL = (MAIN_X + 719 + 49, MAIN_Y + 117 + 48)
BODY_COMBO = (MAIN_X + 81 + 100, MAIN_Y + 75 + 17)

COLOURS = {"red": (255, 0, 0), "green": (0, 200, 0), "blue": (0, 0, 255),
           "yellow": (255, 255, 0), "magenta": (255, 0, 255), "cyan": (0, 255, 255)}


def picture(path, colour):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", "200x200", "xc:" + "#%02x%02x%02x" % COLOURS[colour], "PNG32:" + path], check=True)


def make_material(root):
    # Ordered by name ignoring letter case: "A" before "b" before "c".
    picture(os.path.join(root, "body", "b", "no face", "1.png"), "green")
    picture(os.path.join(root, "body", "A", "no face", "1.png"), "red")
    picture(os.path.join(root, "body", "A", "have face", "1.png"), "yellow")
    picture(os.path.join(root, "body", "c", "no face", "1.png"), "blue")
    picture(os.path.join(root, "face", "Z", "1.png"), "magenta")
    picture(os.path.join(root, "face", "y", "1.png"), "cyan")
    return root


class PickersTest(PelmoraTestCase):

    def colour_at(self, app, point):
        shot = app.screenshot(point[0] - 8, point[1] - 8, 16, 16)
        return shot.pixel(8, 8)

    def assertShows(self, app, point, colour):
        """Waits for the cell to show the colour: thumbnails are made off the interface thread."""
        er, eg, eb = COLOURS[colour]

        def shown():
            r, g, b = self.colour_at(app, point)
            return abs(r - er) < 40 and abs(g - eg) < 40 and abs(b - eb) < 40
        wait_until(shown, message="%s at %s" % (colour, point))

    def test_categories_in_name_order_click_lists_and_variant_relists(self):
        material = make_material(os.path.join(self.tmp, "material"))
        app = self.launch(self.bundle(material=material, config_ini="[up]\r\nup=o\r\n"))

        # At start the first categories are loaded: body "A" (no face) and face "y".
        self.assertShows(app, BODY_CELL, "red")
        self.assertShows(app, FACE_CELL, "cyan")

        app.click(*BODY_CATEGORY(2))
        self.assertShows(app, BODY_CELL, "green")
        app.click(*BODY_CATEGORY(3))
        self.assertShows(app, BODY_CELL, "blue")
        app.click(*FACE_CATEGORY(2))
        self.assertShows(app, FACE_CELL, "magenta")
        # The body side is untouched by a face category click.
        self.assertShows(app, BODY_CELL, "blue")

        # Switch the variant to "have face": category "c" has none, so the list empties.
        app.click(*BODY_COMBO)
        app.key("Down")
        app.key("Return")
        wait_until(lambda: min(self.colour_at(app, BODY_CELL)) > 200, message="an empty body list")
        # Category "A" then lists its "have face" picture.
        app.click(*BODY_CATEGORY(1))
        self.assertShows(app, BODY_CELL, "yellow")

    def test_saved_variant_is_restored_but_the_start_shows_no_face(self):
        material = make_material(os.path.join(self.tmp, "material"))
        ini = "[up]\r\nup=o\r\n[combo box]\r\nbody=have face\r\n"
        app = self.launch(self.bundle(material=material, config_ini=ini))
        self.assertShows(app, BODY_CELL, "red")
        app.click(*BODY_CATEGORY(1))
        self.assertShows(app, BODY_CELL, "yellow")


if __name__ == "__main__":
    unittest.main()

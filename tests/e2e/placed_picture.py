# SPDX-License-Identifier: GPL-3.0-or-later
"""The start several canvas tests share: the notice card gone and one red-and-blue picture placed."""

import os
import subprocess

from harness import CANVAS_TITLE, PelmoraTestCase, colour_box, is_red, wait_until

MAIN_X, MAIN_Y = 50, 50
FIRST_BODY_PICTURE = (MAIN_X + 87 + 42, MAIN_Y + 117 + 42)
CANVAS_X, CANVAS_Y = MAIN_X + 297, MAIN_Y + 112
# The drawing area (动画框1) lies at (-1, -1) in the canvas window: box point (x, y) is window point (x - 1, y - 1).
BOX_X, BOX_Y = CANVAS_X - 1, CANVAS_Y - 1


def make_material(root):
    """One body category holding one 200 x 100 picture: red on its left half, blue on its right."""
    folder = os.path.join(root, "body", "块", "no face")
    os.makedirs(folder)
    subprocess.run(["convert", "-size", "100x100", "xc:#ff0000", "-size", "100x100", "xc:#0000ff",
                    "+append", "PNG32:" + os.path.join(folder, "halves.png")], check=True)
    os.makedirs(os.path.join(root, "face"))
    return root


class PlacedPictureCase(PelmoraTestCase):
    """Tests that start from one placed picture; holds no tests of its own."""

    def canvas(self, app):
        return app.window_shot(CANVAS_TITLE)

    def at(self, x, y):
        return BOX_X + x, BOX_Y + y

    def start(self):
        """The program with the notice card gone and one picture placed: 130 x 65 at (150, 150)."""
        material = make_material(os.path.join(self.tmp, "material"))
        self.bundle_dir = self.bundle(material=material, config_ini="[up]\r\nup=o\r\n")
        app = self.launch(self.bundle_dir)
        app.click(*FIRST_BODY_PICTURE)  # the notice card
        app.click(*self.at(60, 60))
        app.key("Delete")
        app.click(*FIRST_BODY_PICTURE)
        wait_until(lambda: colour_box(self.canvas(app), is_red) == (150, 150, 65, 65),
                   message="the picture at (150, 150)\n" + app.output())
        return app

# SPDX-License-Identifier: GPL-3.0-or-later
"""Several pictures at once on the real program: Shift+click and a rubber band select them, a drag moves
them together and one Ctrl+Z puts both back."""

import os

from harness import colour_box, is_red, wait_until
from placed_picture import FIRST_BODY_PICTURE, PlacedPictureCase

SHOTS = os.environ.get("PELMORA_SHOTS")


class CanvasSeveralTest(PlacedPictureCase):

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

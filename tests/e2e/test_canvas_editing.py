# SPDX-License-Identifier: GPL-3.0-or-later
"""Editing comforts on the real program: undo and redo, the canvas's keys, flip, copy without saving."""

import os
import subprocess
import unittest

from harness import TOAST_TITLE, Image, colour_box, is_blue, is_red, wait_until
from placed_picture import FIRST_BODY_PICTURE, MAIN_X, MAIN_Y, PlacedPictureCase

CAPTION_X, CAPTION_Y = MAIN_X + 288, MAIN_Y + 520
WIDTH_BOX = (CAPTION_X + 121 + 20, CAPTION_Y + 71 + 12)
# Layer menu rows from where it pops up: 4 px padding, 25 px entries, 9 px separators.
MENU_ROW = {5: 88 + 12}


class CanvasEditingTest(PlacedPictureCase):

    def wait_red_box(self, app, box, what):
        try:
            wait_until(lambda: colour_box(self.canvas(app), is_red) == box, timeout=10, message=what)
        except Exception:
            print(app.output())
            raise
        self.assertEqual(colour_box(self.canvas(app), is_red), box)

    def test_a_drag_is_undone_and_redone_with_the_keys(self):
        app = self.start()
        app.drag(*self.at(200, 180), *self.at(300, 240))
        self.wait_red_box(app, (250, 210, 65, 65), "the dragged picture")
        app.key("ctrl+z")
        self.wait_red_box(app, (150, 150, 65, 65), "the picture back where it was")
        app.key("ctrl+y")
        self.wait_red_box(app, (250, 210, 65, 65), "the drag done again")
        app.key("ctrl+shift+z")  # nothing more to redo
        app.key("ctrl+z")
        self.wait_red_box(app, (150, 150, 65, 65), "the drag undone again")

    def test_dragging_the_corner_handle_resizes_and_one_undo_takes_it_back(self):
        app = self.start()
        app.click(*self.at(182, 182))  # selects the picture (red left half, blue right): its handles show
        # Handle 6 lies at the picture's bottom-right corner (280, 215): press its blue square.
        shot = self.canvas(app)
        mark = [(x + 1, y + 1) for y in range(214, 240) for x in range(279, 305) if is_blue(*shot.pixel(x, y))]
        self.assertTrue(mark, "the corner handle on the screen")
        mx = (min(p[0] for p in mark) + max(p[0] for p in mark)) // 2
        my = (min(p[1] for p in mark) + max(p[1] for p in mark)) // 2
        # Twice as far from the top-left corner, which stays: twice the size.
        app.drag(*self.at(mx, my), *self.at(mx + 130, my + 40))
        app.key("Escape")  # the handles out of the way
        self.wait_red_box(app, (150, 150, 130, 130), "the picture resized by its corner")
        app.key("ctrl+z")
        self.wait_red_box(app, (150, 150, 65, 65), "the resize undone in one step")

    def test_delete_all_is_undone_in_one_step(self):
        app = self.start()
        app.click(*FIRST_BODY_PICTURE)  # a second picture on the first
        app.drag(*self.at(200, 180), *self.at(300, 280))
        app.click(*self.at(60, 60))
        before = self.canvas(app)
        reds = before.count(is_red)
        self.assertGreater(reds, 2 * 60 * 60)
        sx, sy = self.at(200, 100)
        app.click(sx, sy, button=3)  # the menu shows once the click is handled
        app.click(sx + 40, sy + MENU_ROW[5])
        wait_until(lambda: self.canvas(app).count(is_red) == 0, message="every picture gone\n" + app.output())
        app.click(*self.at(60, 60))  # the canvas window takes the keys
        app.key("ctrl+z")
        wait_until(lambda: self.canvas(app).count(is_red) == reds, message="every picture back\n" + app.output())
        self.assertLess(self.canvas(app).mean_difference(before), 1.0)

    def test_h_mirrors_the_selected_picture(self):
        app = self.start()
        app.click(*self.at(200, 180))
        app.key("Escape")  # the blue handles out of the way; the selection stays
        red = colour_box(self.canvas(app), is_red)
        blue = colour_box(self.canvas(app), is_blue)
        self.assertLess(red[0], blue[0])  # red on the left
        app.key("h")
        wait_until(lambda: colour_box(self.canvas(app), is_red)[0] > blue[0] - 5,
                   message="red on the right\n" + app.output())
        self.assertEqual(colour_box(self.canvas(app), is_red), (blue[0], red[1], blue[2], red[3]))
        self.assertEqual(colour_box(self.canvas(app), is_blue), (red[0], blue[1], red[2], blue[3]))
        # Keys typed into a caption box stay with the box.
        app.click(*WIDTH_BOX)
        app.key("h")
        app.key("Delete")
        app.key("ctrl+z")
        self.assertEqual(colour_box(self.canvas(app), is_red)[0], blue[0])
        self.assertIsNotNone(colour_box(self.canvas(app), is_blue))

    def test_ctrl_c_copies_what_save_and_copy_copies_and_writes_no_file(self):
        app = self.start()
        app.click(*self.at(200, 180))
        folder = os.path.join(self.bundle_dir, "cache", "My picture")
        app.key("ctrl+c")
        app.window(TOAST_TITLE, timeout=5)
        copied = wait_until(app.clipboard_image, message="a picture on the clipboard\n" + app.output())
        self.assertEqual((copied.width, copied.height), (400, 400))
        app.wait_window_gone(TOAST_TITLE, timeout=5)
        self.assertEqual([name for name in os.listdir(folder) if name.lower().endswith(".jpg")], [])

        # 保存并复制 (Ctrl+S) writes 1.jpg and puts the same picture on the clipboard.
        app.click(*self.at(200, 180))
        # Empty the clipboard first, so that what is read next comes from Ctrl+S. xclip
        # stays behind as the owner until the program takes the clipboard over.
        subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=app.display.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).wait(10)
        wait_until(lambda: app.clipboard_image() is None, message="an empty clipboard")
        app.key("ctrl+s")
        saved = os.path.join(folder, "1.jpg")
        wait_until(lambda: os.path.exists(saved), message="1.jpg\n" + app.output())
        pasted = wait_until(app.clipboard_image, message="the saved picture on the clipboard")
        self.assertEqual((pasted.width, pasted.height), (copied.width, copied.height))
        self.assertLess(copied.mean_difference(pasted), 0.5)
        self.assertLess(copied.mean_difference(Image.from_file(saved)), 2.0)


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: GPL-3.0-or-later
"""抠图 and 裁剪 on the real program: K opens the cut-out window on the selected photo, Enter cuts it out,
the transparent sticker is cut to the subject, 裁剪 圆形 cuts it to a circle, and Ctrl+Z brings the whole
photo back; 描边 细 puts a white outline of 3 px round it, undone the same way."""

import json
import os
import zipfile

from harness import CANVAS_TITLE, TOAST_TITLE, PelmoraTestCase, netpbm_header, run, wait_until

MAIN_X, MAIN_Y = 50, 50
CANVAS_X, CANVAS_Y = MAIN_X + 297, MAIN_Y + 112
CUTOUT_TITLE = "抠图"
CROP_TITLE = "自定义裁剪"
OUTLINE_TITLE = "自定义描边"
# The photo is drawn 260 x 195 at (60, 100) of the canvas's area; its subject, an
# ellipse, fills the middle of it.
DRAWN = (260, 195)
SUBJECT_CENTRE = (60 + 134, 100 + 105)


def alpha_channel(path):
    raw = run(["convert", path, "-alpha", "extract", "-depth", "8", "pgm:-"]).stdout
    width, height, pos = netpbm_header(raw, b"P5")
    return width, height, raw[pos:pos + width * height]


class CutoutTest(PelmoraTestCase):

    def composition_with_a_photo(self):
        photo = os.path.join(self.tmp, "photo.png")
        run(["convert", "-size", "640x480", "-seed", "3", "plasma:tan-sienna",
             "-fill", "#2f6fdf", "-draw", "ellipse 330,260 150,170 0,360",
             "-fill", "#1a1a1a", "-draw", "circle 280,220 280,240", "-draw", "circle 380,220 380,240",
             "PNG24:" + photo])
        document = {
            "format": "pelmora-composition", "version": 1,
            "canvas": {"width": 400, "height": 400}, "area": {"left": -1, "top": -1, "width": 397, "height": 397},
            "ground": "#ffffff", "output": {"width": None, "height": None},
            "items": [{"id": 11, "kind": "picture", "left": 60, "top": 100, "layer": 0, "zoomH": 1000,
                       "zoomV": 1000, "angle": 0, "flipH": False, "flipV": False,
                       "picture": "pictures/photo.png", "source": "photo.png",
                       "width": DRAWN[0], "height": DRAWN[1]}],
        }
        path = os.path.join(self.tmp, "photo.pelmora")
        with zipfile.ZipFile(path, "w") as archive:
            archive.writestr("composition.json", json.dumps(document))
            archive.write(photo, "pictures/photo.png")
        return path

    def save_transparent(self, app, bundle, name):
        app.key("ctrl+shift+s")
        app.window(TOAST_TITLE, timeout=5)
        path = os.path.join(bundle, "cache", "My picture", name)
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout=15, message=name)
        return alpha_channel(path)

    def test_k_cuts_the_subject_out_and_ctrl_z_brings_the_photo_back(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle, args=[self.composition_with_a_photo()])
        app.window(CANVAS_TITLE)
        app.click(CANVAS_X + SUBJECT_CENTRE[0], CANVAS_Y + SUBJECT_CENTRE[1])
        app.key("k")
        window = app.window(CUTOUT_TITLE)
        geometry = window.geometry()
        self.assertEqual((geometry[2], geometry[3]), (780, 560))
        app.key("Return")
        app.wait_window_gone(CUTOUT_TITLE)
        app.click(CANVAS_X + SUBJECT_CENTRE[0], CANVAS_Y + SUBJECT_CENTRE[1])

        # The sticker is cut to what is drawn: the subject alone, its corners clear.
        width, height, alpha = self.save_transparent(app, bundle, "1.png")
        self.assertLess(width, DRAWN[0] * 0.8)
        self.assertLess(height, DRAWN[1])
        self.assertEqual(alpha[(height // 2) * width + width // 2], 255, "the subject")
        self.assertEqual(alpha[0], 0, "a corner beside the subject")
        app.wait_window_gone(TOAST_TITLE, timeout=15)

        # One step back: the whole photo again.
        app.click(CANVAS_X + SUBJECT_CENTRE[0], CANVAS_Y + SUBJECT_CENTRE[1])
        app.key("ctrl+z")
        width, height, alpha = self.save_transparent(app, bundle, "2.png")
        # Cut to the whole photo, with the sticker's margin of 4 px round it.
        self.assertEqual((width, height), (DRAWN[0] + 8, DRAWN[1] + 8))
        self.assertEqual(alpha[4 * width + 4], 255, "the photo's corner")

    def test_the_crop_submenu_makes_the_photo_round_and_ctrl_z_brings_it_back(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle, args=[self.composition_with_a_photo()])
        app.window(CANVAS_TITLE)
        centre = (CANVAS_X + 60 + DRAWN[0] // 2, CANVAS_Y + 100 + DRAWN[1] // 2)
        app.click(*centre)
        # Up from nothing marks the last entry that can act, 设为模板槽… (取消模板槽, 组合 and 取消组合
        # are greyed), then 添加文字, 描边, then 裁剪; Right opens its submenu at 圆形.
        app.key("Menu")
        app.key("Up", "Up", "Up", "Up", "Right", "Return")

        # The sticker is cut to the circle: the photo's height and the margin of 4 px
        # each way (a pixel more where the centred circle's edge falls mid-pixel), its
        # corners clear and its middle kept.
        width, height, alpha = self.save_transparent(app, bundle, "1.png")
        self.assertAlmostEqual(width, DRAWN[1] + 8, delta=1)
        self.assertAlmostEqual(height, DRAWN[1] + 8, delta=1)
        self.assertEqual(alpha[(height // 2) * width + width // 2], 255, "the circle's middle")
        self.assertEqual(alpha[8 * width + 8], 0, "a corner outside the circle")
        self.assertEqual(alpha[12 * width + width // 2], 255, "near the circle's top")
        app.wait_window_gone(TOAST_TITLE, timeout=15)

        # One step back: the whole photo again.
        app.click(*centre)
        app.key("ctrl+z")
        width, height, alpha = self.save_transparent(app, bundle, "2.png")
        self.assertEqual((width, height), (DRAWN[0] + 8, DRAWN[1] + 8))
        self.assertEqual(alpha[4 * width + 4], 255, "the photo's corner")

    def test_the_outline_submenu_outlines_the_photo_and_ctrl_z_takes_it_away(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle, args=[self.composition_with_a_photo()])
        app.window(CANVAS_TITLE)
        centre = (CANVAS_X + 60 + DRAWN[0] // 2, CANVAS_Y + 100 + DRAWN[1] // 2)
        app.click(*centre)
        # Up from nothing marks the last entry that can act, 设为模板槽… (取消模板槽, 组合 and 取消组合
        # are greyed), then 添加文字, then 描边; Right opens its submenu at 细.
        app.key("Menu")
        app.key("Up", "Up", "Up", "Right", "Return")

        # The sticker holds the photo and its outline of 3 px each way, with the
        # sticker's margin of 4 px round them; the outline is white and opaque.
        width, height, alpha = self.save_transparent(app, bundle, "1.png")
        self.assertEqual((width, height), (DRAWN[0] + 6 + 8, DRAWN[1] + 6 + 8))
        self.assertEqual(alpha[(4 + 1) * width + width // 2], 255, "the outline above the photo")
        self.assertEqual(alpha[2 * width + width // 2], 0, "the margin beyond the outline")
        app.wait_window_gone(TOAST_TITLE, timeout=15)

        # One step back: the photo bare again.
        app.click(*centre)
        app.key("ctrl+z")
        width, height, alpha = self.save_transparent(app, bundle, "2.png")
        self.assertEqual((width, height), (DRAWN[0] + 8, DRAWN[1] + 8))
        self.assertEqual(alpha[4 * width + 4], 255, "the photo's corner")

    def test_custom_crop_drags_a_frame_and_enter_crops_the_photo(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle, args=[self.composition_with_a_photo()])
        app.window(CANVAS_TITLE)
        centre = (CANVAS_X + 60 + DRAWN[0] // 2, CANVAS_Y + 100 + DRAWN[1] // 2)
        app.click(*centre)
        # Up from nothing marks 设为模板槽…, then 添加文字, 描边 and 裁剪; 裁剪's submenu opens at
        # 圆形; Up goes round to its last row, 自定义裁剪….
        app.key("Menu")
        app.key("Up", "Up", "Up", "Up", "Right", "Up", "Return")
        window = app.window(CROP_TITLE)
        left, top, width, height = window.geometry()
        self.assertEqual((width, height), (780, 560))
        # The photo (4:3) fills the view's width: 580 x 435 at (16, 78) of the window.
        shown = (left + 16, top + 78, 580, 435)
        # The bottom-right corner dragged to the middle: the top-left quarter stays.
        app.drag(shown[0] + shown[2] - 1, shown[1] + shown[3] - 1, shown[0] + shown[2] // 2, shown[1] + shown[3] // 2)
        app.key("Return")
        app.wait_window_gone(CROP_TITLE)
        app.click(CANVAS_X + 60 + 20, CANVAS_Y + 100 + 20)

        width, height, alpha = self.save_transparent(app, bundle, "1.png")
        self.assertAlmostEqual(width, DRAWN[0] // 2 + 8, delta=1)
        self.assertAlmostEqual(height, DRAWN[1] // 2 + 8, delta=1)
        self.assertEqual(alpha[5 * width + 5], 255, "the photo's own corner")
        app.wait_window_gone(TOAST_TITLE, timeout=15)

        # One step back: the whole photo again.
        app.click(CANVAS_X + 60 + 20, CANVAS_Y + 100 + 20)
        app.key("ctrl+z")
        width, height, alpha = self.save_transparent(app, bundle, "2.png")
        self.assertEqual((width, height), (DRAWN[0] + 8, DRAWN[1] + 8))

    def test_the_shadow_row_lays_a_soft_shadow_under_the_photo(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle, args=[self.composition_with_a_photo()])
        app.window(CANVAS_TITLE)
        centre = (CANVAS_X + 60 + DRAWN[0] // 2, CANVAS_Y + 100 + DRAWN[1] // 2)
        app.click(*centre)
        # Up from nothing marks 设为模板槽…, then 添加文字 and 描边; 描边's submenu opens at 细; Up
        # goes round to its last row, 自定义…, and on to 阴影.
        app.key("Menu")
        app.key("Up", "Up", "Up", "Right", "Up", "Up", "Return")

        # The shadow, 4 px right and down and blurred over 6, reaches past the
        # photo's right and bottom edges: the sticker grows that way, and the
        # shadow just past the photo is partly opaque.
        width, height, alpha = self.save_transparent(app, bundle, "1.png")
        self.assertGreater(width, DRAWN[0] + 8 + 4)
        self.assertGreater(height, DRAWN[1] + 8 + 4)
        photo_left = next(x for x in range(width) if alpha[(height // 2) * width + x] == 255)
        past = alpha[(height // 2) * width + photo_left + DRAWN[0] + 2]
        self.assertTrue(0 < past < 255, "the shadow beside the photo is %d" % past)
        app.wait_window_gone(TOAST_TITLE, timeout=15)

        # One step back: no shadow.
        app.click(*centre)
        app.key("ctrl+z")
        width, height, alpha = self.save_transparent(app, bundle, "2.png")
        self.assertEqual((width, height), (DRAWN[0] + 8, DRAWN[1] + 8))

    def test_the_custom_row_gives_the_photo_an_outline_of_its_own(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle, args=[self.composition_with_a_photo()])
        app.window(CANVAS_TITLE)
        centre = (CANVAS_X + 60 + DRAWN[0] // 2, CANVAS_Y + 100 + DRAWN[1] // 2)
        app.click(*centre)
        # 描边's submenu opens at 细; Up goes round to its last row, 自定义….
        app.key("Menu")
        app.key("Up", "Up", "Up", "Right", "Up", "Return")
        window = app.window(OUTLINE_TITLE)
        self.assertEqual(window.geometry()[2:], (420, 392))
        # The keyboard starts in 粗细 at 6 px: four steps down make 10 px; Enter is 完成.
        app.key("Down", "Down", "Down", "Down")
        app.key("Return")
        app.wait_window_gone(OUTLINE_TITLE)

        # The white 10 px outline reaches past the photo on every side.
        width, height, alpha = self.save_transparent(app, bundle, "1.png")
        self.assertGreaterEqual(width, DRAWN[0] + 8 + 18)
        self.assertGreaterEqual(height, DRAWN[1] + 8 + 18)
        app.wait_window_gone(TOAST_TITLE, timeout=15)

        # One step back: the bare photo.
        app.click(*centre)
        app.key("ctrl+z")
        width, height, alpha = self.save_transparent(app, bundle, "2.png")
        self.assertEqual((width, height), (DRAWN[0] + 8, DRAWN[1] + 8))

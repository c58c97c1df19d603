# SPDX-License-Identifier: GPL-3.0-or-later
"""From a photo of a face to a sticker on the real program, as a new user makes one: the photo pasted,
cut out with the proposal and a stroke (抠图), outlined in white (描边 白色), words under it, the sticker
saved, the composition saved and opened again in a new run, and 抠图 opening once more with its mask to
change the cut-out."""

import json
import os
import subprocess
import zipfile

from harness import CANVAS_TITLE, TOAST_TITLE, PelmoraTestCase, netpbm_header, run, wait_until

MAIN_X, MAIN_Y = 50, 50
CANVAS_X, CANVAS_Y = MAIN_X + 297, MAIN_Y + 112
# The strip at the canvas's right edge: a click there activates the canvas and hides the handles.
CANVAS_STRIP = (CANVAS_X + 398, CANVAS_Y + 200)
CAPTION_X, CAPTION_Y = MAIN_X + 288, MAIN_Y + 520
FIRST_CAPTION_BOX = (CAPTION_X + 80 + 164, CAPTION_Y + 7 + 12)
SECOND_CAPTION_BOX = (CAPTION_X + 80 + 164, CAPTION_Y + 7 + 12 + 31)
CUTOUT_TITLE = "抠图"
SAVE_DIALOG = "保存工程"
# A 1200 x 900 photo lands shrunk to 260 x 195, centred on the canvas; its face in the middle.
FACE = (CANVAS_X + 200, CANVAS_Y + 200)


def rgba(path):
    """(width, height, RGBA bytes) of a picture file."""
    raw = run(["convert", path, "-depth", "8", "-alpha", "on", "pam:-"]).stdout
    header_end = raw.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in raw[:header_end].split(b"\n")[1:-2])
    return int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), raw[header_end:]


class PhotoStickerTest(PelmoraTestCase):

    def face_photo(self):
        path = os.path.join(self.tmp, "face.png")
        run(["convert", "-size", "1200x900", "-seed", "7", "plasma:olivedrab-steelblue",
             "-fill", "#e8b894", "-draw", "ellipse 600,470 230,300 0,360",
             "-fill", "#3a2a20", "-draw", "ellipse 600,230 240,110 180,360",
             "-fill", "#202020", "-draw", "circle 520,420 520,445", "-draw", "circle 680,420 680,445",
             "-fill", "#b0403a", "-draw", "ellipse 600,600 80,30 0,180",
             "PNG24:" + path])
        return path

    def set_clipboard(self, target, data):
        proc = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", target, "-i"], stdin=subprocess.PIPE,
                                env=self.display.env)
        proc.communicate(data)
        wait_until(lambda: target in self.display.x("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o",
                                                   check=False).stdout.decode(),
                   message="the clipboard to offer %s" % target)

    def transparent_sticker(self, app, bundle, name):
        app.wait_window_gone(TOAST_TITLE, timeout=15)
        app.click(*CANVAS_STRIP)
        app.key("ctrl+shift+s")
        path = os.path.join(bundle, "cache", "My picture", name)
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout=20, message=name)
        app.window(TOAST_TITLE, timeout=10)
        app.wait_window_gone(TOAST_TITLE, timeout=15)
        return rgba(path)

    def cut_out(self, app, brush_from, brush_to):
        """K on the face, a stroke across the shown picture from and to shares of it, Enter."""
        app.click(*FACE)
        app.key("k")
        window = app.window(CUTOUT_TITLE)
        left, top, _, _ = window.geometry()
        # The 4:3 photo fills the view's width: 580 x 435 at (16, 78) of the window.
        shown = (left + 16, top + 78, 580, 435)
        at = lambda share: (int(shown[0] + share[0] * shown[2]), int(shown[1] + share[1] * shown[3]))
        app.drag(*at(brush_from), *at(brush_to))
        return window, shown

    def test_a_face_photo_becomes_a_sticker_and_its_cut_out_is_changed_after_reopening(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        with open(self.face_photo(), "rb") as f:
            self.set_clipboard("image/png", f.read())
        app.click(CANVAS_X + 380, CANVAS_Y + 20)
        app.key("ctrl+v")
        wait_until(lambda: app.window_shot(CANVAS_TITLE).pixel(200, 200) != (255, 255, 255),
                   message="the pasted photo on the canvas")

        # The proposal and one 保留 stroke down the face's middle, then 完成.
        self.cut_out(app, (0.5, 0.3), (0.5, 0.7))
        app.key("Return")
        app.wait_window_gone(CUTOUT_TITLE)

        # 描边 白色: Up from nothing marks 设为模板槽…, then 添加文字 and 描边, its submenu opened at 细;
        # 白色 three rows down.
        app.click(*FACE)
        app.key("Menu")
        app.key("Up", "Up", "Up", "Right", "Down", "Down", "Down", "Return")

        # Words under it; the second caption's first words taken away.
        app.click(*FIRST_CAPTION_BOX)
        app.key("End", "shift+Home", "BackSpace")
        app.type("It's me")
        app.click(*SECOND_CAPTION_BOX)
        app.key("End", "shift+Home", "BackSpace")
        app.sync()

        # The sticker: cut to the face, its corners clear, a white outline round the face.
        width, height, pixels = self.transparent_sticker(app, bundle, "1.png")
        self.assertLess(width, 400)
        alpha = lambda x, y: pixels[4 * (y * width + x) + 3]
        self.assertEqual(alpha(0, 0), 0, "a corner of the sticker")
        opaque_white = sum(1 for i in range(0, len(pixels), 4)
                           if pixels[i + 3] == 255 and pixels[i] >= 250 and pixels[i + 1] >= 250 and pixels[i + 2] >= 250)
        self.assertGreater(opaque_white, 500, "the white outline round the face")
        app.click(*CANVAS_STRIP)
        app.key("ctrl+s")
        jpeg = os.path.join(bundle, "cache", "My picture", "1.jpg")
        wait_until(lambda: os.path.exists(jpeg) and os.path.getsize(jpeg) > 0, timeout=20, message="1.jpg")

        # The composition saved: the photo's bytes, its mask, its outline and the words.
        app.wait_window_gone(TOAST_TITLE, timeout=15)
        app.click(*CANVAS_STRIP)
        app.key("ctrl+alt+s")
        app.window(SAVE_DIALOG)
        app.sync()
        app.key("Return")
        saved = os.path.join(bundle, "cache", "My project", "1.pelmora")
        wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0, timeout=20, message=saved)
        with zipfile.ZipFile(saved) as archive:
            document = json.loads(archive.read("composition.json"))
            masks = [name for name in archive.namelist() if name.startswith("masks/")]
        pictures = [item for item in document["items"] if item["kind"] == "picture"]
        self.assertEqual(len(pictures), 1)
        self.assertIn("mask", pictures[0])
        self.assertEqual(pictures[0]["border"], {"width": 6, "colour": "#ffffff"})
        self.assertEqual(len(masks), 1)
        self.assertEqual(sorted(item["text"] for item in document["items"] if item["kind"] == "caption"),
                         ["", "It's me"])
        app.stop()

        # A new run opens it: the same sticker.
        app = self.launch(bundle, args=[saved])
        app.window(CANVAS_TITLE)
        self.assertEqual(self.transparent_sticker(app, bundle, "2.png"), (width, height, pixels))

        # 抠图 again opens with its mask: the shown picture's corner is the checkerboard, the face is not.
        window, shown = self.cut_out(app, (0.5, 0.45), (0.5, 0.45))
        shot = app.screenshot()
        checker = {(255, 255, 255), (0xD8, 0xD8, 0xD8)}
        self.assertIn(shot.pixel(shown[0] + 3, shown[1] + 3), checker, "the photo's corner, cut away")
        self.assertNotIn(shot.pixel(shown[0] + shown[2] // 2, shown[1] + shown[3] // 2), checker, "the face")
        # A 去掉 stroke across the chin changes the cut-out.
        app.click(left_of(window) + 612 + 10, top_of(window) + 110 + 13)
        app.drag(shown[0] + int(0.35 * shown[2]), shown[1] + int(0.8 * shown[3]),
                 shown[0] + int(0.65 * shown[2]), shown[1] + int(0.8 * shown[3]))
        app.key("Return")
        app.wait_window_gone(CUTOUT_TITLE)
        changed = self.transparent_sticker(app, bundle, "3.png")
        self.assertNotEqual(changed, (width, height, pixels), "the cut-out changed")


def left_of(window):
    return window.geometry()[0]


def top_of(window):
    return window.geometry()[1]

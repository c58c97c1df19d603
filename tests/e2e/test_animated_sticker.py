# SPDX-License-Identifier: GPL-3.0-or-later
"""Animated stickers on the real program: Ctrl+G and Ctrl+Shift+G save the
next numbered GIF and put it on the clipboard as the file's bytes and as the file."""

import glob
import hashlib
import json
import os
import unittest
import urllib.parse
import zipfile

from harness import CANVAS_TITLE, MAIN_TITLE, TOAST_TITLE, Image, PelmoraTestCase, is_red, netpbm_header, run, wait_until

# A red bar with a blue end, shaken once a second: every frame of a loop differs.
BAR_W, BAR_H = 160, 60


def bar_png():
    """The bar as PNG bytes, made with ImageMagick."""
    return run(["convert", "-size", "%dx%d" % (BAR_W, BAR_H), "xc:#dc1e1e", "-fill", "#1e28d2",
                "-draw", "rectangle %d,0 %d,%d" % (BAR_W * 3 // 4, BAR_W - 1, BAR_H - 1), "png:-"]).stdout


def moving_composition(path, motion):
    """A .pelmora holding the bar with the given motion, as the program writes one."""
    picture = bar_png()
    entry = "pictures/%s.png" % hashlib.sha1(picture).hexdigest()
    document = {
        "format": "pelmora-composition",
        # Files with a moving item carry the version after the first.
        "version": 2,
        "canvas": {"width": 400, "height": 400},
        "area": {"left": -1, "top": -1, "width": 397, "height": 397},
        "ground": "#ffffff",
        "output": {"width": None, "height": None},
        "items": [{
            "id": 11, "kind": "picture", "left": 120, "top": 170, "layer": 0,
            "zoomH": 1000, "zoomV": 1000, "angle": 0, "flipH": False, "flipV": False,
            "picture": entry, "source": "", "width": BAR_W, "height": BAR_H,
            "motion": motion,
        }],
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("composition.json", json.dumps(document, indent=1))
        archive.writestr(entry, picture)
    return path


def delays(path):
    return run(["identify", "-format", "%T\n", path]).stdout.decode().split()


def coalesced(path, folder):
    """The frames as a viewer shows them, as PNG files (RGBA)."""
    os.makedirs(folder, exist_ok=True)
    run(["convert", path, "-coalesce", "PNG32:" + os.path.join(folder, "frame-%03d.png")])
    return sorted(glob.glob(os.path.join(folder, "frame-*.png")))


def rgb(path):
    return Image.from_file(path)


def alpha_channel(path):
    """(width, height, bytes) of a picture's alpha channel, one byte a pixel."""
    raw = run(["convert", path, "-alpha", "extract", "-depth", "8", "pgm:-"]).stdout
    width, height, pos = netpbm_header(raw, b"P5")
    return width, height, raw[pos:pos + width * height]


def edge_alpha(channel):
    """The largest alpha on the picture's outermost rows and columns."""
    width, height, data = channel
    edge = list(data[:width]) + list(data[(height - 1) * width:])
    edge += [data[y * width] for y in range(height)] + [data[y * width + width - 1] for y in range(height)]
    return max(edge)


class AnimatedStickerTest(PelmoraTestCase):

    def picture(self, bundle, name):
        return os.path.join(bundle, "cache", "My picture", name)

    def clipboard(self, app, target):
        result = app.display.x("xclip", "-selection", "clipboard", "-t", target, "-o", check=False, timeout=30)
        return result.stdout if result.returncode == 0 else None

    def start_with_shaken_bar(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        composition = moving_composition(os.path.join(self.tmp, "shaken.pelmora"),
                                         {"kind": "shake", "periodMs": 1000})
        app = self.launch(bundle, args=[composition])
        # The bar shows on the canvas once the file is open.
        wait_until(lambda: app.window_shot(CANVAS_TITLE).count(is_red) > 2000, message="the bar on the canvas")
        return bundle, app

    def saved(self, app, bundle, keys, name):
        app.key(keys)
        path = self.picture(bundle, name)
        # The toast is the last step: the file and the clipboard are done once it shows.
        app.window(TOAST_TITLE)
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, message=name)
        with open(path, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"GIF89a"))
        # Loops forever: the NETSCAPE2.0 block with no repeat count.
        self.assertIn(b"NETSCAPE2.0\x03\x01\x00\x00", data)
        # One loop of a second at 25 frames a second, 4 hundredths each.
        self.assertEqual(delays(path), ["4"] * 25)
        return path, data

    def check_clipboard(self, app, path, data):
        targets = wait_until(lambda: (lambda t: t if "image/gif" in t else None)(app.clipboard_targets()),
                             message="image/gif offered")
        for target in ("image/gif", "text/uri-list", "x-special/gnome-copied-files"):
            self.assertIn(target, targets)
        self.assertEqual(self.clipboard(app, "image/gif"), data, "the clipboard's GIF is the file")
        address = "file://" + urllib.parse.quote(path)
        self.assertEqual(self.clipboard(app, "text/uri-list").decode().split(), [address])
        self.assertEqual(self.clipboard(app, "x-special/gnome-copied-files").decode().strip(),
                         "copy\n" + address)

    def test_ctrl_g_saves_the_animation_and_copies_the_file(self):
        bundle, app = self.start_with_shaken_bar()
        # From the main window (its header band takes the keys).
        x, y, _, _ = app.window(MAIN_TITLE).geometry()
        app.click(x + 400, y + 30)
        path, data = self.saved(app, bundle, "ctrl+g", "1.gif")

        frames = coalesced(path, os.path.join(self.tmp, "frames"))
        self.assertEqual(len(frames), 25)
        pictures = [rgb(frame) for frame in frames]
        self.assertEqual((pictures[0].width, pictures[0].height), (400, 400))
        # The canvas on its white ground, the bar moving from frame to frame.
        self.assertEqual(pictures[0].pixel(2, 2), (255, 255, 255))
        for before, after in zip(pictures, pictures[1:]):
            self.assertGreater(after.mean_difference(before), 0.05, "consecutive frames differ")
        for picture in pictures:
            self.assertGreater(picture.count(is_red), 4000, "the bar is in every frame")
        self.check_clipboard(app, path, data)

        # Nothing else was written, and the next one takes the next number.
        app.wait_window_gone(TOAST_TITLE)
        self.assertEqual(sorted(os.listdir(os.path.dirname(path))), ["1.gif"])
        app.key("ctrl+g")
        wait_until(lambda: os.path.exists(self.picture(bundle, "2.gif")), message="2.gif")

    def test_ctrl_shift_g_saves_a_transparent_animation_cut_to_what_moves(self):
        bundle, app = self.start_with_shaken_bar()
        # From the canvas window as well as from the main window.
        x, y, _, _ = app.window(CANVAS_TITLE).geometry()
        app.click(x + 20, y + 20)
        path, data = self.saved(app, bundle, "ctrl+shift+g", "1.gif")

        frames = coalesced(path, os.path.join(self.tmp, "frames"))
        self.assertEqual(len(frames), 25)
        first = rgb(frames[0])
        # Cut to the shaken bar and its margin, far smaller than the canvas.
        self.assertGreaterEqual(first.width, BAR_W)
        self.assertLess(first.width, BAR_W + 60)
        self.assertGreaterEqual(first.height, BAR_H)
        self.assertLess(first.height, BAR_H + 60)
        for frame in frames:
            channel = alpha_channel(frame)
            # The ground is not drawn, and every frame's bar lies inside the cut:
            # nothing drawn reaches the edge.
            self.assertEqual(edge_alpha(channel), 0, "transparent all round")
            self.assertGreater(sum(1 for a in channel[2] if a == 255), BAR_W * BAR_H // 2, "the bar is drawn")
        self.check_clipboard(app, path, data)


if __name__ == "__main__":
    unittest.main()

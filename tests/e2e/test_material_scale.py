# SPDX-License-Identifier: GPL-3.0-or-later
"""The material library on the real program: special files among the pictures, and a
category of 2,000 pictures scrolled to its end, picked from and measured."""

import os
import struct
import subprocess
import time
import unittest
import zlib

from harness import CANVAS_TITLE, MAIN_TITLE, PelmoraTestCase, wait_until

MAIN_X, MAIN_Y = 50, 50
BODY_LIST = (MAIN_X + 87, MAIN_Y + 117, 190, 500)   # 图标列表框EX1_身体
FACE_LIST = (MAIN_X + 719, MAIN_Y + 117, 190, 500)  # 图标列表框EX1_脸型
MAGENTA = (255, 0, 255)


def png(width, height, rows):
    """An 8-bit RGB PNG from raw rows of width * 3 bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def noisy_png(size=64):
    return png(size, size, [os.urandom(size * 3) for _ in range(size)])


def plain_png(colour, size=200):
    return png(size, size, [bytes(colour) * size for _ in range(size)])


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def near(pixel, colour, tolerance=40):
    return all(abs(a - b) < tolerance for a, b in zip(pixel, colour))


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


class MaterialScaleTest(PelmoraTestCase):

    def wait_for(self, app, what, predicate, timeout=30):
        try:
            return wait_until(predicate, timeout=timeout, message=what)
        except AssertionError:
            print(app.output())
            raise

    def test_a_fifo_among_the_first_faces_never_freezes_the_program(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        faces = os.path.join(bundle, "cache", "face")
        # The category listed first (names compared upper-cased, unit by unit).
        first = sorted(os.listdir(faces), key=lambda name: ([ord(c) for c in name.upper()], name))[0]
        os.mkfifo(os.path.join(faces, first, "000.png"))
        os.mkfifo(os.path.join(bundle, "cache", "body", sorted(os.listdir(os.path.join(bundle, "cache", "body")))[0],
                               "no face", "000.png"))
        app = self.launch(bundle)

        # MainWindow paints its lists: the first face cell shows a picture, not a blank cell.
        x, y, w, h = FACE_LIST
        cell = (x + 49, y + 48)

        def face_painted():
            shot = app.screenshot(x, y, w, 100)
            return len({shot.pixel(i, j) for i in range(5, w - 10, 4) for j in range(5, 95, 4)}) > 12
        self.wait_for(app, "the face list painted", face_painted)

        # The program answers: a picked face reaches the canvas (the first pick lays the card).
        blank = app.window_shot(CANVAS_TITLE)
        app.click(*cell)

        def canvas_changed():
            return app.window_shot(CANVAS_TITLE).mean_difference(blank) > 5
        self.wait_for(app, "the canvas to show the pick", canvas_changed)
        self.assertTrue(app.running())
        # And it ends on a termination request as usual.
        app.proc.terminate()
        self.assertIsNotNone(app.wait_exit(timeout=20))

    def test_a_category_of_2000_pictures_scrolls_to_its_end_and_its_last_picture_is_placed(self):
        material = os.path.join(self.tmp, "material")
        folder = os.path.join(material, "body", "big", "no face")
        os.makedirs(folder)
        pool = [noisy_png() for _ in range(50)]
        for i in range(1999):
            write(os.path.join(folder, "%04d.png" % i), pool[i % len(pool)])
        write(os.path.join(folder, "1999.png"), plain_png(MAGENTA))
        write(os.path.join(material, "face", "f", "1.png"), noisy_png())
        app = self.launch(self.bundle(material=material, config_ini="[up]\r\nup=o\r\n"))

        # Scroll the body pictures to the end with the wheel: one row a notch, 1,000 rows.
        x, y, w, h = BODY_LIST
        app.move(x + w // 2, y + h // 2)
        self.display.x("xdotool", "click", "--repeat", "1100", "--delay", "3", "5", timeout=120)

        # Two columns of 85-pixel cells: the last picture is the second cell of the bottom row.
        last = (x + 98 + 42, y + 409 + 42)
        self.wait_for(app, "the last picture shown at the end of the list",
                      lambda: near(app.screenshot(last[0] - 4, last[1] - 4, 8, 8).pixel(4, 4), MAGENTA))

        # The first pick lays the notice card, the second places the picture.
        app.click(*last)
        app.click(*last)

        def magenta_on_canvas():
            return app.window_shot(CANVAS_TITLE).count(lambda r, g, b: near((r, g, b), MAGENTA))
        # 200 x 200 placed at a zoom of 650: 130 x 130 pixels.
        self.wait_for(app, "the picked picture on the canvas", lambda: magenta_on_canvas() > 12000)

        rss = rss_kib(app.proc.pid)
        print("resident memory after scrolling 2,000 pictures and placing one: %.1f MiB" % (rss / 1024.0))
        self.assertGreater(rss, 0)
        self.assertLess(rss, 400 * 1024, app.output())


if __name__ == "__main__":
    unittest.main()

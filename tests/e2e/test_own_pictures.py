# SPDX-License-Identifier: GPL-3.0-or-later
"""The user's own pictures on the real program: paste with Ctrl+V, drops from a file manager
onto the canvas and into the library, and the category lists' 新建分类 and 打开分类文件夹."""

import glob
import os
import shutil
import stat
import subprocess
import unittest
import zipfile

from harness import (CANVAS_TITLE, FIXTURES_DIR, SAMPLE_DIR, TOAST_TITLE, Image, PelmoraTestCase, colour_box, is_blue,
                     is_green, is_red, wait_until)

MAIN_X, MAIN_Y = 50, 50
CANVAS_X, CANVAS_Y = MAIN_X + 297, MAIN_Y + 112
# The drawing area (动画框1) lies at (-1, -1) in the canvas window: box point (x, y) is window point (x - 1, y - 1).
BOX_X, BOX_Y = CANVAS_X - 1, CANVAS_Y - 1
FACE_PICTURES = (MAIN_X + 719, MAIN_Y + 117, 190, 500)
FACE_CATEGORIES = (MAIN_X + 918, MAIN_Y + 113, 56, 513)
# 按钮1 打开文件夹 of the caption window (at MAIN_X + 288, MAIN_Y + 520): at (331, 70), 80 x 24.
OPEN_FOLDER_BUTTON = (MAIN_X + 288 + 331 + 40, MAIN_Y + 520 + 70 + 12)
# Category menu rows from where it pops up: 4 px padding, 25 px entries.
MENU_ROW = {1: 4 + 12, 2: 29 + 12}


def is_yellow(r, g, b):
    # Apart from the blue selection handles and any other picture here.
    return r > 200 and g > 200 and b < 80


def make_picture(path, size, colour, *extra):
    subprocess.run(["convert", "-size", size, "xc:" + colour, *extra, path], check=True)
    return path


class OwnPicturesTest(PelmoraTestCase):

    def setUp(self):
        super().setUp()
        self.files = os.path.join(self.tmp, "files")
        os.makedirs(self.files)

    def file(self, name):
        return os.path.join(self.files, name)

    def canvas_box(self, app, predicate):
        return colour_box(app.window_shot(CANVAS_TITLE), predicate)

    def wait_canvas_box(self, app, predicate, expected):
        """Waits until the matching pixels of the canvas cover `expected` (x, y, w, h in box points)."""
        def matches():
            box = self.canvas_box(app, predicate)
            return box is not None and all(abs(a - b) <= 2 for a, b in zip(box, expected))
        wait_until(matches, message="pixels at %r (last %r)" % (expected, self.canvas_box(app, predicate)))

    def set_clipboard(self, target, data):
        """Puts data on the clipboard with xclip, which keeps serving it in the background."""
        proc = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", target, "-i"], stdin=subprocess.PIPE,
                                env=self.display.env)
        proc.communicate(data)
        wait_until(lambda: target in self.display.x("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o",
                                                   check=False).stdout.decode(),
                   message="the clipboard to offer %s" % target)

    def test_paste_a_picture_and_a_list_of_files(self):
        app = self.launch(self.bundle())
        with open(make_picture(self.file("wide.png"), "400x200", "#ff0000"), "rb") as f:
            self.set_clipboard("image/png", f.read())
        # The canvas made active by a click on an empty spot, then Ctrl+V.
        app.click(BOX_X + 380, BOX_Y + 20)
        app.key("ctrl+v")
        # Shrunk to fit 260 x 260, centred on the canvas, selected (the handles show).
        self.wait_canvas_box(app, is_red, (70, 135, 260, 130))
        shot = app.window_shot(CANVAS_TITLE)
        self.assertTrue(any(is_blue(*shot.pixel(x, y)) for x in range(40, 80) for y in range(110, 140)),
                        "no handle near the pasted picture's corner")
        # No notice card: the canvas outside the picture stays white.
        self.assertEqual(shot.pixel(20, 20), (255, 255, 255))

        # A list of files from a file manager's copy: each placed, 20 px further each.
        yellow = make_picture(self.file("yellow.bmp"), "40x40", "#ffff00")
        green = make_picture(self.file("green.gif"), "40x40", "#00ff00")
        uris = "file://%s\r\nfile://%s\r\n" % (yellow, green)
        self.set_clipboard("text/uri-list", uris.encode())
        app.click(BOX_X + 380, BOX_Y + 20)
        app.key("ctrl+v")
        self.wait_canvas_box(app, is_green, (200, 200, 40, 40))
        # The yellow one lies beneath the green one but shows on its upper left.
        self.wait_canvas_box(app, is_yellow, (180, 180, 40, 40))

    def test_a_pasted_animation_is_saved_with_its_own_bytes(self):
        bundle = self.bundle()
        app = self.launch(bundle)
        # 520 x 260, red then blue: shrunk to fit the canvas, its first frame drawn.
        gif = make_picture(self.file("moving.gif"), "520x260", "#ff0000", "-size", "520x260", "xc:#0000ff",
                           "-loop", "0")
        with open(gif, "rb") as f:
            gif_bytes = f.read()
        self.set_clipboard("image/gif", gif_bytes)
        app.click(BOX_X + 380, BOX_Y + 20)
        app.key("ctrl+v")
        self.wait_canvas_box(app, is_red, (70, 135, 260, 130))

        # Saved as a composition, the picture is the GIF as it was, byte for byte.
        app.key("ctrl+alt+s")
        app.window("保存工程")
        app.sync()
        app.key("Return")
        saved = os.path.join(bundle, "cache", "My project", "1.pelmora")
        wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0, message=saved)
        with zipfile.ZipFile(saved) as archive:
            pictures = [name for name in archive.namelist() if name.startswith("pictures/")]
            self.assertEqual([archive.read(name) for name in pictures], [gif_bytes], pictures)

    def test_drop_onto_the_canvas(self):
        app = self.launch(self.bundle())
        red = make_picture(self.file("red.png"), "100x50", "none", "-fill", "#ff0000", "-draw",
                           "rectangle 0,0 49,49")  # right half transparent
        notes = self.file("notes.png")
        with open(notes, "w") as f:
            f.write("not a picture")
        yellow = make_picture(self.file("photo.jpg"), "60x60", "#ffff00")
        source = self.drag_source([red, notes, yellow])

        self.assertEqual(source.drag_to(BOX_X + 120, BOX_Y + 130), "dropped copy")
        # The refusal is explained in a toast, which lies over the canvas for its 1.5 s.
        app.window(TOAST_TITLE)
        app.wait_window_gone(TOAST_TITLE)
        # The first centred on the drop point, with its transparent half see-through;
        # the refused file skipped; the next one 20 px right and down.
        self.wait_canvas_box(app, is_red, (70, 105, 50, 50))
        self.wait_canvas_box(app, is_yellow, (110, 120, 60, 60))

    def test_a_photo_taken_upright_stays_upright(self):
        # A phone's portrait photo: stored on its side, with the EXIF orientation that turns it back.
        photo = os.path.join(FIXTURES_DIR, "pictures", "portrait6_120x240.jpg")
        with open(photo, "rb") as f:
            photo_bytes = f.read()
        # A face library of one empty category, so that the list will show the photo alone.
        material = os.path.join(self.tmp, "material")
        shutil.copytree(os.path.join(SAMPLE_DIR, "body"), os.path.join(material, "body"))
        os.makedirs(os.path.join(material, "face", "相片"))
        bundle = self.bundle(material=material)
        app = self.launch(bundle)
        self.set_clipboard("image/jpeg", photo_bytes)
        app.click(BOX_X + 380, BOX_Y + 20)
        app.key("ctrl+v")
        # Upright and portrait, centred on the canvas: red above (a green corner top left), blue below.
        self.wait_canvas_box(app, is_red, (140, 80, 120, 120))
        shot = app.window_shot(CANVAS_TITLE)
        for (bx, by), colour in (((155, 95), is_green), ((200, 260), is_blue), ((240, 100), is_red)):
            self.assertTrue(colour(*shot.pixel(bx - 1, by - 1)), (bx, by, shot.pixel(bx - 1, by - 1)))

        # The sticker shows it so too (the area's corner at (-1, -1) on the canvas).
        app.key("ctrl+s")
        sticker = os.path.join(bundle, "cache", "My picture", "1.jpg")
        wait_until(lambda: os.path.exists(sticker) and os.path.getsize(sticker) > 0, message="1.jpg")
        picture = Image.from_file(sticker)
        for (bx, by), colour in (((155, 95), is_green), ((200, 260), is_blue), ((240, 100), is_red)):
            self.assertTrue(colour(*picture.pixel(bx - 1, by - 1)), (bx, by, picture.pixel(bx - 1, by - 1)))

        # Dropped into the library it is kept upright, and the list shows it upright.
        source = self.drag_source([photo])
        x, y, w, h = FACE_PICTURES
        self.assertEqual(source.drag_to(x + w // 2, y + h - 40), "dropped copy")
        copy = os.path.join(bundle, "cache", "face", "相片", "portrait6_120x240.png")
        wait_until(lambda: os.path.exists(copy), message="the copy in the face category")
        kept = Image.from_file(copy)
        self.assertEqual((kept.width, kept.height), (120, 240))
        self.assertTrue(is_red(*kept.pixel(100, 60)) and is_blue(*kept.pixel(60, 200)))

        def listed_upright():
            shown = app.screenshot(x, y, w, h)
            red, blue = colour_box(shown, is_red), colour_box(shown, is_blue)
            # Red above blue, each about as wide as high: a portrait picture's two halves.
            return (red is not None and blue is not None and red[1] < blue[1]
                    and abs(red[2] - red[3]) <= 2 and abs(blue[2] - blue[3]) <= 2)
        wait_until(listed_upright, message="the photo upright in the face list (red %r, blue %r)" % (
            colour_box(app.screenshot(x, y, w, h), is_red), colour_box(app.screenshot(x, y, w, h), is_blue)))
        # The photo itself is as it was.
        with open(photo, "rb") as f:
            self.assertEqual(f.read(), photo_bytes)

    def test_drop_into_the_face_library(self):
        bundle = self.bundle()
        app = self.launch(bundle)
        # An animated GIF (green, then blue) goes in as it is; a JPEG becomes a PNG.
        green = make_picture(self.file("green.gif"), "64x64", "#00ff00", "-size", "64x64", "xc:#0000ff",
                             "-loop", "0")
        with open(green, "rb") as f:
            gif_bytes = f.read()
        photo = make_picture(self.file("photo.jpg"), "30x30", "#ffff00")
        source = self.drag_source([green, photo])
        x, y, w, h = FACE_PICTURES
        self.assertEqual(source.drag_to(x + w // 2, y + h - 40), "dropped copy")

        copies = wait_until(lambda: glob.glob(os.path.join(bundle, "cache", "face", "*", "green.gif")),
                            message="the copy in the face category")
        self.assertEqual(len(copies), 1)
        with open(copies[0], "rb") as f:
            self.assertEqual(f.read(), gif_bytes)
        converted = os.path.join(os.path.dirname(copies[0]), "photo.png")
        wait_until(lambda: os.path.exists(converted), message="photo.png")
        with open(converted, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        # The list shows the new picture, by its first frame.
        wait_until(lambda: app.screenshot(x, y, w, h).count(lambda r, g, b: is_green(r, g, b)) > 500,
                   message="the green picture in the face list")

        # The same files again are kept beside them, under new names.
        self.assertEqual(source.drag_to(x + w // 2, y + h - 40), "dropped copy")
        again = os.path.join(os.path.dirname(copies[0]), "green (2).gif")
        wait_until(lambda: os.path.exists(again) and os.path.getsize(again) == len(gif_bytes),
                   message="green (2).gif")
        with open(again, "rb") as f:
            self.assertEqual(f.read(), gif_bytes)

    def test_new_category_and_its_folder(self):
        bundle = self.bundle()
        # xdg-open stands in for the file manager: it writes down what it was asked to open.
        bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(bin_dir)
        opened = os.path.join(self.tmp, "opened.txt")
        script = os.path.join(bin_dir, "xdg-open")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % opened)
        os.chmod(script, os.stat(script).st_mode | stat.S_IEXEC)
        app = self.launch(bundle, extra_env={"PATH": bin_dir + os.pathsep + os.environ["PATH"]})

        x, y, w, h = FACE_CATEGORIES
        before = sorted(os.listdir(os.path.join(bundle, "cache", "face")))
        app.click(x + 20, y + h - 30, button=3)
        app.click(x + 20 + 20, y + h - 30 + MENU_ROW[1])
        app.window("新建分类")
        app.type("mine")
        app.key("Return")
        folder = os.path.join(bundle, "cache", "face", "mine")
        wait_until(lambda: os.path.isdir(folder), message="the new category's folder")
        # It is shown: the face picture list is empty now.
        px, py, pw, ph = FACE_PICTURES
        wait_until(lambda: app.screenshot(px + 10, py + 10, pw - 20, 90).count(
            lambda r, g, b: r < 120 and g < 120 and b < 120) == 0, message="an empty face picture list")

        # The same name again is refused with a toast, and nothing else is made.
        app.wait_window_gone("新建分类")
        app.click(x + 20, y + h - 30, button=3)
        app.click(x + 20 + 20, y + h - 30 + MENU_ROW[1])
        app.window("新建分类")
        app.type("mine")
        app.key("Return")
        app.window(TOAST_TITLE)
        self.assertEqual(sorted(os.listdir(os.path.join(bundle, "cache", "face"))), sorted(before + ["mine"]))

        # 打开分类文件夹 on the first category opens its folder.
        app.wait_window_gone(TOAST_TITLE)
        app.click(x + 20, y + 12, button=3)
        app.click(x + 20 + 20, y + 12 + MENU_ROW[2])
        wait_until(lambda: os.path.exists(opened), message="xdg-open to be run")
        with open(opened) as f:
            self.assertIn(os.path.join(bundle, "cache", "face"), f.read())
        # Opened: nothing to tell.
        self.assertEqual(app.find_windows(TOAST_TITLE), [])

    def test_without_a_program_to_open_folders_a_toast_says_so(self):
        bundle = self.bundle()
        # A PATH without xdg-open or any browser: nothing can open a folder.
        empty = os.path.join(self.tmp, "empty-bin")
        os.makedirs(empty)
        app = self.launch(bundle, extra_env={"PATH": empty})
        x, y, w, h = FACE_CATEGORIES
        # 打开分类文件夹 on the first category.
        app.click(x + 20, y + 12, button=3)
        app.click(x + 20 + 20, y + 12 + MENU_ROW[2])
        app.window(TOAST_TITLE)
        app.wait_window_gone(TOAST_TITLE)
        # 打开文件夹 under the captions.
        app.click(*OPEN_FOLDER_BUTTON)
        app.window(TOAST_TITLE)
        self.assertTrue(os.path.isdir(os.path.join(bundle, "cache", "My picture")))
        self.assertTrue(app.running())

    def test_without_a_cache_folder_a_drop_changes_nothing(self):
        bundle = self.bundle(material=None)
        app = self.launch(bundle)
        green = make_picture(self.file("green.png"), "20x20", "#00ff00")
        source = self.drag_source([green])
        x, y, w, h = FACE_PICTURES
        source.drag_to(x + w // 2, y + h // 2)
        app.window(TOAST_TITLE)
        self.assertFalse(os.path.exists(os.path.join(bundle, "cache")))


if __name__ == "__main__":
    unittest.main()

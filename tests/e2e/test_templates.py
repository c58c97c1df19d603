# SPDX-License-Identifier: GPL-3.0-or-later
"""Templates on the real program: the selected picture marked as a slot through the layer menu and its
naming window, the slot's tag on the canvas (never in the sticker), undo of the marking, and 保存为模板…
from the 工程 menu writing cache/My template, read back by `pelmora render --picture`."""

import json
import os
import subprocess

from harness import Image, colour_box, is_green, is_red, run, wait_until
from placed_picture import MAIN_X, MAIN_Y, PlacedPictureCase

# Layer menu rows from where it pops up: 4 px padding, 25 px entries, 9 px separators. Entries 1-25
# hold five separators (3, 7, 11, 14 and 16), so 设为模板槽… (26) starts 4 + 20 * 25 + 5 * 9
# below the menu's top.
MARK_SLOT_ROW = 4 + 20 * 25 + 5 * 9 + 12
SLOT_WINDOW = "设为模板槽"
# 按钮EX4_工程; with no recent compositions: three entries, a separator, 贴纸包… and 保存为模板….
PROJECT_BUTTON = (MAIN_X + 726 + 33, MAIN_Y + 10 + 27)
TEMPLATE_ENTRY = (PROJECT_BUTTON[0], MAIN_Y + 10 + 55 + 4 + 3 * 25 + 9 + 25 + 12)
NAME_WINDOW = "保存为模板"


def is_tag(r, g, b):
    """The slot tag's orange (over the red picture)."""
    return r > 200 and 60 < g < 130 and b < 70


class TemplateTest(PlacedPictureCase):

    def tags(self, app):
        return self.canvas(app).count(is_tag, 150, 150, 130, 65)

    def test_mark_a_slot_and_save_the_canvas_as_a_template(self):
        app = self.start()
        self.assertEqual(self.tags(app), 0)
        sx, sy = self.at(200, 180)
        app.click(sx, sy, button=3)  # selects the picture and opens the layer menu
        app.sync()
        shot = os.environ.get("PELMORA_LAYER_MENU_SHOT")
        if shot:
            app.screenshot().save(shot)
        app.click(sx + 40, sy + MARK_SLOT_ROW)
        window = app.window(SLOT_WINDOW)
        app.sync()
        # The name proposed is selected: typing replaces it.
        app.type("face")
        shot = os.environ.get("PELMORA_SLOT_WINDOW_SHOT")
        if shot:
            app.screenshot().save(shot)
        app.key("Return")
        app.wait_window_gone(SLOT_WINDOW)
        wait_until(lambda: self.tags(app) > 40, message="the slot's tag on the canvas\n" + app.output())
        shot = os.environ.get("PELMORA_SLOT_TAG_SHOT")
        if shot:
            app.screenshot().save(shot)

        # The second caption (the left one) too, from the keyboard: Up marks the menu's last entry that can act,
        # 设为模板槽… (取消模板槽 is greyed); its window asks for the default words as well.
        cx, cy = self.at(120, 362)
        app.click(cx, cy, button=3)
        app.sync()
        app.key("Up")
        app.key("Return")
        app.window(SLOT_WINDOW)
        app.sync()
        app.type("top")
        app.key("Tab")
        app.key("ctrl+a")
        app.type("hello")
        shot = os.environ.get("PELMORA_TEXT_SLOT_WINDOW_SHOT")
        if shot:
            app.screenshot().save(shot)
        app.key("Return")
        app.wait_window_gone(SLOT_WINDOW)

        # The tag is the editor's: the saved sticker has none.
        app.click(*self.at(60, 60))
        app.key("ctrl+s")
        picture = os.path.join(self.bundle_dir, "cache", "My picture", "1.jpg")
        wait_until(lambda: os.path.isfile(picture) and os.path.getsize(picture) > 0, message="1.jpg")
        sticker = Image.from_file(picture)
        self.assertEqual(sticker.count(is_tag, 150, 150, 130, 65), 0)

        # 保存为模板… asks for the name and writes cache/My template/mine.pelmora.
        app.click(*PROJECT_BUTTON)
        app.sync()
        app.click(*TEMPLATE_ENTRY)
        app.window(NAME_WINDOW)
        app.sync()
        app.type("mine")
        shot = os.environ.get("PELMORA_TEMPLATE_NAME_SHOT")
        if shot:
            app.screenshot().save(shot)
        app.key("Return")
        saved = os.path.join(self.bundle_dir, "cache", "My template", "mine.pelmora")
        wait_until(lambda: os.path.isfile(saved), message="the template file\n" + app.output())
        document = json.loads(subprocess.run(["unzip", "-p", saved, "composition.json"], stdout=subprocess.PIPE,
                                             check=True).stdout)
        self.assertEqual(document["version"], 4)
        self.assertEqual(document["template"], {"name": "mine", "keywords": ["mine"]})
        slots = {item["id"]: item["slot"] for item in document["items"] if "slot" in item}
        self.assertEqual(slots, {10: {"name": "top", "words": "hello"}, 12: {"name": "face", "crop": "none"}})

        # Filled from the command line: a green picture where the red and blue one was.
        green = os.path.join(self.tmp, "green.png")
        run(["convert", "-size", "90x45", "xc:#00ff00", "PNG32:" + green])
        out = os.path.join(self.tmp, "filled.png")
        run([os.environ["PELMORA_EXE"], "render", saved, "-o", out, "--picture", "face=" + green, "--text", "top="])
        filled = Image.from_file(out)
        self.assertIsNone(colour_box(filled, is_red))
        box = colour_box(filled, is_green)
        self.assertIsNotNone(box)
        self.assertLessEqual(abs(box[2] - 130), 2)
        self.assertLessEqual(abs(box[3] - 65), 2)

        # Marking was one step: Ctrl+Z takes the slot (and its tag) away.
        app.click(*self.at(60, 60))
        app.key("ctrl+z")
        wait_until(lambda: self.tags(app) == 0, message="the tag gone with the undo\n" + app.output())
        app.key("ctrl+y")
        wait_until(lambda: self.tags(app) > 40, message="the tag back with the redo\n" + app.output())

# SPDX-License-Identifier: GPL-3.0-or-later
"""The canvas plays motions and animated pictures on the real program."""

import hashlib
import json
import os
import subprocess
import zipfile

from harness import Window, colour_box, is_green, is_red, wait_until
from placed_picture import CANVAS_X, CANVAS_Y, PlacedPictureCase

# The strip at the canvas's right edge: a click there activates the canvas and hides the handles.
CANVAS_STRIP = (CANVAS_X + 398, CANVAS_Y + 200)
SAVE_DIALOG = "保存工程"

# Menu rows from the menu's top: 4 px padding, 25 px entries, 9 px separators.
# The layer menu's separators are its entries 3, 7, 11, 14 and 16; 动作 is entry 19.
LAYER_SEPARATORS = {3, 7, 11, 14, 16}
MOTION_ENTRY = 19
# The 动作 submenu: 1 不动 ... 4 弹跳 ...; its separator is entry 8.
MOTION_SEPARATORS = {8}
STILL, BOUNCE = 1, 4


def row_top(entry, separators):
    y = 4
    for number in range(1, entry):
        y += 9 if number in separators else 25
    return y


class CanvasAnimationTest(PlacedPictureCase):

    def popup_at(self, app, left, top, what):
        """The program's shown window whose top-left corner is (left, top): a menu just opened."""
        def found():
            for wid in app.program_windows():
                window = Window(app.display, wid)
                if window.is_viewable() and window.geometry()[:2] == (left, top):
                    return window
            return None
        return wait_until(found, message="%s at (%d, %d)\n%s" % (what, left, top, app.output()))

    def popup_beside(self, app, menu, top, what):
        """The program's shown window right of the menu whose top is `top`: its submenu."""
        menu_x, _, menu_w, _ = menu.geometry()

        def found():
            for wid in app.program_windows():
                window = Window(app.display, wid)
                if not window.is_viewable():
                    continue
                x, y, _, _ = window.geometry()
                if y == top and menu_x + menu_w - 8 <= x <= menu_x + menu_w:
                    return window
            return None
        return wait_until(found, message="%s beside the menu\n%s" % (what, app.output()))

    def choose_motion(self, app, entry):
        """Gives the selected object a motion through the layer menu and its 动作 submenu, with the mouse."""
        sx, sy = self.at(200, 120)
        app.click(sx, sy, button=3)
        menu = self.popup_at(app, sx, sy, "the layer menu")
        motion_top = sy + row_top(MOTION_ENTRY, LAYER_SEPARATORS)
        app.click(sx + 40, motion_top + 12)
        # The submenu's first entry is level with 动作.
        submenu = self.popup_beside(app, menu, motion_top - 4, "the 动作 submenu")
        x, y, _, _ = submenu.geometry()
        app.click(x + 40, y + row_top(entry, MOTION_SEPARATORS) + 12)
        wait_until(lambda: not menu.is_viewable() and not submenu.is_viewable(),
                   message="the menus closed\n" + app.output())
        app.sync()

    def test_a_picture_given_bounce_jumps_until_it_stands_still_again(self):
        app = self.start()
        app.click(*self.at(200, 180))  # selects the picture
        app.click(*CANVAS_STRIP)  # the handles out of the way; the selection stays
        first = self.canvas(app)
        self.assertEqual(self.canvas(app).mean_difference(first), 0, "a still canvas stays as it is")

        self.choose_motion(app, BOUNCE)
        shown = self.canvas(app)
        wait_until(lambda: self.canvas(app).mean_difference(shown) > 0,
                   message="the canvas changing by itself\n" + app.output())
        # It leaves the ground upward (a quarter of its 65 px height at the top) and comes back
        # down.
        def top():
            box = colour_box(self.canvas(app), is_red)
            self.assertEqual((box[0], box[2]), (150, 65))  # straight up and down
            return box[1]
        wait_until(lambda: top() < 139, message="the picture high off the ground\n" + app.output())
        wait_until(lambda: top() > 146, message="the picture near the ground again\n" + app.output())

        self.choose_motion(app, STILL)

        def at_rest_and_still():
            shot = self.canvas(app)
            return colour_box(shot, is_red) == (150, 150, 65, 65) and self.canvas(app).mean_difference(shot) == 0
        wait_until(at_rest_and_still, message="the picture standing still again\n" + app.output())

    def test_the_menu_key_and_shift_f10_reach_the_motions_from_the_keyboard(self):
        app = self.start()
        app.click(*self.at(200, 180))  # selects the picture; the canvas takes the keys
        centre = self.at(214, 182)  # the picture's centre
        for keys in ("Menu", "shift+F10"):
            app.key(keys)
            menu = self.popup_at(app, *centre, what="the layer menu opened by %s" % keys)
            # Up from nothing marks the last entry that can act, 设为模板槽… (取消模板槽, 组合 and
            # 取消组合 are greyed), then 添加文字, 描边, 裁剪, 抠图, and once more 动作;
            # Right opens its submenu at 不动; two Downs reach 旋转.
            app.key("Up", "Up", "Up", "Up", "Up", "Up", "Right", "Down", "Down", "Return")
            wait_until(lambda: not menu.is_viewable(), message="the menu closed\n" + app.output())
            shown = self.canvas(app)
            wait_until(lambda: self.canvas(app).mean_difference(shown) > 0,
                       message="the picture turning after %s\n%s" % (keys, app.output()))
            # Back to 不动 the same way.
            app.key(keys)
            menu = self.popup_at(app, *centre, what="the layer menu opened by %s again" % keys)
            app.key("Up", "Up", "Up", "Up", "Up", "Up", "Right", "Return")

            def at_rest_and_still():
                shot = self.canvas(app)
                return colour_box(shot, is_red) == (150, 150, 65, 65) and self.canvas(app).mean_difference(shot) == 0
            wait_until(at_rest_and_still, message="the picture standing still again\n" + app.output())

    def test_an_animated_gif_on_the_canvas_plays(self):
        app = self.start()
        # Saved as a composition (Ctrl+Alt+S, the proposed name taken with Enter) ...
        app.click(*CANVAS_STRIP)
        app.key("ctrl+alt+s")
        app.window(SAVE_DIALOG)
        app.sync()
        app.key("Return")
        saved = os.path.join(self.bundle_dir, "cache", "My project", "1.pelmora")
        wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0,
                   message="%s\n%s" % (saved, app.output()))

        # ... whose picture becomes a GIF of the same size: red|blue, then green|blue, 200 ms each.
        gif = os.path.join(self.tmp, "halves.gif")
        subprocess.run(["convert", "-delay", "20", "-loop", "0",
                        "(", "-size", "100x100", "xc:#ff0000", "-size", "100x100", "xc:#0000ff", "+append", ")",
                        "(", "-size", "100x100", "xc:#00ff00", "-size", "100x100", "xc:#0000ff", "+append", ")",
                        gif], check=True)
        with open(gif, "rb") as f:
            gif_bytes = f.read()
        self.assertEqual(gif_bytes[:6], b"GIF89a")
        animated = os.path.join(self.tmp, "animated.pelmora")
        with zipfile.ZipFile(saved) as source, zipfile.ZipFile(animated, "w") as target:
            document = json.loads(source.read("composition.json"))
            pictures = [item for item in document["items"] if item.get("kind") == "picture"]
            self.assertEqual(len(pictures), 1)
            old = pictures[0]["picture"]
            new = "pictures/%s.gif" % hashlib.sha1(gif_bytes).hexdigest()
            pictures[0]["picture"] = new
            for name in source.namelist():
                if name not in (old, "composition.json"):
                    target.writestr(name, source.read(name))
            target.writestr(new, gif_bytes)
            target.writestr("composition.json", json.dumps(document))

        # Dropped on the canvas, it opens and the picture plays its frames.
        app.click(*CANVAS_STRIP)
        app.key("ctrl+n")
        app.sync()
        source = self.drag_source([animated])
        self.assertEqual(source.drag_to(CANVAS_X + 200, CANVAS_Y + 200), "dropped copy")
        app.sync()
        wait_until(lambda: colour_box(self.canvas(app), is_green) == (150, 150, 65, 65),
                   message="the GIF's second frame\n" + app.output())
        wait_until(lambda: colour_box(self.canvas(app), is_red) == (150, 150, 65, 65),
                   message="the GIF's first frame again\n" + app.output())

# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program running natively on Wayland, in a Weston compositor of the test's own.

Weston's headless backend has no seat: no keyboard, no pointer and so no clipboard
either (wl-copy and wl-paste answer "Missing a seat"). So Weston runs here with its
X11 backend inside the test's own Xvfb: its output is one X window, and xdotool's keys
and pointer moves on that window reach Weston's seat as a user's would. The program
itself is a plain Wayland client (QT_QPA_PLATFORM=wayland and no DISPLAY, unless a test
says otherwise). The screen is read with weston-screenshooter (Weston runs with
--debug, which allows it), the clipboard with wl-paste.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from harness import App, Display, Image, TOOL_SECONDS, Window, _running_apps, make_bundle, run, wait_until

# Weston's output; its background is one plain colour (weston.ini below), no panel.
OUTPUT_W, OUTPUT_H = 1200, 900
BACKGROUND = (0x20, 0x40, 0x60)
MAIN_SIZE = (1000, 667)
CANVAS_OFFSET, CANVAS_SIZE = (297, 112), (400, 400)
CAPTION_OFFSET = (288, 520)
# First cell of the body picture list (at 87, 117; cells of 85 x 85).
FIRST_BODY_PICTURE = (87 + 42, 117 + 42)
# A place on the header band that no control covers.
HEADER = (400, 30)

WESTON_INI = """[core]
idle-time=0

[shell]
background-color=0xff%02x%02x%02x
background-image=
panel-position=none
locking=false
""" % BACKGROUND


def is_background(r, g, b):
    return abs(r - BACKGROUND[0]) < 4 and abs(g - BACKGROUND[1]) < 4 and abs(b - BACKGROUND[2]) < 4


def is_white(r, g, b):
    return r > 250 and g > 250 and b > 250


def windows_box(path):
    """Bounding box (x, y, w, h) of what covers the background in a screenshot file, or None.

    The corner where the pointer is parked is painted over first.
    """
    corner = "rectangle %d,%d %d,%d" % (OUTPUT_W - 40, OUTPUT_H - 40, OUTPUT_W - 1, OUTPUT_H - 1)
    out = run(["convert", path, "-fill", "#%02x%02x%02x" % BACKGROUND, "-draw", corner, "-fuzz", "1%", "-trim",
               "-format", "%w %h %X %Y", "info:"]).stdout.decode().split()
    w, h, x, y = int(out[0]), int(out[1]), int(out[2]), int(out[3])
    if (w, h) == (1, 1) or (w, h) == (OUTPUT_W, OUTPUT_H):
        return None  # trimmed to nothing, or nothing to trim
    return (x, y, w, h)


def first_difference(a, b):
    """Index of the first byte where two byte strings of one length differ (they must differ)."""
    low, high = 0, len(a)
    while high - low > 1:
        middle = (low + high) // 2
        if a[low:middle] != b[low:middle]:
            high = middle
        else:
            low = middle
    return low


def changed_box(before, after, top=0):
    """Bounding box (x, y, w, h) of the pixels from row `top` down that differ between two shots
    of one size, or None."""
    stride = before.width * 3
    left, right, rows = before.width, -1, []
    for y in range(max(0, top), before.height):
        a = before.data[y * stride:(y + 1) * stride]
        b = after.data[y * stride:(y + 1) * stride]
        if a == b:
            continue
        rows.append(y)
        left = min(left, first_difference(a, b) // 3)
        right = max(right, before.width - 1 - first_difference(a[::-1], b[::-1]) // 3)
    if len(rows) < 20:
        return None
    return (left, rows[0], right - left + 1, rows[-1] - rows[0] + 1)


def changed_box_in(before, after, left, right):
    """changed_box of the columns [left, right) of two shots of one size, in the shots' coordinates, or None."""
    left, right = max(0, left), min(before.width, right)
    if right - left < 1:
        return None
    box = changed_box(before.crop(left, 0, right - left, before.height), after.crop(left, 0, right - left, after.height))
    return None if box is None else (box[0] + left,) + box[1:]


class Weston:
    """A Weston of the test's own: its X11 backend in an Xvfb, its socket in a private runtime folder."""

    def __init__(self, display, folder):
        self.display = display
        self.runtime = os.path.join(folder, "runtime")
        os.makedirs(self.runtime)
        os.chmod(self.runtime, 0o700)
        self.socket = "pelmora-test-%d" % os.getpid()
        config = os.path.join(folder, "weston.ini")
        with open(config, "w") as f:
            f.write(WESTON_INI)
        self.log = os.path.join(folder, "weston.log")
        self.log_file = open(self.log, "wb")
        self.bundle = "weston"  # how programs_output() names it
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)
        self.env.pop("DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.proc = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + self.socket, "--debug",
             "--config=" + config, "--width=%d" % OUTPUT_W, "--height=%d" % OUTPUT_H],
            env=dict(display.env, XDG_RUNTIME_DIR=self.runtime), stdout=self.log_file, stderr=subprocess.STDOUT)
        _running_apps.append(self)
        wait_until(lambda: os.path.exists(os.path.join(self.runtime, self.socket)), message="Weston's socket")
        self.window = wait_until(self.output_window, message="Weston's output window")
        # The output window sits at the X screen's origin (no window manager), so output
        # and X coordinates are one.
        self.assert_origin()
        # The shell draws the background once its client has started.
        wait_until(lambda: is_background(*self.screenshot().pixel(OUTPUT_W // 2, OUTPUT_H // 2)),
                   message="Weston's background")
        # Weston takes the X pointer's moves once it has entered the output window: it
        # enters from outside, until Weston's pointer is drawn where it was moved to.
        wait_until(self.pointer_entered, message="Weston's pointer to follow the X pointer")

    def assert_origin(self):
        x, y, w, h = Window(self.display, self.window).geometry()
        if (x, y, w, h) != (0, 0, OUTPUT_W, OUTPUT_H):
            raise AssertionError("Weston's output window is at %r" % ((x, y, w, h),))

    def pointer_entered(self):
        self.display.x("xdotool", "mousemove", str(OUTPUT_W + 20), str(OUTPUT_H + 20))
        self.move(OUTPUT_W // 2, OUTPUT_H // 2)
        shot = self.screenshot()
        return shot.count(lambda r, g, b: not is_background(r, g, b), OUTPUT_W // 2, OUTPUT_H // 2, 12, 12) > 10

    def output_window(self):
        result = self.display.x("xdotool", "search", "--onlyvisible", "--class", "^Weston Compositor$", check=False)
        ids = result.stdout.decode().split()
        return ids[0] if ids else None

    def running(self):
        return self.proc.poll() is None

    def output(self):
        with open(self.log, "rb") as f:
            return f.read().decode(errors="replace")

    def stop(self):
        if self.running():
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log_file.close()

    def screenshot_file(self, folder):
        """Takes a screenshot of the output into folder (empty); returns its path."""
        result = subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, capture_output=True,
                                timeout=TOOL_SECONDS)
        names = [name for name in os.listdir(folder) if name.endswith(".png")]
        if result.returncode != 0 or not names:
            raise RuntimeError("weston-screenshooter failed (%d): %s"
                               % (result.returncode, result.stderr.decode(errors="replace")))
        return os.path.join(folder, names[0])

    def screenshot(self):
        folder = tempfile.mkdtemp(prefix="shot-", dir=self.runtime)
        try:
            return Image.from_file(self.screenshot_file(folder))
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def windows_box(self):
        """What covers the background now (see windows_box), the pointer parked first."""
        self.park_pointer()
        folder = tempfile.mkdtemp(prefix="shot-", dir=self.runtime)
        try:
            path = self.screenshot_file(folder)
            if os.environ.get("PELMORA_KEEP_E2E"):
                shutil.copy(path, os.path.join(os.path.dirname(self.runtime), "last-shot.png"))
            return windows_box(path)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def wl_paste(self, *args):
        return run(["wl-paste", "--no-newline"] + list(args), env=self.env, check=False)

    # Input: into Weston's output window, in output coordinates, as a device's (XTEST).
    def move(self, x, y):
        self.display.x("xdotool", "mousemove", str(x), str(y))

    def click(self, x, y, button=1):
        self.move(x, y)
        self.display.x("xdotool", "click", str(button))

    def drag(self, x1, y1, x2, y2, steps=12):
        self.move(x1, y1)
        self.display.x("xdotool", "mousedown", "1")
        for i in range(1, steps + 1):
            self.move(x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
            time.sleep(0.03)
        self.display.x("xdotool", "mouseup", "1")

    def key(self, *keys):
        self.display.x("xdotool", "key", *keys)

    def park_pointer(self):
        """Leaves the pointer in a corner, where it covers nothing a test looks at.

        Moved there in two steps: a move to where the X pointer already is sends no event,
        so one move alone could leave Weston's pointer elsewhere for good.
        """
        self.move(OUTPUT_W - 12, OUTPUT_H - 12)
        self.move(OUTPUT_W - 2, OUTPUT_H - 2)


class WaylandApp(App):
    """The program as a native Wayland client of the test's Weston."""

    def __init__(self, weston, bundle):
        super().__init__(weston.display, bundle)
        self.weston = weston

    def start(self, extra_env=None, wait_for_main=True):
        env = dict(self.weston.env, QT_QPA_PLATFORM="wayland",
                   PELMORA_CONNECTIVITY=os.environ.get("PELMORA_CONNECTIVITY", "offline"))
        for name, value in (extra_env or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.log_file = open(self.log, "wb")
        self.proc = subprocess.Popen([self.path("pelmora")], cwd=self.bundle, env=env,
                                     stdout=self.log_file, stderr=subprocess.STDOUT)
        _running_apps.append(self)
        if wait_for_main:
            self.main_box()
        return self

    def main_box(self, moved_from=None):
        """Where the main window is on Weston's output, once it is shown (and has moved, if asked).

        A window that reaches past the output's bottom edge is seen down to that edge.
        """
        seen = []

        def shown():
            if not self.running():
                raise AssertionError("the program ended while waiting for its window")
            box = self.weston.windows_box()
            seen[:] = [box]
            if box is None or (moved_from is not None and box[:2] == moved_from):
                return None
            x, y, w, h = box
            if w != MAIN_SIZE[0] or (h != MAIN_SIZE[1] and y + h != OUTPUT_H):
                return None
            return (x, y)
        try:
            return wait_until(shown, message="the main window on Weston's output")
        except AssertionError as error:
            raise AssertionError("%s\nlast box of what covers the background: %r" % (error, seen)) from None


class WaylandTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="pelmora-wayland-")
        cls.display = Display(OUTPUT_W + 40, OUTPUT_H + 40)
        try:
            cls.weston = Weston(cls.display, cls.folder)
        except BaseException:
            cls.display.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.weston.stop()
        cls.display.stop()
        if not os.environ.get("PELMORA_KEEP_E2E"):
            shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pelmora-e2e-")
        self.apps = []
        _running_apps.clear()
        _running_apps.append(self.weston)

    def tearDown(self):
        for app in self.apps:
            app.stop()
        _running_apps.clear()
        if not os.environ.get("PELMORA_KEEP_E2E"):
            shutil.rmtree(self.tmp, ignore_errors=True)

    def launch(self, extra_env=None, wait_for_main=True, **bundle_args):
        app = WaylandApp(self.weston, make_bundle(os.path.join(self.tmp, "bundle"), **bundle_args))
        self.apps.append(app)
        return app.start(extra_env, wait_for_main=wait_for_main)

    def assert_docked(self, shot, x, y):
        """The canvas's white square and the caption bar lie at their offsets in the main window."""
        cx, cy = x + CANVAS_OFFSET[0], y + CANVAS_OFFSET[1]
        canvas = CANVAS_SIZE[0] * CANVAS_SIZE[1]
        self.assertGreater(shot.count(is_white, cx, cy, *CANVAS_SIZE), canvas * 0.9)
        # Just around it: the main window's own body, no white.
        self.assertEqual(shot.count(is_white, cx - 4, cy, 2, CANVAS_SIZE[1]), 0)
        self.assertEqual(shot.count(is_white, cx + CANVAS_SIZE[0] + 4, cy, 2, CANVAS_SIZE[1]), 0)
        # The caption bar's two white caption boxes (at 80, 7 and 80, 38; 328 x 25).
        bx, by = x + CAPTION_OFFSET[0], y + CAPTION_OFFSET[1]
        for top in (7, 38):
            self.assertGreater(shot.count(is_white, bx + 84, by + top + 3, 320, 19), 320 * 19 * 0.5)

    def test_windows_stay_docked_and_move_together(self):
        app = self.launch()
        x, y = app.main_box()
        self.assert_docked(self.weston.screenshot(), x, y)

        # Dragged by its header, the compositor moves the window, the docked parts with it
        # (toward where the output has room: Weston places a new window anywhere on it).
        dx = 100 if x < 100 else -100
        dy = 90 if y < 120 else -90
        self.weston.drag(x + HEADER[0], y + HEADER[1], x + HEADER[0] + dx, y + HEADER[1] + dy)
        nx, ny = app.main_box(moved_from=(x, y))
        self.assertLess(abs(nx - (x + dx)) + abs(ny - (y + dy)), 6)
        self.assert_docked(self.weston.screenshot(), nx, ny)

    def lay_notice_card(self, x, y):
        """The first pick: it lays the notice card on the canvas, and no body."""
        before = self.weston.screenshot()
        self.weston.click(x + FIRST_BODY_PICTURE[0], y + FIRST_BODY_PICTURE[1])
        canvas = (x + CANVAS_OFFSET[0], y + CANVAS_OFFSET[1]) + CANVAS_SIZE
        wait_until(lambda: self.weston.screenshot().count(is_white, *canvas) < before.count(is_white, *canvas) - 20000,
                   message="the notice card on the canvas")

    def pick_first_body(self, x, y):
        """Places the first body on the canvas (the first pick lays the notice card, the second the body).

        The second click lands a little off the first, inside the same picture: at the same
        point it would be a double click whenever the card came within the double-click
        interval, and a list takes no pick from a double click.
        """
        self.lay_notice_card(x, y)
        canvas = (x + CANVAS_OFFSET[0], y + CANVAS_OFFSET[1]) + CANVAS_SIZE
        with_card = self.settled_screenshot().crop(*canvas).data
        self.weston.click(x + FIRST_BODY_PICTURE[0] + 15, y + FIRST_BODY_PICTURE[1] + 15)
        wait_until(lambda: self.weston.screenshot().crop(*canvas).data != with_card, message="the body on the canvas")

    def settled_screenshot(self):
        """The output once two screenshots in a row are the same (a menu closed, a mark repainted)."""
        shots = [self.weston.screenshot()]

        def settled():
            shots.append(self.weston.screenshot())
            return shots[-1].data == shots[-2].data
        wait_until(settled, message="the output to settle")
        return shots[-1]

    def menu_box(self, at, top=0):
        """Right-clicks at a point and returns the box of what changed on the output: the menu that opened.

        Only rows from `top` down are compared. Escape closes the menu again.
        """
        # A right click gives the control under it the keyboard, and its focus mark moves
        # there: one click and Escape first, so that only the menu differs the second time.
        self.weston.move(*at)
        self.weston.click(*at, button=3)
        self.weston.key("Escape")
        before = self.settled_screenshot()
        self.weston.click(*at, button=3)

        def changed():
            return changed_box(before, self.weston.screenshot(), top)
        box = wait_until(changed, message="the menu")
        self.weston.key("Escape")
        # The menu's far quarter shows again what was there before (nearer the pointer a
        # list may have lost its hover mark).
        mx, my, mw, mh = box
        far = (mx + mw // 2, my + mh // 2, mw - mw // 2, mh - mh // 2)
        wait_until(lambda: self.weston.screenshot().crop(*far).data == before.crop(*far).data,
                   message="the menu to close")
        return box

    def test_menus_open_at_the_pointer_and_inside_the_output(self):
        app = self.launch()
        x, y = app.main_box()
        self.pick_first_body(x, y)
        # The category menu of the body category list, then the canvas's layer menu. Only
        # what changed from just above the pointer down counts: the list above the pointer
        # may mark its chosen category differently while the menu has the keyboard.
        for at in ((x + 22 + 28, y + 111 + 150), (x + CANVAS_OFFSET[0] + 200, y + CANVAS_OFFSET[1] + 200)):
            mx, my, mw, mh = self.menu_box(at, top=at[1] - 10)
            # Its top left corner at the pointer.
            self.assertLessEqual(abs(mx - at[0]) + abs(my - at[1]), 6, ((mx, my, mw, mh), at))
            self.assertGreaterEqual(mw, 150)
            self.assertGreaterEqual(mh, 50)
        centre = at

        # With the canvas near the output's bottom edge the menu has no room below the
        # pointer: it stays whole on the output and still at the pointer.
        low = OUTPUT_H - 40 - (CANVAS_OFFSET[1] + 200)
        self.weston.drag(x + HEADER[0], y + HEADER[1], x + HEADER[0], low + HEADER[1])
        x, y = app.main_box(moved_from=(x, y))
        centre = (x + CANVAS_OFFSET[0] + 200, y + CANVAS_OFFSET[1] + 200)
        self.assertGreater(centre[1] + mh, OUTPUT_H)
        mx, my, mw, mh = self.menu_box(centre)
        self.assertLessEqual(my + mh, OUTPUT_H)
        self.assertGreaterEqual(my, 0)
        self.assertTrue(mx - 6 <= centre[0] <= mx + mw + 6 and my - 6 <= centre[1] <= my + mh + 6,
                        ((mx, my, mw, mh), centre))

    def test_the_motion_submenu_opens_beside_the_layer_menu_and_sets_a_motion(self):
        app = self.launch(config_ini="[up]\r\nup=o\r\n")
        x, y = app.main_box()
        canvas = (x + CANVAS_OFFSET[0], y + CANVAS_OFFSET[1]) + CANVAS_SIZE
        self.lay_notice_card(x, y)
        # The notice card goes (a click on it and Delete), and a body is placed alone.
        self.weston.click(canvas[0] + 60, canvas[1] + 60)
        self.weston.key("Delete")
        area = CANVAS_SIZE[0] * CANVAS_SIZE[1]
        # White but for the two captions' words.
        empty = wait_until(lambda: (lambda n: n if n > area * 0.95 else None)(
            self.weston.screenshot().count(is_white, *canvas)), message="the canvas without the card")
        self.weston.click(x + FIRST_BODY_PICTURE[0], y + FIRST_BODY_PICTURE[1])
        wait_until(lambda: self.weston.screenshot().count(is_white, *canvas) < empty - 2000,
                   message="the body on the canvas")
        # A click on the body selects it: the motion is the selection's.
        at = (canvas[0] + 200, canvas[1] + 200)
        self.weston.click(*at)
        mx, my, mw, mh = self.menu_box(at, top=at[1] - 10)
        before = self.settled_screenshot()
        self.weston.click(*at, button=3)
        wait_until(lambda: changed_box(before, self.weston.screenshot(), at[1] - 10), message="the layer menu")
        with_menu = self.settled_screenshot()
        # Up from the top reaches the last entry that can act, 设为模板槽… (取消模板槽, 组合 and 取消组合
        # are greyed), then 添加文字, 描边, 裁剪, 抠图, and once more 动作; Right opens its submenu.
        self.weston.key("Up")
        self.weston.key("Up")
        self.weston.key("Up")
        self.weston.key("Up")
        self.weston.key("Up")
        self.weston.key("Up")
        self.weston.key("Right")

        def submenu():
            shot = self.weston.screenshot()
            right = changed_box_in(with_menu, shot, mx + mw + 2, OUTPUT_W)
            return right or changed_box_in(with_menu, shot, 0, mx - 2)
        sx, sy, sw, sh = wait_until(submenu, message="the 动作 submenu beside the layer menu")
        # Beside the menu, level with its lower part, whole on the output; 11 entries.
        self.assertTrue(abs(sx - (mx + mw)) <= 12 or abs(sx + sw - mx) <= 12, ((sx, sy, sw, sh), (mx, my, mw, mh)))
        self.assertGreater(sy + sh, my + mh // 2)
        self.assertTrue(0 <= sx and sx + sw <= OUTPUT_W and 0 <= sy and sy + sh <= OUTPUT_H, (sx, sy, sw, sh))
        self.assertGreaterEqual(sh, 150)

        # 不动 is marked first; two steps down is 旋转.
        self.weston.key("Down")
        self.weston.key("Down")
        self.weston.key("Return")
        canvas_right = x + CANVAS_OFFSET[0] + CANVAS_SIZE[0]
        beside = (canvas_right + 2, my, max(1, mx + mw - canvas_right - 2), mh)

        def closed():
            shot = self.weston.screenshot()
            return (shot.crop(sx, sy, sw, sh).data == before.crop(sx, sy, sw, sh).data
                    and shot.crop(*beside).data == before.crop(*beside).data)
        wait_until(closed, message="both menus to close")
        # The body turns: the canvas never settles.
        shots = [self.weston.screenshot().crop(*canvas).data]

        def turning():
            shots.append(self.weston.screenshot().crop(*canvas).data)
            return shots[-1] != shots[-2]
        wait_until(turning, message="the canvas to move")

    def saved_by_key(self, key, name):
        """A body picked, then the user's key on the canvas: the path of the picture it saved."""
        app = self.launch(config_ini="[up]\r\nup=o\r\n")
        x, y = app.main_box()
        self.pick_first_body(x, y)
        # A click on the canvas gives it the keyboard.
        self.weston.click(x + CANVAS_OFFSET[0] + 390, y + CANVAS_OFFSET[1] + 390)
        self.weston.key(key)
        saved = app.path("cache", "My picture", name)
        # Written whole under its name, or not at all.
        wait_until(lambda: os.path.exists(saved), message=name)
        return saved

    def test_ctrl_s_saves_the_picture_and_the_clipboard_offers_it_as_png(self):
        saved = self.saved_by_key("ctrl+s", "1.jpg")
        picture = Image.from_file(saved)
        self.assertEqual((picture.width, picture.height), CANVAS_SIZE)

        types = wait_until(lambda: self.weston.wl_paste("--list-types").stdout.decode().split(),
                           message="the clipboard's types")
        self.assertIn("image/png", types)
        data = self.weston.wl_paste("-t", "image/png").stdout
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        clip = Image.from_bytes(data, "png")
        self.assertEqual((clip.width, clip.height), CANVAS_SIZE)
        self.assertLess(clip.mean_difference(picture), 2.0)
        # The JPEG is the saved file itself, not a new encode of its picture.
        with open(saved, "rb") as f:
            self.assertEqual(self.weston.wl_paste("-t", "image/jpeg").stdout, f.read())

    def test_ctrl_g_offers_the_gif_file_itself_on_the_clipboard(self):
        saved = self.saved_by_key("ctrl+g", "1.gif")

        def offered():
            types = self.weston.wl_paste("--list-types").stdout.decode().split()
            return types if "image/gif" in types else None
        types = wait_until(offered, message="the clipboard to offer image/gif")
        for target in ("text/uri-list", "x-special/gnome-copied-files"):
            self.assertIn(target, types)
        with open(saved, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"GIF89a"))
        self.assertEqual(self.weston.wl_paste("-t", "image/gif").stdout, data, "the clipboard's GIF is the file")
        address = "file://" + urllib.parse.quote(saved)
        self.assertEqual(self.weston.wl_paste("-t", "text/uri-list").stdout.decode().split(), [address])

    def test_a_wayland_session_with_an_x_server_beside_it_runs_natively(self):
        # As in a desktop session: both WAYLAND_DISPLAY and DISPLAY (XWayland), no QT_QPA_PLATFORM.
        app = self.launch(extra_env={"QT_QPA_PLATFORM": None, "DISPLAY": self.display.name})
        x, y = app.main_box()
        self.assert_docked(self.weston.screenshot(), x, y)
        found = self.display.x("xdotool", "search", "--name", "^Pelmora", check=False).stdout.split()
        self.assertEqual(found, [])

    def test_wayland_asked_for_without_a_compositor(self):
        # With an X display there, the program runs on it.
        app = self.launch(extra_env={"WAYLAND_DISPLAY": "no-such-compositor", "DISPLAY": self.display.name},
                          wait_for_main=False)
        wait_until(lambda: self.display.x("xdotool", "search", "--onlyvisible", "--name", "^Pelmora$",
                                          check=False).stdout.split(),
                   message="the main window on the X display")
        self.assertIn("改用 X11", app.output())
        app.stop()

        # Without one, a clear line and exit code 1 instead of an abort.
        alone = WaylandApp(self.weston, make_bundle(os.path.join(self.tmp, "alone")))
        self.apps.append(alone)
        alone.start(extra_env={"WAYLAND_DISPLAY": "no-such-compositor"}, wait_for_main=False)
        self.assertEqual(alone.wait_exit(), 1)
        self.assertIn("无法启动", alone.output())
        self.assertEqual(len(alone.output().strip().splitlines()), 1, alone.output())


if __name__ == "__main__":
    unittest.main()

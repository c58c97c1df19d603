# SPDX-License-Identifier: GPL-3.0-or-later
"""Keyboard and screen reader on the real program: names read through AT-SPI, a body picked with the keys alone.

Each test class runs a private D-Bus session bus and the AT-SPI bus of its own (at-spi-bus-launcher, which
starts the registry), so the program's accessibility tree is read exactly as a screen reader reads it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness import CANVAS_TITLE, MAIN_TITLE, PelmoraTestCase, TOOL_SECONDS, wait_until

MAIN_X, MAIN_Y = 50, 50
FACE_LIST = (MAIN_X + 719, MAIN_Y + 117, 190, 500)
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

COLOURS = {"red": "#ff0000", "green": "#00c800", "blue": "#0000ff", "magenta": "#ff00ff"}


def picture(path, colour):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", "200x200", "xc:" + COLOURS[colour], "PNG32:" + path], check=True)


def make_material(root):
    """Body categories 兔兔 (red 1.png, green 2.png) and 小猫; one face category 笑 with one picture."""
    picture(os.path.join(root, "body", "兔兔", "no face", "1.png"), "red")
    picture(os.path.join(root, "body", "兔兔", "no face", "2.png"), "green")
    picture(os.path.join(root, "body", "小猫", "no face", "猫.png"), "blue")
    picture(os.path.join(root, "face", "笑", "眨眼.png"), "magenta")
    return root


class SessionBus:
    """A private session bus with the accessibility bus and its registry."""

    def __init__(self, display_env):
        # The accessibility bus's socket goes into the runtime folder: a folder of its own keeps it apart from
        # any other bus of the same user.
        self.runtime = tempfile.mkdtemp(prefix="pelmora-a11y-")
        read_fd, write_fd = os.pipe()
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_fd],
                                       pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd, "rb") as reader:
            self.address = reader.readline().decode().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon gave no address")
        self.env = dict(display_env, DBUS_SESSION_BUS_ADDRESS=self.address, XDG_RUNTIME_DIR=self.runtime)
        self.launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=self.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def a11y_bus_ready():
            result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                     "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True,
                                    timeout=TOOL_SECONDS)
            return result.returncode == 0 and b"unix:" in result.stdout
        wait_until(a11y_bus_ready, message="the accessibility bus")

    def stop(self):
        for proc in (self.launcher, self.daemon):
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class AccessibilityTest(PelmoraTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.bus = None
        try:
            cls.bus = SessionBus(cls.display.env)
            # libatspi finds the accessibility bus through the session bus, read when it is loaded.
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus.address
            os.environ["XDG_RUNTIME_DIR"] = cls.bus.runtime
            os.environ["DISPLAY"] = cls.display.name
            try:
                import pyatspi
            except ImportError:
                # python3-pyatspi is Debian's: a Python of another origin finds it in Debian's folder.
                sys.path.append("/usr/lib/python3/dist-packages")
                import pyatspi
            from gi.repository import GLib
        except BaseException:
            # tearDownClass does not run when setUpClass fails.
            if cls.bus is not None:
                cls.bus.stop()
            cls.display.stop()
            raise
        cls.pyatspi = pyatspi
        cls.glib = GLib

    @classmethod
    def tearDownClass(cls):
        cls.bus.stop()
        super().tearDownClass()

    def launch_accessible(self, material):
        app = self.launch(self.bundle(material=material, config_ini="[up]\r\nup=o\r\n"),
                          extra_env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address, "XDG_RUNTIME_DIR": self.bus.runtime,
                                     "QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.accessible_app = wait_until(lambda: self.find_app(app.proc.pid),
                                         message="the program in the accessibility tree")
        return app

    def settle_events(self):
        context = self.glib.MainContext.default()
        while context.iteration(False):
            pass

    def find_app(self, pid):
        self.settle_events()
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            child = desktop.getChildAtIndex(index)
            try:
                if child is not None and child.get_process_id() == pid:
                    return child
            except Exception:
                continue
        return None

    def everything(self):
        """(role name, name, states, accessible) of every object in the program's tree, read afresh."""
        self.settle_events()
        self.accessible_app.clear_cache()
        found = []

        def walk(node, depth):
            if node is None or depth > 12:
                return
            try:
                states = node.getState()
                found.append((node.getRoleName(), node.name, states, node))
                children = [node.getChildAtIndex(i) for i in range(node.childCount)]
            except Exception:
                return
            for child in children:
                walk(child, depth + 1)
        walk(self.accessible_app, 0)
        return found

    def named(self, role, name):
        return [node for (r, n, _, node) in self.everything() if r == role and n == name]

    def focused(self):
        """(role name, name, parent's name) of the object that has the focus, or None.

        A list with the focus is focused together with its current item: the item, deeper, is the answer."""
        found = None
        for role, name, states, node in self.everything():
            if states.contains(self.pyatspi.STATE_FOCUSED):
                parent = node.parent
                found = (role, name, parent.name if parent is not None else "")
        return found

    def test_every_control_is_named_and_the_lists_name_their_items(self):
        app = self.launch_accessible(make_material(os.path.join(self.tmp, "material")))

        expected = [
            ("list", "身体分类"), ("list", "身体图片"), ("list", "表情图片"), ("list", "表情分类"),
            ("combo box", "身体样式"), ("combo box", "表情样式"),
            ("push button", "工程"), ("push button", "设置"), ("push button", "最小化"), ("push button", "退出"),
            ("link", "Pelmora 表情工坊"), ("link", "官网"),
            ("push button", "颜色"), ("text", "文字一"), ("text", "文字二"), ("text", "宽"), ("text", "高"),
            ("push button", "保存并复制"), ("push button", "打开文件夹"),
        ]

        def all_named():
            seen = {(role, name) for (role, name, _, _) in self.everything()}
            return [item for item in expected if item not in seen] == [] or None
        try:
            wait_until(all_named, message="every control named in the accessibility tree")
        except AssertionError:
            seen = sorted({(role, name) for (role, name, _, _) in self.everything()})
            raise AssertionError("missing %r; seen %r\n%s" % ([e for e in expected if e not in seen], seen, app.output()))
        self.assertEqual(len(self.named("push button", "颜色")), 2)
        # The three windows: two windows and the canvas, a window that takes the focus itself.
        self.assertEqual(len(self.named("canvas", "画板")), 1)
        self.assertEqual(len(self.named("frame", "Pelmora")), 1)
        self.assertEqual(len(self.named("frame", "文字与输出")), 1)

        def items(list_name):
            lists = self.named("list", list_name)
            self.assertEqual(len(lists), 1, list_name)
            return [lists[0].getChildAtIndex(i).name for i in range(lists[0].childCount)]
        self.assertEqual(items("身体分类"), ["兔兔", "小猫"])
        self.assertEqual(items("身体图片"), ["1.png", "2.png"])
        self.assertEqual(items("表情分类"), ["笑"])
        self.assertEqual(items("表情图片"), ["眨眼.png"])
        body_items = self.named("list", "身体图片")[0]
        self.assertEqual(body_items.getChildAtIndex(0).getRoleName(), "list item")

        # Every control that takes the focus has a name.
        unnamed = [(role, states.getStates()) for (role, name, states, _) in self.everything()
                   if states.contains(self.pyatspi.STATE_FOCUSABLE) and states.contains(self.pyatspi.STATE_SHOWING)
                   and not name]
        self.assertEqual(unnamed, [])

    def test_a_click_on_the_empty_part_of_a_list_gives_it_the_focus(self):
        self.launch_accessible(make_material(os.path.join(self.tmp, "material")))
        wait_until(lambda: self.named("list", "表情图片"), message="the face picture list")
        x, y, w, h = FACE_LIST
        # Below the one picture of the list.
        app = self.apps[-1]
        app.click(x + w // 2, y + h - 40)
        wait_until(lambda: (self.focused() or ("", "", ""))[1] == "表情图片" or None,
                   message="the face picture list to have the focus (focus: %r)" % (self.focused(),))

    def test_a_body_is_picked_with_the_keyboard_alone(self):
        app = self.launch_accessible(make_material(os.path.join(self.tmp, "material")))
        wait_until(lambda: [item for item in self.everything() if item[0] == "list item" and item[1] == "2.png"],
                   message="the body pictures listed")
        # There is no window manager: give the started program the keyboard as a desktop does.
        self.display.x("xdotool", "windowfocus", "--sync", app.window(MAIN_TITLE).wid)
        wait_until(lambda: self.focused(), message="a control with the focus at start")
        blank = app.window_shot(CANVAS_TITLE)

        # Tab on until the body picture list has the focus: its first picture is then current.
        self.tab_until(lambda focus: focus[2] == "身体图片", "Tab")
        self.assertEqual(self.focused(), ("list item", "1.png", "身体图片"))

        # The first pick of a run lays the notice card on the canvas.
        app.key("Return")
        wait_until(lambda: app.window_shot(CANVAS_TITLE).mean_difference(blank) > 5, message="the notice card")
        card = app.window_shot(CANVAS_TITLE)

        # Right moves to the green picture (a screen reader is told: it reads what gets the focus), Space picks
        # it: the canvas shows it.
        told = []

        def heard(event):
            if event.detail1 == 1:
                told.append(event.source.name)
        self.pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
        try:
            app.key("Right")
            wait_until(lambda: self.settle_events() or "2.png" in told or None,
                       message="the screen reader told of the focus on 2.png (told %r)" % (told,))
        finally:
            self.pyatspi.Registry.deregisterEventListener(heard, "object:state-changed:focused")
        self.assertEqual(self.focused(), ("list item", "2.png", "身体图片"))
        app.key("space")

        def green_on_canvas():
            return app.window_shot(CANVAS_TITLE).count(lambda r, g, b: g > 150 and r < 80 and b < 80) > 2000
        wait_until(green_on_canvas, message="the green body on the canvas")
        self.assertGreater(app.window_shot(CANVAS_TITLE).mean_difference(card), 5)

        # On to the canvas: its own keys work there. Ctrl+Z takes the picture away, Ctrl+Y brings it back.
        self.tab_until(lambda focus: focus[:2] == ("canvas", "画板"), "Tab")
        app.key("ctrl+z")
        wait_until(lambda: not green_on_canvas(), message="the pick undone")
        app.key("ctrl+y")
        wait_until(green_on_canvas, message="the pick redone")

        # Shift+Tab goes back round to the body categories; Down and Return list 小猫.
        self.tab_until(lambda focus: focus[2] == "身体分类", "shift+Tab")
        app.key("Down")
        app.key("Return")

        def body_pictures():
            lists = self.named("list", "身体图片")
            return [lists[0].getChildAtIndex(i).name for i in range(lists[0].childCount)] if lists else []
        wait_until(lambda: body_pictures() == ["猫.png"] or None, message="the body pictures of 小猫")

    def tab_until(self, reached, key, most=30):
        """Presses key until the focus is where reached() says, at most `most` times."""
        app = self.apps[-1]
        for _ in range(most):
            focus = self.focused()
            if focus is not None and reached(focus):
                return
            app.key(key)
            wait_until(lambda: self.focused(), message="the focus after %s" % key)
        self.fail("the focus never got there: %r" % (self.focused(),))


if __name__ == "__main__":
    unittest.main()

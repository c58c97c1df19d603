# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end harness: the real Pelmora program in a real X display.

Each test class gets its own Xvfb (no window manager). Each test builds a
temporary bundle folder (the executable, cache/..., config/) and starts the
program in it. Windows are found by title with xdotool, input is sent with
xdotool, the screen is read with ImageMagick's `import` and the clipboard with
xclip. Pictures are handled as PPM (P6) so that no imaging module is needed.

Nothing waits for a fixed time: after every click, key and drag step the harness
waits until the program has handled it (App.sync: the program answers a ping once
it has read the events before it), and whatever else a test expects it waits for.
The machine running these tests may be busy (builds beside them), so every wait
for something that must happen is generous: at least WAIT_SECONDS (90 s, or the
PELMORA_E2E_WAIT environment variable), whatever shorter time a test names. A
wait that still fails reports the output of every program the test started.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

PELMORA = os.environ.get("PELMORA_EXE", "")
# Our stand-in for a file manager's drag (tests/e2e/drag_source), built with the tests.
DRAG_SOURCE = os.environ.get("PELMORA_DRAG_SOURCE", "")
SOURCE_DIR = os.environ.get("PELMORA_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SAMPLE_DIR = os.path.join(SOURCE_DIR, "resources", "sample")
FIXTURES_DIR = os.path.join(SOURCE_DIR, "tests", "fixtures")

# Window titles of the program's windows.
MAIN_TITLE = "Pelmora"
CANVAS_TITLE = "Pelmora 画板"
CAPTION_TITLE = "文字与输出"
SETTINGS_TITLE = "设置"
TOAST_TITLE = "Pelmora 提示"
NOTICE_TITLE = "更新内容"
NOTES_TITLE = "更新日志"

# The least time any wait for an expected event is given.
WAIT_SECONDS = float(os.environ.get("PELMORA_E2E_WAIT", "90"))
# Helper tools (xdotool, xwininfo, import, xclip, convert) may be slow under load too.
TOOL_SECONDS = 60

# The programs started by the running test, whose output a failed wait reports.
_running_apps = []


def programs_output():
    parts = []
    for app in _running_apps:
        state = "running" if app.running() else "ended with %r" % (app.proc.returncode if app.proc else None)
        parts.append("--- output of %s (%s) ---\n%s" % (app.bundle, state, app.output()))
    return "\n".join(parts)


def run(args, timeout=TOOL_SECONDS, check=True, env=None, input_bytes=None):
    result = subprocess.run(args, capture_output=True, timeout=max(timeout, TOOL_SECONDS), env=env, input=input_bytes)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr.decode(errors="replace")))
    return result


def wait_until(predicate, timeout=WAIT_SECONDS, interval=0.05, message="condition"):
    """Waits for predicate() to be true, for at least WAIT_SECONDS whatever timeout says."""
    timeout = max(timeout, WAIT_SECONDS)
    start = time.monotonic()
    deadline = start + timeout
    last = None
    while time.monotonic() < deadline:
        last = predicate()
        if last:
            return last
        time.sleep(interval)
    raise AssertionError("timed out after %.0f s waiting for %s (last: %r)\n%s"
                         % (time.monotonic() - start, message, last, programs_output()))


def netpbm_header(raw, magic):
    """(width, height, offset of the pixels) of an 8-bit binary netpbm picture (P5 grey, P6 colour).

    <magic> <w> <h> <max>\n<data>; header fields separated by whitespace, comments not produced by ImageMagick.
    """
    fields = []
    pos = 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not raw[pos:pos + 1].isspace():
            pos += 1
        fields.append(raw[start:pos])
    pos += 1
    if fields[0] != magic or int(fields[3]) != 255:
        raise ValueError("not an 8-bit %s picture" % magic.decode())
    return int(fields[1]), int(fields[2]), pos


class Image:
    """An RGB picture read from PPM bytes."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    @staticmethod
    def from_ppm(raw):
        width, height, pos = netpbm_header(raw, b"P6")
        return Image(width, height, raw[pos:pos + width * height * 3])

    @staticmethod
    def from_file(path):
        return Image.from_ppm(run(["convert", path, "-depth", "8", "ppm:-"]).stdout)

    @staticmethod
    def from_bytes(data, fmt=""):
        source = (fmt + ":-") if fmt else "-"
        return Image.from_ppm(run(["convert", source, "-depth", "8", "ppm:-"], input_bytes=data).stdout)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, x, y, w, h):
        rows = []
        for row in range(y, y + h):
            start = (row * self.width + x) * 3
            rows.append(self.data[start:start + w * 3])
        return Image(w, h, b"".join(rows))

    def count(self, predicate, x=0, y=0, w=None, h=None):
        w = self.width - x if w is None else w
        h = self.height - y if h is None else h
        n = 0
        for row in range(y, y + h):
            base = (row * self.width) * 3
            for col in range(x, x + w):
                i = base + col * 3
                if predicate(self.data[i], self.data[i + 1], self.data[i + 2]):
                    n += 1
        return n

    def mean_difference(self, other):
        """Mean absolute channel difference against a picture of the same size."""
        if (self.width, self.height) != (other.width, other.height):
            raise ValueError("sizes differ")
        total = sum(abs(a - b) for a, b in zip(self.data, other.data))
        return total / max(1, len(self.data))

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.width, self.height) + self.data)


def is_red(r, g, b):
    return r > 200 and g < 60 and b < 60


def is_blue(r, g, b):
    return b > 200 and r < 60 and g < 60


def is_green(r, g, b):
    return g > 150 and r < 80 and b < 80


def colour_box(image, predicate):
    """Bounding box of the matching pixels of a canvas window shot, in box coordinates
    (the box lies at (-1, -1) in the window), or None."""
    xs, ys = [], []
    for y in range(image.height):
        for x in range(image.width):
            if predicate(*image.pixel(x, y)):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs) + 1, min(ys) + 1, max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


_CLIENT_MESSAGE = 33


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_x11_lib = None
# Error codes Xlib reported since they were last cleared (a request for a window that is gone).
_x11_errors = []
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


@_X_ERROR_HANDLER
def _note_x11_error(display, error):
    # XErrorEvent: type, display, resourceid, serial, then error_code (an unsigned char).
    _x11_errors.append(ctypes.cast(error, ctypes.POINTER(ctypes.c_ubyte))[ctypes.sizeof(ctypes.c_long) * 4])
    return 0


def _x11():
    global _x11_lib
    if _x11_lib is None:
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        x11.XSetErrorHandler.restype = ctypes.c_void_p
        # Without a handler of its own, Xlib ends this process on a request for a vanished window.
        x11.XSetErrorHandler(_note_x11_error)
        _x11_lib = x11
    return _x11_lib


class Display:
    _ping_token = 0

    def __init__(self, width=1280, height=1024):
        read_fd, write_fd = os.pipe()
        # -noreset: by default the server resets when its last client leaves, and a
        # program that connects during that reset is refused ("could not connect to
        # display"). Tests start one program right after another has ended.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp", "-ac",
             "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def x(self, *args, check=True, timeout=TOOL_SECONDS, input_bytes=None):
        return run(list(args), env=self.env, check=check, timeout=timeout, input_bytes=input_bytes)

    def screenshot(self):
        return Image.from_ppm(self.x("import", "-window", "root", "-depth", "8", "ppm:-").stdout)

    def close_window(self, wid):
        """Asks a window to close as a window manager does (WM_DELETE_WINDOW)."""
        x11 = _x11()
        display = x11.XOpenDisplay(self.name.encode())
        if not display:
            raise RuntimeError("cannot open display %s" % self.name)
        try:
            event = _XEvent()
            event.client.type = _CLIENT_MESSAGE
            event.client.window = int(wid)
            event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.client.format = 32
            event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.client.data[1] = 0  # CurrentTime
            if not x11.XSendEvent(display, int(wid), 0, 0, ctypes.byref(event)):
                raise RuntimeError("XSendEvent failed")
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    def ping(self, wid, deadline, alive):
        """Sends the window a _NET_WM_PING and waits for its answer.

        A Qt program answers while it reads its X events, in the order they came: the answer
        says that every event sent to it before (a click, a key) has been read. True when the
        answer came; False when the window is gone, the program ended or the deadline passed.
        """
        x11 = _x11()
        display = x11.XOpenDisplay(self.name.encode())
        if not display:
            raise RuntimeError("cannot open display %s" % self.name)
        try:
            root = x11.XDefaultRootWindow(display)
            # The answer goes to the root window, to whoever listens for its structure events.
            x11.XSelectInput(display, root, 1 << 17)  # StructureNotifyMask
            protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            ping = x11.XInternAtom(display, b"_NET_WM_PING", 0)
            Display._ping_token = (Display._ping_token + 1) % 0x7FFFFFFF
            token = Display._ping_token
            event = _XEvent()
            event.client.type = _CLIENT_MESSAGE
            event.client.window = int(wid)
            event.client.message_type = protocols
            event.client.format = 32
            event.client.data[0] = ping
            event.client.data[1] = token
            event.client.data[2] = int(wid)
            del _x11_errors[:]
            x11.XSendEvent(display, int(wid), 0, 0, ctypes.byref(event))
            x11.XSync(display, 0)
            if _x11_errors:
                return False  # no such window (any more)
            answer = _XEvent()
            while time.monotonic() < deadline and alive():
                while x11.XPending(display):
                    x11.XNextEvent(display, ctypes.byref(answer))
                    if (answer.client.type == _CLIENT_MESSAGE and answer.client.message_type == protocols
                            and answer.client.data[0] == ping and answer.client.data[1] == token):
                        return True
                time.sleep(0.005)
            return False
        finally:
            x11.XCloseDisplay(display)


class Synced:
    """A program of ours under test (Qt, on the test's display) that can be waited for.

    Needs display and proc.
    """

    _sync_window = None  # the window sync() last had an answer from

    def program_windows(self):
        """The ids of every X window of the program (shown or not), newest last."""
        result = self.display.x("xdotool", "search", "--pid", str(self.proc.pid), check=False)
        return result.stdout.decode().split()

    def sync(self, timeout=WAIT_SECONDS):
        """Waits until the program has handled every input sent to it so far, and painted what that changed.

        Three pings answered one after the other: the first is answered once the program has read the
        events before it, the next ones once it has delivered them and run what they posted (the
        repaint). Returns at once when the program has ended (a click on its exit button).
        """
        deadline = time.monotonic() + max(timeout, WAIT_SECONDS)
        answered = 0
        while answered < 3:
            if not self.running():
                return
            if time.monotonic() >= deadline:
                raise AssertionError("the program did not answer within %.0f s\n%s"
                                     % (max(timeout, WAIT_SECONDS), programs_output()))
            windows = [self._sync_window] if self._sync_window else []
            windows += [wid for wid in reversed(self.program_windows()) if wid not in windows]
            for wid in windows:
                if self.display.ping(wid, deadline if wid == windows[-1] else min(deadline, time.monotonic() + 5),
                                     self.running):
                    self._sync_window = wid
                    answered += 1
                    break
            else:
                self._sync_window = None
                time.sleep(0.05)

    def running(self):
        return self.proc is not None and self.proc.poll() is None


class Window:
    def __init__(self, display, wid):
        self.display = display
        self.wid = wid

    def geometry(self):
        out = self.display.x("xwininfo", "-id", self.wid).stdout.decode()
        values = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def is_viewable(self):
        out = self.display.x("xwininfo", "-id", self.wid, check=False).stdout.decode()
        return "IsViewable" in out


class App(Synced):
    """One running program in its own bundle folder."""

    def __init__(self, display, bundle):
        self.display = display
        self.bundle = bundle
        self.proc = None
        self.log = os.path.join(bundle, "pelmora.log")

    def path(self, *parts):
        return os.path.join(self.bundle, *parts)

    def start(self, extra_env=None, wait_for_main=True, args=()):
        env = dict(self.display.env, QT_QPA_PLATFORM="xcb", PELMORA_CONNECTIVITY=os.environ.get("PELMORA_CONNECTIVITY", "offline"))
        if extra_env:
            env.update(extra_env)
        self.log_file = open(self.log, "wb")
        self.proc = subprocess.Popen([self.path("pelmora")] + list(args), cwd=self.bundle, env=env,
                                     stdout=self.log_file, stderr=subprocess.STDOUT)
        _running_apps.append(self)
        if wait_for_main:
            self.window(MAIN_TITLE)
            self.window(CANVAS_TITLE)
            self.window(CAPTION_TITLE)
            self.sync()
        return self

    def find_windows(self, title):
        result = self.display.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title, check=False)
        return [Window(self.display, wid) for wid in result.stdout.decode().split()]

    def window(self, title, timeout=WAIT_SECONDS, where=None, state="viewable"):
        """The window of that title once it shows and where(window) holds, looked up afresh on every try.

        A window that the program re-creates (a changed topmost flag gives it a new X window)
        is never returned stale: wait here for the state the test checks, not for a window
        found earlier.
        """
        def found_or_ended():
            if not self.running():
                raise AssertionError("the program ended while waiting for window %r\n%s"
                                     % (title, programs_output()))
            return [window for window in self.find_windows(title)
                    if window.is_viewable() and (where is None or where(window))]
        message = "window %r to be %s" % (title, state)
        return wait_until(found_or_ended, timeout=timeout, message=message)[0]

    def is_topmost(self, window):
        out = self.display.x("xprop", "-id", window.wid, "_NET_WM_STATE", check=False).stdout.decode()
        return "_NET_WM_STATE_ABOVE" in out

    def topmost_window(self, title, timeout=WAIT_SECONDS):
        return self.window(title, timeout=timeout, where=self.is_topmost, state="viewable and topmost")

    def wait_window_gone(self, title, timeout=WAIT_SECONDS):
        """Waits until no window of that title shows, and the program has repainted what it uncovered."""
        wait_until(lambda: not self.find_windows(title), timeout=timeout, message="window %r to close" % title)
        self.sync()

    # Input, in screen coordinates.
    def move(self, x, y):
        self.display.x("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1):
        self.move(x, y)
        self.display.x("xdotool", "click", str(button))
        self.sync()

    def press(self, x, y, button=1):
        self.move(x, y)
        self.display.x("xdotool", "mousedown", str(button))

    def release(self, x, y, button=1):
        self.move(x, y)
        self.display.x("xdotool", "mouseup", str(button))
        self.sync()

    def drag(self, x1, y1, x2, y2, steps=8):
        self.press(x1, y1)
        for i in range(1, steps + 1):
            self.move(x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
            self.sync()
        self.release(x2, y2)

    def wheel(self, x, y, away=True, notches=1):
        self.move(x, y)
        for _ in range(notches):
            self.display.x("xdotool", "click", "4" if away else "5")
            self.sync()

    def key(self, *keys):
        self.display.x("xdotool", "key", "--clearmodifiers", *keys)
        self.sync()

    def type(self, text):
        self.display.x("xdotool", "type", "--delay", "30", text)
        self.sync()

    def screenshot(self, x=0, y=0, w=None, h=None):
        shot = self.display.screenshot()
        if w is None:
            return shot
        return shot.crop(x, y, w, h)

    def window_shot(self, title):
        x, y, w, h = self.window(title).geometry()
        return self.screenshot(x, y, w, h)

    def clipboard_targets(self):
        result = self.display.x("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o", check=False)
        return result.stdout.decode(errors="replace").split()

    def clipboard_image(self):
        result = self.display.x("xclip", "-selection", "clipboard", "-t", "image/png", "-o", check=False)
        if result.returncode != 0 or not result.stdout:
            return None
        return Image.from_bytes(result.stdout, "png")

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def catches_signal(self, number):
        """True once the program has its own handler for the signal (not the default action)."""
        try:
            with open("/proc/%d/status" % self.proc.pid) as status:
                for line in status:
                    if line.startswith("SigCgt:"):
                        return bool(int(line.split()[1], 16) & (1 << (number - 1)))
        except OSError:
            pass
        return False

    def wait_exit(self, timeout=WAIT_SECONDS):
        """The exit status once the program has ended (-N for signal N)."""
        try:
            return self.proc.wait(max(timeout, WAIT_SECONDS))
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %.0f s\n%s"
                                 % (max(timeout, WAIT_SECONDS), programs_output())) from None
        finally:
            self.log_file.close()

    def stop(self):
        if self.running():
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(WAIT_SECONDS)
        if hasattr(self, "log_file") and not self.log_file.closed:
            self.log_file.close()

    def output(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode(errors="replace")
        except OSError as error:
            return "(no output: %s)" % error


class DragSource(Synced):
    """A small window of our own that drags files as a file manager does (text/uri-list).

    It sits in the bottom right corner of the screen, clear of the program's windows.
    drag_to() presses on it, moves the pointer in steps to the target and releases there,
    and returns what the source saw: "dropped copy" when the target took the drop,
    "refused" when it did not.
    """

    X, Y, SIZE = 1120, 900, (120, 80)

    def __init__(self, display, folder, files):
        if not DRAG_SOURCE or not os.path.exists(DRAG_SOURCE):
            raise RuntimeError("PELMORA_DRAG_SOURCE does not name the built drag source")
        self.display = display
        self.bundle = "drag source"  # how programs_output() names it
        self.log = os.path.join(folder, "drag-source.log")
        self.log_file = open(self.log, "wb")
        self.proc = subprocess.Popen([DRAG_SOURCE, "--at", "%d,%d" % (self.X, self.Y)] + list(files),
                                     env=dict(display.env, QT_QPA_PLATFORM="xcb"),
                                     stdout=self.log_file, stderr=subprocess.STDOUT)
        _running_apps.append(self)
        wait_until(lambda: b"ready" in self.lines(), message="the drag source to start")
        wait_until(lambda: display.x("xdotool", "search", "--onlyvisible", "--name", "^drag source$",
                                     check=False).stdout.strip(), message="the drag source window")

    def lines(self):
        with open(self.log, "rb") as f:
            return [line.strip() for line in f.read().splitlines()]

    def sync_drag(self):
        """Waits until a pointer move has gone round: the source has sent the position to the
        window beneath, every program of the test has answered it, and the source has read the answer."""
        self.sync()
        for program in list(_running_apps):
            if program is not self and program.running():
                program.sync()
        self.sync()

    def output(self):
        return b"\n".join(self.lines()).decode(errors="replace")

    def drag_to(self, x, y, steps=10):
        results = len([line for line in self.lines() if line in (b"dropped copy", b"refused")])
        started = self.lines().count(b"dragging")
        sx, sy = self.X + self.SIZE[0] // 2, self.Y + self.SIZE[1] // 2
        self.display.x("xdotool", "mousemove", "--sync", str(sx), str(sy))
        self.display.x("xdotool", "mousedown", "1")
        # Moves made before the drag has taken the pointer would be lost: once the source
        # answers from inside its drag, the pointer is its own.
        wait_until(lambda: self.lines().count(b"dragging") > started, message="the drag to start")
        self.sync()
        for i in range(1, steps + 1):
            self.display.x("xdotool", "mousemove", str(sx + (x - sx) * i // steps), str(sy + (y - sy) * i // steps))
            self.sync_drag()
        # A few small moves over the target, so that it has answered the position before the drop.
        for dx in (1, 0, 1, 0):
            self.display.x("xdotool", "mousemove", str(x + dx), str(y))
            self.sync_drag()
        self.display.x("xdotool", "mouseup", "1")
        ended = wait_until(lambda: [line for line in self.lines() if line in (b"dropped copy", b"refused")][results:],
                           message="the drag to end")
        return ended[0].decode()

    def stop(self):
        if self.running():
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if not self.log_file.closed:
            self.log_file.close()


def make_bundle(root, material="sample", config=True, config_ini=None, picture_folder=True):
    """Lays out a bundle folder: the program (pelmora and pelmora-desktop.so), cache/body, cache/face,
    cache/My picture, config.

    material: "sample" (the bundled library), None (no cache folder at all), or a path whose
    body/ and face/ folders are copied.
    """
    os.makedirs(root, exist_ok=True)
    if not PELMORA or not os.path.exists(PELMORA):
        raise RuntimeError("PELMORA_EXE does not name the built program")
    shutil.copy2(PELMORA, os.path.join(root, "pelmora"))
    # The desktop program the executable loads when no headless command is given, beside it.
    shutil.copy2(os.path.join(os.path.dirname(PELMORA), "pelmora-desktop.so"), os.path.join(root, "pelmora-desktop.so"))
    if material is not None:
        source = SAMPLE_DIR if material == "sample" else material
        for part in ("body", "face"):
            src = os.path.join(source, part)
            dst = os.path.join(root, "cache", part)
            if os.path.isdir(src):
                shutil.copytree(src, dst)
            else:
                os.makedirs(dst, exist_ok=True)
        if picture_folder:
            os.makedirs(os.path.join(root, "cache", "My picture"), exist_ok=True)
    if config:
        os.makedirs(os.path.join(root, "config"), exist_ok=True)
        if config_ini is not None:
            with open(os.path.join(root, "config", "config.ini"), "wb") as f:
                f.write(config_ini if isinstance(config_ini, bytes) else config_ini.encode("gbk"))
    return root


def read_ini(bundle):
    path = os.path.join(bundle, "config", "config.ini")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


class PelmoraTestCase(unittest.TestCase):
    """Gives each test class a display and each test a fresh temporary folder."""

    display = None

    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        if cls.display:
            cls.display.stop()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pelmora-e2e-")
        self.apps = []
        _running_apps.clear()

    def tearDown(self):
        for app in self.apps:
            app.stop()
        _running_apps.clear()
        keep = os.environ.get("PELMORA_KEEP_E2E")
        if not keep:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def drag_source(self, files):
        source = DragSource(self.display, self.tmp, files)
        self.apps.append(source)
        return source

    def bundle(self, name="bundle", **kwargs):
        return make_bundle(os.path.join(self.tmp, name), **kwargs)

    def launch(self, bundle, **kwargs):
        app = App(self.display, bundle)
        self.apps.append(app)
        return app.start(**kwargs)

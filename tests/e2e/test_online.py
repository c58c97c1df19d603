# SPDX-License-Identifier: GPL-3.0-or-later
"""Settings window, update check and release notes on the real program, against a local web server."""

import http.server
import threading
import time
import unittest

from harness import NOTES_TITLE, NOTICE_TITLE, SETTINGS_TITLE, TOAST_TITLE, PelmoraTestCase, read_ini, wait_until

MAIN_X, MAIN_Y = 50, 50
SETTINGS_BUTTON = (MAIN_X + 792 + 33, MAIN_Y + 10 + 27)

NOTES_PAGE = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8"></head><body>'
              '<div class="newfont_family">Line one<br />Line two&nbsp;!</DIV><!-- 正文结束 --></body></html>')


class Site:
    """A small web site on 127.0.0.1 that records the paths it was asked for."""

    def __init__(self, update_page):
        self.pages = {"/latest.txt": update_page.encode("utf-8"), "/notes.html": NOTES_PAGE.encode("utf-8"),
                      "/counter.txt": "累计访问：1024&#10;今天访问：7&#10;".encode("gbk"), "/ping": b"ok"}
        self.requests = []
        # Paths answered one byte every half second, for a minute: a server that holds the client.
        self.trickled = set()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append(self.path)
                if self.path in site.trickled:
                    self.send_response(200)
                    self.send_header("Content-Length", "120")
                    self.end_headers()
                    try:
                        for _ in range(120):
                            self.wfile.write(b"x")
                            self.wfile.flush()
                            time.sleep(0.5)
                    except OSError:
                        pass
                    return
                body = site.pages.get(self.path)
                self.send_response(200 if body is not None else 404)
                self.send_header("Content-Length", str(len(body or b"")))
                self.end_headers()
                self.wfile.write(body or b"")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]

    def web_section(self):
        return ("[web]\r\nsite=%s/\r\nupdate=%s/latest.txt\r\nnotes=%s/notes.html\r\n"
                "counter=%s/counter.txt\r\nprobe=%s/ping\r\n") % ((self.base,) * 5)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class OnlineTest(PelmoraTestCase):

    def start(self, update_page, up="o", connectivity="online"):
        self.site = Site(update_page)
        self.addCleanup(self.site.stop)
        self.bundle_dir = self.bundle(config_ini="[up]\r\nup=%s\r\n" % up + self.site.web_section())
        return self.launch(self.bundle_dir, extra_env={"PELMORA_CONNECTIVITY": connectivity})

    def open_settings(self, app):
        app.click(*SETTINGS_BUTTON)
        # Looked up as it ends up: a window that turns topmost may be a new X window.
        settings = app.topmost_window(SETTINGS_TITLE)
        x, y, w, h = settings.geometry()
        self.assertEqual((w, h), (560, 368))
        return settings, x, y

    def test_manual_check_opens_the_topmost_notice_with_the_fetched_notes(self):
        app = self.start("Pelmora Quilbo1.1 is out")
        settings, x, y = self.open_settings(app)
        app.click(x + 463 + 40, y + 322 + 15)
        # The notice shows while the notes load and turns topmost (a new X window) once they are in.
        notice = app.topmost_window(NOTICE_TITLE, timeout=15)
        self.assertEqual(notice.geometry()[2:], (731, 469))
        self.assertIn("/notes.html", self.site.requests)
        self.assertIn("/latest.txt", self.site.requests)
        self.assertEqual(len(app.find_windows(TOAST_TITLE)), 0)

    def test_manual_check_without_a_newer_release_shows_the_toast_for_a_while(self):
        app = self.start("current: Quilbo1.0")
        settings, x, y = self.open_settings(app)
        app.click(x + 463 + 40, y + 322 + 15)
        toast = app.window(TOAST_TITLE, timeout=10)
        self.assertEqual(toast.geometry()[2:], (380, 244))
        app.wait_window_gone(TOAST_TITLE, timeout=8)
        self.assertEqual(len(app.find_windows(NOTICE_TITLE)), 0)
        self.assertNotIn("/notes.html", self.site.requests)

    def test_offline_press_shows_the_toast_and_checks_nothing(self):
        app = self.start("Quilbo1.1", connectivity="offline")
        settings, x, y = self.open_settings(app)
        app.click(x + 463 + 40, y + 322 + 15)
        app.window(TOAST_TITLE, timeout=5)
        app.wait_window_gone(TOAST_TITLE, timeout=5)
        self.assertEqual(self.site.requests, [])

    def test_check_box_writes_y_and_o(self):
        app = self.start("Quilbo1.0")
        settings, x, y = self.open_settings(app)
        app.click(x + 276 + 10, y + 321 + 16)
        wait_until(lambda: b"up=y" in read_ini(self.bundle_dir), message="up=y")
        app.click(x + 276 + 10, y + 321 + 16)
        wait_until(lambda: b"up=o" in read_ini(self.bundle_dir), message="up=o")

    def test_release_notes_take_and_give_back_the_topmost_state(self):
        app = self.start("Quilbo1.0")
        settings, x, y = self.open_settings(app)
        app.click(x + 376 + 40, y + 322 + 15)
        notes = app.window(NOTES_TITLE)
        nx, ny, w, h = notes.geometry()
        self.assertEqual((w, h), (860, 553))
        wait_until(lambda: app.is_topmost(app.window(NOTES_TITLE)) and not app.is_topmost(app.window(SETTINGS_TITLE)),
                   message="the notes window to take the topmost state")
        app.click(nx + 808 + 11, ny + 27 + 11)
        app.wait_window_gone(NOTES_TITLE)
        app.topmost_window(SETTINGS_TITLE)
        self.assertEqual(self.site.requests, [])

    def test_automatic_check_five_seconds_after_start(self):
        app = self.start("Quilbo1.1", up="y")
        # The window shows as it loads and turns topmost (a new X window) once the notes are in.
        notice = app.topmost_window(NOTICE_TITLE, timeout=20)
        self.assertEqual(notice.geometry()[2:], (731, 469))
        self.assertIn("/notes.html", self.site.requests)

    def test_automatic_check_offline_does_nothing(self):
        app = self.start("Quilbo1.1", up="y", connectivity="offline")
        # The check comes due a few seconds in, and says it skips.
        wait_until(lambda: "没有联网，这次不自动检查更新" in app.output(), timeout=30,
                   message="the program to say it skips the check")
        app.sync()
        self.assertEqual(len(app.find_windows(NOTICE_TITLE)), 0)
        self.assertEqual(self.site.requests, [])

    def test_exit_button_during_a_trickling_check_ends_the_program_at_once(self):
        self.site = Site("Quilbo1.1")
        self.site.trickled.add("/latest.txt")
        self.addCleanup(self.site.stop)
        bundle = self.bundle(config_ini="[up]\r\nup=y\r\n" + self.site.web_section())
        app = self.launch(bundle, extra_env={"PELMORA_CONNECTIVITY": "online"})
        # The automatic check starts a few seconds in and waits on the announcement.
        wait_until(lambda: "/latest.txt" in self.site.requests, timeout=30,
                   message="the announcement to be asked for")
        time.sleep(1)
        self.assertTrue(app.running())
        pressed = time.monotonic()
        app.click(MAIN_X + 924 + 33, MAIN_Y + 10 + 27)
        try:
            code = app.wait_exit(timeout=30)
        except Exception:
            print(app.output())
            raise
        waited = time.monotonic() - pressed
        self.assertEqual(code, 0)
        # The server would have held the transfer for a minute; the quit does not wait for it.
        self.assertLess(waited, 10, app.output())
        self.assertIn(b"[combo box]\r\nbody=no face\r\nface=\r\n", read_ini(bundle))


if __name__ == "__main__":
    unittest.main()

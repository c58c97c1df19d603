# SPDX-License-Identifier: GPL-3.0-or-later
"""The 贴纸包 window on the real program: opened from the 工程 menu, the canvas added with Ctrl+P,
kept in cache/My pack across a restart, exported for WhatsApp and read back with unzip and webpmux."""

import json
import os
import subprocess

from harness import PelmoraTestCase, run, wait_until

MAIN_X, MAIN_Y = 50, 50
FIRST_BODY_PICTURE = (MAIN_X + 87 + 42, MAIN_Y + 117 + 42)
# 按钮EX4_工程, left of 设置.
PROJECT_BUTTON = (MAIN_X + 726 + 33, MAIN_Y + 10 + 27)
# With no recent compositions: three entries of 25 px under 4 px of padding, a separator of
# 9 px, then 贴纸包….
PACKS_ENTRY = (PROJECT_BUTTON[0], MAIN_Y + 10 + 55 + 4 + 3 * 25 + 9 + 12)
PACK_TITLE = "贴纸包"
EXPORT_DIALOG = "导出贴纸包"


class StickerPackWindowTest(PelmoraTestCase):
    def manifest(self, bundle):
        path = os.path.join(bundle, "cache", "My pack", "我的贴纸包", "pack.json")
        if not os.path.isfile(path):
            return None
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    def open_packs(self, app):
        app.click(*PROJECT_BUTTON)
        app.sync()
        shot = os.environ.get("PELMORA_PACK_MENU_SHOT")
        if shot:
            app.screenshot().save(shot)
        app.click(*PACKS_ENTRY)
        return app.window(PACK_TITLE)

    def test_collect_and_export_for_whatsapp(self):
        bundle = self.bundle(config_ini="[up]\r\nup=o\r\n")
        app = self.launch(bundle)
        app.click(*FIRST_BODY_PICTURE)
        app.click(*FIRST_BODY_PICTURE)
        window = self.open_packs(app)
        x, y, w, h = window.geometry()
        app.click(x + w // 2, y + 30)  # the header band: the window is active, no control takes the keys
        for count in (1, 2, 3):
            app.key("ctrl+p")
            wait_until(lambda: (self.manifest(bundle) or {}).get("stickers", []).__len__() == count,
                       message="sticker %d in the manifest" % count)
        shot = os.environ.get("PELMORA_PACK_SHOT")
        if shot:
            app.screenshot().save(shot)
        stickers = self.manifest(bundle)["stickers"]
        self.assertEqual([s["file"] for s in stickers], ["1.pelmora", "2.pelmora", "3.pelmora"])

        # WhatsApp, the choice the window starts with, wants an author: typed in 作者 (at 324, 72).
        app.click(x + 324 + 100, y + 72 + 14)
        app.type("me")
        wait_until(lambda: self.manifest(bundle).get("author") == "me", message="the author kept")
        # 导出 (at 372, 320 in the window).
        out = os.path.join(bundle, "mine.wastickers")
        app.click(x + 372 + 86, y + 320 + 15)
        app.window(EXPORT_DIALOG)
        app.sync()
        app.key("ctrl+a")
        app.type(out)
        app.key("Return")
        app.wait_window_gone(EXPORT_DIALOG)
        wait_until(lambda: os.path.isfile(out), message="the exported pack")
        names = run(["unzip", "-Z1", out]).stdout.decode().split()
        self.assertEqual(names, ["01.webp", "02.webp", "03.webp", "tray.png", "title.txt", "author.txt"])
        sticker = subprocess.run(["unzip", "-p", out, "01.webp"], stdout=subprocess.PIPE, check=True).stdout
        path = os.path.join(bundle, "01.webp")
        with open(path, "wb") as f:
            f.write(sticker)
        self.assertLess(len(sticker), 100 * 1024)
        self.assertIn("Canvas size: 512 x 512", run(["webpmux", "-info", path]).stdout.decode())
        app.stop()

        # The pack is still there at the next start.
        app = self.launch(bundle)
        self.open_packs(app)
        self.assertEqual(len(self.manifest(bundle)["stickers"]), 3)

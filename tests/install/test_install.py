# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed program: install rules, menu entry, AppStream data, the user's data folder
and the Debian package.

The build folder is installed into a temporary prefix once per run; the installed program
is started under Xvfb with a temporary HOME, so nothing outside the temporary folders is
touched.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import (CANVAS_TITLE, MAIN_TITLE, SAMPLE_DIR, TOAST_TITLE, App, Image, PelmoraTestCase,  # noqa: E402
                     make_bundle, run, wait_until)

BUILD_DIR = os.environ.get("PELMORA_BUILD_DIR", "")
VERSION = os.environ.get("PELMORA_VERSION", "")
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")
# Where dbus-x11 is installed and no session bus runs, libdbus starts one for the program and
# writes ~/.dbus into the temporary HOME; what these tests check is what Pelmora writes there.
NO_SESSION_BUS = "disabled:"
APP_ID = "app.pelmora.Pelmora"

MAIN_X, MAIN_Y = 50, 50
# First cell of the body picture list (图标列表框EX1_身体 at 87, 117; cells of 85 × 85).
FIRST_BODY_PICTURE = (MAIN_X + 87 + 42, MAIN_Y + 117 + 42)
CAPTION_X, CAPTION_Y = MAIN_X + 288, MAIN_Y + 520
SAVE_BUTTON = (CAPTION_X + 247 + 40, CAPTION_Y + 70 + 12)


def non_white(r, g, b):
    return r < 235 or g < 235 or b < 235


def files_below(root):
    """Every file below root, as paths relative to it."""
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def desktop_key(entry, key):
    """The value of a key of a menu entry's text."""
    for line in entry.splitlines():
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    raise AssertionError("no %s in the menu entry" % key)


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


class InstalledProgramTest(PelmoraTestCase):

    @classmethod
    def setUpClass(cls):
        if not BUILD_DIR or not os.path.isdir(BUILD_DIR):
            raise RuntimeError("PELMORA_BUILD_DIR does not name the build folder")
        cls.root = tempfile.mkdtemp(prefix="pelmora-install-")
        cls.prefix = os.path.join(cls.root, "prefix")
        run([CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix], timeout=300)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        if not os.environ.get("PELMORA_KEEP_E2E"):
            shutil.rmtree(cls.root, ignore_errors=True)

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def launch_installed(self, home, extra_env=None, wait_for_main=True):
        """Starts prefix/bin/pelmora with its own HOME; the sample material can only come from the prefix."""
        app = App(self.display, self.installed("bin"))
        app.log = os.path.join(self.tmp, "pelmora.log")
        self.apps.append(app)
        env = {"HOME": home, "XDG_DATA_HOME": "", "XDG_DATA_DIRS": os.path.join(self.tmp, "no-data-dirs"),
               "DBUS_SESSION_BUS_ADDRESS": NO_SESSION_BUS}
        env.update(extra_env or {})
        try:
            return app.start(extra_env=env, wait_for_main=wait_for_main)
        except AssertionError:
            print(app.output())
            raise

    def test_installed_files_are_in_place_and_valid(self):
        program = self.installed("bin", "pelmora")
        self.assertTrue(os.access(program, os.X_OK))

        desktop = self.installed("share", "applications", APP_ID + ".desktop")
        result = run(["desktop-file-validate", desktop], check=False)
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())
        self.assertNotIn(b"error:", result.stdout + result.stderr)
        with open(desktop, encoding="utf-8") as f:
            entry = f.read()
        for line in ("Exec=pelmora %F", "Icon=" + APP_ID, "Categories=Graphics;Utility;"):
            self.assertIn(line + "\n", entry)
        self.assertIn("Name[zh_CN]=", entry)
        self.assertIn("Comment[zh_CN]=", entry)
        mime_types = desktop_key(entry, "MimeType").split(";")
        for mime_type in ("image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp", "application/x-pelmora"):
            self.assertIn(mime_type, mime_types)

        # The composition type is known to the shared MIME database once it is rebuilt with our file.
        mime = os.path.join(self.tmp, "mime")
        shutil.copytree(self.installed("share", "mime"), mime)
        run(["update-mime-database", "-n", mime])
        with open(os.path.join(mime, "globs2"), encoding="utf-8") as f:
            self.assertIn(":application/x-pelmora:*.pelmora", f.read())

        metainfo = self.installed("share", "metainfo", APP_ID + ".metainfo.xml")
        result = run(["appstreamcli", "validate", "--no-net", metainfo], check=False)
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())
        with open(metainfo, encoding="utf-8") as f:
            metadata = f.read()
        self.assertIn('<release version="%s"' % VERSION, metadata)
        self.assertIn("<screenshot ", metadata)
        self.assertIn("<launchable type=\"desktop-id\">%s.desktop</launchable>" % APP_ID, metadata)
        self.assertIn("<project_license>GPL-3.0-or-later</project_license>", metadata)
        self.assertIn('<content_rating type="oars-1.1"', metadata)

        doc = self.installed("share", "doc", "pelmora")
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
            copyright_text = f.read()
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nLicense: GPL-3+\n", copyright_text)
        # A native package's Debian changelog, its latest entry for this version.
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt", encoding="utf-8") as f:
            self.assertTrue(f.readline().startswith("pelmora (%s) " % VERSION))

        for size in (48, 128, 256):
            icon = self.installed("share", "icons", "hicolor", "%dx%d" % (size, size), "apps", APP_ID + ".png")
            picture = Image.from_file(icon)
            self.assertEqual((picture.width, picture.height), (size, size), icon)
            # A drawn icon, not an empty canvas.
            self.assertGreater(picture.count(lambda r, g, b: r > 200 and g < 160), size * size // 8, icon)
        with open(self.installed("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg"), "rb") as f:
            self.assertIn(b"<svg", f.read(400))

        # The whole sample material library, byte for byte.
        for part in ("body", "face"):
            shipped = files_below(os.path.join(SAMPLE_DIR, part))
            installed = os.path.join(self.prefix, "share", "pelmora", "cache", part)
            self.assertTrue(shipped)
            self.assertEqual(files_below(installed), shipped)
            for rel in shipped:
                self.assertTrue(same_bytes(os.path.join(SAMPLE_DIR, part, rel), os.path.join(installed, rel)), rel)

    def test_the_service_unit_is_valid_and_hardened(self):
        unit = self.installed("lib", "systemd", "system", "pelmora-serve.service")
        with open(unit, encoding="utf-8") as f:
            text = f.read()
        settings = {}
        for line in text.splitlines():
            if "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                settings.setdefault(key, []).append(value)
        # The program by name, found by systemd where it was installed; on the loopback unless told.
        self.assertTrue(settings["ExecStart"][0].startswith("pelmora serve --listen ${PELMORA_SERVE_LISTEN} "))
        self.assertIn("PELMORA_SERVE_LISTEN=127.0.0.1:8730", settings["Environment"])
        for key, value in (("DynamicUser", "yes"), ("ProtectSystem", "strict"), ("ProtectHome", "yes"),
                           ("PrivateTmp", "yes"), ("NoNewPrivileges", "yes"), ("IPAddressDeny", "any"),
                           ("IPAddressAllow", "localhost"), ("KillSignal", "SIGTERM"),
                           ("RestrictAddressFamilies", "AF_INET AF_INET6 AF_UNIX")):
            self.assertEqual(settings.get(key), [value], key)
        self.assertIn("MemoryMax", settings)
        # The templates it serves unless told otherwise are the ones the package ships.
        templates = [v.split("=", 1)[1] for v in settings["Environment"] if v.startswith("PELMORA_SERVE_TEMPLATES=")]
        self.assertEqual(len(templates), 1)
        self.assertTrue(templates[0].startswith("/usr/"), templates[0])
        shipped = self.installed(*templates[0][len("/usr/"):].split("/"))
        self.assertGreaterEqual(len([n for n in os.listdir(shipped) if n.endswith(".pelmora")]), 12, shipped)
        analyze = shutil.which("systemd-analyze")
        if not analyze:
            self.skipTest("systemd-analyze is not installed")
        # systemd-analyze looks the program up in systemd's own search path: point it at the prefix's.
        checked = os.path.join(self.tmp, "units")
        os.makedirs(checked)
        with open(os.path.join(checked, "pelmora-serve.service"), "w", encoding="utf-8") as f:
            f.write(text.replace("ExecStart=pelmora ", "ExecStart=%s " % self.installed("bin", "pelmora")))
        env = dict(os.environ, MANPATH=self.installed("share", "man"), SYSTEMD_LOG_COLOR="0")
        verified = run([analyze, "verify", os.path.join(checked, "pelmora-serve.service")], env=env, check=False)
        self.assertEqual(verified.returncode, 0, verified.stdout.decode() + verified.stderr.decode())
        self.assertEqual(verified.stderr.decode().strip(), "")
        # The exposure systemd itself gives the sandbox (0 is the most closed, 10 the most open).
        security = run([analyze, "security", "--offline=yes", "--no-pager",
                        os.path.join(checked, "pelmora-serve.service")], env=env, check=False)
        shown = security.stdout.decode()
        exposure = re.search(r"Overall exposure level for pelmora-serve\.service: (\d+\.\d+)", shown)
        self.assertIsNotNone(exposure, shown + security.stderr.decode())
        self.assertLessEqual(float(exposure.group(1)), 2.0, shown)

    def test_the_manual_page_tells_what_help_tells(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(LC_ALL="C.UTF-8", MANWIDTH="80")
        page = self.installed("share", "man", "man1", "pelmora.1.gz")
        with open(page, "rb") as f:
            # gzip -n: no file name and no time in the header.
            header = f.read(10)
        self.assertEqual(header[3] & 0x08, 0)
        self.assertEqual(header[4:8], b"\0\0\0\0")
        shown = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", page], env=env)
        self.assertEqual(shown.stderr.decode(), "")
        # Bold and underline come as overstrikes ("x\bx", "_\bx"): the plain text is what is read.
        manual = " ".join(re.sub(".\b", "", shown.stdout.decode()).split())
        helped = run([self.installed("bin", "pelmora"), "--help"], env=env).stdout.decode()
        for line in helped.splitlines()[1:]:
            words = line.split()
            if not words or line.endswith("："):
                continue
            # Every option, exit code and line of prose of the help, in the words of the help.
            if words[0].startswith("-") or words[0].isdigit():
                self.assertIn(" ".join(words[:2] if words[0].endswith(",") else words[:1]), manual)
                self.assertIn(" ".join(words[2:] if words[0].endswith(",") else words[1:]), manual)
            else:
                self.assertIn(" ".join(words), manual, line)
        self.assertIn("pelmora - 表情包制作小工具", manual)

    def test_the_menu_entry_names_the_window_class(self):
        with open(self.installed("share", "applications", APP_ID + ".desktop"), encoding="utf-8") as f:
            wm_class = desktop_key(f.read(), "StartupWMClass")
        home = os.path.join(self.tmp, "home")
        os.makedirs(home)
        app = self.launch_installed(home)
        # WM_CLASS(STRING) = "pelmora", "Pelmora"
        shown = self.display.x("xprop", "-id", app.window(MAIN_TITLE).wid, "WM_CLASS").stdout.decode()
        self.assertEqual(shown.split("=", 1)[1].split(",")[1].strip().strip('"'), wm_class, shown)

    def test_version_and_help_need_no_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["HOME"] = self.tmp
        version = run([self.installed("bin", "pelmora"), "--version"], env=env, timeout=30)
        self.assertEqual(version.stdout.decode(), "pelmora %s\n" % VERSION)
        helped = run([self.installed("bin", "pelmora"), "--help", "ignored"], env=env, timeout=30)
        self.assertIn("--version", helped.stdout.decode())
        self.assertIn("--help", helped.stdout.decode())
        # Neither made a data folder.
        self.assertEqual(os.listdir(self.tmp), [])

    def test_first_start_makes_the_data_folder_and_a_save_lands_there(self):
        home = os.path.join(self.tmp, "home")
        os.makedirs(home)
        app = self.launch_installed(home)
        data = os.path.join(home, ".local", "share", "pelmora")

        self.assertTrue(os.path.isdir(os.path.join(data, "cache", "My picture")))
        ini = os.path.join(data, "config", "config.ini")
        wait_until(lambda: os.path.exists(ini), message="config.ini")
        with open(ini, "rb") as f:
            self.assertEqual(f.read(), b"[up]\r\nup=y\r\n")
        for part in ("body", "face"):
            self.assertEqual(files_below(os.path.join(data, "cache", part)), files_below(os.path.join(SAMPLE_DIR, part)))
        # Nothing was written beside the installed program.
        self.assertEqual(sorted(os.listdir(self.installed("bin"))), ["pelmora"])

        # The sample bodies are listed: the first pick lays the notice card, the second the body.
        blank = app.window_shot(CANVAS_TITLE)
        app.click(*FIRST_BODY_PICTURE)
        with_card = app.window_shot(CANVAS_TITLE)
        self.assertGreater(with_card.count(non_white), blank.count(non_white) + 20000, app.output())
        app.click(*FIRST_BODY_PICTURE)

        saved = os.path.join(data, "cache", "My picture", "1.jpg")
        app.click(*SAVE_BUTTON)
        # The toast is the save's last step: it shows once the click has been handled.
        app.window(TOAST_TITLE, timeout=10)
        wait_until(lambda: os.path.exists(saved), timeout=20, message="1.jpg in the data folder")
        with open(saved, "rb") as f:
            self.assertEqual(f.read(3), b"\xff\xd8\xff")
        app.stop()

        # A later start keeps what the user changed: a removed sample picture stays removed,
        # the saved picture and the settings stay as they are.
        some_face = sorted(files_below(os.path.join(data, "cache", "face")))[0]
        os.remove(os.path.join(data, "cache", "face", some_face))
        with open(ini, "wb") as f:
            f.write(b"[up]\r\nup=o\r\n")
        self.launch_installed(home)
        self.assertFalse(os.path.exists(os.path.join(data, "cache", "face", some_face)))
        self.assertTrue(os.path.exists(saved))
        with open(ini, "rb") as f:
            self.assertEqual(f.read(), b"[up]\r\nup=o\r\n")

    def test_a_data_folder_that_cannot_be_made_is_told_once(self):
        home = os.path.join(self.tmp, "home")
        os.makedirs(home)
        blocker = os.path.join(self.tmp, "not-a-folder")
        with open(blocker, "wb") as f:
            f.write(b"x")
        app = self.launch_installed(home, extra_env={"XDG_DATA_HOME": blocker})
        toast = app.window(TOAST_TITLE, timeout=10)
        self.assertTrue(toast.is_viewable())
        self.assertTrue(app.running())
        self.assertEqual(len(app.find_windows(TOAST_TITLE)), 1)
        # Without material the body list is empty: a click there places nothing.
        blank = app.window_shot(CANVAS_TITLE)
        app.click(*FIRST_BODY_PICTURE)
        self.assertLess(app.window_shot(CANVAS_TITLE).count(non_white), blank.count(non_white) + 2000)
        self.assertEqual(os.listdir(home), [])
        self.assertEqual(sorted(os.listdir(self.installed("bin"))), ["pelmora"])

    def test_a_bundle_folder_stays_the_programs_folder(self):
        home = os.path.join(self.tmp, "home")
        os.makedirs(home)
        bundle = make_bundle(os.path.join(self.tmp, "bundle"), config_ini="[up]\r\nup=o\r\n")
        app = App(self.display, bundle)
        self.apps.append(app)
        app.start(extra_env={"HOME": home, "XDG_DATA_HOME": "", "DBUS_SESSION_BUS_ADDRESS": NO_SESSION_BUS})
        app.click(*SAVE_BUTTON)
        wait_until(lambda: os.path.exists(os.path.join(bundle, "cache", "My picture", "1.jpg")),
                   timeout=20, message="1.jpg in the bundle")
        self.assertEqual(os.listdir(home), [])


class PackageTest(unittest.TestCase):

    def test_the_debian_package_holds_the_program_and_names_its_dependencies(self):
        out = tempfile.mkdtemp(prefix="pelmora-deb-")
        try:
            built = run([CPACK, "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-G", "DEB", "-B", out],
                        timeout=600)
            debs = [name for name in os.listdir(out) if name.endswith(".deb")]
            self.assertEqual(len(debs), 1, built.stdout.decode())
            deb = os.path.join(out, debs[0])

            fields = {}
            for field in ("Package", "Version", "Depends"):
                fields[field] = run(["dpkg-deb", "-f", deb, field]).stdout.decode().strip()
            print("Depends:", fields["Depends"])
            self.assertEqual(fields["Package"], "pelmora")
            self.assertEqual(fields["Version"], VERSION)
            # The changelog's latest entry is this version.
            tree = run(["dpkg-deb", "--fsys-tarfile", deb]).stdout
            changelog = run(["tar", "-xO", "./usr/share/doc/pelmora/changelog.gz"], input_bytes=tree).stdout
            self.assertTrue(gzip.decompress(changelog).decode().startswith("pelmora (%s) " % VERSION))
            depends = [alt.strip().split(" ")[0] for entry in fields["Depends"].split(",") for alt in entry.split("|")]
            for needed in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "qt6-qpa-plugins",
                           "qt6-image-formats-plugins", "libcurl4", "libgif7", "fonts-wqy-zenhei"):
                self.assertIn(needed, depends)
            # Qt's Wayland platform plugin: the program runs natively in a Wayland session.
            self.assertIn("qt6-wayland", depends)
            # Qt's own dialogs in Chinese, and libxcb for raising the window for a later start on X11.
            self.assertIn("qt6-translations-l10n", depends)
            self.assertIn("libxcb1", depends)

            self.assertIn("xdg-utils", run(["dpkg-deb", "-f", deb, "Recommends"]).stdout.decode())
            description = run(["dpkg-deb", "-f", deb, "Description"]).stdout.decode().splitlines()
            self.assertGreater(len(description), 2)
            for line in description[1:]:
                self.assertFalse(line.lstrip().startswith(";"), line)
                self.assertLessEqual(len(line), 80, line)

            # lintian, as a Debian maintainer runs it: nothing to fix, not even a warning.
            checked = run(["lintian", "--tag-display-limit", "0", deb], check=False, timeout=600)
            print(checked.stdout.decode(errors="replace"))
            findings = [line for line in checked.stdout.decode(errors="replace").splitlines()
                        if line.startswith(("E:", "W:"))]
            self.assertEqual(findings, [], checked.stderr.decode(errors="replace"))

            listing = run(["dpkg-deb", "-c", deb]).stdout.decode()
            # drwxr-xr-x root/root 0 2026-01-01 12:00 ./usr/share/pelmora/cache/body/猫/no face/
            paths = {line.split(None, 5)[5].rstrip("/") for line in listing.splitlines() if line.strip()}
            for path in ("./usr/bin/pelmora",
                         "./usr/lib/pelmora/desktop/pelmora-desktop.so",
                         "./usr/share/man/man1/pelmora.1.gz",
                         "./usr/share/doc/pelmora/copyright",
                         "./usr/share/doc/pelmora/changelog.gz",
                         "./usr/share/mime/packages/%s.xml" % APP_ID,
                         "./usr/share/applications/%s.desktop" % APP_ID,
                         "./usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                         "./usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
                         "./usr/share/icons/hicolor/48x48/apps/%s.png" % APP_ID,
                         "./usr/share/icons/hicolor/128x128/apps/%s.png" % APP_ID,
                         "./usr/share/icons/hicolor/256x256/apps/%s.png" % APP_ID,
                         "./usr/lib/systemd/system/pelmora-serve.service"):
                self.assertIn(path, paths)
            sample = {p for p in paths if p.startswith("./usr/share/pelmora/cache/") and p.endswith(".png")}
            shipped = {"./usr/share/pelmora/cache/%s/%s" % (part, rel)
                       for part in ("body", "face") for rel in files_below(os.path.join(SAMPLE_DIR, part))}
            self.assertEqual(sample, shipped)
        finally:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
